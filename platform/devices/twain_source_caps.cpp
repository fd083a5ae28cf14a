// Capabilities of our TWAIN sources, as SANE options. The map:
//
//   ICAP_PIXELTYPE      "mode": Lineart (or Gray at depth 1) = TWPT_BW,
//                       Gray = TWPT_GRAY, Color = TWPT_RGB
//   ICAP_BITDEPTH       "depth" (bits per sample); 1 only with TWPT_BW
//   ICAP_XRESOLUTION    "x-resolution", else "resolution" (dots per inch)
//   ICAP_YRESOLUTION    "y-resolution", else "resolution"
//   ICAP_BRIGHTNESS     "brightness", its range scaled to -1000..1000
//   ICAP_CONTRAST       "contrast", its range scaled to -1000..1000
//   ICAP_THRESHOLD      "threshold", its range scaled to 0..255
//   ICAP_PHYSICALWIDTH  the range of "br-x" (millimetres, as inches)
//   ICAP_PHYSICALHEIGHT the range of "br-y"
//   DAT_IMAGELAYOUT     "tl-x", "tl-y", "br-x", "br-y" (inches <-> mm)
//   CAP_FEEDERENABLED   "source": a feeder entry ("ADF", "Feeder") or not
//   CAP_DUPLEX          "source" has a duplex entry: TWDX_ONEPASSDUPLEX
//   CAP_DUPLEXENABLED   "source": the duplex entry or not
//   CAP_AUTOFEED        kept by the source (with a feeder only)
//   CAP_XFERCOUNT       kept by the source; limits the pages of a batch
//   CAP_INDICATORS      kept by the source (it shows no indicators)
//   CAP_DEVICEONLINE    True while the device is open
//   ICAP_UNITS          TWUN_INCHES only
//   ICAP_XFERMECH       native, file (BMP) and memory
//   ICAP_PIXELFLAVOR    TWPF_CHOCOLATE only (line art arrives 0 = black)
//   ICAP_COMPRESSION    TWCP_NONE only
//   ICAP_PLANARCHUNKY   TWPC_CHUNKY only
//   CAP_SUPPORTEDCAPS   the capabilities above that the device has
// Every other capability (scaling, rotation, orientation, sizes, filter,
// gamma, highlight, shadow, automatic corrections, auto scan, caption,
// feeder loaded, paper detectable, undefined image size ...) answers
// TWRC_FAILURE with TWCC_CAPUNSUPPORTED.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/devices/twain_source_p.h"

namespace varnexa::detail {

namespace {

// The source and mode tests below compare this lowered copy, so "ADF", "Adf" and "adf" are all
// treated alike.
std::string lower(std::string S)
{
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 0x7F may have.
  for (char& c : S)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// A duplex entry counts as a feeder entry too, even if its name has neither "adf" nor "feeder".
// Code that wants a one-sided feeder must therefore test isDuplex as well, as feederSource does.
bool isFeeder(const std::string& Source)
{
  const std::string L = lower(Source);
  return L.find("adf") != std::string::npos || L.find("feeder") != std::string::npos ||
         L.find("duplex") != std::string::npos;
}
bool isDuplex(const std::string& Source) { return lower(Source).find("duplex") != std::string::npos; }
bool isLineart(const std::string& Mode)
{
  const std::string L = lower(Mode);
  return L.find("lineart") != std::string::npos || L.find("binary") != std::string::npos;
}
bool isGray(const std::string& Mode)
{
  const std::string L = lower(Mode);
  return L.find("gray") != std::string::npos || L.find("grey") != std::string::npos;
}
bool isColor(const std::string& Mode)
{
  const std::string L = lower(Mode);
  return L.find("color") != std::string::npos || L.find("colour") != std::string::npos;
}

// Gives 16.16 fixed point with the whole part in the high half, rounded to the nearest 1/65536
// with halves away from zero. 8.5 becomes 557056, or 0x00088000. Results beyond 32 bits stop at
// the ends of the int32 range instead of wrapping.
TW_UINT32 fix32Bits(double Value)
{
  const double Scaled = Value * 65536.0;
  int64_t T = int64_t(Scaled >= 0 ? Scaled + 0.5 : Scaled - 0.5);
  T = std::clamp<int64_t>(T, INT32_MIN, INT32_MAX);
  return TW_UINT32(int32_t(T));
}

// The inverse of fixItem, not of fix32Bits: here the whole part is in the low half. 0x80000008
// gives Whole 8 and Frac 0x8000, which is 8.5.
double fix32Value(TW_UINT32 Bits)
{
  TW_FIX32 F;
  F.Whole = int16_t(uint16_t(Bits & 0xFFFF));
  F.Frac = uint16_t(Bits >> 16);
  return fix32ToDouble(F);
}

// Item bits as they lie in memory: a TW_FIX32 is Whole, then Frac.
TW_UINT32 fixItem(double Value)
{
  // fix32Bits has the whole part on top, so the halves are swapped: 8.5 goes from 0x00088000 to
  // 0x80000008. Negative values work as well: -0.5 is 0xFFFF8000, giving Whole -1 and Frac 0x8000,
  // and -1 + 0.5 is -0.5 again.
  const TW_UINT32 T = fix32Bits(Value);
  const uint16_t Whole = uint16_t(T >> 16);
  const uint16_t Frac = uint16_t(T & 0xFFFF);
  return TW_UINT32(Whole) | (TW_UINT32(Frac) << 16);
}

// Width of one item in a container's list. Types not named here count as 4 bytes, which is right
// for TW_FIX32 and the 32-bit integers. No result exceeds 4, so an item always fits the TW_UINT32
// that sentValue copies it into.
size_t itemSize(TW_UINT16 Type)
{
  switch (Type) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    default: return 4;
  }
}

// Returns a null handle when the allocation fails; answer() turns that into TWCC_LOWMEMORY. On
// success the handle passes to whoever asked for the capability, who has to free it.
TW_HANDLE oneValue(TW_UINT16 Type, TW_UINT32 Item)
{
  TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
  if (auto* P = static_cast<TW_ONEVALUE*>(GlobalLock(H))) {
    P->ItemType = Type;
    P->Item = Item;
    GlobalUnlock(H);
  }
  return H;
}

// Items holds one value per TW_UINT32 whatever Type is, and the list is packed to the width of
// Type. Current becomes the default index as well, so the container names the present value as the
// default. The caller must pass an index inside the list, or 0.
TW_HANDLE enumeration(TW_UINT16 Type, const std::vector<TW_UINT32>& Items, size_t Current)
{
  // Room for the header, the packed items and two spare bytes: three TWTY_UINT16 items take 6 + 2
  // bytes after the header.
  const size_t Size = offsetof(TW_ENUMERATION, ItemList) + Items.size() * itemSize(Type) + 2;
  TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size);
  if (auto* P = static_cast<TW_ENUMERATION*>(GlobalLock(H))) {
    P->ItemType = Type;
    P->NumItems = TW_UINT32(Items.size());
    P->CurrentIndex = TW_UINT32(Current);
    P->DefaultIndex = TW_UINT32(Current);
    // Copying the first itemSize bytes takes the low part of the value, which relies on
    // little-endian order.
    for (size_t i = 0; i < Items.size(); ++i)
      std::memcpy(P->ItemList + i * itemSize(Type), &Items[i], itemSize(Type));
    GlobalUnlock(H);
  }
  return H;
}

// The arguments are raw item bits, so FIX32 values must have gone through fixItem first. Default
// and current value are the same, as in enumeration().
TW_HANDLE range(TW_UINT16 Type, TW_UINT32 Min, TW_UINT32 Max, TW_UINT32 Step, TW_UINT32 Current)
{
  TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_RANGE));
  if (auto* P = static_cast<TW_RANGE*>(GlobalLock(H))) {
    P->ItemType = Type;
    P->MinValue = Min;
    P->MaxValue = Max;
    P->StepSize = Step;
    P->DefaultValue = Current;
    P->CurrentValue = Current;
    GlobalUnlock(H);
  }
  return H;
}

// The value an application sends with MSG_SET: the item of a one value, the
// current item of an enumeration or the current value of a range.
std::optional<TW_UINT32> sentValue(const TW_CAPABILITY& Cap)
{
  // The container comes from the application, so its real size is checked before a field is read.
  // One that is too short, or of another container type, gives nullopt, which capability() answers
  // with TWCC_BADVALUE.
  const size_t Size = GlobalSize(Cap.hContainer);
  const auto* Bytes = static_cast<const uint8_t*>(GlobalLock(Cap.hContainer));
  if (!Bytes)
    return std::nullopt;
  std::optional<TW_UINT32> Result;
  TW_UINT16 Type = 0;
  if (Size >= 2)
    std::memcpy(&Type, Bytes, 2);
  // ItemType is not looked at for a one value: all 32 bits are returned, and callers with 16-bit
  // capabilities mask them with 0xFFFF.
  if (Cap.ConType == TWON_ONEVALUE && Size >= sizeof(TW_ONEVALUE)) {
    TW_ONEVALUE V;
    std::memcpy(&V, Bytes, sizeof(V));
    const TW_UINT32 Item = V.Item;
    Result = Item;
  } else if (Cap.ConType == TWON_ENUMERATION && Size >= offsetof(TW_ENUMERATION, ItemList)) {
    TW_ENUMERATION E;
    std::memcpy(&E, Bytes, offsetof(TW_ENUMERATION, ItemList));
    const size_t Item = itemSize(Type);
    // The index must lie inside the list, and the item it names must end inside the memory block.
    // The sum is done in 64 bits because CurrentIndex + 1 could wrap to 0 in 32 bits and pass the
    // test.
    if (E.CurrentIndex < E.NumItems &&
        offsetof(TW_ENUMERATION, ItemList) + (uint64_t(E.CurrentIndex) + 1) * Item <= Size) {
      // Starts at zero so that the upper bytes are defined when the item is only 1 or 2 bytes
      // wide.
      TW_UINT32 V = 0;
      std::memcpy(&V, Bytes + offsetof(TW_ENUMERATION, ItemList) + E.CurrentIndex * Item, Item);
      Result = V;
    }
  } else if (Cap.ConType == TWON_RANGE && Size >= sizeof(TW_RANGE)) {
    TW_RANGE R;
    std::memcpy(&R, Bytes, sizeof(R));
    const TW_UINT32 Current = R.CurrentValue;
    Result = Current;
  }
  GlobalUnlock(Cap.hContainer);
  return Result;
}

// A number option's range mapped linearly onto Lo..Hi (TWAIN's scale).
struct Scale {
  double saneMin, saneMax, twMin, twMax;
  // With an option range of -100..100 and a TWAIN range of -1000..1000, 25 becomes -1000 + 125 *
  // 2000 / 200 = 250. A range of zero width gives the lower end instead of a division by zero.
  double toTwain(double V) const
  {
    return saneMax == saneMin ? twMin : twMin + (V - saneMin) * (twMax - twMin) / (saneMax - saneMin);
  }
  // The way back for MSG_SET: with the same ranges, 250 becomes -100 + 1250 * 200 / 2000 = 25.
  double toSane(double V) const
  {
    return twMax == twMin ? saneMin : saneMin + (V - twMin) * (saneMax - saneMin) / (twMax - twMin);
  }
};

}  // namespace

// Finds the first one-sided entry that is a feeder (true) or is not one (false). For "Flatbed",
// "ADF Front", "ADF Duplex" that is "ADF Front" or "Flatbed". When the only feeder entry is a
// duplex one, the search for a feeder fails. Value is left alone on failure.
bool TwainSource::feederSource(bool Feeder, std::string& Value)
{
  const auto Source = fDevice.option("source");
  if (!Source || Source->constraint != SaneConstraint::StringList)
    return false;
  for (const std::string& S : Source->stringList)
    if (isFeeder(S) == Feeder && !isDuplex(S)) {
      Value = S;
      return true;
    }
  return false;
}

// Takes the first entry with "duplex" in its name, and leaves Value alone when there is none.
bool TwainSource::duplexSource(std::string& Value)
{
  const auto Source = fDevice.option("source");
  if (!Source || Source->constraint != SaneConstraint::StringList)
    return false;
  for (const std::string& S : Source->stringList)
    if (isDuplex(S)) {
      Value = S;
      return true;
    }
  return false;
}

// Derives the pixel type from the device's present options instead of remembering the last one
// set, so a change of mode or depth made elsewhere shows up here. A device without a readable mode
// counts as gray.
TW_UINT16 TwainSource::pixelTypeNow()
{
  std::string Mode;
  double Depth = 8;
  if (!fDevice.getString("mode", Mode))
    return TWPT_GRAY;
  // Without a readable depth the mode decides: 1 bit for line art, 8 for the rest.
  if (!fDevice.getNumber("depth", Depth))
    Depth = isLineart(Mode) ? 1 : 8;
  // Line art is black and white whatever the depth option reads, and a depth of 1 makes another
  // mode black and white too.
  if (isLineart(Mode) || Depth == 1)
    return TWPT_BW;
  return isColor(Mode) ? TWPT_RGB : TWPT_GRAY;
}

// Answers one capability request. The checks on message, state and sent value come first, so the
// cases below can use *Sent whenever Set is true. On a get, a new container is put into Cap; on a
// set, the container stays the application's and is not freed here.
TW_UINT16 TwainSource::capability(TW_UINT16 MSG, TW_CAPABILITY& Cap)
{
  if (MSG != MSG_GET && MSG != MSG_GETCURRENT && MSG != MSG_GETDEFAULT && MSG != MSG_SET)
    return fail(TWCC_CAPBADOPERATION);
  const bool Set = MSG == MSG_SET;
  // MSG_GETDEFAULT is handled like MSG_GETCURRENT: it reports the present value. Only MSG_GET
  // produces the list or range of choices.
  const bool CurrentOnly = MSG != MSG_GET;
  // State 4 is TWAIN's "source open, not yet enabled", the state in which capabilities are
  // negotiated.
  if (Set && fState != 4)
    return fail(TWCC_SEQERROR);
  std::optional<TW_UINT32> Sent;
  if (Set) {
    Sent = sentValue(Cap);
    if (!Sent)
      return fail(TWCC_BADVALUE);
  } else {
    // Cleared so that a get that fails leaves null in Cap and not a handle the caller passed in.
    Cap.hContainer = nullptr;
  }
  auto answer = [&](TW_UINT16 ConType, TW_HANDLE H) {
    if (!H)
      return fail(TWCC_LOWMEMORY);
    Cap.ConType = ConType;
    Cap.hContainer = H;
    return TWRC_SUCCESS;
  };
  auto answerBool = [&](bool V) { return answer(TWON_ONEVALUE, oneValue(TWTY_BOOL, V ? 1 : 0)); };
  auto answerUint16 = [&](TW_UINT16 V) { return answer(TWON_ONEVALUE, oneValue(TWTY_UINT16, V)); };
  // For capabilities with a single possible value. Setting that value succeeds without changing
  // anything; another value is refused. The mask drops the upper half of the 32-bit item, as the
  // capability is 16 bits wide.
  auto fixedOnly = [&](TW_UINT16 Value) {
    if (Set)
      return (Sent.value() & 0xFFFF) == Value ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
    return answerUint16(Value);
  };

  // A number option as a FIX32 capability, optionally rescaled.
  auto numberCap = [&](const std::string& Name, std::optional<Scale> S) -> TW_UINT16 {
    const auto Opt = fDevice.option(Name);
    if (!Opt || !Opt->active || (Opt->type != SaneValueType::Int && Opt->type != SaneValueType::Fixed))
      return fail(TWCC_CAPUNSUPPORTED);
    Scale Sc = S.value_or(Scale{0, 1, 0, 1});
    // The 0..1 bounds that come with the Scale give way to the option's own range. Without a Scale
    // the value passes through unchanged, as for resolutions in dots per inch.
    if (S && Opt->constraint == SaneConstraint::Range) {
      Sc.saneMin = Opt->rangeMin;
      Sc.saneMax = Opt->rangeMax;
    }
    auto toTw = [&](double V) { return S ? Sc.toTwain(V) : V; };
    if (Set) {
      // The sent value is taken back to the device's scale before the range test, which therefore
      // compares device units. The small tolerance absorbs rounding in that conversion.
      const double V = S ? Sc.toSane(fix32Value(*Sent)) : fix32Value(*Sent);
      // A value outside the range is refused, not clamped by the device.
      if (Opt->constraint == SaneConstraint::Range && (V < Opt->rangeMin - 1e-9 || V > Opt->rangeMax + 1e-9))
        return fail(TWCC_BADVALUE);
      if (!fDevice.setNumber(Name, V))
        return fail(TWCC_BADVALUE);
      return TWRC_SUCCESS;
    }
    double Now = 0;
    if (!fDevice.getNumber(Name, Now))
      return fail(TWCC_BUMMER);
    // An option without a constraint has no choices to list, so even MSG_GET gets a one value.
    if (CurrentOnly || Opt->constraint == SaneConstraint::None)
      return answer(TWON_ONEVALUE, oneValue(TWTY_FIX32, fixItem(toTw(Now))));
    if (Opt->constraint == SaneConstraint::Range) {
      // A quant of 0 means the device names no step. Whole-number options then get 1, and the
      // others 0.
      const double Step = Opt->rangeQuant > 0 ? Opt->rangeQuant : (Opt->type == SaneValueType::Int ? 1 : 0);
      // The step is a distance, so it is multiplied by the ratio of the two ranges and not shifted
      // like a value: step 1 in -100..100 becomes 1 * 2000 / 200 = 10 in -1000..1000. The std::max
      // avoids a division by zero for a range of zero width.
      return answer(TWON_RANGE, range(TWTY_FIX32, fixItem(toTw(Opt->rangeMin)), fixItem(toTw(Opt->rangeMax)),
                                      fixItem(S ? Step * (Sc.twMax - Sc.twMin) / std::max(1e-9, Sc.saneMax - Sc.saneMin) : Step),
                                      fixItem(toTw(Now))));
    }
    std::vector<TW_UINT32> Items;
    // Stays 0, the first item, when the present value equals no word of the list.
    size_t Current = 0;
    for (size_t i = 0; i < Opt->wordList.size(); ++i) {
      Items.push_back(fixItem(toTw(Opt->wordList[i])));
      if (Opt->wordList[i] == Now)
        Current = i;
    }
    return answer(TWON_ENUMERATION, enumeration(TWTY_FIX32, Items, Current));
  };
  // When a device lacks the option for one axis, that axis uses the shared one. If both axes do,
  // setting ICAP_XRESOLUTION changes ICAP_YRESOLUTION as well.
  auto resolutionName = [&](const char* Axis) {
    const std::string Own = std::string(Axis) + "-resolution";
    return fDevice.option(Own) ? Own : std::string("resolution");
  };
  auto geometryRange = [&](const char* Name, double& Inches) {
    const auto Opt = fDevice.option(Name);
    if (!Opt || Opt->constraint != SaneConstraint::Range)
      return false;
    // A range of 0..215.9 mm gives 215.9 / 25.4 = 8.5 inches. Units other than millimetres are not
    // converted.
    Inches = (Opt->rangeMax - Opt->rangeMin) / (Opt->unit == SaneUnit::Mm ? 25.4 : 1.0);
    return true;
  };

  switch (Cap.Cap) {
    case ICAP_PIXELTYPE: {
      const auto Mode = fDevice.option("mode");
      if (!Mode || Mode->constraint != SaneConstraint::StringList)
        return fail(TWCC_CAPUNSUPPORTED);
      const auto Depth = fDevice.option("depth");
      const bool DepthOne =
          Depth && std::find(Depth->wordList.begin(), Depth->wordList.end(), 1.0) != Depth->wordList.end();
      // The first mode of a kind is kept, and an empty string means that the device has none of
      // that kind.
      std::string LineartMode, GrayMode, ColorMode;
      for (const std::string& M : Mode->stringList) {
        if (isLineart(M) && LineartMode.empty())
          LineartMode = M;
        else if (isGray(M) && GrayMode.empty())
          GrayMode = M;
        else if (isColor(M) && ColorMode.empty())
          ColorMode = M;
      }
      if (Set) {
        const TW_UINT16 Want = TW_UINT16(*Sent & 0xFFFF);
        // Depth is read before the mode is switched, because the test below needs the depth that
        // was in force until now.
        double D = 8;
        const bool HaveDepth = fDevice.getNumber("depth", D);
        bool Ok = false;
        // A true line art mode is preferred; gray at depth 1 stands in for it when there is none.
        if (Want == TWPT_BW && !LineartMode.empty())
          Ok = fDevice.setString("mode", LineartMode);
        else if (Want == TWPT_BW && !GrayMode.empty() && DepthOne)
          Ok = fDevice.setString("mode", GrayMode) && fDevice.setNumber("depth", 1);
        else if ((Want == TWPT_GRAY && !GrayMode.empty()) || (Want == TWPT_RGB && !ColorMode.empty())) {
          Ok = fDevice.setString("mode", Want == TWPT_GRAY ? GrayMode : ColorMode);
          // A depth of 1 left over from black and white would make pixelTypeNow report TWPT_BW in
          // the new mode too, so it is raised to 8. The option is looked up again because it may
          // be gone after the mode change.
          if (Ok && HaveDepth && D == 1 && fDevice.option("depth"))
            Ok = fDevice.setNumber("depth", 8);
        }
        return Ok ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
      }
      std::vector<TW_UINT32> Items;
      if (!LineartMode.empty() || (!GrayMode.empty() && DepthOne))
        Items.push_back(TWPT_BW);
      if (!GrayMode.empty())
        Items.push_back(TWPT_GRAY);
      if (!ColorMode.empty())
        Items.push_back(TWPT_RGB);
      const TW_UINT16 Now = pixelTypeNow();
      if (CurrentOnly)
        return answerUint16(Now);
      // When the present type is not among the items, find gives the end of the list, and index 0
      // is reported instead of one past the last item.
      const size_t Current = size_t(std::find(Items.begin(), Items.end(), Now) - Items.begin());
      return answer(TWON_ENUMERATION, enumeration(TWTY_UINT16, Items, Current < Items.size() ? Current : 0));
    }
    case ICAP_BITDEPTH: {
      const TW_UINT16 Type = pixelTypeNow();
      const auto Depth = fDevice.option("depth");
      // The depths offered depend on the present pixel type, so an application has to set
      // ICAP_PIXELTYPE first. With depths 1, 8 and 16, black and white offers 1, and the other
      // types offer 8 and 16.
      std::vector<TW_UINT32> Items;
      if (Type == TWPT_BW)
        Items.push_back(1);
      else if (Depth && Depth->constraint == SaneConstraint::WordList) {
        for (double D : Depth->wordList)
          if (D > 1)
            Items.push_back(TW_UINT32(D));
      } else
        Items.push_back(8);
      // The fallback for a missing or inactive depth option.
      double Now = Type == TWPT_BW ? 1 : 8;
      if (Depth && Depth->active)
        (void)fDevice.getNumber("depth", Now);
      if (Set) {
        const TW_UINT32 Want = *Sent & 0xFFFF;
        if (std::find(Items.begin(), Items.end(), Want) == Items.end())
          return fail(TWCC_BADVALUE);
        // The depth already in force is accepted without touching the device. That lets a gray
        // device without a depth option accept 8.
        if (Want != TW_UINT32(Now) && !fDevice.setNumber("depth", Want))
          return fail(TWCC_BADVALUE);
        return TWRC_SUCCESS;
      }
      if (CurrentOnly)
        return answerUint16(TW_UINT16(Now));
      const size_t Current = size_t(std::find(Items.begin(), Items.end(), TW_UINT32(Now)) - Items.begin());
      return answer(TWON_ENUMERATION, enumeration(TWTY_UINT16, Items, Current < Items.size() ? Current : 0));
    }
    case ICAP_XRESOLUTION: return numberCap(resolutionName("x"), std::nullopt);
    case ICAP_YRESOLUTION: return numberCap(resolutionName("y"), std::nullopt);
    // The 0 and 1 are replaced by the option's range in numberCap; -1000 and 1000 are the TWAIN
    // side.
    case ICAP_BRIGHTNESS: return numberCap("brightness", Scale{0, 1, -1000, 1000});
    case ICAP_CONTRAST: return numberCap("contrast", Scale{0, 1, -1000, 1000});
    case ICAP_THRESHOLD: return numberCap("threshold", Scale{0, 1, 0, 255});
    case ICAP_PHYSICALWIDTH:
    case ICAP_PHYSICALHEIGHT: {
      double Inches = 0;
      if (!geometryRange(Cap.Cap == ICAP_PHYSICALWIDTH ? "br-x" : "br-y", Inches))
        return fail(TWCC_CAPUNSUPPORTED);
      // Tested after the lookup, so a device without this range answers TWCC_CAPUNSUPPORTED to a
      // set as well.
      if (Set)
        return fail(TWCC_CAPBADOPERATION);
      return answer(TWON_ONEVALUE, oneValue(TWTY_FIX32, fixItem(Inches)));
    }
    case CAP_FEEDERENABLED: {
      std::string Feeder, Flatbed, Now;
      if (!feederSource(true, Feeder))
        return fail(TWCC_CAPUNSUPPORTED);
      if (Set) {
        // Turning the feeder on selects the one-sided entry, which also ends duplex if it was on.
        // An application that wants both sets CAP_DUPLEXENABLED afterwards. Turning it off needs
        // an entry that is not a feeder.
        const bool Want = (*Sent & 0xFFFF) != 0;
        if (!Want && !feederSource(false, Flatbed))
          return fail(TWCC_BADVALUE);
        return fDevice.setString("source", Want ? Feeder : Flatbed) ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
      }
      (void)fDevice.getString("source", Now);
      return answerBool(isFeeder(Now));
    }
    case CAP_DUPLEX: {
      std::string Duplex;
      // Read-only. A device without a duplex entry still answers, with TWDX_NONE, whereas
      // CAP_DUPLEXENABLED is then unsupported.
      if (Set)
        return fail(TWCC_CAPBADOPERATION);
      return answerUint16(duplexSource(Duplex) ? TWDX_ONEPASSDUPLEX : TWDX_NONE);
    }
    case CAP_DUPLEXENABLED: {
      std::string Duplex, Other, Now;
      if (!duplexSource(Duplex))
        return fail(TWCC_CAPUNSUPPORTED);
      if (Set) {
        const bool Want = (*Sent & 0xFFFF) != 0;
        // Turning duplex off prefers the one-sided feeder entry and takes a non-feeder entry when
        // there is none. Other holds the result of whichever search succeeded.
        if (!Want && !feederSource(true, Other) && !feederSource(false, Other))
          return fail(TWCC_BADVALUE);
        return fDevice.setString("source", Want ? Duplex : Other) ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
      }
      (void)fDevice.getString("source", Now);
      return answerBool(isDuplex(Now));
    }
    case CAP_AUTOFEED: {
      std::string Feeder;
      if (!feederSource(true, Feeder))
        return fail(TWCC_CAPUNSUPPORTED);
      if (Set) {
        fAutoFeed = (*Sent & 0xFFFF) != 0;
        return TWRC_SUCCESS;
      }
      return answerBool(fAutoFeed);
    }
    case CAP_XFERCOUNT:
      if (Set) {
        // Read as signed, so 0xFFFF is -1, TWAIN's value for no limit. Zero and anything below -1
        // are refused.
        const auto Want = TW_INT16(*Sent & 0xFFFF);
        if (Want == 0 || Want < -1)
          return fail(TWCC_BADVALUE);
        fXferCount = Want;
        return TWRC_SUCCESS;
      }
      // The cast to TW_UINT16 keeps the upper half of the item zero: -1 is sent as 0x0000FFFF.
      return answer(TWON_ONEVALUE, oneValue(TWTY_INT16, TW_UINT16(fXferCount)));
    case CAP_INDICATORS:
      if (Set) {
        fIndicators = (*Sent & 0xFFFF) != 0;
        return TWRC_SUCCESS;
      }
      return answerBool(fIndicators);
    case CAP_DEVICEONLINE:
      if (Set)
        return fail(TWCC_CAPBADOPERATION);
      return answerBool(fDevice.isOpen());
    case ICAP_UNITS:
      return fixedOnly(TWUN_INCHES);
    case ICAP_XFERMECH:
      if (Set) {
        const TW_UINT16 Want = TW_UINT16(*Sent & 0xFFFF);
        // Native, file and memory are the values 0, 1 and 2, so one comparison refuses the rest.
        // For the same reason fXferMech also serves as the index into the list below, whose order
        // must not change.
        if (Want > TWSX_MEMORY)
          return fail(TWCC_BADVALUE);
        fXferMech = Want;
        return TWRC_SUCCESS;
      }
      if (CurrentOnly)
        return answerUint16(fXferMech);
      return answer(TWON_ENUMERATION, enumeration(TWTY_UINT16, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, fXferMech));
    case ICAP_PIXELFLAVOR: return fixedOnly(TWPF_CHOCOLATE);
    case ICAP_COMPRESSION: return fixedOnly(TWCP_NONE);
    case ICAP_PLANARCHUNKY: return fixedOnly(TWPC_CHUNKY);
    case CAP_SUPPORTEDCAPS: {
      if (Set)
        return fail(TWCC_CAPBADOPERATION);
      // Candidates for the answer. A capability added to the switch must be added here to be
      // reported. CAP_SUPPORTEDCAPS itself must stay out, or the probing below would call itself
      // without end.
      static const TW_UINT16 All[] = {ICAP_PIXELTYPE, ICAP_BITDEPTH, ICAP_XRESOLUTION, ICAP_YRESOLUTION,
                                      ICAP_BRIGHTNESS, ICAP_CONTRAST, ICAP_THRESHOLD, ICAP_PHYSICALWIDTH,
                                      ICAP_PHYSICALHEIGHT, CAP_FEEDERENABLED, CAP_DUPLEX, CAP_DUPLEXENABLED,
                                      CAP_AUTOFEED, CAP_XFERCOUNT, CAP_INDICATORS, CAP_DEVICEONLINE, ICAP_UNITS,
                                      ICAP_XFERMECH, ICAP_PIXELFLAVOR, ICAP_COMPRESSION, ICAP_PLANARCHUNKY};
      std::vector<TW_UINT32> Items;
      // Asks this same method for the current value of each candidate, so the list follows the
      // device as it is now: brightness drops out while its option is inactive.
      for (TW_UINT16 C : All) {
        TW_CAPABILITY Probe{C, TWON_DONTCARE16, nullptr};
        // Kept and put back so that a probe that fails does not change the condition code the
        // application may still ask for.
        const TW_UINT16 Saved = fCondition;
        if (capability(MSG_GETCURRENT, Probe) == TWRC_SUCCESS)
          Items.push_back(C);
        // Frees the container a successful probe received. After a failure the handle is null,
        // which GlobalFree accepts.
        GlobalFree(Probe.hContainer);
        fCondition = Saved;
      }
      const size_t Size = offsetof(TW_ARRAY, ItemList) + Items.size() * 2 + 2;
      TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size);
      if (auto* P = static_cast<TW_ARRAY*>(GlobalLock(H))) {
        P->ItemType = TWTY_UINT16;
        P->NumItems = TW_UINT32(Items.size());
        for (size_t i = 0; i < Items.size(); ++i) {
          const auto V = TW_UINT16(Items[i]);
          std::memcpy(P->ItemList + i * 2, &V, 2);
        }
        GlobalUnlock(H);
      }
      return answer(TWON_ARRAY, H);
    }
    default:
      return fail(TWCC_CAPUNSUPPORTED);
  }
}

// Reads or sets the scan frame through the four corner options, all of which must exist. Names and
// Edges run in the same order, so one index serves both, and V[0] to V[3] are left, top, right and
// bottom.
TW_UINT16 TwainSource::imageLayout(TW_UINT16 MSG, TW_IMAGELAYOUT& Layout)
{
  static const char* const Names[4] = {"tl-x", "tl-y", "br-x", "br-y"};
  TW_FIX32* Edges[4] = {&Layout.Frame.Left, &Layout.Frame.Top, &Layout.Frame.Right, &Layout.Frame.Bottom};
  auto mmPerUnit = [&](const char* Name) {
    const auto Opt = fDevice.option(Name);
    return Opt && Opt->unit == SaneUnit::Mm ? 25.4 : 1.0;
  };
  for (const char* N : Names)
    if (!fDevice.option(N))
      return fail(TWCC_BADPROTOCOL);
  if (MSG == MSG_SET) {
    if (fState != 4)
      return fail(TWCC_SEQERROR);
    double V[4];
    // From inches to the option's unit: 8.5 inches become 215.9 for an option in millimetres.
    for (int i = 0; i < 4; ++i)
      V[i] = fix32ToDouble(*Edges[i]) * mmPerUnit(Names[i]);
    // An empty or crossed frame is refused before the device is touched.
    if (V[2] <= V[0] || V[3] <= V[1])
      return fail(TWCC_BADVALUE);
    // The far corner first when the frame grows, the near one first when it
    // moves up, so that no step has the corners crossed.
    bool Ok = true;
    // The call stands before "&& Ok" so that the remaining edges are still sent after one has
    // failed, while the failure is remembered.
    for (int i : {2, 3, 0, 1})
      Ok = fDevice.setNumber(Names[i], V[i]) && Ok;
    // The far corner is sent again now that the near corner has its new place. Ok is carried
    // along, so a failure in the first pass still ends in TWCC_BADVALUE.
    Ok = fDevice.setNumber("br-x", V[2]) && fDevice.setNumber("br-y", V[3]) && Ok;
    return Ok ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
  }
  if (MSG != MSG_GET && MSG != MSG_GETDEFAULT)
    return fail(TWCC_BADPROTOCOL);
  // Comes after the MSG_SET branch because that one still reads the application's frame from
  // Layout.
  std::memset(&Layout, 0, sizeof(Layout));
  for (int i = 0; i < 4; ++i) {
    double V = 0;
    if (!fDevice.getNumber(Names[i], V))
      return fail(TWCC_BUMMER);
    // The fields are filled one by one, so the order of fix32Bits is used directly, without the
    // swap in fixItem: 215.9 mm is 8.5 inches, 0x00088000, giving Whole 8 and Frac 0x8000.
    const TW_UINT32 T = fix32Bits(V / mmPerUnit(Names[i]));
    Edges[i]->Whole = int16_t(uint16_t(T >> 16));
    Edges[i]->Frac = uint16_t(T & 0xFFFF);
  }
  Layout.DocumentNumber = Layout.PageNumber = Layout.FrameNumber = 1;
  return TWRC_SUCCESS;
}

}  // namespace varnexa::detail
