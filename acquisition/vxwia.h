#pragma once
// TVXWia: scanners through the image-acquisition device layer
// (platform/devices/wia_devices.h): the device list, the connection to one
// device and its item tree, item and device properties with their
// attributes, and the transfer of an item's image into a bitmap, page by
// page.
//
// Nothing here raises for a device failure: results are false, empty values
// or empty lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/wia_device_span.h"
#include "foundation/definitions.h"
#include "io/varnexa_io.h"
#include "platform/devices/wia_devices.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TComponent;
class TVXBitmap;
class TIOParams;

// A property value as the acquisition front end reads and writes it.
using WiaVariant = WiaPropValue;

enum TVXWiaDeviceType : uint8_t { vxwScanner, vxwDigitalCamera, vxwStreamingVideo };

class VARNEXA_API TVXWiaDeviceInfo {
public:
  std::string Name;
  std::string ID;
  TVXWiaDeviceType DeviceType = vxwScanner;
  std::string DriverVersion;
  std::string PortName;
  std::string ServerName;
  std::string Vendor;
};

enum TVXWiaItemTypeElement : uint8_t {
  witFree,
  witImage,
  witFile,
  witFolder,
  witRoot,
  witAnalyze,
  witAudio,
  witDevice,
  witDeleted,
  witDisconnected,
  witHPanorama,
  witVPanorama,
  witBurst,
  witStorage,
  witTransfer,
  witGenerated,
  witHasAttachments,
  witVideo,
  witTwainCapabilityPassThrough,
  witRemoved,
  witMask
};
using TVXWiaItemType = TSet<TVXWiaItemTypeElement, 21>;

enum TVXWiaAttribElement : uint8_t {
  vxwaRead,
  vxwaWrite,
  vxwaSyncRequired,
  vxwaNone,
  vxwaRange,
  vxwaList,
  vxwaFlag,
  vxwaCacheable
};
using TVXWiaAttrib = TSet<TVXWiaAttribElement, 8>;

class VARNEXA_API TVXWiaItem {
public:
  TVXWiaItem() = default;
  ~TVXWiaItem() = default;
  TVXWiaItem(const TVXWiaItem&) = delete;
  TVXWiaItem& operator=(const TVXWiaItem&) = delete;
  std::shared_ptr<WiaItem> This;
  std::vector<std::unique_ptr<TVXWiaItem>> Children;
  TVXWiaItemType ItemType;
};

// The valid values of one property.
class VARNEXA_API TVXWiaValues {
public:
  std::vector<WiaVariant> fValues;
  WiaVariant max = int32_t{0};
  WiaVariant min = int32_t{0};
  int32_t count = 0;
  WiaVariant normal = int32_t{0};
  WiaVariant step = int32_t{0};
  // A copy of value idx; empty outside 0..count-1.
  WiaVariant GetValues(int32_t idx) const;
};

enum TVXWiaEvent : uint8_t { vxeNone, vxeTreeUpdated, vxeItemCreated, vxeItemDeleted };
enum TVXTransferFormat : uint8_t { vxtfDefault, vxtfBitmap, vxtfJpeg, vxtfRawBitmap };
struct VARNEXA_API TVXWProcessingInfo {
  int32_t DPIX = 0;
  int32_t DPIY = 0;
};

// False cancels the transfer.
using TVXWiaOnProgress = std::function<bool(int32_t percentage)>;

// A node of the item tree as FillTreeView adds it.
struct VARNEXA_API WiaTreeNode {
  std::string Text;
  TVXWiaItem* Data = nullptr;
  std::vector<WiaTreeNode> Children;
};

class VARNEXA_API TVXWia : public IVXIOWia {
public:
  explicit TVXWia(TComponent* Owner);
  ~TVXWia() override;
  TVXWia(const TVXWia&) = delete;
  TVXWia& operator=(const TVXWia&) = delete;

  // Forgets the device list and enumerates it again.
  void Refresh();
  // The device record of an index, nullptr at or past the count.
  TVXWiaDeviceInfo* GetDevicesInfo(int32_t idx);
  TVXWiaDeviceInfo* DevicesInfo(int32_t idx) { return GetDevicesInfo(idx); }
  // Connects to device 0 when nothing is connected, then counts the devices.
  int32_t DevicesInfoCount();
  int32_t ConnectedDeviceIndex() const noexcept { return fCurrentIndex; }
  TVXWiaItem* Device() const noexcept { return fRoot.get(); }

  [[nodiscard]] bool ConnectTo(int32_t idx);
  // The first device of that name (ASCII case ignored); false for "".
  [[nodiscard]] bool ConnectTo(const std::string& DeviceName);
  // The platform offers no device-selection dialog of its own: the first
  // device is connected, as a dialog with one choice would.
  [[nodiscard]] bool ConnectToUsingDialog();
  int32_t SourceNameToIndex(const std::string& DeviceName);
  void UpdateItems();
  // There is no device dialog on this platform: the tree is refilled and
  // the device's scan item stands chosen, so the result is true exactly when
  // the device has an image item.
  [[nodiscard]] bool ShowAcquireDialog(bool SystemDialog);

  WiaVariant GetItemProperty(uint32_t PropId, TVXWiaItem* item = nullptr);
  WiaVariant GetDeviceProperty(uint32_t PropId);
  [[nodiscard]] bool SetItemPropertyVariant(uint32_t PropId, const WiaVariant& val, TVXWiaItem* item = nullptr);
  [[nodiscard]] bool SetItemProperty(uint32_t PropId, int32_t val, TVXWiaItem* item = nullptr);
  [[nodiscard]] bool SetDevicePropertyVariant(uint32_t PropId, const WiaVariant& val);
  [[nodiscard]] bool SetDeviceProperty(uint32_t PropId, int32_t val);
  // values is always made; the caller owns it.
  void GetItemPropertyAttrib(uint32_t PropId, TVXWiaItem* item, TVXWiaAttrib& attrib,
                             std::unique_ptr<TVXWiaValues>& values);
  void FillTreeView(std::vector<WiaTreeNode>& Nodes, bool IncludeDescription);
  [[nodiscard]] bool GetItemThumbnail(TVXWiaItem* item, TVXBitmap* Bitmap);
  void DeleteItem(TVXWiaItem* item);
  [[nodiscard]] bool IsItemDeleted(TVXWiaItem* item);

  // Moves the image of the item (nullptr: the first image item) into
  // ProcessingBitmap, page by page; see wia_transfer.cpp.
  [[nodiscard]] bool Transfer(TVXWiaItem* item, bool MultiPage);

  bool TakePicture() const noexcept { return fTakePicture; }
  void SetTakePicture(bool Value) noexcept { fTakePicture = Value; }
  bool DeleteTakenPicture() const noexcept { return fDeleteTakenPicture; }
  void SetDeleteTakenPicture(bool Value) noexcept { fDeleteTakenPicture = Value; }
  const std::string& SaveTransferBufferAs() const noexcept { return fSaveTransferBufferAs; }
  void SetSaveTransferBufferAs(const std::string& Value) { fSaveTransferBufferAs = Value; }
  TVXTransferFormat TransferFormat() const noexcept { return fTransferFormat; }
  void SetTransferFormat(TVXTransferFormat Value) noexcept { fTransferFormat = Value; }
  TVXWiaEvent LastEvent() const noexcept { return fLastEvent; }

  TVXWiaOnProgress OnProgress;
  TVXMultiCallBack OnGetPage;
  TNotifyEvent OnItemsTreeUpdated;

  TVXBitmap* ProcessingBitmap = nullptr;
  TVXWProcessingInfo ProcessingInfo;

  // Why the connected device could last not be opened ("" when it could,
  // or with no device connected). The device is opened only while an
  // operation uses it; a caller that tells its user why a transfer failed
  // reads this.
  std::string LastDeviceError() const {
    return fRoot != nullptr && fRoot->This != nullptr ? fRoot->This->LastError() : std::string();
  }

  // True when the device manager exists (libsane could be initialised).
  bool HasDeviceManager() const noexcept { return fIWiaDevMgr != nullptr; }

  // Keeps the connected device open, once an operation has opened it, until
  // the returned span ends: the property reads and writes and the transfers
  // of one user operation then share one opening. Spans nest. While one
  // lasts no one else can open the device.
  [[nodiscard]] WiaDeviceSpan HoldDevice() { return WiaDeviceSpan(this); }

private:
  std::unique_ptr<WiaDevMgr> fIWiaDevMgr;
  std::vector<std::unique_ptr<TVXWiaDeviceInfo>> fDevicesInfo;
  std::unique_ptr<TVXWiaItem> fRoot;
  TComponent* fOwner = nullptr;
  bool fTakePicture = true;
  bool fDeleteTakenPicture = false;
  std::string fSaveTransferBufferAs;
  TVXTransferFormat fTransferFormat = vxtfDefault;
  int32_t fCurrentIndex = 0;
  TVXWiaEvent fLastEvent = vxeNone;
  // The spans open now, and their hold on the connected device.
  int32_t fDeviceSpans = 0;
  WiaDeviceHold fDeviceHold;

  void fillDevicesInfo();
  void EnsureConnected();
  bool ConnectToIndex(int32_t idx, bool report);
  void FillItems(TVXWiaItem* item);
  bool ResolveItem(TVXWiaItem*& item, bool forward);
  std::string ItemCaption(TVXWiaItem* item, bool IncludeDescription);
  void addTreeNodes(std::vector<WiaTreeNode>& Nodes, TVXWiaItem* item, bool IncludeDescription);
  bool ReceivePage(const WiaDataHeader& header, const uint8_t* data, size_t datalen);
  void beginDeviceSpan();
  void endDeviceSpan() noexcept;
  friend class TWiaDataCallBack;
  friend class WiaDeviceSpan;
};

}  // namespace varnexa
