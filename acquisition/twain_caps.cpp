// Capability negotiation: the readers and writers of each value kind, the
// acquisition frame, the negotiation before an acquisition and the reading
// of every value from an open source.

#include <cmath>
#include <cstring>
#include <limits>

#include "acquisition/vxscan.h"

namespace varnexa {

namespace {

// Keeps a global memory handle locked for the object's lifetime. When the lock fails, p is null
// and the destructor skips the unlock, so users test p before they read. Every read is bounded by
// size, because the container was filled by the source.
struct Locked {
  TW_HANDLE h;
  const uint8_t* p;
  size_t size;
  explicit Locked(TW_HANDLE H) : h(H), p(static_cast<const uint8_t*>(GlobalLock(H))), size(GlobalSize(H)) {}
  ~Locked()
  {
    if (p)
      GlobalUnlock(h);
  }
};

// The container a MSG_GET returned, freed in every case.
struct Container {
  // Declare a Container before the Locked that reads it: destruction runs in reverse, so the block
  // is unlocked first and freed after.
  TW_CAPABILITY cap{};
  ~Container() { GlobalFree(cap.hContainer); }
};

// Copies bytes instead of casting the pointer, because container fields are packed: a 32-bit count
// sits at offset 2, which is not aligned for a direct 32-bit read.
uint16_t read16(const uint8_t* P)
{
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}
uint32_t read32(const uint8_t* P)
{
  uint32_t V;
  std::memcpy(&V, P, 4);
  return V;
}
// Takes four bytes in TW_FIX32 layout, Whole first and then Frac.
double fixAt(const uint8_t* P)
{
  TW_FIX32 F;
  std::memcpy(&F, P, 4);
  return fix32ToDouble(F);
}
// Reinterprets a one value's Item as a TW_FIX32. With Whole in the first two bytes, 1.5 on a
// little-endian machine is 0x80000001: Whole 1 in the low half, Frac 0x8000 in the high half.
double fixBits(uint32_t Bits)
{
  uint8_t B[4];
  std::memcpy(B, &Bits, 4);
  return fixAt(B);
}
// The inverse of fixBits. The result is a memory image to be copied into a container, not a number
// to calculate with.
uint32_t fixToBits(double Value)
{
  TW_FIX32 F;
  DoubleToFIX32(F, Value);
  uint32_t Bits;
  std::memcpy(&Bits, &F, 4);
  return Bits;
}

// The fields are packed, hence 2 + 4 + 4 + 4 bytes; the items follow directly at offset 14.
constexpr size_t kEnumHeader = 14;  // ItemType, NumItems, CurrentIndex, DefaultIndex
constexpr size_t kArrayHeader = 6;  // ItemType, NumItems

// Sends one container built by Fill and frees it.
bool sendContainer(tgrec& g, uint16_t Cap, uint16_t ConType, size_t Size, const std::function<void(uint8_t*)>& Fill)
{
  // The block starts zeroed, so bytes that Fill does not write reach the source as zero.
  TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size);
  auto* P = static_cast<uint8_t*>(GlobalLock(H));
  if (!P) {
    GlobalFree(H);
    return false;
  }
  Fill(P);
  // Unlocked before the message, since the source locks the handle itself to read it.
  GlobalUnlock(H);
  TW_CAPABILITY C{Cap, ConType, H};
  bool Ok = false;
  // The block stays ours after MSG_SET, so it is freed on both paths; an exception from the call
  // passes on to the caller once that is done.
  try {
    Ok = VXTW_DS(g, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &C);
  } catch (...) {
    GlobalFree(H);
    throw;
  }
  GlobalFree(H);
  return Ok;
}

// Item carries the raw bits of the value whatever its type. It is stored at offset 2, right behind
// the 16-bit type, and narrower types occupy its low half.
bool sendOneValue(tgrec& g, uint16_t Cap, uint16_t Type, uint32_t Item)
{
  return sendContainer(g, Cap, TWON_ONEVALUE, sizeof(TW_ONEVALUE), [&](uint8_t* P) {
    std::memcpy(P, &Type, 2);
    std::memcpy(P + 2, &Item, 4);
  });
}

// A writer's MSG_GET first: nothing is sent for a capability the source
// cannot report.
bool probe(tgrec& g, uint16_t Cap)
{
  // The reported value is not looked at; Container frees it on return.
  Container C;
  return GetCapability(g, C.cap, Cap);
}

// Finds the first item equal to the current value, so duplicates resolve to the lowest index. An
// empty list or a current value outside the items gives -1.
template <typename List>
int32_t indexOfCurrent(List& L)
{
  const auto Current = L.CurrentValue();
  for (int32_t i = 0; i < L.Count(); ++i)
    if (L.GetItem(i) == Current)
      return i;
  return -1;
}

}  // namespace

// Rounds to the nearest 1/65536, halves away from zero, and splits the result into a signed whole
// part and an unsigned fraction. 1.5 becomes 98304, or 0x18000: Whole 1, Frac 32768. -1.25 becomes
// -81920, or 0xFFFEC000: Whole -2, Frac 49152, and -2 + 0.75 is -1.25 again.
void DoubleToFIX32(TW_FIX32& Fix, double Value)
{
  const double Scaled = Value >= 0 ? Value * 65536.0 + 0.5 : Value * 65536.0 - 0.5;
  // Must come before the cast below, because converting an out-of-range double to int32_t is
  // undefined. NaN, infinities and values that do not fit become 0. The lower limit is one further
  // out because truncation still brings -2147483648.5 to the smallest int32_t, so -32768 is
  // accepted.
  if (!std::isfinite(Scaled) || Scaled >= 2147483648.0 || Scaled <= -2147483649.0) {
    Fix.Whole = 0;
    Fix.Frac = 0;
    return;
  }
  const auto T = uint32_t(int32_t(std::trunc(Scaled)));
  Fix.Whole = int16_t(uint16_t(T >> 16));
  Fix.Frac = uint16_t(T & 0xFFFF);
}

// Asks the source for a capability and leaves the container type to it, so callers must check
// ConType before reading. On success the caller owns hContainer and has to free it; the readers
// here do so through Container.
bool GetCapability(tgrec& g, TW_CAPABILITY& Cap, uint16_t CapId)
{
  Cap.Cap = CapId;
  Cap.ConType = TWON_DONTCARE16;
  Cap.hContainer = nullptr;
  char Text[32];
  std::snprintf(Text, sizeof(Text), "GetCapability : $%.4x", unsigned(CapId));
  TwainLog(Text);
  const bool Ok = VXTW_DS(g, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &Cap);
  TwainLog(Ok ? "GetCapability : Ok" : "GetCapability : FAILED!");
  return Ok;
}

namespace {

// The list readers' common part: Fix32 for doubles, 16-bit otherwise.
template <typename List, typename Item>
bool readList(tgrec& g, List& L, uint16_t Cap, bool Fix, const char* Name)
{
  Container C;
  if (!GetCapability(g, C.cap, Cap))
    return false;
  // The old content goes only after the source has answered. A failed MSG_GET leaves the list as
  // it was, while a container that cannot be read leaves it emptied.
  L.Clear();
  L.SetChanged({});
  TwainLog(Name);
  bool Ok = false;
  {
    // This inner block ends the lock before the result is logged and well before C frees the
    // handle.
    Locked M(C.cap.hContainer);
    const size_t ItemSize = Fix ? 4 : 2;
    // Doubles take four bytes per item and integers two. The 16-bit values are read unsigned, so
    // 0xFFFF arrives as 65535 and not as -1.
    auto item = [&](const uint8_t* P) -> Item {
      if (Fix)
        return Item(fixAt(P));
      return Item(read16(P));
    };
    if (M.p) {
      switch (C.cap.ConType) {
        case TWON_ENUMERATION:
          if (M.size >= kEnumHeader) {
            const uint32_t N = read32(M.p + 2), Current = read32(M.p + 6);
            // The count comes from the source, so it is checked against the block before the loop.
            // The product is computed in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in
            // 32 bits and pass. An empty enumeration fails for Fix32 but is accepted for 16-bit
            // values.
            if (uint64_t(N) * ItemSize + kEnumHeader <= M.size && !(Fix && N == 0)) {
              for (uint32_t i = 0; i < N; ++i)
                L.Add(item(M.p + kEnumHeader + i * ItemSize));
              // The container holds an index, not a value. An index past the end is ignored and
              // the items are still kept.
              if (Current < N)
                L.SetCurrentValue(item(M.p + kEnumHeader + Current * ItemSize));
              Ok = true;
            }
          }
          break;
        case TWON_ONEVALUE:
          if (M.size >= sizeof(TW_ONEVALUE)) {
            Item V = item(M.p + 2);
            // A resolution of zero or below is replaced by 300. Writing the test as a negated
            // "greater than" would also catch NaN.
            if (Fix && (Cap == ICAP_XRESOLUTION || Cap == ICAP_YRESOLUTION) && !(double(V) > 0))
              V = Item(300);
            L.Add(V);
            L.SetCurrentValue(V);
            Ok = true;
          }
          break;
        case TWON_ARRAY:
          if (M.size >= kArrayHeader) {
            // An array has no current index, so its items start at offset 6 and no current value
            // is set.
            const uint32_t N = read32(M.p + 2);
            if (uint64_t(N) * ItemSize + kArrayHeader <= M.size) {
              for (uint32_t i = 0; i < N; ++i)
                L.Add(item(M.p + kArrayHeader + i * ItemSize));
              Ok = true;
            }
          }
          break;
        case TWON_RANGE:
          if (M.size >= sizeof(TW_RANGE)) {
            // Every range field occupies 32 bits even for 16-bit types, so the offsets are the
            // same for both kinds and the integer case takes the low half.
            auto field = [&](size_t Offset) -> Item {
              return Fix ? Item(fixAt(M.p + Offset)) : Item(read16(M.p + Offset));
            };
            L.SetRangeMin(field(2));
            L.SetRangeMax(field(6));
            L.SetRangeStep(field(10));
            // Offset 14 holds the default value, which is skipped; the current value follows it at
            // 18.
            L.SetCurrentValue(field(18));
            Ok = true;
          }
          break;
        default:
          break;
      }
    }
  }
  TwainLog(std::string(Name) + (Ok ? " : ok" : " : FAILED!"));
  return Ok;
}

// A one-value container's Item; false for any other container.
bool readOne(tgrec& g, uint16_t Cap, uint32_t& Item)
{
  Container C;
  if (!GetCapability(g, C.cap, Cap))
    return false;
  Locked M(C.cap.hContainer);
  if (C.cap.ConType != TWON_ONEVALUE || !M.p || M.size < sizeof(TW_ONEVALUE))
    return false;
  Item = read32(M.p + 2);
  return true;
}

}  // namespace

// Returns false if the source does not answer or its container cannot be read in full; see
// readList for what the list then holds.
bool GetFix32asDouble(tgrec& g, TVXDoubleList& List, uint16_t Cap)
{
  return readList<TVXDoubleList, double>(g, List, Cap, true, "GetFix32asDouble");
}

bool GetUINT16asInteger(tgrec& g, TVXIntegerList& List, uint16_t Cap)
{
  return readList<TVXIntegerList, int32_t>(g, List, Cap, false, "GetUINT16asInteger");
}

// Value keeps its previous content on failure, as in the other single-value readers, so the caller
// supplies any fallback.
bool GetOneFIX32asDouble(tgrec& g, double& Value, uint16_t Cap)
{
  TwainLog("GetOnFIX32asDouble");
  uint32_t Item = 0;
  const bool Ok = readOne(g, Cap, Item);
  if (Ok)
    Value = fixBits(Item);
  TwainLog(Ok ? "GetOneFIX32asDouble : ok" : "GetOneFIX32asDouble : FAILED!");
  return Ok;
}

bool GetOneBool(tgrec& g, bool& Value, uint16_t Cap)
{
  uint32_t Item = 0;
  if (!readOne(g, Cap, Item))
    return false;
  // A TWAIN boolean is 16 bits wide, so the upper half of Item is masked off and cannot turn false
  // into true.
  Value = (Item & 0xFFFF) != 0;
  return true;
}

bool GetOneUINT16(tgrec& g, int32_t& Value, uint16_t Cap)
{
  uint32_t Item = 0;
  if (!readOne(g, Cap, Item))
    return false;
  Value = int32_t(Item & 0xFFFF);
  return true;
}

bool GetOneINT16(tgrec& g, int32_t& Value, uint16_t Cap)
{
  uint32_t Item = 0;
  if (!readOne(g, Cap, Item))
    return false;
  // The sign comes from bit 15: 0xFFFF gives -1. GetOneUINT16 returns 65535 for the same bits.
  Value = int16_t(uint16_t(Item & 0xFFFF));
  return true;
}

bool GetOneINT32(tgrec& g, int32_t& Value, uint16_t Cap)
{
  uint32_t Item = 0;
  if (!readOne(g, Cap, Item))
    return false;
  Value = int32_t(Item);
  return true;
}

// False means that the source did not answer, and Text is then untouched. A block that cannot be
// locked or has no room for text counts as an empty string and returns true.
bool GetStringCapability(tgrec& g, std::string& Text, uint16_t Cap)
{
  Container C;
  if (!GetCapability(g, C.cap, Cap))
    return false;
  Locked M(C.cap.hContainer);
  // The text starts where a one value's Item starts; it ends at its zero or
  // at the end of the block, never beyond.
  if (!M.p || M.size <= 2) {
    Text.clear();
    return true;
  }
  Text.assign(reinterpret_cast<const char*>(M.p + 2), strnlen(reinterpret_cast<const char*>(M.p + 2), M.size - 2));
  return true;
}

namespace {

// The head of an enumeration container: item type, count, current index
// and default index 0.
void writeEnumHeader(uint8_t* P, uint16_t Type, int32_t Count, int32_t Current) {
  const uint32_t Num = uint32_t(Count), Cur = uint32_t(Current), Def = 0;
  std::memcpy(P, &Type, 2);
  std::memcpy(P + 2, &Num, 4);
  std::memcpy(P + 6, &Cur, 4);
  std::memcpy(P + 10, &Def, 4);
}

// Sends what changed in the list: its items as an enumeration (Encode
// gives each item's stored form, whose size is the item size) and its
// current value.
template <class ListT, class Encode>
bool sendListChanges(tgrec& g, ListT& L, uint16_t Cap, uint16_t Type, Encode encode)
{
  using Item = decltype(encode(L.CurrentValue()));
  // Stays true when nothing is marked as changed, as no message is sent then.
  bool Ok = true;
  const TVXListChanges Changes = L.Changed();
  // The items go before the current value, so the source already has the narrowed set when the
  // value to select from it arrives.
  if (Changes.Contains(vxlItems)) {
    const int32_t N = L.Count();
    const int32_t Current = indexOfCurrent(L);
    // Three 16-bit items give 16 + 6 = 22 bytes. They are written at offsets 14, 16 and 18, and
    // the last two bytes stay zero.
    Ok = sendContainer(g, Cap, TWON_ENUMERATION, 16 + sizeof(Item) * size_t(N), [&](uint8_t* P) {
      writeEnumHeader(P, Type, N, Current);
      for (int32_t i = 0; i < N; ++i) {
        const Item V = encode(L.GetItem(i));
        std::memcpy(P + kEnumHeader + sizeof(Item) * size_t(i), &V, sizeof(Item));
      }
    });
  }
  if (Changes.Contains(vxlCurrentValue))
    Ok = sendOneValue(g, Cap, Type, encode(L.CurrentValue()));
  return Ok;
}

}  // namespace

// Sends the parts of the list that are marked as changed, each item cut to its low 16 bits. The
// list and its change marks are not modified, so a second call sends the same again.
bool SetIntegerAsUINT16Capability(tgrec& g, TVXIntegerList& List, uint16_t Cap)
{
  TwainLog("SetIntegerAsUINT16Capability");
  if (!probe(g, Cap)) {
    TwainLog("SetIntegerAsUINT16Capability : FAILED!");
    return false;
  }
  const bool Ok = sendListChanges(g, List, Cap, TWTY_UINT16, [](int32_t V) { return uint16_t(V); });
  TwainLog(Ok ? "SetIntegerAsUINT16Capability : ok" : "SetIntegerAsUINT16Capability : FAILED!");
  return Ok;
}

bool SetDoubleAsFIX32Capability(tgrec& g, TVXDoubleList& List, uint16_t Cap)
{
  TwainLog("SetDoubleAsFIX32Capability");
  if (!probe(g, Cap)) {
    TwainLog("SetDoubleAsFIX32Capability : FAILED!");
    return false;
  }
  bool Ok = sendListChanges(g, List, Cap, TWTY_FIX32, [](double V) { return fixToBits(V); });
  const TVXListChanges Changes = List.Changed();
  // Ranges are handled here and not in sendListChanges, so integer lists never send one.
  if (Changes.Contains(vxlRange)) {
    Ok = sendContainer(g, Cap, TWON_RANGE, sizeof(TW_RANGE), [&](uint8_t* P) {
      const uint16_t Type = TWTY_FIX32;
      // The order matches the offsets readList uses: minimum 2, maximum 6, step 10, default 14,
      // current 18. The default is sent as 0.
      const uint32_t F[5] = {fixToBits(List.RangeMin()), fixToBits(List.RangeMax()), fixToBits(List.RangeStep()), 0,
                             fixToBits(List.CurrentValue())};
      std::memcpy(P, &Type, 2);
      std::memcpy(P + 2, F, sizeof(F));
    });
  }
  TwainLog(Ok ? "SetDoubleAsFIX32Capability : ok" : "SetDoubleAsFIX32Capability : FAILED!");
  return Ok;
}

namespace {

// Common path of the single-value writers: log, probe, send. A null OkText suppresses the result
// lines, so just the name is logged.
bool setOne(tgrec& g, uint16_t Cap, uint16_t Type, uint32_t Item, const char* Name, const char* OkText)
{
  TwainLog(Name);
  if (!probe(g, Cap)) {
    if (OkText)
      TwainLog(std::string(Name) + " : FAILED!");
    return false;
  }
  const bool Ok = sendOneValue(g, Cap, Type, Item);
  if (OkText)
    TwainLog(std::string(Name) + (Ok ? OkText : " : FAILED!"));
  return Ok;
}

}  // namespace

bool SetOneDoubleAsFIX32Capability(tgrec& g, uint16_t Cap, double Value)
{
  return setOne(g, Cap, TWTY_FIX32, fixToBits(Value), "SetOneDoubleAsFIX32Capability", " : ok");
}

bool SetOneUINT16Capability(tgrec& g, uint16_t Value, uint16_t Cap)
{
  return setOne(g, Cap, TWTY_UINT16, Value, "SetOneUINT16Capability", " : ok");
}

bool SetOneINT16Capability(tgrec& g, int16_t Value, uint16_t Cap)
{
  // The cast through uint16_t keeps the upper half of Item zero: -1 is sent as 0x0000FFFF and not
  // as 0xFFFFFFFF.
  return setOne(g, Cap, TWTY_INT16, uint16_t(Value), "SetOneINT16Capability", " : ok");
}

bool SetOneINT32Capability(tgrec& g, int32_t Value, uint16_t Cap)
{
  return setOne(g, Cap, TWTY_INT32, uint32_t(Value), "SetOneINT32Capability", nullptr);
}

bool SetOnBoolCapability(tgrec& g, bool Value, uint16_t Cap)
{
  return setOne(g, Cap, TWTY_BOOL, Value ? 1 : 0, "SetOnBoolCapability", " : Ok");
}

// Reads the frame from the image layout, in the source's current unit. Frame is untouched when the
// source refuses.
bool GetAcquireFrame(tgrec& g, TVXDRect& Frame)
{
  TwainLog("GetAcquireFrame");
  TW_IMAGELAYOUT Layout{};
  if (!VXTW_DS(g, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &Layout)) {
    TwainLog("GetAcquireFrame : FAILED!");
    return false;
  }
  Frame.Left = fix32ToDouble(Layout.Frame.Left);
  Frame.Top = fix32ToDouble(Layout.Frame.Top);
  Frame.Right = fix32ToDouble(Layout.Frame.Right);
  Frame.Bottom = fix32ToDouble(Layout.Frame.Bottom);
  TwainLog("GetAcquireFrame : ok");
  return true;
}

void SetAcquireFrame(tgrec& g, double Left, double Top, double Right, double Bottom)
{
  TwainLog("SetAcquireFrame");
  TW_IMAGELAYOUT Layout{};
  DoubleToFIX32(Layout.Frame.Left, Left);
  DoubleToFIX32(Layout.Frame.Top, Top);
  DoubleToFIX32(Layout.Frame.Right, Right);
  DoubleToFIX32(Layout.Frame.Bottom, Bottom);
  // The source's answer is not passed on; callers that need the frame in effect read it back with
  // GetAcquireFrame.
  VXTW_DS(g, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &Layout);
  TwainLog("SetAcquireFrame : end");
}

namespace {

void step(const char* Name)
{
  TwainLog(std::string("VXTW_SetCapabilities : ") + Name);
}

// TWUN_INCHES is 0, so a nonzero unit is switched and inches cost no MSG_SET. A source that cannot
// report its units is left alone.
void inchesFirst(tgrec& g)
{
  TVXIntegerList Units;
  if (GetUINT16asInteger(g, Units, ICAP_UNITS) && Units.CurrentValue() != 0) {
    Units.SetCurrentValue(TWUN_INCHES);
    SetIntegerAsUINT16Capability(g, Units, ICAP_UNITS);
  }
}

}  // namespace

// Sends the parameters to the source in a fixed order. A refused capability does not stop the
// later ones and the result is true on every path; what did not work shows in the log and in
// g.TransferMode.
bool VXTW_SetCapabilities(tgrec& g)
{
  TwainLog("VXTW_SetCapabilities");
  TVXTwainParams* P = g.TWParams;
  if (!P) {
    TwainLog("VXTW_SetCapabilities : end");
    return true;
  }
  // Compatibility mode negotiates nothing at all and settles on file transfer.
  if (P->CompatibilityMode()) {
    g.TransferMode = tmFile;
    TwainLog("VXTW_SetCapabilities : end");
    return true;
  }
  step("ICAP_PIXELTYPE");
  // Pixel types above RGB, which is 2, such as palette or CMY, are replaced by RGB in the
  // parameters themselves.
  if (P->PixelType()->CurrentValue() > 2)
    P->PixelType()->SetCurrentValue(TWPT_RGB);
  // Goes first because the bit depths a source offers depend on its pixel type. The result also
  // decides below whether buffered transfer is possible.
  bool PixelTypeOk = SetIntegerAsUINT16Capability(g, *P->PixelType(), ICAP_PIXELTYPE);
  if (!P->BitDepth()->Changed().Empty()) {
    step("ICAP_BITDEPTH");
    SetIntegerAsUINT16Capability(g, *P->BitDepth(), ICAP_BITDEPTH);
  }
  step("ICAP_UNITS");
  // Must precede the resolutions and the frame, whose numbers the source interprets in its current
  // unit.
  inchesFirst(g);
  if (P->AutoBright()) {
    step("ICAP_AUTOBRIGHT");
    SetOnBoolCapability(g, true, ICAP_AUTOBRIGHT);
  }
  if (!P->Brightness()->Changed().Empty()) {
    step("ICAP_BRIGHTNESS");
    SetDoubleAsFIX32Capability(g, *P->Brightness(), ICAP_BRIGHTNESS);
  }
  if (P->UndefinedImageSize()) {
    step("ICAP_UNDEFINEDIMAGESIZE");
    SetOnBoolCapability(g, true, ICAP_UNDEFINEDIMAGESIZE);
  }
  if (!P->Contrast()->Changed().Empty()) {
    step("ICAP_CONTRAST");
    SetDoubleAsFIX32Capability(g, *P->Contrast(), ICAP_CONTRAST);
  }
  if (P->Filter() != vxtwUndefined) {
    step("ICAP_FILTER");
    // The enumeration is shifted by one to make room for vxtwUndefined, so the source's filter 0
    // is stored as 1; readAllCapabilities adds the one back.
    SetOneUINT16Capability(g, uint16_t(P->Filter() - 1), ICAP_FILTER);
  }
  if (!P->Threshold()->Changed().Empty()) {
    step("ICAP_THRESHOLD");
    SetDoubleAsFIX32Capability(g, *P->Threshold(), ICAP_THRESHOLD);
  }
  if (!P->Rotation()->Changed().Empty()) {
    step("ICAP_ROTATION");
    SetDoubleAsFIX32Capability(g, *P->Rotation(), ICAP_ROTATION);
  }
  step("ICAP_PIXELFLAVOR");
  // Chocolate means that 0 is black. The source may refuse, so the flavor is read back, and
  // inversion is requested just when it still reports vanilla.
  SetOneUINT16Capability(g, TWPF_CHOCOLATE, ICAP_PIXELFLAVOR);
  {
    TVXIntegerList Flavor;
    g.BWToInvert = GetUINT16asInteger(g, Flavor, ICAP_PIXELFLAVOR) && Flavor.CurrentValue() == TWPF_VANILLA;
  }
  step("ICAP_COMPRESSION");
  SetOneUINT16Capability(g, TWCP_NONE, ICAP_COMPRESSION);
  const std::pair<TVXDoubleList*, std::pair<uint16_t, const char*>> Resolutions[] = {
      {P->XResolution(), {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"}},
      {P->YResolution(), {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"}},
      {P->XScaling(), {ICAP_XSCALING, "ICAP_XSCALING"}},
      {P->YScaling(), {ICAP_YSCALING, "ICAP_YSCALING"}}};
  // Lists without changes are skipped, which leaves the source's own setting in place.
  for (const auto& [List, Cap] : Resolutions)
    if (!List->Changed().Empty()) {
      step(Cap.second);
      SetDoubleAsFIX32Capability(g, *List, Cap.first);
    }
  {
    TVXIntegerList Planar;
    // Matters for RGB, where planar data would deliver the colours as separate planes. If the
    // source refuses chunky, PixelTypeOk turns false and the block below gives up buffered
    // transfer.
    if (GetUINT16asInteger(g, Planar, ICAP_PLANARCHUNKY) && Planar.CurrentValue() != TWPC_CHUNKY && PixelTypeOk &&
        P->PixelType()->CurrentValue() == TWPT_RGB) {
      step("TWPC_CHUNKY - ICAP_PLANARCHUNKY");
      PixelTypeOk = SetOneUINT16Capability(g, TWPC_CHUNKY, ICAP_PLANARCHUNKY);
    }
  }
  // Buffered transfer survives if memory is among the reported mechanisms, the source accepts it,
  // and a second read shows it as current. Failing any of the three, the mode falls back to
  // native.
  if (g.TransferMode == tmBuffered && PixelTypeOk) {
    TVXIntegerList Mech;
    const bool Read = GetUINT16asInteger(g, Mech, ICAP_XFERMECH);
    bool HasMemory = false;
    for (int32_t i = 0; Read && i < Mech.Count(); ++i)
      HasMemory = HasMemory || Mech.GetItem(i) == TWSX_MEMORY;
    step("TWSX_MEMORY - ICAP_XFERMECH");
    if (!HasMemory) {
      g.TransferMode = tmNative;
    } else if (!SetOneUINT16Capability(g, TWSX_MEMORY, ICAP_XFERMECH)) {
      g.TransferMode = tmNative;
    } else {
      Mech.Clear();
      if (!GetUINT16asInteger(g, Mech, ICAP_XFERMECH) || Mech.CurrentValue() != TWSX_MEMORY)
        g.TransferMode = tmNative;
    }
  } else if (g.TransferMode == tmBuffered) {
    g.TransferMode = tmNative;
  }
  step("CAP_FEEDERENABLED");
  // Sent before CAP_AUTOFEED, which in TWAIN depends on an enabled feeder. It is sent for false
  // too, so a feeder left on is turned off.
  SetOnBoolCapability(g, P->FeederEnabled(), CAP_FEEDERENABLED);
  if (P->AutoFeed()) {
    step("CAP_AUTOFEED");
    SetOnBoolCapability(g, true, CAP_AUTOFEED);
  }
  if (P->AutoDeskew()) {
    step("ICAP_AUTOMATICDESKEW");
    SetOnBoolCapability(g, true, ICAP_AUTOMATICDESKEW);
  }
  if (P->AutoBorderDetection()) {
    step("ICAP_AUTOMATICBORDERDETECTION");
    SetOnBoolCapability(g, true, ICAP_AUTOMATICBORDERDETECTION);
  }
  if (P->AutoRotate()) {
    step("ICAP_AUTOMATICROTATE");
    SetOnBoolCapability(g, true, ICAP_AUTOMATICROTATE);
  }
  // -2 sends nothing; it is also what readAllCapabilities stores when the source cannot report the
  // capability.
  if (P->AutoDiscardBlankPages() != -2) {
    step("ICAP_AUTODISCARDBLANKPAGES");
    SetOneINT32Capability(g, P->AutoDiscardBlankPages(), ICAP_AUTODISCARDBLANKPAGES);
  }
  // Exactly -1.0 means unset, again the fallback of readAllCapabilities; the exact comparison
  // works because -1.0 is assigned and not calculated.
  if (P->Highlight() != -1.0) {
    step("ICAP_HIGHLIGHT");
    SetOneDoubleAsFIX32Capability(g, ICAP_HIGHLIGHT, P->Highlight());
  }
  if (P->Shadow() != -1.0) {
    step("ICAP_SHADOW");
    SetOneDoubleAsFIX32Capability(g, ICAP_SHADOW, P->Shadow());
  }
  step("CAP_AUTOSCAN");
  SetOnBoolCapability(g, P->AutoScan(), CAP_AUTOSCAN);
  // -2 leaves the count alone, while -1 is sent and means any number of images in TWAIN.
  if (P->AcceptedImages() != -2) {
    step("CAP_XFERCOUNT");
    SetOneINT16Capability(g, int16_t(P->AcceptedImages()), CAP_XFERCOUNT);
  }
  if (!P->StandardSize()->Changed().Empty()) {
    step("ICAP_SUPPORTEDSIZES");
    SetIntegerAsUINT16Capability(g, *P->StandardSize(), ICAP_SUPPORTEDSIZES);
  }
  if (!P->Orientation()->Changed().Empty()) {
    step("ICAP_ORIENTATION");
    SetIntegerAsUINT16Capability(g, *P->Orientation(), ICAP_ORIENTATION);
  }
  step("CAP_INDICATORS");
  SetOnBoolCapability(g, P->ProgressIndicators(), CAP_INDICATORS);
  if (P->DuplexSupported()) {
    step("CAP_DUPLEXENABLED");
    SetOnBoolCapability(g, P->DuplexEnabled(), CAP_DUPLEXENABLED);
  }
  // Comes after the units, so the four edges are taken in the unit settled above.
  if (P->AcquireFrameEnabled()) {
    step("SETACQUIREFRAME");
    SetAcquireFrame(g, P->AcquireFrameLeft(), P->AcquireFrameTop(), P->AcquireFrameRight(), P->AcquireFrameBottom());
  }
  TwainLog("VXTW_SetCapabilities : end");
  return true;
}

// Fills C from an open source, with a fallback for each value that cannot be read. SetFirst keeps
// the lists' change marks from before the reading; otherwise they end up empty.
void readAllCapabilities(tgrec& g, TVXTWSourceCaps& C, bool SetFirst)
{
  TVXTwainParams* P = g.TWParams;
  const bool Compat = P && P->CompatibilityMode();
  TVXDoubleList* Doubles[] = {&C.fXResolution, &C.fYResolution, &C.fXScaling, &C.fYScaling,
                              &C.fContrast, &C.fBrightness, &C.fThreshold, &C.fRotation};
  TVXIntegerList* Integers[] = {&C.fPixelType, &C.fBitDepth, &C.fOrientation, &C.fStandardSize};
  // Saved before the first read because readList clears the marks. Entries pair with the arrays
  // above by index, so a new list needs the sizes and the loop limits 8 and 4 raised as well.
  TVXListChanges SavedD[8], SavedI[4];
  for (int i = 0; i < 8; ++i)
    SavedD[i] = Doubles[i]->Changed();
  for (int i = 0; i < 4; ++i)
    SavedI[i] = Integers[i]->Changed();

  // Done before the resolutions are read, so they come back per inch.
  if (!Compat)
    inchesFirst(g);
  if (!GetFix32asDouble(g, C.fXResolution, ICAP_XRESOLUTION))
    C.fXResolution.Clear();
  if (!GetFix32asDouble(g, C.fYResolution, ICAP_YRESOLUTION))
    C.fYResolution.Clear();
  // Compatibility mode reads nothing beyond the two resolutions.
  if (Compat)
    return;
  // Without an answer the scaling list offers the single item 1.0, meaning unscaled, where the
  // lists below are left empty.
  for (auto [List, Cap] : {std::pair{&C.fXScaling, ICAP_XSCALING}, std::pair{&C.fYScaling, ICAP_YSCALING}})
    if (!GetFix32asDouble(g, *List, Cap)) {
      List->Clear();
      List->Add(1.0);
    }
  for (auto [List, Cap] : {std::pair{&C.fContrast, ICAP_CONTRAST}, std::pair{&C.fBrightness, ICAP_BRIGHTNESS},
                           std::pair{&C.fThreshold, ICAP_THRESHOLD}, std::pair{&C.fRotation, ICAP_ROTATION}})
    if (!GetFix32asDouble(g, *List, Cap))
      List->Clear();
  if (!GetUINT16asInteger(g, C.fPixelType, ICAP_PIXELTYPE))
    C.fPixelType.Clear();
  if (!GetUINT16asInteger(g, C.fBitDepth, ICAP_BITDEPTH))
    C.fBitDepth.Clear();

  // The single-value readers leave F alone on failure, so without the fallback a value from an
  // earlier reading would survive.
  auto fix = [&](double& F, uint16_t Cap, double Fallback) {
    if (!GetOneFIX32asDouble(g, F, Cap))
      F = Fallback;
  };
  auto boolean = [&](bool& F, uint16_t Cap) {
    if (!GetOneBool(g, F, Cap))
      F = false;
  };
  fix(C.fGamma, ICAP_GAMMA, 2.2);
  fix(C.fPhysicalHeight, ICAP_PHYSICALHEIGHT, 0);
  fix(C.fPhysicalWidth, ICAP_PHYSICALWIDTH, 0);
  boolean(C.fFeederEnabled, CAP_FEEDERENABLED);
  boolean(C.fAutoFeed, CAP_AUTOFEED);
  boolean(C.fAutoDeskew, ICAP_AUTOMATICDESKEW);
  boolean(C.fAutoBorderDetection, ICAP_AUTOMATICBORDERDETECTION);
  boolean(C.fAutoBright, ICAP_AUTOBRIGHT);
  boolean(C.fAutoRotate, ICAP_AUTOMATICROTATE);
  if (!GetOneINT32(g, C.fAutoDiscardBlankPages, ICAP_AUTODISCARDBLANKPAGES))
    C.fAutoDiscardBlankPages = -2;
  int32_t Filter = 0;
  // Shifts by one as described for ICAP_FILTER: 0 becomes 1. A value that would land beyond
  // vxtwBlack is treated as undefined, so no invalid enumerator is produced.
  C.fFilter = GetOneUINT16(g, Filter, ICAP_FILTER) && Filter + 1 <= int32_t(vxtwBlack)
                  ? TVXTWFilter(Filter + 1)
                  : vxtwUndefined;
  fix(C.fHighlight, ICAP_HIGHLIGHT, -1.0);
  fix(C.fShadow, ICAP_SHADOW, -1.0);
  boolean(C.fAutoScan, CAP_AUTOSCAN);
  boolean(C.fDeviceOnline, CAP_DEVICEONLINE);
  if (!GetOneINT16(g, C.fAcceptedImages, CAP_XFERCOUNT))
    C.fAcceptedImages = -2;
  boolean(C.fFeederLoaded, CAP_FEEDERLOADED);
  boolean(C.fPaperDetectable, CAP_PAPERDETECTABLE);
  boolean(C.fDuplexEnabled, CAP_DUPLEXENABLED);
  int32_t Duplex = 0;
  // CAP_DUPLEX reports the kind of duplex, and any kind other than none counts as supported.
  C.fDuplexSupported = GetOneUINT16(g, Duplex, CAP_DUPLEX) && Duplex != TWDX_NONE;

  if (!GetUINT16asInteger(g, C.fOrientation, ICAP_ORIENTATION)) {
    C.fOrientation.Clear();
    C.fOrientation.Add(0);
  }
  if (!GetUINT16asInteger(g, C.fStandardSize, ICAP_SUPPORTEDSIZES))
    C.fStandardSize.Clear();
  // Unlike the other booleans, this one falls back to true.
  if (!GetOneBool(g, C.fIndicators, CAP_INDICATORS))
    C.fIndicators = true;
  if (C.fAcquireFrameEnabled)
    GetAcquireFrame(g, C.fAcquireFrame);

  // The reads above changed the lists, and those marks must not pass for changes by the
  // application, or the next negotiation would send the source's own values back to it.
  for (int i = 0; i < 8; ++i)
    Doubles[i]->SetChanged(SetFirst ? SavedD[i] : TVXListChanges{});
  for (int i = 0; i < 4; ++i)
    Integers[i]->SetChanged(SetFirst ? SavedI[i] : TVXListChanges{});
}

}  // namespace varnexa
