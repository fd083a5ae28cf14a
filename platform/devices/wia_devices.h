#pragma once
// The image-acquisition device layer that TVXWia drives: a device manager,
// the item tree of a connected device, item properties by numeric id with
// their attributes, and a banded data transfer. Scanners come from SANE
// (sane_device.h): every SANE device is one device here, with a root item
// (the device, holding the device properties) and one image item (the
// scan, holding the item properties). The property ids, flags and
// messages are those of the WIA standard; which SANE option answers which
// property is listed in the README.
//
// Cameras come from libgphoto2 (portable_device.h; under its test switch the
// directory camera): each is a device of the camera kind whose root holds
// one image item per JPEG or BMP picture on the camera. Their root takes the
// "TakePicture" command (the camera's capture) and the "Synchronize" one;
// their items transfer the picture file as it is and can be deleted. They
// have no scan settings: only the device-information, format and medium
// properties.
//
// Nothing here raises; failures come back as false, an empty value or a
// failure result. Meant for one thread at a time, like libsane.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

// A property value: empty, a 32-bit integer, a real, a text (a GUID travels
// as its 38-character text) or a byte vector.
using WiaPropValue = std::variant<std::monostate, int32_t, double, std::string, std::vector<uint8_t>>;

// Results of the transfer and of the data callback.
inline constexpr int32_t kWiaS_OK = 0;
inline constexpr int32_t kWiaS_FALSE = 1;
inline constexpr int32_t kWiaE_FAIL = static_cast<int32_t>(0x80004005u);

// Data callback messages.
inline constexpr int32_t IT_MSG_DATA_HEADER = 1;
inline constexpr int32_t IT_MSG_DATA = 2;
inline constexpr int32_t IT_MSG_STATUS = 3;
inline constexpr int32_t IT_MSG_TERMINATION = 4;
inline constexpr int32_t IT_MSG_NEW_PAGE = 5;

// Item type flags.
inline constexpr uint32_t WiaItemTypeImage = 0x1;
inline constexpr uint32_t WiaItemTypeFile = 0x2;
inline constexpr uint32_t WiaItemTypeFolder = 0x4;
inline constexpr uint32_t WiaItemTypeRoot = 0x8;
inline constexpr uint32_t WiaItemTypeDevice = 0x40;
inline constexpr uint32_t WiaItemTypeDeleted = 0x80;
inline constexpr uint32_t WiaItemTypeTransfer = 0x2000;

// Property attribute flags.
inline constexpr uint32_t WIA_PROP_READ = 0x1;
inline constexpr uint32_t WIA_PROP_WRITE = 0x2;
inline constexpr uint32_t WIA_PROP_NONE = 0x8;
inline constexpr uint32_t WIA_PROP_RANGE = 0x10;
inline constexpr uint32_t WIA_PROP_LIST = 0x20;
inline constexpr uint32_t WIA_PROP_FLAG = 0x40;

// Data formats, as GUID texts.
inline constexpr const char* WiaImgFmt_MEMORYBMP = "{b96b3caa-0728-11d3-9d7b-0000f81ef32e}";
inline constexpr const char* WiaImgFmt_BMP = "{b96b3cab-0728-11d3-9d7b-0000f81ef32e}";
inline constexpr const char* WiaImgFmt_JPEG = "{b96b3cae-0728-11d3-9d7b-0000f81ef32e}";

// The 28-byte header of a transfer; guidFormatID as text.
struct VARNEXA_API WiaDataHeader {
  int32_t lSize = 28;
  std::string guidFormatID;
  int32_t lBufferSize = 0;
  int32_t lPageCount = 0;
};

// What a transfer reports to. Answering kWiaS_FALSE cancels the transfer.
class VARNEXA_API WiaDataCallback {
public:
  virtual ~WiaDataCallback() = default;
  virtual int32_t BandedDataCallback(int32_t lMessage, int32_t lStatus, int32_t lPercentComplete, int32_t lOffset,
                                     int32_t lLength, const WiaDataHeader* Header, const uint8_t* pbBuffer) = 0;
};

// The attributes of one property: the flags and the value description (a
// range: min, normal, max, step; a list: count, normal, values...; a flag
// set: the valid bits).
struct VARNEXA_API WiaPropAttributes {
  uint32_t flags = 0;
  std::vector<int32_t> values;
};

namespace detail {
struct WiaConnection;
}

// Keeps the device of one connection open across the operations of one span
// of work (one acquisition, the reads and writes of one dialog): the first
// operation of the span opens the device, the following ones find it open,
// and it is closed when the span ends. Without a span every operation opens
// and closes it on its own; on a USB or network scanner each opening may
// take a second or more.
//
// A device that could not be opened in a span is not tried again in that
// span: the operations that follow fail at once with the same reason. The
// device is unavailable to every other user (the TWAIN sources of the same
// scanner among them) while a span that opened it lasts, so a span covers one
// operation of the user, never the life of a window. Spans nest; the device
// closes when the last one ends.
class VARNEXA_API WiaDeviceHold {
public:
  // Holds nothing.
  WiaDeviceHold() noexcept = default;
  explicit WiaDeviceHold(std::shared_ptr<detail::WiaConnection> Connection);
  ~WiaDeviceHold() { Release(); }
  WiaDeviceHold(WiaDeviceHold&& Other) noexcept;
  WiaDeviceHold& operator=(WiaDeviceHold&& Other) noexcept;
  WiaDeviceHold(const WiaDeviceHold&) = delete;
  WiaDeviceHold& operator=(const WiaDeviceHold&) = delete;

  // Ends the span now; the device closes unless another span or a running
  // operation still uses it.
  void Release() noexcept;
  bool Holds() const noexcept { return fConnection != nullptr; }

private:
  std::shared_ptr<detail::WiaConnection> fConnection;
};

// One item of a connected device. Items of one device share its connection.
class VARNEXA_API WiaItem {
public:
  // Object: the picture of a camera's image item.
  WiaItem(std::shared_ptr<detail::WiaConnection> Connection, bool Root, std::string Object = {});
  ~WiaItem();
  WiaItem(const WiaItem&) = delete;
  WiaItem& operator=(const WiaItem&) = delete;

  [[nodiscard]] bool GetItemType(uint32_t& Flags) const;
  // The children of this item; false when it has none to enumerate.
  [[nodiscard]] bool EnumChildItems(std::vector<std::shared_ptr<WiaItem>>& Children) const;
  [[nodiscard]] bool ReadProperty(uint32_t Id, WiaPropValue& Value);
  [[nodiscard]] bool WriteProperty(uint32_t Id, const WiaPropValue& Value);
  [[nodiscard]] bool GetPropertyAttributes(uint32_t Id, WiaPropAttributes& Attributes);
  // On a camera's root: "TakePicture" has the camera take one; true only
  // when it did, with the new picture's item in NewItem (LastError says why
  // it took none). "Synchronize" is true: the items are read anew from the
  // camera at each enumeration. Scanners take no commands: false, no item.
  [[nodiscard]] bool DeviceCommand(const std::string& Command, std::shared_ptr<WiaItem>& NewItem);
  // Removes a camera's picture from the camera. Scans cannot be deleted:
  // false.
  [[nodiscard]] bool DeleteItem();
  // Scans the image item: one page, or, with the multi-page medium and the
  // feeder selected, every page the feeder holds (or the number asked for
  // with the pages property). Each page is sent as a header, data bands
  // and a new-page message; the transfer ends with a termination message.
  // A device that fails or disappears mid-page ends the transfer with
  // kWiaE_FAIL after the pages completed before it; the partial page never
  // reaches the callback as a page. The scan is cancelled in every case, so
  // the device is ready again. A camera's item sends its picture file as
  // one page in its own format (JPEG or BMP); a picture that cannot be read
  // whole gives kWiaE_FAIL and no page.
  int32_t idtGetBandedData(WiaDataCallback& Callback);

  // A span over the device of this item (and of every item of its device):
  // see WiaDeviceHold. Opens nothing by itself.
  [[nodiscard]] WiaDeviceHold HoldDevice() const { return WiaDeviceHold(fConnection); }

  bool isRoot() const { return fRoot; }
  // Why the device of this item could last not be opened, in SANE's words
  // ("Device busy"); "" after it opened. A connected device is open only
  // while an operation or a span (HoldDevice) uses it.
  const std::string& LastError() const;

private:
  std::shared_ptr<detail::WiaConnection> fConnection;
  bool fRoot;
  std::string fObject;

  int32_t cameraTransfer(WiaDataCallback& Callback);
};

struct VARNEXA_API WiaDeviceProps {
  std::string id;            // WIA_DIP_DEV_ID: the SANE device name
  std::string name;          // WIA_DIP_DEV_NAME
  int32_t type = 0x10000;    // WIA_DIP_DEV_TYPE: the kind in the high 16 bits
  std::string driverVersion; // WIA_DIP_DRIVER_VERSION
  std::string portName;      // WIA_DIP_PORT_NAME
  std::string serverName;    // WIA_DIP_SERVER_NAME
  std::string vendor;        // WIA_DIP_VEND_DESC
};

class VARNEXA_API WiaDevMgr {
public:
  // nullptr when libsane cannot be initialised.
  static std::unique_ptr<WiaDevMgr> create();
  ~WiaDevMgr();
  WiaDevMgr(const WiaDevMgr&) = delete;
  WiaDevMgr& operator=(const WiaDevMgr&) = delete;

  [[nodiscard]] bool EnumDeviceInfo(std::vector<WiaDeviceProps>& Devices);
  // Connects to the listed device of that id: the root item of its tree, or
  // nullptr. The device itself is opened by each operation that needs it and
  // closed again when that operation ends (or, in a span, when the span
  // ends), so no device stays open.
  std::shared_ptr<WiaItem> CreateDevice(const std::string& Id);

private:
  WiaDevMgr();
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace varnexa
