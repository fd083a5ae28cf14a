// The raw device string of an acquisition source, and drawing one as a list
// item.

#include <charconv>

#include "acquisition/vxxAcquire.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/list_box.h"

namespace varnexa {

namespace {

// Tags must be exactly three characters long, because the readers below find them by their
// distance from the end of the string.
const char* apiTag(TVXAcquireApi Api) {
  switch (Api) {
    case vxaTwain: return "TWN";
    case vxaWIA: return "WIA";
    case vxaDCIM: return "DCM";
    default: return "---";
  }
}

const char* deviceTag(TVXAcquireDeviceType Type) {
  switch (Type) {
    case vxadScanner: return "SCN";
    case vxadCamera: return "CAM";
    case vxadDrive: return "DRV";
    case vxadDevice: return "DEV";
    default: return "---";
  }
}

// Lets the parser accept tags in either case; ASCII letters alone are changed.
std::string sourceUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The whole text must be one number: "3" and "+3" pass, while "", "+", "3x" and a value beyond 32
// bits fail. The plus sign is skipped by hand because std::from_chars does not accept it.
bool parseDecimal(const std::string& Text, int32_t& Value) {
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, Value);
  return ec == std::errc() && end == last && first != last;
}

}  // namespace

TVXAcquireSource MakeAcquireSource(TVXAcquireApi Api, int32_t Location, const std::string& Name,
                                   TVXAcquireDeviceType DeviceType) {
  return TVXAcquireSource{Api, Location, Name, DeviceType};
}

// Joins name, location, API tag and device tag, for example "Flatbed||0||TWN||SCN".
// StrToAcquireSource reads this form back.
std::string AcquireSourceToStr(const TVXAcquireSource& Source) {
  return Source.Name + "||" + std::to_string(Source.Location) + "||" + apiTag(Source.Api) + "||" +
         deviceTag(Source.DeviceType);
}

bool IsAcquireSourceStr(const std::string& Text) {
  const size_t l = Text.size();
  // The two tags with their separators take 10 characters and the separator after the name 2 more.
  // The test also keeps the subtractions below from wrapping around.
  if (l <= 11) return false;
  // Positions L-4, L-3 and L-9, L-8 counted from 1.
  return Text.compare(l - 5, 2, "||") == 0 && Text.compare(l - 10, 2, "||") == 0;
}

// Cuts from the end, where the widths are fixed: "Flatbed||0||TWN||SCN" gives the tags SCN and TWN
// and leaves the head "Flatbed||0". Empty text gives a default source, while malformed text throws
// EVXException.
TVXAcquireSource StrToAcquireSource(const std::string& Text) {
  TVXAcquireSource result;
  if (Text.empty()) return result;
  const size_t l = Text.size();
  // Too short to hold the two tags and their separators.
  if (l < 10) throw EVXException("Invalid Raw Device String");
  const std::string devTag = sourceUpper(Text.substr(l - 3));
  const std::string api = sourceUpper(Text.substr(l - 8, 3));
  const std::string head = Text.substr(0, l - 10);
  // The first separator ends the name, so a name must not contain "||" itself.
  const size_t sep = head.find("||");
  if (sep == std::string::npos) throw EVXException("Invalid Raw Device String");
  const std::string name = head.substr(0, sep);
  const std::string locationText = head.substr(sep + 2);
  TVXAcquireDeviceType type = vxadUnknown;
  if (devTag == "SCN") type = vxadScanner;
  else if (devTag == "CAM") type = vxadCamera;
  else if (devTag == "DRV") type = vxadDrive;
  else if (devTag == "DEV") type = vxadDevice;
  TVXAcquireApi which = vxaNone;
  if (api == "TWN") which = vxaTwain;
  else if (api == "WIA") which = vxaWIA;
  else if (api == "DCM") which = vxaDCIM;
  // An unknown API tag gives a default source without an exception, and the location is not
  // examined. An unknown device tag merely leaves the type unknown.
  if (which == vxaNone) return result;
  int32_t location = 0;
  if (!parseDecimal(locationText, location)) throw EVXException("Invalid Raw Device String");
  return TVXAcquireSource{which, location, name, type};
}

void DrawAcquireSourceItem(TWinControl* Control, const TRect& Rect, const std::string& Text,
                           TCustomImageList* Images, int16_t ScannerImgIdx, int16_t CameraImgIdx,
                           int16_t DriveImgIdx, int16_t DeviceImgIdx, int16_t UnknownImgIdx) {
  TVXAcquireSource source;
  // Text that does not parse is drawn as a default source, so a stray list entry does not throw
  // while the control paints.
  try {
    source = StrToAcquireSource(Text);
  } catch (const EVXException&) {
    source = TVXAcquireSource{};
  }
  int32_t image = -1;
  if (source.Api != vxaNone) {
    switch (source.DeviceType) {
      case vxadScanner: image = ScannerImgIdx; break;
      case vxadCamera: image = CameraImgIdx; break;
      case vxadDrive: image = DriveImgIdx; break;
      case vxadDevice: image = DeviceImgIdx; break;
      default: image = UnknownImgIdx; break;
    }
  }
  TCanvas* canvas = nullptr;
  if (auto* list = dynamic_cast<TListBox*>(Control))
    canvas = list->Canvas();
  else if (auto* combo = dynamic_cast<TComboBox*>(Control))
    canvas = combo->Canvas();
  if (canvas == nullptr) throw EVXException("Unsupported Control Type");
  int32_t x = Rect.Left + 2;
  // An index outside the image list means no icon, and the text then starts at the left margin.
  // The text is shifted even if the bitmap could not be fetched, which keeps the names aligned.
  if (Images != nullptr && image >= 0 && image < Images->Count()) {
    TBitmap icon;
    if (Images->GetBitmap(image, &icon)) canvas->Draw(x, Rect.Top + (Rect.Height() - Images->Height()) / 2, &icon);
    x += Images->Width() + 4;
  }
  // The height of "Wg" covers a capital and a descender, so the names sit at the same level
  // whatever letters they contain.
  canvas->TextOut(x, Rect.Top + (Rect.Height() - canvas->TextHeight("Wg")) / 2, source.Name);
}

}  // namespace varnexa
