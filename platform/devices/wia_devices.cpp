#include "platform/devices/wia_devices.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/devices/portable_device.h"
#include "platform/devices/portable_device_p.h"
#include "platform/devices/sane_device.h"
#include "platform/devices/wia_devices_p.h"
#include "platform/rtl/row_length.h"

namespace varnexa {

namespace detail {

// The SANE device behind one connected device, shared by its items, and the
// properties SANE has no option for.
//
// A connection does not keep its device open: the device is opened when an
// operation needs it and closed when that operation ends, so that a device
// that is merely listed or selected stays free for every other user (the
// TWAIN sources of the same scanner among them). SANE devices need not keep
// their option values across a close, so the values written through the
// connection are kept here and put back at every opening, in the order in
// which they were last written (an option may depend on an earlier one).
//
// A span (WiaDeviceHold) keeps the device open from the first use within it
// to its end, so the operations of one acquisition or one dialog share one
// opening and one replay of the values.
struct WiaConnection {
  SaneSession session;
  SaneDevice device;
  WiaDeviceProps props;
  std::string format = WiaImgFmt_MEMORYBMP;
  int32_t tymed = 128;  // TYMED_CALLBACK
  int32_t pages = 1;
  bool autoAdvance = false;
  int uses = 0;   // operations using the device now
  int holds = 0;  // spans keeping it open between operations
  // The device could not be opened within the spans now open: their later
  // uses fail at once rather than waiting for a slow device again.
  bool heldOpenFailed = false;
  std::string lastError;
  std::vector<std::pair<std::string, std::variant<double, std::string>>> written;
  // A camera's device identifier (portable_device.h); empty for a scanner.
  // A camera is opened by each operation that needs it, like a scanner.
  std::string camera;
  // Devices opened by all connections of the process (wia_devices_p.h).
  static std::atomic<uint64_t> openings;

  // Opens the device for the outermost use, unless a span has opened it or
  // failed to; true when it is open.
  bool enter() {
    if (uses++ > 0 || device.isOpen() || heldOpenFailed) return device.isOpen();
    if (!device.open(props.id)) {
      lastError = device.lastStatus() == SaneStatus::Good || device.lastStatus() == SaneStatus::Invalid
                      ? device.lastError()
                      : saneStatusText(device.lastStatus());
      heldOpenFailed = holds > 0;
      return false;
    }
    ++openings;
    lastError.clear();
    // Twice: an option whose range depends on another one written after it
    // takes its value once the other has its own.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& [name, value] : written) {
        if (const auto* number = std::get_if<double>(&value)) (void)device.setNumber(name, *number);
        else (void)device.setString(name, std::get<std::string>(value));
      }
    }
    return true;
  }
  void leave() {
    if (--uses == 0 && holds == 0) device.close();
  }
  void hold() { ++holds; }
  void release() {
    if (--holds > 0) return;
    heldOpenFailed = false;
    if (uses == 0) device.close();
  }
  bool setNumber(const std::string& Name, double Value) {
    if (!device.setNumber(Name, Value)) return false;
    remember(Name, Value);
    return true;
  }
  bool setString(const std::string& Name, const std::string& Value) {
    if (!device.setString(Name, Value)) return false;
    remember(Name, Value);
    return true;
  }

private:
  void remember(const std::string& Name, std::variant<double, std::string> Value) {
    std::erase_if(written, [&](const auto& entry) { return entry.first == Name; });
    written.emplace_back(Name, std::move(Value));
  }
};

std::atomic<uint64_t> WiaConnection::openings{0};

uint64_t wiaDeviceOpenings() { return WiaConnection::openings.load(); }

}  // namespace detail

namespace {

using detail::WiaConnection;

// The device of a connection, open for as long as this object lives.
class DeviceUse {
public:
  explicit DeviceUse(WiaConnection& Connection) : fConnection(Connection), fOpen(Connection.enter()) {}
  ~DeviceUse() { fConnection.leave(); }
  DeviceUse(const DeviceUse&) = delete;
  DeviceUse& operator=(const DeviceUse&) = delete;
  bool open() const { return fOpen; }

private:
  WiaConnection& fConnection;
  bool fOpen;
};

// The properties that are kept by the connection and need no device.
bool isConnectionProperty(uint32_t Id) {
  switch (Id) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 15: case 4098: case 4106: case 4108: case 3096:
      return true;
    default:
      return false;
  }
}

constexpr double kMmPerInch = 25.4;
constexpr size_t kBandSize = 64 * 1024;

bool isFeederName(const std::string& Source) {
  std::string s = Source;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.find("feeder") != std::string::npos || s.find("adf") != std::string::npos;
}

bool isDuplexName(const std::string& Source) {
  std::string s = Source;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.find("duplex") != std::string::npos;
}

bool numberOption(WiaConnection& C, const char* Name, double& Value) {
  return C.device.getNumber(Name, Value);
}

int32_t toInt(const WiaPropValue& Value, bool& Ok) {
  Ok = true;
  if (auto* i = std::get_if<int32_t>(&Value)) return *i;
  if (auto* d = std::get_if<double>(&Value)) {
    if (!std::isfinite(*d) || std::fabs(*d) > 2147483647.0) {
      Ok = false;
      return 0;
    }
    return static_cast<int32_t>(*d);
  }
  if (auto* s = std::get_if<std::string>(&Value)) {
    try {
      size_t used = 0;
      const long long v = std::stoll(*s, &used);
      if (used == s->size() && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    } catch (...) {
    }
  }
  Ok = false;
  return 0;
}

// The resolution of one axis: "x-resolution"/"y-resolution" where the device
// has separate ones, else "resolution".
const char* resolutionOption(WiaConnection& C, bool Vertical) {
  const char* own = Vertical ? "y-resolution" : "x-resolution";
  if (auto o = C.device.option(own); o && o->active) return own;
  return "resolution";
}

double resolution(WiaConnection& C, bool Vertical) {
  double v = 0;
  if (!numberOption(C, resolutionOption(C, Vertical), v)) return 0;
  return v;
}

std::string currentMode(WiaConnection& C) {
  std::string mode;
  if (!C.device.getString("mode", mode)) return "Gray";
  return mode;
}

bool modeIsColor(const std::string& Mode) {
  std::string s = Mode;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.find("color") != std::string::npos || s.find("colour") != std::string::npos;
}

bool modeIsLineart(const std::string& Mode) {
  std::string s = Mode;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.find("lineart") != std::string::npos || s.find("binary") != std::string::npos ||
         s.find("halftone") != std::string::npos;
}

int32_t bitsPerChannel(WiaConnection& C) {
  if (modeIsLineart(currentMode(C))) return 1;
  double depth = 8;
  if (!numberOption(C, "depth", depth)) return 8;
  return static_cast<int32_t>(depth);
}

int32_t channels(WiaConnection& C) { return modeIsColor(currentMode(C)) ? 3 : 1; }

// Picks the first entry of the "mode" list that Pred accepts.
bool setModeWhere(WiaConnection& C, bool (*Pred)(const std::string&)) {
  auto o = C.device.option("mode");
  if (!o) return false;
  for (const std::string& m : o->stringList)
    if (Pred(m)) return C.setString("mode", m);
  return false;
}

bool isGrayMode(const std::string& Mode) { return !modeIsColor(Mode) && !modeIsLineart(Mode); }

bool setBitsPerChannel(WiaConnection& C, int32_t Bits) {
  if (Bits == 1 && !modeIsColor(currentMode(C)) && setModeWhere(C, modeIsLineart)) return true;
  if (Bits != 1 && modeIsLineart(currentMode(C)) && !setModeWhere(C, isGrayMode)) return false;
  auto o = C.device.option("depth");
  if (!o) return Bits == 8;
  if (o->constraint == SaneConstraint::WordList &&
      std::find(o->wordList.begin(), o->wordList.end(), double(Bits)) == o->wordList.end())
    return false;
  return C.setNumber("depth", Bits);
}

bool setChannels(WiaConnection& C, int32_t Count) {
  if (Count == 3) return modeIsColor(currentMode(C)) || setModeWhere(C, modeIsColor);
  if (Count == 1) return !modeIsColor(currentMode(C)) || setModeWhere(C, isGrayMode);
  return false;
}

// Frame edges in pixels at the current resolution.
bool framePixels(WiaConnection& C, const char* Name, bool Vertical, int32_t& Pixels) {
  double mm = 0;
  if (!numberOption(C, Name, mm)) return false;
  Pixels = static_cast<int32_t>(std::lround(mm / kMmPerInch * resolution(C, Vertical)));
  return true;
}

bool setFrameMm(WiaConnection& C, const char* Name, bool Vertical, int32_t Pixels) {
  const double dpi = resolution(C, Vertical);
  if (dpi <= 0) return false;
  return C.setNumber(Name, Pixels * kMmPerInch / dpi);
}

// Bed size in thousandths of an inch, from the largest bottom-right edge.
bool bedSize(WiaConnection& C, bool Vertical, int32_t& Value) {
  auto o = C.device.option(Vertical ? "br-y" : "br-x");
  if (!o) return false;
  double mm = o->constraint == SaneConstraint::Range ? o->rangeMax : 0;
  if (o->constraint == SaneConstraint::WordList && !o->wordList.empty())
    mm = *std::max_element(o->wordList.begin(), o->wordList.end());
  Value = static_cast<int32_t>(std::lround(mm / kMmPerInch * 1000));
  return mm > 0;
}

int32_t handlingCapabilities(WiaConnection& C) {
  int32_t caps = 0;
  auto o = C.device.option("source");
  if (!o) return 2;  // a device without a source choice is a flatbed
  for (const std::string& s : o->stringList) {
    if (isDuplexName(s)) caps |= 1 | 4;
    else if (isFeederName(s)) caps |= 1;
    else caps |= 2;
  }
  return caps;
}

int32_t handlingSelect(WiaConnection& C) {
  std::string source;
  int32_t value = 2;
  if (C.device.getString("source", source)) {
    if (isDuplexName(source)) value = 1 | 4;
    else if (isFeederName(source)) value = 1;
  }
  if (C.autoAdvance) value |= 0x200;
  return value;
}

bool setHandlingSelect(WiaConnection& C, int32_t Value) {
  C.autoAdvance = (Value & 0x200) != 0;
  auto o = C.device.option("source");
  if (!o) return (Value & 1) == 0;
  const bool feeder = (Value & 1) != 0;
  const bool duplex = (Value & 4) != 0;
  const std::string* flatbed = nullptr;
  const std::string* simplex = nullptr;
  const std::string* twoSided = nullptr;
  for (const std::string& s : o->stringList) {
    if (isDuplexName(s)) {
      if (!twoSided) twoSided = &s;
    } else if (isFeederName(s)) {
      if (!simplex) simplex = &s;
    } else if (!flatbed) {
      flatbed = &s;
    }
  }
  const std::string* want = feeder ? (duplex && twoSided ? twoSided : simplex) : flatbed;
  if (want == nullptr) return false;
  return C.setString("source", *want);
}

bool readNumberAsInt(WiaConnection& C, const char* Name, WiaPropValue& Value) {
  double v = 0;
  if (!numberOption(C, Name, v)) return false;
  Value = static_cast<int32_t>(std::lround(v));
  return true;
}

// ---- the device-independent bitmap of one page -------------------------------------------------

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A scanned image as a DIB without file header: a 40-byte info header, the
// palette of 1 and 8-bit images, then bottom-up rows padded to 4 bytes.
// 16-bit samples keep their high byte (the DIB has no 16-bit samples);
// line art keeps SANE's 1 = black with a palette of white, black.
bool makeDib(const SaneImage& Image, double DpiX, double DpiY, std::vector<uint8_t>& Dib) {
  const int64_t w = Image.width, h = Image.height;
  if (w <= 0 || h <= 0 || (Image.channels != 1 && Image.channels != 3)) return false;
  if (Image.depth != 1 && Image.depth != 8 && Image.depth != 16) return false;
  const int bits = Image.depth == 1 ? 1 : Image.channels * 8;
  const int64_t stride = detail::dibRowLength(w, bits);
  const int64_t sampleBytes = Image.depth == 16 ? 2 : 1;
  const int64_t needLine = Image.depth == 1 ? (w + 7) / 8 : w * Image.channels * sampleBytes;
  if (Image.bytesPerLine < needLine || static_cast<int64_t>(Image.data.size()) < Image.bytesPerLine * h)
    return false;
  const int paletteEntries = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  const size_t headerBytes = 40 + paletteEntries * 4;
  Dib.assign(headerBytes + static_cast<size_t>(stride * h), 0);
  put32(Dib, 0, 40);
  put32(Dib, 4, static_cast<uint32_t>(w));
  put32(Dib, 8, static_cast<uint32_t>(h));
  put16(Dib, 12, 1);
  put16(Dib, 14, static_cast<uint32_t>(bits));
  put32(Dib, 20, static_cast<uint32_t>(stride * h));
  put32(Dib, 24, static_cast<uint32_t>(std::lround(DpiX / kMmPerInch * 1000)));
  put32(Dib, 28, static_cast<uint32_t>(std::lround(DpiY / kMmPerInch * 1000)));
  put32(Dib, 32, static_cast<uint32_t>(paletteEntries));
  if (bits == 1) {
    put32(Dib, 40, 0x00FFFFFF);
    put32(Dib, 44, 0x00000000);
  } else if (bits == 8) {
    for (uint32_t i = 0; i < 256; ++i) put32(Dib, 40 + i * 4, i | (i << 8) | (i << 16));
  }
  // 16-bit samples are in the machine's order: the high byte of a
  // little-endian sample is its second.
  const int64_t hi = Image.depth == 16 ? 1 : 0;
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* src = Image.data.data() + y * Image.bytesPerLine;
    uint8_t* dst = Dib.data() + headerBytes + (h - 1 - y) * stride;
    if (bits == 1) {
      std::copy(src, src + needLine, dst);
    } else if (Image.channels == 1) {
      for (int64_t x = 0; x < w; ++x) dst[x] = src[x * sampleBytes + hi];
    } else {
      for (int64_t x = 0; x < w; ++x) {
        const uint8_t* p = src + x * 3 * sampleBytes;
        dst[x * 3] = p[2 * sampleBytes + hi];
        dst[x * 3 + 1] = p[sampleBytes + hi];
        dst[x * 3 + 2] = p[hi];
      }
    }
  }
  return true;
}

// ---- cameras -------------------------------------------------------------------------------------

// The camera of a connection, open for one operation; nullptr with the
// reason in the connection's lastError.
std::unique_ptr<PortableDeviceConnection> openCamera(WiaConnection& C) {
  std::string error;
  std::unique_ptr<PortableDeviceConnection> camera = openPortableDevice(C.camera, error);
  C.lastError = camera != nullptr ? std::string() : error;
  return camera;
}

// The data format of a camera's picture, by its name: the formats the
// transfer decodes. nullptr for any other file.
const char* pictureFormat(const std::string& Name) {
  const size_t dot = Name.find_last_of('.');
  if (dot == std::string::npos) return nullptr;
  std::string extension = Name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe") return WiaImgFmt_JPEG;
  if (extension == "bmp") return WiaImgFmt_BMP;
  return nullptr;
}

void collectPictures(PortableDeviceConnection& Camera, const std::string& Parent, int Depth,
                     std::vector<std::string>& Pictures) {
  std::vector<std::string> ids;
  std::string error;
  // A camera's tree is shallow; the bound keeps a looping one finite.
  if (Depth > 16 || !Camera.children(Parent, ids, error)) return;
  for (const std::string& id : ids) {
    PortableObjectInfo info;
    if (!Camera.object(id, info, error)) continue;
    if (info.IsFolder) collectPictures(Camera, id, Depth + 1, Pictures);
    else if (pictureFormat(info.OriginalFileName.empty() ? info.Name : info.OriginalFileName) != nullptr)
      Pictures.push_back(id);
  }
}

// The camera's pictures, in the camera's order (folder by folder).
bool cameraPictures(WiaConnection& C, std::vector<std::string>& Pictures) {
  Pictures.clear();
  std::unique_ptr<PortableDeviceConnection> camera = openCamera(C);
  if (camera == nullptr) return false;
  collectPictures(*camera, kPortableDeviceObjectId, 0, Pictures);
  return true;
}

}  // namespace

// ---- spans --------------------------------------------------------------------------------------

WiaDeviceHold::WiaDeviceHold(std::shared_ptr<detail::WiaConnection> Connection) : fConnection(std::move(Connection)) {
  if (fConnection != nullptr) fConnection->hold();
}

WiaDeviceHold::WiaDeviceHold(WiaDeviceHold&& Other) noexcept : fConnection(std::move(Other.fConnection)) {}

WiaDeviceHold& WiaDeviceHold::operator=(WiaDeviceHold&& Other) noexcept {
  if (this != &Other) {
    Release();
    fConnection = std::move(Other.fConnection);
  }
  return *this;
}

void WiaDeviceHold::Release() noexcept {
  if (fConnection == nullptr) return;
  fConnection->release();
  fConnection.reset();
}

// ---- items --------------------------------------------------------------------------------------

WiaItem::WiaItem(std::shared_ptr<detail::WiaConnection> Connection, bool Root, std::string Object)
    : fConnection(std::move(Connection)), fRoot(Root), fObject(std::move(Object)) {}

WiaItem::~WiaItem() = default;

const std::string& WiaItem::LastError() const { return fConnection->lastError; }

bool WiaItem::GetItemType(uint32_t& Flags) const {
  Flags = fRoot ? WiaItemTypeRoot | WiaItemTypeFolder | WiaItemTypeDevice
                : WiaItemTypeImage | WiaItemTypeFile | WiaItemTypeTransfer;
  return true;
}

bool WiaItem::EnumChildItems(std::vector<std::shared_ptr<WiaItem>>& Children) const {
  Children.clear();
  if (!fRoot) return false;
  if (!fConnection->camera.empty()) {
    std::vector<std::string> pictures;
    if (!cameraPictures(*fConnection, pictures)) return false;
    for (std::string& picture : pictures)
      Children.push_back(std::make_shared<WiaItem>(fConnection, false, std::move(picture)));
    return true;
  }
  Children.push_back(std::make_shared<WiaItem>(fConnection, false));
  return true;
}

bool WiaItem::ReadProperty(uint32_t Id, WiaPropValue& Value) {
  WiaConnection& c = *fConnection;
  Value = std::monostate{};
  // A camera has the properties of the connection only; its item is named
  // after its picture.
  if (!c.camera.empty()) {
    if (!isConnectionProperty(Id)) return false;
    if (Id == 4098 && !fRoot) {
      const size_t slash = fObject.find_last_of('/');
      Value = slash == std::string::npos ? fObject : fObject.substr(slash + 1);
      return true;
    }
  }
  std::optional<DeviceUse> use;
  if (!isConnectionProperty(Id)) {
    use.emplace(c);
    if (!use->open()) return false;
  }
  switch (Id) {
    case 2: Value = c.props.id; return true;
    case 3: Value = c.props.vendor; return true;
    case 5: Value = c.props.type; return true;
    case 6: Value = c.props.portName; return true;
    case 7: Value = c.props.name; return true;
    case 8: Value = c.props.serverName; return true;
    case 15: Value = c.props.driverVersion; return true;
    case 4098: Value = std::string(fRoot ? "Root" : "Scan"); return true;
    case 4106: Value = c.format; return true;
    case 4108: Value = c.tymed; return true;
    case 3096: Value = c.pages; return true;
    case 3074:
    case 3075: {
      int32_t v = 0;
      if (!bedSize(c, Id == 3075, v)) return false;
      Value = v;
      return true;
    }
    case 3086: Value = handlingCapabilities(c); return true;
    // Feeder ready: SANE cannot tell whether paper is loaded before a scan,
    // so a selected feeder counts as ready.
    case 3087: Value = (handlingSelect(c) & 1) != 0 ? 1 : 0; return true;
    case 3088: Value = handlingSelect(c); return true;
    case 4104: Value = bitsPerChannel(c) * channels(c); return true;
    case 4109: Value = channels(c); return true;
    case 4110: Value = bitsPerChannel(c); return true;
    case 6146: {
      const std::string mode = currentMode(c);
      Value = modeIsColor(mode) ? 1 : modeIsLineart(mode) || bitsPerChannel(c) == 1 ? 4 : 2;
      return true;
    }
    case 6147:
    case 6148: {
      double v = 0;
      if (!numberOption(c, resolutionOption(c, Id == 6148), v)) return false;
      Value = static_cast<int32_t>(std::lround(v));
      return true;
    }
    case 6149:
    case 6150: {
      int32_t v = 0;
      if (!framePixels(c, Id == 6149 ? "tl-x" : "tl-y", Id == 6150, v)) return false;
      Value = v;
      return true;
    }
    case 6151:
    case 6152: {
      const bool vertical = Id == 6152;
      int32_t tl = 0, br = 0;
      if (!framePixels(c, vertical ? "tl-y" : "tl-x", vertical, tl) ||
          !framePixels(c, vertical ? "br-y" : "br-x", vertical, br))
        return false;
      Value = std::max(0, br - tl);
      return true;
    }
    case 6154: return readNumberAsInt(c, "brightness", Value);
    case 6155: return readNumberAsInt(c, "contrast", Value);
    case 6159: return readNumberAsInt(c, "threshold", Value);
    default: return false;
  }
}

bool WiaItem::WriteProperty(uint32_t Id, const WiaPropValue& Value) {
  WiaConnection& c = *fConnection;
  if (!c.camera.empty()) {
    // A camera sends its pictures as they are; the format asked for is
    // kept, the one sent is in each page's header.
    const auto* s = std::get_if<std::string>(&Value);
    if (Id == 4106 && s != nullptr && (*s == WiaImgFmt_MEMORYBMP || *s == WiaImgFmt_BMP || *s == WiaImgFmt_JPEG)) {
      c.format = *s;
      return true;
    }
    if (Id != 4108) return false;
  }
  std::optional<DeviceUse> use;
  if (!isConnectionProperty(Id)) {
    use.emplace(c);
    if (!use->open()) return false;
  }
  if (Id == 4106) {
    // The device sends device-independent bitmaps only; any other request
    // is refused and the default is sent.
    const auto* s = std::get_if<std::string>(&Value);
    if (s == nullptr || (*s != WiaImgFmt_MEMORYBMP && *s != WiaImgFmt_BMP)) return false;
    c.format = *s;
    return true;
  }
  bool ok = false;
  const int32_t v = toInt(Value, ok);
  if (!ok) return false;
  switch (Id) {
    case 4108:
      if (v != 128 && v != 512) return false;
      c.tymed = v;
      return true;
    case 3096:
      if (v < 0) return false;
      c.pages = v;
      return true;
    case 3088: return setHandlingSelect(c, v);
    case 4104:
      if (v == 1) return setChannels(c, 1) && setBitsPerChannel(c, 1);
      if (v == 8 || v == 16) return setChannels(c, 1) && setBitsPerChannel(c, v);
      if (v == 24 || v == 48) return setChannels(c, 3) && setBitsPerChannel(c, v / 3);
      return false;
    case 4109: return setChannels(c, v);
    case 4110: return setBitsPerChannel(c, v);
    case 6146:
      if (v & 1) return setChannels(c, 3) && (bitsPerChannel(c) != 1 || setBitsPerChannel(c, 8));
      // Greyscale keeps the bits per channel: one bit stays line art.
      if (v & 2) return setChannels(c, 1);
      if (v & 4) return setChannels(c, 1) && setBitsPerChannel(c, 1);
      return false;
    case 6147:
    case 6148: {
      // A device with one resolution for both axes takes it from either.
      return c.setNumber(resolutionOption(c, Id == 6148), v);
    }
    case 6149:
    case 6150: {
      // Moving the start keeps the extent.
      const bool vertical = Id == 6150;
      int32_t tl = 0, br = 0;
      if (!framePixels(c, vertical ? "tl-y" : "tl-x", vertical, tl) ||
          !framePixels(c, vertical ? "br-y" : "br-x", vertical, br))
        return false;
      const int32_t extent = std::max(0, br - tl);
      return setFrameMm(c, vertical ? "br-y" : "br-x", vertical, v + extent) &&
             setFrameMm(c, vertical ? "tl-y" : "tl-x", vertical, v);
    }
    case 6151:
    case 6152: {
      const bool vertical = Id == 6152;
      int32_t tl = 0;
      if (v <= 0 || !framePixels(c, vertical ? "tl-y" : "tl-x", vertical, tl)) return false;
      return setFrameMm(c, vertical ? "br-y" : "br-x", vertical, tl + v);
    }
    case 6154: return c.setNumber("brightness", v);
    case 6155: return c.setNumber("contrast", v);
    case 6159: return c.setNumber("threshold", v);
    default: return false;
  }
}

bool WiaItem::GetPropertyAttributes(uint32_t Id, WiaPropAttributes& Attributes) {
  WiaConnection& c = *fConnection;
  Attributes = {};
  if (!c.camera.empty()) {
    WiaPropValue v;
    if (!ReadProperty(Id, v)) return false;
    Attributes.flags = WIA_PROP_READ | WIA_PROP_NONE;
    return true;
  }
  const DeviceUse use(c);
  // A device that cannot be opened has no attributes to tell.
  if (!use.open()) return false;
  const char* option = nullptr;
  switch (Id) {
    case 6147: option = resolutionOption(c, false); break;
    case 6148: option = resolutionOption(c, true); break;
    case 6154: option = "brightness"; break;
    case 6155: option = "contrast"; break;
    case 6159: option = "threshold"; break;
    case 4110: {
      Attributes.flags = WIA_PROP_READ | WIA_PROP_WRITE | WIA_PROP_LIST;
      std::vector<int32_t> depths;
      if (auto o = c.device.option("depth"); o && !o->wordList.empty())
        for (double d : o->wordList) depths.push_back(static_cast<int32_t>(d));
      else
        depths = {8};
      Attributes.values = {static_cast<int32_t>(depths.size()), bitsPerChannel(c)};
      Attributes.values.insert(Attributes.values.end(), depths.begin(), depths.end());
      return true;
    }
    case 3088:
      Attributes.flags = WIA_PROP_READ | WIA_PROP_WRITE | WIA_PROP_FLAG;
      Attributes.values = {handlingSelect(c), handlingCapabilities(c) | 0x200};
      return true;
    default: {
      WiaPropValue v;
      if (!ReadProperty(Id, v)) return false;
      Attributes.flags = WIA_PROP_READ | WIA_PROP_NONE;
      return true;
    }
  }
  auto o = c.device.option(option);
  if (!o || !o->active) return false;
  double current = 0;
  (void)c.device.getNumber(option, current);
  Attributes.flags = WIA_PROP_READ | (o->settable ? WIA_PROP_WRITE : 0);
  if (o->constraint == SaneConstraint::Range) {
    Attributes.flags |= WIA_PROP_RANGE;
    Attributes.values = {static_cast<int32_t>(o->rangeMin), static_cast<int32_t>(std::lround(current)),
                         static_cast<int32_t>(o->rangeMax),
                         std::max<int32_t>(1, static_cast<int32_t>(o->rangeQuant))};
  } else if (o->constraint == SaneConstraint::WordList) {
    Attributes.flags |= WIA_PROP_LIST;
    Attributes.values = {static_cast<int32_t>(o->wordList.size()), static_cast<int32_t>(std::lround(current))};
    for (double d : o->wordList) Attributes.values.push_back(static_cast<int32_t>(d));
  } else {
    Attributes.flags |= WIA_PROP_NONE;
  }
  return true;
}

bool WiaItem::DeviceCommand(const std::string& Command, std::shared_ptr<WiaItem>& NewItem) {
  NewItem.reset();
  WiaConnection& c = *fConnection;
  if (c.camera.empty() || !fRoot) return false;
  if (Command == "Synchronize") return true;
  if (Command != "TakePicture") return false;
  std::unique_ptr<PortableDeviceConnection> camera = openCamera(c);
  if (camera == nullptr) return false;
  std::string picture, error;
  if (!camera->capture(picture, error)) {
    c.lastError = "The camera took no picture: " + error;
    return false;
  }
  NewItem = std::make_shared<WiaItem>(fConnection, false, std::move(picture));
  return true;
}

bool WiaItem::DeleteItem() {
  WiaConnection& c = *fConnection;
  if (c.camera.empty() || fRoot) return false;
  std::unique_ptr<PortableDeviceConnection> camera = openCamera(c);
  std::string error;
  if (camera == nullptr) return false;
  if (!camera->remove(fObject, false, error)) {
    c.lastError = error;
    return false;
  }
  return true;
}

int32_t WiaItem::cameraTransfer(WiaDataCallback& Callback) {
  WiaConnection& c = *fConnection;
  const char* format = pictureFormat(fObject);
  std::unique_ptr<PortableDeviceConnection> camera = openCamera(c);
  if (camera == nullptr || format == nullptr) return kWiaE_FAIL;
  // The picture is taken whole before the first message: a camera that
  // stops part of the way sends no page. The messages count in 32 bits,
  // which bounds a picture.
  std::vector<uint8_t> data;
  std::string error;
  if (!camera->read(fObject, false, kBandSize,
                    [&](const uint8_t* Data, size_t Length) {
                      if (Length > static_cast<size_t>(INT32_MAX) - data.size()) return false;
                      data.insert(data.end(), Data, Data + Length);
                      return true;
                    },
                    error)) {
    c.lastError = error.empty() ? std::string("The picture could not be read") : error;
    return kWiaE_FAIL;
  }
  WiaDataHeader header;
  header.guidFormatID = format;
  header.lBufferSize = static_cast<int32_t>(std::min<size_t>(kBandSize, data.size()));
  auto say = [&](int32_t Message, int32_t Percent, int32_t Offset, int32_t Length, const uint8_t* Buffer) {
    return Callback.BandedDataCallback(Message, 0, Percent, Offset, Length, &header, Buffer) == kWiaS_OK;
  };
  if (!say(IT_MSG_DATA_HEADER, 0, 0, 28, nullptr)) return kWiaS_FALSE;
  for (size_t at = 0; at < data.size(); at += kBandSize) {
    const size_t len = std::min(kBandSize, data.size() - at);
    const auto percent = static_cast<int32_t>((at + len) * 100 / data.size());
    if (!say(IT_MSG_DATA, percent, static_cast<int32_t>(at), static_cast<int32_t>(len), data.data() + at))
      return kWiaS_FALSE;
  }
  if (!say(IT_MSG_NEW_PAGE, 100, 0, 0, nullptr)) return kWiaS_FALSE;
  return Callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr, nullptr) == kWiaS_OK ? kWiaS_OK
                                                                                                      : kWiaS_FALSE;
}

int32_t WiaItem::idtGetBandedData(WiaDataCallback& Callback) {
  WiaConnection& c = *fConnection;
  if (fRoot) return kWiaE_FAIL;
  if (!c.camera.empty()) return cameraTransfer(Callback);
  const DeviceUse use(c);
  if (!use.open()) return kWiaE_FAIL;
  const bool feeder = (handlingSelect(c) & 1) != 0;
  const bool multi = c.tymed == 512 && feeder;
  const int32_t wanted = multi ? c.pages : 1;  // 0: all pages
  int32_t done = 0;
  int32_t result = kWiaS_OK;
  bool cancelled = false;
  // The scan is ended on every way out, a callback that raises among them:
  // a device that a span keeps open must be ready for the next scan.
  struct EndScan {
    SaneDevice& device;
    ~EndScan() { device.cancel(); }
  } const endScan{c.device};
  while (!cancelled && (wanted == 0 || done < wanted)) {
    const double dpiX = resolution(c, false), dpiY = resolution(c, true);
    SaneImage image;
    if (!c.device.scanImage(image)) {
      // An empty feeder after at least one page is the normal end.
      if (!(multi && done > 0 && c.device.lastStatus() == SaneStatus::NoDocs)) result = kWiaE_FAIL;
      break;
    }
    std::vector<uint8_t> dib;
    if (!makeDib(image, dpiX, dpiY, dib)) {
      result = kWiaE_FAIL;
      break;
    }
    WiaDataHeader header;
    header.guidFormatID = WiaImgFmt_MEMORYBMP;
    header.lBufferSize = static_cast<int32_t>(std::min<size_t>(kBandSize, dib.size()));
    header.lPageCount = done;
    auto say = [&](int32_t Message, int32_t Percent, int32_t Offset, int32_t Length, const uint8_t* Buffer) {
      if (Callback.BandedDataCallback(Message, 0, Percent, Offset, Length, &header, Buffer) != kWiaS_OK)
        cancelled = true;
      return !cancelled;
    };
    if (!say(IT_MSG_DATA_HEADER, 0, 0, 28, nullptr)) break;
    for (size_t at = 0; at < dib.size() && !cancelled; at += kBandSize) {
      const size_t len = std::min(kBandSize, dib.size() - at);
      const auto percent = static_cast<int32_t>((at + len) * 100 / dib.size());
      say(IT_MSG_DATA, percent, static_cast<int32_t>(at), static_cast<int32_t>(len), dib.data() + at);
    }
    if (cancelled) break;
    ++done;
    if (!say(IT_MSG_NEW_PAGE, 100, 0, 0, nullptr)) break;
    if (!multi) break;
  }
  c.device.cancel();
  if (cancelled) return kWiaS_FALSE;
  if (result != kWiaS_OK) return result;
  return Callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr, nullptr) == kWiaS_OK ? kWiaS_OK
                                                                                                      : kWiaS_FALSE;
}

// ---- the device manager -------------------------------------------------------------------------

struct WiaDevMgr::Impl {
  SaneSession session;
};

WiaDevMgr::WiaDevMgr() : fImpl(std::make_unique<Impl>()) {}
WiaDevMgr::~WiaDevMgr() = default;

std::unique_ptr<WiaDevMgr> WiaDevMgr::create() {
  std::unique_ptr<WiaDevMgr> manager(new WiaDevMgr());
  if (!manager->fImpl->session.ok()) return nullptr;
  return manager;
}

namespace {

WiaDeviceProps propsOf(const SaneDeviceInfo& Info) {
  WiaDeviceProps p;
  p.id = Info.name;
  // Two devices of one model differ by their SANE name.
  p.name = Info.vendor + " " + Info.model + " (" + Info.name + ")";
  std::string type = Info.type;
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char ch) { return std::tolower(ch); });
  int32_t kind = 1;
  if (type.find("camera") != std::string::npos) kind = 2;
  else if (type.find("video") != std::string::npos) kind = 3;
  p.type = kind << 16;
  p.driverVersion = "SANE";
  p.portName = Info.name;
  p.vendor = Info.vendor;
  return p;
}

// The properties of a camera (a portable device of the camera kind that
// libgphoto2 drives); false for any other device, or one that cannot be
// opened.
bool cameraProps(const std::string& Id, WiaDeviceProps& Props) {
  if (Id.rfind(detail::kGphotoDevicePrefix, 0) != 0) return false;
  std::string error;
  std::unique_ptr<PortableDeviceConnection> camera = openPortableDevice(Id, error);
  if (camera == nullptr) return false;
  const PortableDeviceInfo info = camera->info();
  if (info.Kind != PortableDeviceKind::Camera) return false;
  Props = {};
  Props.id = Id;
  Props.name = info.FriendlyName;
  Props.type = 2 << 16;
  Props.driverVersion = "libgphoto2";
  Props.portName = Id.substr(Id.find_last_of('#') + 1);
  Props.vendor = info.Manufacturer;
  return true;
}

}  // namespace

bool WiaDevMgr::EnumDeviceInfo(std::vector<WiaDeviceProps>& Devices) {
  Devices.clear();
  for (const SaneDeviceInfo& info : SaneSession::devices()) Devices.push_back(propsOf(info));
  // The cameras after the scanners; a machine without libgphoto2 has none.
  std::vector<std::string> ids;
  std::string error;
  if (listPortableDevices(ids, error))
    for (const std::string& id : ids) {
      WiaDeviceProps props;
      if (cameraProps(id, props)) Devices.push_back(std::move(props));
    }
  return true;
}

std::shared_ptr<WiaItem> WiaDevMgr::CreateDevice(const std::string& Id) {
  // A device that is listed can be connected; it is opened only by the
  // operations that need it (see WiaConnection).
  if (WiaDeviceProps props; cameraProps(Id, props)) {
    auto camera = std::make_shared<WiaConnection>();
    camera->props = std::move(props);
    camera->camera = Id;
    return std::make_shared<WiaItem>(std::move(camera), true);
  }
  auto connection = std::make_shared<WiaConnection>();
  if (!connection->session.ok()) return nullptr;
  for (const SaneDeviceInfo& info : SaneSession::devices())
    if (info.name == Id) connection->props = propsOf(info);
  if (connection->props.id.empty()) return nullptr;
  return std::make_shared<WiaItem>(std::move(connection), true);
}

}  // namespace varnexa
