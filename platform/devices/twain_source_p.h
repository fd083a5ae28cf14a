#pragma once
// One source of our TWAIN manager: a SANE device driven through the
// standard's triplets. Private to platform/devices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/sane_device.h"
#include "platform/devices/twain_defs.h"

namespace varnexa::detail {

class TwainSource {
public:
  TwainSource(TW_UINT32 Id, const SaneDeviceInfo& Info, TW_HANDLE Parent);
  ~TwainSource();

  [[nodiscard]] bool open(TW_UINT16& Condition);
  const TW_IDENTITY& identity() const { return fIdentity; }
  int state() const { return fState; }

  // A triplet addressed to this source; Condition receives the condition
  // code of a failure.
  TW_UINT16 call(TW_IDENTITY* Origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data);

  static void fillIdentity(TW_IDENTITY& Identity, TW_UINT32 Id, const SaneDeviceInfo& Info);

private:
  // One page as the device delivered it, in the layout of the transfers.
  struct Page {
    SaneImage image;
    double dpiX = 0, dpiY = 0;
    int32_t bitsPerPixel = 0;
    TW_UINT16 pixelType = TWPT_GRAY;
    uint32_t rowBytes = 0;  // bytes of one row in a memory strip
  };

  TW_UINT16 fail(TW_UINT16 Condition);
  TW_UINT16 capability(TW_UINT16 MSG, TW_CAPABILITY& Cap);
  TW_UINT16 imageLayout(TW_UINT16 MSG, TW_IMAGELAYOUT& Layout);
  TW_UINT16 userInterface(TW_UINT16 MSG, TW_USERINTERFACE& UI);
  TW_UINT16 processEvent(TW_EVENT& Event);
  TW_UINT16 pendingTransfers(TW_UINT16 MSG, TW_PENDINGXFERS& Pending);
  TW_UINT16 imageInfo(TW_IMAGEINFO& Info);
  TW_UINT16 setupMemory(TW_SETUPMEMXFER& Setup);
  TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER& Strip);
  TW_UINT16 nativeTransfer(TW_HANDLE* Handle);
  TW_UINT16 setupFile(TW_UINT16 MSG, TW_SETUPFILEXFER& Setup);
  int createTransferFile();
  TW_UINT16 fileTransfer();
  TW_UINT16 customData(TW_UINT16 MSG, TW_CUSTOMDSDATA& Data);

  // The current page, scanned on first use; false with the condition set
  // when the device could not deliver it.
  bool ensurePage();
  void scanNextPage();
  void endAcquisition();
  void post(TW_UINT16 Message);
  std::vector<uint8_t> packedDib() const;  // the page as a packed DIB
  void stripRow(int32_t Row, uint8_t* Dest) const;

  // Capability helpers (twain_source_caps.cpp).
  bool feederSource(bool Feeder, std::string& Value);
  bool duplexSource(std::string& Value);
  TW_UINT16 pixelTypeNow();

  TW_UINT32 fId;
  TW_IDENTITY fIdentity{};
  SaneDeviceInfo fInfo;
  TW_HANDLE fParent;
  SaneDevice fDevice;
  int fState = 4;
  TW_UINT16 fCondition = TWCC_SUCCESS;

  // Negotiated values without a SANE counterpart.
  TW_UINT16 fXferMech = TWSX_NATIVE;
  TW_INT16 fXferCount = -1;
  bool fIndicators = true;
  bool fAutoFeed = true;

  // The acquisition.
  std::unique_ptr<Page> fPage;
  bool fPageFailed = false;
  TW_UINT16 fPageCondition = TWCC_SUCCESS;
  TW_UINT16 fPageResult = TWRC_FAILURE;
  uint32_t fNextRow = 0;
  TW_INT32 fRemaining = -1;  // images the application still accepts (-1: any)
  bool fScanning = false;
  // The file of the file transfer: the application's name once it set one,
  // else the random name the last transfer took (empty before the first).
  std::string fFileName;
  bool fFileNameSet = false;
};

// SANE's status as a TWAIN condition code.
TW_UINT16 conditionOf(SaneStatus Status);

}  // namespace varnexa::detail
