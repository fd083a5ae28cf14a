// TVXWia: moving the image data of an item into ProcessingBitmap, page by
// page.

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "acquisition/vxwia.h"
#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/bmp/bmp_codec.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/failure.h"
#include "foundation/mem_stream.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa {

// Collects the bands of one page and hands every complete page on.
class TWiaDataCallBack : public WiaDataCallback {
public:
  WiaDataHeader header;
  std::vector<uint8_t> data;
  std::function<bool(const WiaDataHeader&, const uint8_t*, size_t)> OnGetPage;
  TVXWiaOnProgress OnProgress;

  int32_t BandedDataCallback(int32_t lMessage, int32_t, int32_t lPercentComplete, int32_t, int32_t lLength,
                             const WiaDataHeader* Header, const uint8_t* pbBuffer) override {
    int32_t reply = kWiaS_OK;
    switch (lMessage) {
      case IT_MSG_DATA_HEADER:
        if (Header != nullptr) header = *Header;
        break;
      case IT_MSG_DATA:
        // Bands are taken in arrival order.
        if (pbBuffer != nullptr && lLength > 0) data.insert(data.end(), pbBuffer, pbBuffer + lLength);
        break;
      case IT_MSG_NEW_PAGE:
      case IT_MSG_TERMINATION:
        if (!data.empty() && OnGetPage && !OnGetPage(header, data.data(), data.size())) reply = kWiaS_FALSE;
        data.clear();
        break;
      default:
        break;
    }
    if (OnProgress) reply = OnProgress(lPercentComplete) ? kWiaS_OK : kWiaS_FALSE;
    return reply;
  }
};

namespace {

const char* extensionOf(TVXTransferFormat Format) {
  switch (Format) {
    case vxtfBitmap: return ".bmp";
    case vxtfJpeg: return ".jpg";
    default: return ".raw";
  }
}

// The page's bytes as received, replacing the file of that name only once
// they are all written. The copy is a by-product of the transfer: one that
// cannot be written leaves the file as it was and the page is still taken.
void saveTransferBuffer(const std::string& FileName, const uint8_t* Data, size_t Length) {
  try {
    TSaveFileStream file(FileName);
    file.WriteBuffer(Data, static_cast<int64_t>(Length));
    file.Commit();
  } catch (const std::exception& Error) {
    noteFailure(std::string("WIA: the transfer buffer was not saved: ") + Error.what());
  }
}

const char* requestedFormat(TVXTransferFormat Format) {
  return Format == vxtfJpeg ? WiaImgFmt_JPEG : WiaImgFmt_MEMORYBMP;
}

void copyPageParams(TIOParams& To, TIOParams& From, bool Whole) {
  if (Whole) {
    To.Assign(&From);
    return;
  }
  To.SetDpiX(From.DpiX());
  To.SetDpiY(From.DpiY());
  To.BitsPerSample = From.BitsPerSample;
  To.SamplesPerPixel = From.SamplesPerPixel;
  To.Width = From.Width;
  To.Height = From.Height;
}

}  // namespace

bool TVXWia::ReceivePage(const WiaDataHeader& header, const uint8_t* data, size_t datalen) {
  TVXMemStream stream(data, static_cast<int64_t>(datalen));
  TIOParams params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  // A page is decoded into a bitmap of its own first: one that cannot be
  // decoded leaves ProcessingBitmap as the last good page left it, and
  // ends the transfer as a failure.
  TVXBitmap decoded;
  bool known = true;
  if (header.guidFormatID == WiaImgFmt_MEMORYBMP || header.guidFormatID == WiaImgFmt_BMP) {
    const bool raw = header.guidFormatID == WiaImgFmt_MEMORYBMP;
    std::unique_ptr<TVXMask> alpha;
    VXReadBMPStream(&stream, &decoded, static_cast<int32_t>(datalen), &params, progress, false, raw, alpha, true);
    fTransferFormat = raw ? vxtfRawBitmap : vxtfBitmap;
  } else if (header.guidFormatID == WiaImgFmt_JPEG) {
    VXReadJPEGStream(&stream, nullptr, &decoded, params, progress, false, false, true, true, true, true, -1,
                     params.NativePixelFormat);
    fTransferFormat = vxtfJpeg;
  } else {
    known = false;
  }
  if (known && (aborting || decoded.Width() <= 0)) return false;
  if (known && ProcessingBitmap != nullptr) ProcessingBitmap->Assign(&decoded);

  if (!fSaveTransferBufferAs.empty()) {
    std::filesystem::path name(fSaveTransferBufferAs);
    name.replace_extension(extensionOf(fTransferFormat));
    saveTransferBuffer(name.string(), data, datalen);
  }

  const bool whole = known && fTransferFormat == vxtfJpeg;
  if (OnGetPage) {
    TObject* target = nullptr;
    OnGetPage(ProcessingBitmap, target, params.DpiX(), params.DpiY());
    if (auto* ioParams = dynamic_cast<TIOParams*>(target)) copyPageParams(*ioParams, params, whole);
  }
  ProcessingInfo.DPIX = params.DpiX();
  ProcessingInfo.DPIY = params.DpiY();
  if (auto* io = dynamic_cast<TVarnexaIO*>(fOwner)) copyPageParams(*io->Params(), params, whole);
  return true;
}

bool TVXWia::Transfer(TVXWiaItem* item, bool MultiPage) {
  if (fIWiaDevMgr == nullptr) return false;
  EnsureConnected();
  const bool found = ResolveItem(item, true);
  if (!found && (!fTakePicture || fRoot == nullptr)) return false;

  if (found) {
    if (MultiPage) {
      if (!SetItemProperty(4108, 512, item)) (void)SetItemProperty(4108, 128, item);
    } else {
      (void)SetItemProperty(4108, 128, item);
    }
  }
  std::shared_ptr<WiaItem> target = found ? item->This : nullptr;

  const TVXWiaDeviceInfo* connected = GetDevicesInfo(fCurrentIndex);
  const bool camera = connected != nullptr && connected->DeviceType == vxwDigitalCamera;
  bool tookPicture = false;
  if (fTakePicture && fRoot != nullptr) {
    fLastEvent = vxeNone;
    std::shared_ptr<WiaItem> taken;
    tookPicture = fRoot->This->DeviceCommand("TakePicture", taken);
    if (camera) {
      // A camera that took no picture has no new one to give: handing over
      // an older picture instead would report a picture that was never
      // taken. The device's reason is in LastDeviceError.
      if (!tookPicture) return false;
      if (taken == nullptr) {
        // The command returns once the camera has the picture: its tree,
        // synchronised and read again, ends with it, and the last image
        // item is taken.
        std::shared_ptr<WiaItem> synced;
        (void)fRoot->This->DeviceCommand("Synchronize", synced);
        UpdateItems();
        TVXWiaItem* last = nullptr;
        if (ResolveItem(last, false)) target = last->This;
      }
    }
    // A scanner takes no picture; the failure is of no consequence.
    if (tookPicture && taken != nullptr) target = taken;
  }
  if (target == nullptr) return false;

  (void)target->WriteProperty(4106, std::string(requestedFormat(fTransferFormat)));

  bool pageFailed = false;
  TWiaDataCallBack callback;
  callback.OnGetPage = [this, &pageFailed](const WiaDataHeader& Header, const uint8_t* Data, size_t Length) {
    if (ReceivePage(Header, Data, Length)) return true;
    pageFailed = true;
    return false;
  };
  callback.OnProgress = OnProgress;
  const int32_t result = target->idtGetBandedData(callback);
  // The picture taken for this transfer leaves the camera once it arrived.
  if (result == kWiaS_OK && !pageFailed && tookPicture && fDeleteTakenPicture && camera) (void)target->DeleteItem();
  return result == kWiaS_OK && !pageFailed;
}

}  // namespace varnexa
