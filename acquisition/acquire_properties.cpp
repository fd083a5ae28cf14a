// The scan settings of the acquisition front end, mapped onto the selected
// API: TWAIN parameters' lists and flags, or WIA device and item
// properties. Camera folders and no API have none: readers give a fixed
// value and writers do nothing. A setting made of several WIA properties
// reads and writes them in one span, so it opens the device once.

#include <algorithm>
#include <cmath>

#include "acquisition/acquire_twain_p.h"
#include "acquisition/vxwia.h"
#include "acquisition/vxxAcquire.h"
#include "foundation/typed_lists.h"

namespace varnexa {

namespace {

using detail::TwainFlag;
using detail::TwainIntList;
using detail::TwainList;

// WIA property ids.
constexpr uint32_t kBedWidth = 3074, kBedHeight = 3075, kHandlingCaps = 3086, kHandlingStatus = 3087,
                   kHandlingSelect = 3088;
// The ids in this group are item properties, read with wiaItemReal or wiaItemInt. The group above
// belongs to the device and goes through wiaDeviceInt; an id used with the wrong helper would be
// asked of the wrong object.
constexpr uint32_t kDepth = 4104, kChannels = 4109, kBitsPerChannel = 4110, kIntent = 6146, kXRes = 6147,
                   kYRes = 6148, kXPos = 6149, kYPos = 6150, kXExtent = 6151, kYExtent = 6152, kBrightness = 6154,
                   kContrast = 6155, kOrientation = 6156, kRotation = 6157, kThreshold = 6159;

// Brings a WIA value of any kind to a real. Text is read by std::stod, which takes a leading
// number and ignores the rest: "300 dpi" gives 300. Text without a number, or a variant holding
// some other type, gives 0, so a 0 can also mean that nothing could be read.
double asReal(const WiaVariant& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) {
    try {
      return std::stod(*s);
    } catch (...) {
    }
  }
  return 0;
}

// A real written to WIA is cut toward zero; values beyond 32 bits are
// clamped rather than overflowing.
int32_t cutToInt(double v) {
  // NaN and the infinities have no integer counterpart, and converting them would be undefined, so
  // they become 0.
  if (!std::isfinite(v)) return 0;
  // Clamping comes before the cast: 2.9 gives 2, -2.9 gives -2, and 3e9 gives 2147483647.
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// A missing list reads as 0, so the getters need no null check of their own.
double listValue(TVXDoubleList* List) { return List != nullptr ? List->CurrentValue() : 0; }
int32_t listValue(TVXIntegerList* List) { return List != nullptr ? List->CurrentValue() : 0; }
bool listHas(TVXIntegerList* List, int32_t v) { return List != nullptr && List->IndexOf(v) >= 0; }

}  // namespace

// Also true when nothing has been chosen yet but TWAIN lists a source, because
// GetSelectedSourceApi falls back to TWAIN.
bool TVXAcquireParams::twainSelected() { return GetSelectedSourceApi() == vxaTwain; }
// The order matters: GetSelectedSourceApi looks up the WIA object, and only then is the pointer
// tested. A true result guarantees that fWiaParams is not null.
bool TVXAcquireParams::wiaSelected() { return GetSelectedSourceApi() == vxaWIA && fWiaParams != nullptr; }

// This and the two helpers below use fWiaParams unchecked; call them only after wiaSelected or an
// own null test.
double TVXAcquireParams::wiaItemReal(uint32_t Id) { return asReal(fWiaParams->GetItemProperty(Id)); }
int32_t TVXAcquireParams::wiaItemInt(uint32_t Id) { return cutToInt(wiaItemReal(Id)); }
int32_t TVXAcquireParams::wiaDeviceInt(uint32_t Id) { return cutToInt(asReal(fWiaParams->GetDeviceProperty(Id))); }

bool TVXAcquireParams::WiaDevicePropertyHasFlags(uint32_t Id, int32_t Mask) {
  EnsureWiaParams();
  if (fWiaParams == nullptr) return false;
  // All bits of Mask must be set, not just one of them: a value of 5 passes for mask 4, but not
  // for mask 6, as 5 & 6 is 4.
  return (wiaDeviceInt(Id) & Mask) == Mask;
}

// Reads the value, changes the bits and writes it back, so the other flags survive. The span keeps
// the device open between the read and the write. The WIA object must exist, which the callers
// ensure with wiaSelected.
void TVXAcquireParams::SetWiaDevicePropertyFlags(uint32_t Id, int32_t Mask, bool On) {
  const WiaDeviceSpan span = HoldWiaDevice();
  int32_t v = wiaDeviceInt(Id);
  if (On) {
    v |= Mask;
    // Bits 1 and 2 exclude each other, so switching one moves the other: turning the feeder on
    // makes 6 into 5, turning it off makes 5 into 6. Other masks, such as 4 for duplex, leave this
    // pair alone.
    if (Mask == 1) v &= ~2;
  } else {
    v &= ~Mask;
    if (Mask == 1) v |= 2;
  }
  (void)fWiaParams->SetDeviceProperty(Id, v);
}

// ---- plain values -------------------------------------------------------------------------------

bool TVXAcquireParams::VisibleDialog() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::VisibleDialog);
  // For WIA the setting lives in this object, not in the device, and DoAcquire reads it there.
  // Testing the API alone is therefore enough; no WIA object is needed.
  if (GetSelectedSourceApi() == vxaWIA) return fWIAVisibleDialog;
  return false;
}

void TVXAcquireParams::SetVisibleDialog(bool Value) {
  if (twainSelected()) detail::twainSetFlag(fTwainParams, TwainFlag::VisibleDialog, Value);
  else if (GetSelectedSourceApi() == vxaWIA) fWIAVisibleDialog = Value;
}

// Common reader of the real-valued settings: List names the TWAIN list, WiaId the matching item
// property. A missing list, or an API without settings, gives 0.
double TVXAcquireParams::realSetting(int List, uint32_t WiaId) {
  if (twainSelected()) return listValue(detail::twainList(fTwainParams, static_cast<TwainList>(List)));
  if (wiaSelected()) return wiaItemReal(WiaId);
  return 0;
}

// TWAIN receives the value as it is, while WIA properties are written as integers: 299.9 is stored
// as 299. A TWAIN source without the list ignores the call.
void TVXAcquireParams::setRealSetting(int List, uint32_t WiaId, double Value) {
  if (twainSelected()) {
    if (auto* list = detail::twainList(fTwainParams, static_cast<TwainList>(List))) list->SetCurrentValue(Value);
  } else if (wiaSelected()) {
    (void)fWiaParams->SetItemProperty(WiaId, cutToInt(Value));
  }
}

namespace {
constexpr int listIndex(TwainList List) { return static_cast<int>(List); }
}  // namespace

double TVXAcquireParams::XResolution() { return realSetting(listIndex(TwainList::XResolution), kXRes); }
void TVXAcquireParams::SetXResolution(double Value) {
  setRealSetting(listIndex(TwainList::XResolution), kXRes, Value);
}
double TVXAcquireParams::YResolution() { return realSetting(listIndex(TwainList::YResolution), kYRes); }
void TVXAcquireParams::SetYResolution(double Value) {
  setRealSetting(listIndex(TwainList::YResolution), kYRes, Value);
}
double TVXAcquireParams::Contrast() { return realSetting(listIndex(TwainList::Contrast), kContrast); }
void TVXAcquireParams::SetContrast(double Value) { setRealSetting(listIndex(TwainList::Contrast), kContrast, Value); }
double TVXAcquireParams::Brightness() { return realSetting(listIndex(TwainList::Brightness), kBrightness); }
void TVXAcquireParams::SetBrightness(double Value) {
  setRealSetting(listIndex(TwainList::Brightness), kBrightness, Value);
}
double TVXAcquireParams::Threshold() { return realSetting(listIndex(TwainList::Threshold), kThreshold); }
void TVXAcquireParams::SetThreshold(double Value) {
  setRealSetting(listIndex(TwainList::Threshold), kThreshold, Value);
}

// What the number counts depends on the TWAIN source: bits per channel or bits per pixel, as
// BitDepthIsPerChannel decides. With neither TWAIN nor WIA selected it is 8.
int32_t TVXAcquireParams::BitDepth() {
  if (twainSelected()) return listValue(detail::twainIntList(fTwainParams, TwainIntList::BitDepth));
  if (wiaSelected()) return wiaItemInt(kDepth);
  return 8;
}

void TVXAcquireParams::SetBitDepth(int32_t Value) {
  if (twainSelected()) {
    if (auto* list = detail::twainIntList(fTwainParams, TwainIntList::BitDepth)) list->SetCurrentValue(Value);
  } else if (wiaSelected()) {
    (void)fWiaParams->SetItemProperty(kDepth, Value);
  }
}

double TVXAcquireParams::PhysicalWidth() {
  if (twainSelected()) return detail::twainPhysicalWidth(fTwainParams);
  // WIA gives the bed size in thousandths of an inch: 8500 becomes 8.5. The divisor is a real, so
  // the fraction is not lost.
  if (wiaSelected()) return wiaDeviceInt(kBedWidth) / 1000.0;
  return 0;
}

double TVXAcquireParams::PhysicalHeight() {
  if (twainSelected()) return detail::twainPhysicalHeight(fTwainParams);
  if (wiaSelected()) return wiaDeviceInt(kBedHeight) / 1000.0;
  return 0;
}

// The bed width at the current X resolution: 8.5 inches at 300 dpi give 2550. The result changes
// with the resolution, so do not keep it across a call to SetXResolution.
int32_t TVXAcquireParams::PhysicalWidthPixels() {
  const TVXAcquireApi api = GetSelectedSourceApi();
  if (api != vxaTwain && api != vxaWIA) return 0;
  // Width and resolution are two separate reads; the span lets them share one opening of the
  // device. Under TWAIN it is empty.
  const WiaDeviceSpan span = HoldWiaDevice();
  return cutToInt(PhysicalWidth() * XResolution());
}

int32_t TVXAcquireParams::PhysicalHeightPixels() {
  const TVXAcquireApi api = GetSelectedSourceApi();
  if (api != vxaTwain && api != vxaWIA) return 0;
  const WiaDeviceSpan span = HoldWiaDevice();
  // Height goes with the Y resolution, which may differ from the one across.
  return cutToInt(PhysicalHeight() * YResolution());
}

// ---- feeder and duplex --------------------------------------------------------------------------

bool TVXAcquireParams::FeederEnabled() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::FeederEnabled);
  if (wiaSelected()) return WiaDevicePropertyHasFlags(kHandlingSelect, 1);
  return false;
}

// Under WIA, turning the feeder off also sets the opposite bit 2; see SetWiaDevicePropertyFlags.
void TVXAcquireParams::SetFeederEnabled(bool Value) {
  if (twainSelected()) detail::twainSetFlag(fTwainParams, TwainFlag::FeederEnabled, Value);
  else if (wiaSelected()) SetWiaDevicePropertyFlags(kHandlingSelect, 1, Value);
}

bool TVXAcquireParams::AutoFeed() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::AutoFeed);
  // A bit of the same property as the feeder choice, but independent of it: setting it does not
  // select the feeder.
  if (wiaSelected()) return WiaDevicePropertyHasFlags(kHandlingSelect, 0x200);
  return false;
}

void TVXAcquireParams::SetAutoFeed(bool Value) {
  if (twainSelected()) detail::twainSetFlag(fTwainParams, TwainFlag::AutoFeed, Value);
  else if (wiaSelected()) SetWiaDevicePropertyFlags(kHandlingSelect, 0x200, Value);
}

bool TVXAcquireParams::FeederLoaded() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::FeederLoaded);
  // Read from the status property, whereas the feeder choice sits in the select property and the
  // abilities of the device in the capabilities property.
  if (wiaSelected()) return WiaDevicePropertyHasFlags(kHandlingStatus, 1);
  return false;
}

bool TVXAcquireParams::PaperDetectable() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::PaperDetectable);
  if (wiaSelected()) return WiaDevicePropertyHasFlags(kHandlingCaps, 0x20);
  return false;
}

bool TVXAcquireParams::DuplexEnabled() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::DuplexEnabled);
  if (wiaSelected()) return WiaDevicePropertyHasFlags(kHandlingSelect, 4);
  return false;
}

void TVXAcquireParams::SetDuplexEnabled(bool Value) {
  // Remembered whatever the API, because DoAcquire writes the handling property anew for a WIA
  // transfer of several pages and takes the duplex bit from here. Without this line that write
  // would drop the choice.
  fDuplex = Value;
  if (twainSelected()) detail::twainSetFlag(fTwainParams, TwainFlag::DuplexEnabled, Value);
  else if (wiaSelected()) SetWiaDevicePropertyFlags(kHandlingSelect, 4, Value);
}

bool TVXAcquireParams::DuplexSupported() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::DuplexSupported);
  if (wiaSelected()) return WiaDevicePropertyHasFlags(kHandlingCaps, 4);
  return false;
}

// ---- pixel type ---------------------------------------------------------------------------------

bool TVXAcquireParams::BitDepthIsPerChannel() {
  if (!twainSelected()) return true;
  TVXIntegerList* depths = detail::twainIntList(fTwainParams, TwainIntList::BitDepth);
  if (depths == nullptr || depths->Count() == 0) return true;
  // Judged by the last depth on offer: a list 1, 8, 24 counts whole pixels, a list 1, 8, 16 counts
  // single channels. No list, or an empty one, is taken as per channel.
  const int32_t last = depths->GetItem(depths->Count() - 1);
  return last != 24 && last != 48;
}

TVXAcquirePixelType TVXAcquireParams::PixelType() {
  if (twainSelected()) {
    const int32_t pt = listValue(detail::twainIntList(fTwainParams, TwainIntList::PixelType));
    const int32_t bd = listValue(detail::twainIntList(fTwainParams, TwainIntList::BitDepth));
    const bool pc = BitDepthIsPerChannel();
    // Decided by the pixel type alone, whatever the bit depth. A source without a pixel type list
    // also ends here, since its value reads as 0.
    if (pt == 0) return vxapMonochrome;
    if (pt == 1 && bd == 8) return vxap8BitGrayScale;
    if (pt == 1 && bd == 16) return vxap16BitGrayScale;
    // The same colour format has two spellings: 8 bits for each of three channels, or 24 for the
    // pixel. The 16-bit case below pairs 16 with 48 in the same way.
    if (pt == 2 && ((pc && bd == 8) || (!pc && bd == 24))) return vxapFullColor;
    if (pt == 2 && ((pc && bd == 16) || (!pc && bd == 48))) return vxapFullColor16;
    return vxapOther;
  }
  if (wiaSelected()) {
    const WiaDeviceSpan span = HoldWiaDevice();
    // WIA needs no such distinction: depth and channel count are separate properties, so 3
    // channels of 8 bits are full colour.
    const int32_t b = wiaItemInt(kBitsPerChannel), c = wiaItemInt(kChannels);
    if (c == 1 && b == 1) return vxapMonochrome;
    if (c == 1 && b == 8) return vxap8BitGrayScale;
    if (c == 1 && b == 16) return vxap16BitGrayScale;
    if (c == 3 && b == 8) return vxapFullColor;
    if (c == 3 && b == 16) return vxapFullColor16;
    return vxapOther;
  }
  return vxapFullColor;
}

void TVXAcquireParams::SetPixelType(TVXAcquirePixelType Value) {
  // vxapOther names no format that could be set, so the current one stays.
  if (Value == vxapOther) return;
  if (twainSelected()) {
    TVXIntegerList* types = detail::twainIntList(fTwainParams, TwainIntList::PixelType);
    TVXIntegerList* depths = detail::twainIntList(fTwainParams, TwainIntList::BitDepth);
    if (types == nullptr) return;
    const bool pc = BitDepthIsPerChannel();
    // A depth of -1 means "leave the bit depth alone", as for monochrome.
    int32_t type = 0, depth = -1;
    switch (Value) {
      case vxapMonochrome: type = 0; break;
      case vxap8BitGrayScale: type = 1, depth = 8; break;
      case vxap16BitGrayScale: type = 1, depth = 16; break;
      // The depth is written in the units of the source: 8 if it counts per channel, 24 if per
      // pixel.
      case vxapFullColor: type = 2, depth = pc ? 8 : 24; break;
      case vxapFullColor16: type = 2, depth = pc ? 16 : 48; break;
      default: return;
    }
    // The type goes first: in TWAIN the bit depths on offer depend on the current pixel type, so
    // the depth is looked up afterwards. A depth not in the list is skipped, and the new type
    // stays in force.
    types->SetCurrentValue(type);
    if (depth >= 0 && listHas(depths, depth)) depths->SetCurrentValue(depth);
  } else if (wiaSelected()) {
    // Monochrome and both grey formats share intent 2 and differ in their bits; the colour formats
    // use intent 1.
    int32_t bits = 0, channels = 0, intent = 0;
    switch (Value) {
      case vxapMonochrome: bits = 1, channels = 1, intent = 2; break;
      case vxap8BitGrayScale: bits = 8, channels = 1, intent = 2; break;
      case vxap16BitGrayScale: bits = 16, channels = 1, intent = 2; break;
      case vxapFullColor: bits = 8, channels = 3, intent = 1; break;
      case vxapFullColor16: bits = 16, channels = 3, intent = 1; break;
      default: return;
    }
    const WiaDeviceSpan span = HoldWiaDevice();
    (void)fWiaParams->SetItemProperty(kBitsPerChannel, bits);
    (void)fWiaParams->SetItemProperty(kChannels, channels);
    (void)fWiaParams->SetItemProperty(kIntent, intent);
  }
}

// For TWAIN the 8-bit formats need just their pixel type in the list, while the 16-bit ones also
// need their depth, which is 48 for colour if the source counts per pixel.
bool TVXAcquireParams::IsPixelTypeSupported(TVXAcquirePixelType Value) {
  if (twainSelected()) {
    TVXIntegerList* types = detail::twainIntList(fTwainParams, TwainIntList::PixelType);
    TVXIntegerList* depths = detail::twainIntList(fTwainParams, TwainIntList::BitDepth);
    switch (Value) {
      case vxapMonochrome: return listHas(types, 0);
      case vxap8BitGrayScale: return listHas(types, 1);
      case vxap16BitGrayScale: return listHas(types, 1) && listHas(depths, 16);
      case vxapFullColor: return listHas(types, 2);
      case vxapFullColor16: return listHas(types, 2) && listHas(depths, BitDepthIsPerChannel() ? 16 : 48);
      default: return true;
    }
  }
  // WIA formats are reported as supported without asking the device.
  if (GetSelectedSourceApi() == vxaWIA) return true;
  return Value == vxapOther;
}

// ---- rotation and orientation -------------------------------------------------------------------

TVXAcquireRotation TVXAcquireParams::Rotation() {
  if (twainSelected()) {
    // Angles are clockwise, and a negative one names the same turn from the other side: -270 is
    // 90. The list holds reals, hence the cut to an integer before the switch.
    switch (cutToInt(listValue(detail::twainList(fTwainParams, TwainList::Rotation)))) {
      case 90:
      case -270: return vxar90CW;
      case 180:
      case -180: return vxar180CW;
      case 270:
      case -90: return vxar270CW;
      default: return vxarNone;
    }
  }
  if (wiaSelected()) {
    // These values count quarter turns the other way round: 3 is 270 degrees counterclockwise,
    // which is 90 clockwise.
    switch (wiaItemInt(kRotation)) {
      case 3: return vxar90CW;
      case 2: return vxar180CW;
      case 1: return vxar270CW;
      default: return vxarNone;
    }
  }
  return vxarNone;
}

void TVXAcquireParams::SetRotation(TVXAcquireRotation Value) {
  // Both tables are indexed by the enum value and must stay the inverse of the cases in Rotation:
  // entry 1 is 90 degrees for TWAIN and 3 for WIA.
  static constexpr double kDegrees[] = {0, 90, 180, 270};
  static constexpr int32_t kWia[] = {0, 3, 2, 1};
  // The tables have four entries, so a larger value must not get as far as the indexing.
  if (Value > vxar270CW) return;
  if (twainSelected()) {
    if (auto* list = detail::twainList(fTwainParams, TwainList::Rotation)) list->SetCurrentValue(kDegrees[Value]);
  } else if (wiaSelected()) {
    (void)fWiaParams->SetItemProperty(kRotation, kWia[Value]);
  }
}

TVXAcquireOrientation TVXAcquireParams::Orientation() {
  if (twainSelected()) {
    switch (listValue(detail::twainIntList(fTwainParams, TwainIntList::Orientation))) {
      case 3: return vxaoLandscape;
      case 1: return vxaoRotate90;
      case 2: return vxaoRotate180;
      default: return vxaoPortrait;
    }
  }
  if (wiaSelected()) {
    // The numbering differs from the TWAIN one above: landscape and the 90 degree turn swap 1 and
    // 3, while 2 is the 180 degree turn in both.
    switch (wiaItemInt(kOrientation)) {
      case 1: return vxaoLandscape;
      case 3: return vxaoRotate90;
      case 2: return vxaoRotate180;
      default: return vxaoPortrait;
    }
  }
  return vxaoPortrait;
}

void TVXAcquireParams::SetOrientation(TVXAcquireOrientation Value) {
  // Inverse of the two switches in Orientation, in the order portrait, landscape, 90, 180.
  // Landscape, entry 1, is thus 3 for TWAIN and 1 for WIA. Change both places together.
  static constexpr int32_t kTwain[] = {0, 3, 1, 2};
  static constexpr int32_t kWia[] = {0, 1, 3, 2};
  if (Value > vxaoRotate180) return;
  if (twainSelected()) {
    if (auto* list = detail::twainIntList(fTwainParams, TwainIntList::Orientation))
      list->SetCurrentValue(kTwain[Value]);
  } else if (wiaSelected()) {
    (void)fWiaParams->SetItemProperty(kOrientation, kWia[Value]);
  }
}

// ---- acquisition frame --------------------------------------------------------------------------

bool TVXAcquireParams::AcquireFrameEnabled() {
  if (twainSelected()) return detail::twainFlag(fTwainParams, TwainFlag::AcquireFrameEnabled);
  // The frame can be switched off under TWAIN alone; elsewhere it counts as enabled, and the
  // setter does nothing.
  return true;
}

void TVXAcquireParams::SetAcquireFrameEnabled(bool Value) {
  if (twainSelected()) detail::twainSetFlag(fTwainParams, TwainFlag::AcquireFrameEnabled, Value);
}

// Under WIA left and top are distances from the bed's left and top edges,
// right and bottom distances from its right and bottom edges, in inches at
// the current resolution.
double TVXAcquireParams::getFrame(int Edge) {
  if (twainSelected()) return detail::twainFrame(fTwainParams, Edge);
  if (!wiaSelected()) return 0;
  // One edge takes several property reads, and PhysicalWidthPixels takes a further span inside
  // this one; the outer span keeps the device open for all of them.
  const WiaDeviceSpan span = HoldWiaDevice();
  // Edges 0 to 3 are left, top, right and bottom, so 1 and 3 are measured with the Y resolution.
  const bool vertical = Edge == 1 || Edge == 3;
  const double res = vertical ? YResolution() : XResolution();
  // A resolution that could not be read is 0 as well, and dividing by it would give no usable
  // distance.
  if (res == 0) return 0;
  switch (Edge) {
    case 0: return wiaItemInt(kXPos) / res;
    case 1: return wiaItemInt(kYPos) / res;
    // What is left of the bed beyond the scanned area: with 2550 pixels of bed, a position of 300
    // and an extent of 1950, 300 pixels remain, which is 1 inch at 300 dpi.
    case 2: return (PhysicalWidthPixels() - (wiaItemInt(kXPos) + wiaItemInt(kXExtent))) / res;
    default: return (PhysicalHeightPixels() - (wiaItemInt(kYPos) + wiaItemInt(kYExtent))) / res;
  }
}

// Inches are turned into pixels at the resolution in force now, so set the resolution before the
// frame.
void TVXAcquireParams::setFrame(int Edge, double Value) {
  if (twainSelected()) {
    detail::twainSetFrame(fTwainParams, Edge, Value);
    return;
  }
  if (!wiaSelected()) return;
  const WiaDeviceSpan span = HoldWiaDevice();
  switch (Edge) {
    // Only the position is written. The extent stays, so the right edge moves along with the left
    // one.
    case 0: (void)fWiaParams->SetItemProperty(kXPos, cutToInt(XResolution() * Value)); break;
    case 1: (void)fWiaParams->SetItemProperty(kYPos, cutToInt(YResolution() * Value)); break;
    // The right margin is stored as an extent reckoned from the current position: 2550 - 300 - 300
    // * 1 gives 1950. Set the left edge first, or the extent is worked out from the old one.
    case 2:
      (void)fWiaParams->SetItemProperty(
          kXExtent, cutToInt(PhysicalWidthPixels() - wiaItemInt(kXPos) - XResolution() * Value));
      break;
    default:
      (void)fWiaParams->SetItemProperty(
          kYExtent, cutToInt(PhysicalHeightPixels() - wiaItemInt(kYPos) - YResolution() * Value));
      break;
  }
}

}  // namespace varnexa
