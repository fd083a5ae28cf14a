// Image transfers: the image information, the native, memory and file
// transfers of one image or of every pending page, the copy of memory
// strips into the bitmap, and the cropping to what was received.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "acquisition/vxscan.h"
#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "coders/bitrows/bit_rows.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// TW_FIX32 holds a whole part and a fraction in 65536ths, so 299 and 49152 stand for 299.75 and
// give 300.
int32_t dpiOf(TW_FIX32 F)
{
  return int32_t(Round(fix32ToDouble(F)));
}

// One-bit rows with 0 = black are inverted in place.
void invertBits(TVXBitmap& Bitmap)
{
  // Rounded up to whole bytes: a row 10 pixels wide takes 2 bytes, and its 6 unused bits are
  // inverted too.
  const int64_t RowBytes = (int64_t(Bitmap.Width()) + 7) / 8;
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    auto* Row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (int64_t b = 0; b < RowBytes; ++b)
      Row[b] = uint8_t(~Row[b]);
  }
}

// Depths without a case of their own, such as 4, share the 24-bit format with 24 itself.
TVXPixelFormat nativeFormat(int32_t BitsPerPixel)
{
  switch (BitsPerPixel) {
    case 1: return vx1g;
    case 8: return vx8g;
    case 16: return vx16g;
    case 48: return vx48RGB;
    default: return vx24RGB;
  }
}

void setIOParams(TIOParams* IO, const TW_IMAGEINFO& Info, bool FortyEightBits)
{
  // A front end may run without parameters, and there is then nothing to record.
  if (!IO)
    return;
  // A depth that fits none of the branches leaves the sample fields as they were, while resolution
  // and size are still written.
  if (Info.BitsPerPixel >= 1 && Info.BitsPerPixel <= 8) {
    IO->BitsPerSample = Info.BitsPerPixel;
    IO->SamplesPerPixel = 1;
  } else if (Info.BitsPerPixel == 24) {
    IO->BitsPerSample = 8;
    IO->SamplesPerPixel = 3;
  } else if (Info.BitsPerPixel == 48 && FortyEightBits) {
    IO->BitsPerSample = 8;
    IO->SamplesPerPixel = 4;
  }
  IO->SetDpiX(dpiOf(Info.XResolution));
  IO->SetDpiY(dpiOf(Info.YResolution));
  IO->Width = Info.ImageWidth;
  IO->OriginalWidth = Info.ImageWidth;
  IO->Height = Info.ImageLength;
  IO->OriginalHeight = Info.ImageLength;
  IO->FreeColorMap();
}

// The transfer buffer of the memory transfers.
struct XferBuffer {
  TW_HANDLE handle = nullptr;
  // Set in pointer mode only; in handle mode the block is locked briefly by whoever reads it.
  void* locked = nullptr;
  uint32_t size = 0;
  bool useHandle = true;

  // Releases the block on every way out of bufferedTransfer, an exception included.
  ~XferBuffer() { free(); }
  void free()
  {
    if (locked && !useHandle)
      GlobalUnlock(handle);
    GlobalFree(handle);
    handle = nullptr;
    locked = nullptr;
    size = 0;
  }
};

bool allocXferBuffer(tgrec& g, XferBuffer& B, const TW_SETUPMEMXFER& Setup, TW_IMAGEMEMXFER& Strip,
                     uint32_t Requested, bool Multi)
{
  // The larger of the two sizes wins. With 65536 requested and 32768 preferred the block has 65536
  // bytes; the retry after a refusal passes the preferred size as the request and so gets 32768.
  const uint32_t Size = std::max(Requested, Setup.Preferred);
  TwainLog(TwainFormat(Multi ? "AllocXFerBuffer : bufsize = %u, actual = %u" : "AllocXFerBuffer: bufsize = %u, actual = %u",
                  Requested, Size));
  // Has to come before useHandle is set anew, because free() reads the old value to decide whether
  // the old block needs unlocking.
  B.free();
  B.useHandle = g.TWParams ? g.TWParams->UseMemoryHandle() : true;
  B.handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, Size);
  std::memset(&Strip, 0, sizeof(Strip));
  Strip.Compression = TWON_DONTCARE16;
  // The TWAIN "don't care" values mark the fields that the source is to fill in with the strip it
  // delivers.
  Strip.BytesPerRow = Strip.Columns = Strip.Rows = Strip.XOffset = Strip.YOffset = Strip.BytesWritten =
      TWON_DONTCARE32;
  if (!B.handle) {
    TwainLog("AllocXFerBuffer : failed!");
    return false;
  }
  B.size = Size;
  Strip.Memory.Length = Size;
  // The source gets either the handle, which it locks itself, or the address of a block kept
  // locked here. TWMF_APPOWNS tells it that the memory belongs to the application.
  if (B.useHandle) {
    Strip.Memory.Flags = TWMF_APPOWNS | TWMF_HANDLE;
    Strip.Memory.TheMem = B.handle;
  } else {
    B.locked = GlobalLock(B.handle);
    Strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    Strip.Memory.TheMem = B.locked;
  }
  return true;
}

// A strip kept while the image size is not yet known.
struct StoredStrip {
  TW_IMAGEMEMXFER record;
  // A copy of its own, since the next strip overwrites the transfer buffer.
  std::vector<uint8_t> bytes;
};

}  // namespace

// Copies one strip into the bitmap. The strip's numbers come from the
// source: they are checked against the block that holds the strip, so that
// a wrong BytesPerRow or row count reads nothing outside it.
void CopyBuffer(tgrec& g, TVXBitmap& Bitmap, const TW_IMAGEINFO& Info, bool IsHandle, const TW_IMAGEMEMXFER& Strip,
                size_t BlockSize)
{
  TwainLog(TwainFormat("CopyBuffer : Comp=%d BytesPerRow=%u Cols=%u Rows=%u XOff=%u YOff=%u BytesWrt=%u BitsPerPx=%u",
                  int(Strip.Compression), Strip.BytesPerRow, Strip.Columns, Strip.Rows, Strip.XOffset, Strip.YOffset,
                  Strip.BytesWritten, unsigned(Info.BitsPerPixel)));
  const uint8_t* Source = nullptr;
  bool Locked = false;
  try {
    // Both conditions count: a strip in pointer mode carries no TWMF_HANDLE flag, and replayed
    // strips come with IsHandle false because their bytes lie in a vector.
    if (IsHandle && (Strip.Memory.Flags & TWMF_HANDLE)) {
      Source = static_cast<const uint8_t*>(GlobalLock(Strip.Memory.TheMem));
      Locked = Source != nullptr;
    } else {
      Source = static_cast<const uint8_t*>(Strip.Memory.TheMem);
    }
    // The strip's numbers are unsigned 32-bit values; in 64 bits the sums below cannot wrap round
    // and pass the limits.
    const int64_t W = Bitmap.Width(), H = Bitmap.Height();
    int64_t Rows = Strip.Rows, Cols = Strip.Columns;
    const int64_t X0 = Strip.XOffset, Y0 = Strip.YOffset;
    // Clips to the bitmap: with 100 rows, a strip of 8 starting at row 96 keeps 4. A strip that
    // starts below the bitmap ends with a negative count, which the test before the copy rejects.
    if (Y0 + Rows > H)
      Rows = H - Y0;
    if (X0 + Cols > W)
      Cols = W - X0;
    // Whole rows only, inside the block.
    const int64_t Bpp = Info.BitsPerPixel;
    // Bytes the clipped row needs, rounded up: 10 one-bit columns take 2 bytes. A strip whose
    // stated row length is shorter than this is dropped whole.
    const int64_t NeedPerRow = (Cols * Bpp + 7) / 8;
    if (Strip.BytesPerRow > 0 && NeedPerRow > int64_t(Strip.BytesPerRow))
      Rows = 0;
    // Limits the rows to those the block can hold: 1000 bytes at 300 per row give 3. The test also
    // keeps a zero out of the division.
    if (Strip.BytesPerRow > 0)
      Rows = std::min<int64_t>(Rows, int64_t(BlockSize / Strip.BytesPerRow));
    TwainLog(TwainFormat("SrcH=%p SrcPtr=%p NativPxFrmt=%u DestPixFrmt=%u DestSize:%ux%u colrowCount:%ux%u",
                    Strip.Memory.TheMem, static_cast<const void*>(Source), unsigned(g.NativePixelFormat),
                    unsigned(Bitmap.PixelFormat()), unsigned(W), unsigned(H), unsigned(std::max<int64_t>(Cols, 0)),
                    unsigned(std::max<int64_t>(Rows, 0))));
    if (Source && Rows > 0 && Cols > 0 && X0 >= 0 && Y0 >= 0) {
      // Widens the received area to take in this strip. Right and Bottom are inclusive, hence the
      // -1: 100 columns from 0 end at 99. FixBitmapSize relies on this.
      g.ReceivedRect.Left = int32_t(std::min<int64_t>(g.ReceivedRect.Left, X0));
      g.ReceivedRect.Top = int32_t(std::min<int64_t>(g.ReceivedRect.Top, Y0));
      g.ReceivedRect.Right = int32_t(std::max<int64_t>(g.ReceivedRect.Right, X0 + Cols - 1));
      g.ReceivedRect.Bottom = int32_t(std::max<int64_t>(g.ReceivedRect.Bottom, Y0 + Rows - 1));
      const TVXPixelFormat Format = Bitmap.PixelFormat();
      for (int64_t r = 0; r < Rows; ++r) {
        const uint8_t* Src = Source + r * int64_t(Strip.BytesPerRow);
        auto* Dst = static_cast<uint8_t*>(Bitmap.ScanLine(int32_t(Y0 + r)));
        switch (Bpp) {
          case 48:
            if (g.NativePixelFormat && Format == vx48RGB) {
              std::memcpy(Dst + 6 * X0, Src, size_t(6 * Cols));
            } else if (Format == vx24RGB) {
              // Samples arrive as R, G, B with the low byte first, while the bitmap stores B, G,
              // R. Bytes 5, 3 and 1 are the high halves, so each sample keeps its upper 8 bits.
              for (int64_t x = 0; x < Cols; ++x) {
                Dst[3 * (X0 + x) + 0] = Src[6 * x + 5];  // high byte of B
                Dst[3 * (X0 + x) + 1] = Src[6 * x + 3];
                Dst[3 * (X0 + x) + 2] = Src[6 * x + 1];
              }
            }
            break;
          case 24:
            // The source sends red first and the bitmap keeps blue first, so a plain copy would
            // exchange the two colours.
            if (Format == vx24RGB)
              VXCopySwapRB(Dst + 3 * X0, Src, int32_t(Cols));
            break;
          case 16:
            // In a 24-bit bitmap a grey pixel becomes three equal bytes, taken from the high byte
            // of the 16-bit sample.
            if (g.NativePixelFormat && Format == vx16g)
              std::memcpy(Dst + 2 * X0, Src, size_t(2 * Cols));
            else if (Format == vx24RGB)
              for (int64_t x = 0; x < Cols; ++x)
                std::memset(Dst + 3 * (X0 + x), Src[2 * x + 1], 3);
            break;
          case 8:
            if (g.NativePixelFormat && Format == vx8g)
              std::memcpy(Dst + X0, Src, size_t(Cols));
            else if (Format == vx24RGB)
              for (int64_t x = 0; x < Cols; ++x)
                std::memset(Dst + 3 * (X0 + x), Src[x], 3);
            break;
          case 1:
            // Dst is passed without an added offset because X0 counts bits here and need not fall
            // on a byte boundary.
            if (Format == vx1g)
              VXCopyBitRun(Dst, Src, int32_t(X0), 0, int32_t(Cols), int32_t(NeedPerRow));
            break;
          default:
            break;
        }
      }
    }
  } catch (const std::exception& E) {
    // The exception stops at this strip: it is logged, and the transfer goes on with the next one.
    TwainLog(std::string("Exception : \"") + E.what() + "\"");
  }
  // Placed after the handler, so the block is unlocked whether or not the copy threw.
  if (Locked)
    GlobalUnlock(Strip.Memory.TheMem);
  TwainLog("CopyBuffer : Ok");
}

void FixBitmapSize(tgrec& g)
{
  const auto* S = VXGetGlobalSettings();
  if (!g.fBitmap || !S->TwainCropBufferedTransferedImage)
    return;
  const auto& R = g.ReceivedRect;
  // These are the starting values of the received area. As long as one of them remains there is no
  // usable area to crop to, and the bitmap stays as it is.
  if (R.Left == 2147483647 || R.Top == 2147483647 || R.Right == 0 || R.Bottom == 0)
    return;
  TwainLog(TwainFormat("FixBitmapSize: %u %u %u %u", unsigned(R.Left), unsigned(R.Top), unsigned(R.Right),
                  unsigned(R.Bottom)));
  if (R.Left == 0 && R.Top == 0 && R.Right == g.fBitmap->Width() - 1 && R.Bottom == g.fBitmap->Height() - 1)
    return;  // the whole bitmap arrived
  g.fBitmap->Crop(R.Left, R.Top, R.Right, R.Bottom, TColor(0xFFFFFF));
}

void TransferFileName(TW_SETUPFILEXFER& Setup)
{
  // The file is made here, empty and readable by its owner only, under a
  // random name nothing else held: the source then writes into our file,
  // never into one another user planted at a name known in advance. A
  // temporary folder too deep for the record's 255 characters gives way to
  // the system's.
  std::string Name;
  createTempFile("", "", ".bmp", Name);
  // createTempFile has already made the file, so one whose name is too long is removed before
  // another is tried or the call gives up.
  if (Name.size() > 254) {
    std::remove(Name.c_str());
    createTempFile("", "/tmp", ".bmp", Name);
  }
  if (Name.size() > 254) {
    std::remove(Name.c_str());
    throw EInOutError("The temporary folder's name is too long for a TWAIN file transfer");
  }
  // The copy below brings no terminator; the cleared field supplies it.
  std::memset(Setup.FileName, 0, sizeof(Setup.FileName));
  std::memcpy(Setup.FileName, Name.data(), Name.size());
}

namespace {

// The image information of one image (Multi false) or of a page; for a
// page the page bitmap is made here.
bool imageInfo(tgrec& g, TW_IMAGEINFO& Info, bool& Delay, bool Multi, std::unique_ptr<TVXBitmap>& PageBitmap)
{
  const char* Prefix = Multi ? "VXTW_XferReadyMulti.ImageInfo" : "VXTW_XferReady.ImageInfo";
  TwainLog(Prefix);
  Delay = false;
  bool Aborted = false;
  try {
    std::memset(&Info, 0, sizeof(Info));
    // Without the image information neither the format nor the size of the bitmap is known, so the
    // pending images are given up.
    if (!VXTW_DS(g, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &Info)) {
      VXTW_AbortAllPendingXfers(g);
      TwainLog(std::string(Prefix) + " : not available!");
      return false;
    }
    // CopyBuffer handles uncompressed, chunky black and white, grey or RGB data. Anything else is
    // switched to a native transfer, where the source delivers a DIB. The callers read
    // TransferMode after this call, so the change takes effect for this image.
    if (g.TransferMode != tmFile && (Info.PixelType > TWPT_RGB || Info.Planar != 0 || Info.Compression != TWCP_NONE))
      g.TransferMode = tmNative;
    // Done before the target format is chosen, since for a single image that choice reads the
    // sample fields set here. For pages the caller records them after the transfer.
    if (!Multi)
      setIOParams(g.IOParams, Info, true);
    // A negative size means that the source will know it only after scanning. No bitmap is made
    // yet; the transfer routine calls again once the data has arrived.
    if (Info.ImageWidth < 0 || Info.ImageLength < 0) {
      Delay = true;
      return true;
    }
    if (Info.ImageWidth == 0 || Info.ImageLength == 0) {
      // Set before the abort, so that an exception thrown by it does not make the handler abort a
      // second time.
      Aborted = true;
      VXTW_AbortAllPendingXfers(g);
      return false;
    }
    // Native formats follow the source's depth. Otherwise the result is 1-bit or 24-bit: a page
    // goes by the source's depth, a single image by the parameters when there are any, so an 8-bit
    // grey scan becomes 24-bit.
    TVXPixelFormat Target;
    if (g.NativePixelFormat)
      Target = nativeFormat(Info.BitsPerPixel);
    else if (Multi)
      Target = Info.BitsPerPixel == 1 ? vx1g : vx24RGB;
    else
      Target = (g.IOParams && g.IOParams->BitsPerSample == 1 && g.IOParams->SamplesPerPixel == 1) ||
                       (!g.IOParams && Info.BitsPerPixel == 1)
                   ? vx1g
                   : vx24RGB;
    if (Multi) {
      PageBitmap = std::make_unique<TVXBitmap>();
      // A borrowed pointer: PageBitmap owns the page, so fBitmap has to be cleared before the page
      // is destroyed.
      g.fBitmap = PageBitmap.get();
      if (!PageBitmap->Allocate(Info.ImageWidth, Info.ImageLength, Target))
        throw std::runtime_error("the page bitmap cannot be allocated");
    } else if (g.fBitmap && (g.fBitmap->Width() != Info.ImageWidth || g.fBitmap->Height() != Info.ImageLength ||
                             g.fBitmap->PixelFormat() != Target)) {
      // Reached only when size or format differs; a bitmap that already fits keeps its memory.
      if (!g.fBitmap->Allocate(Info.ImageWidth, Info.ImageLength, Target))
        throw std::runtime_error("the bitmap cannot be allocated");
    }
    TwainLog(std::string(Prefix) + " : end");
    return true;
  } catch (const std::exception&) {
    TwainLog(std::string(Prefix) + " : exception!");
    if (!Aborted)
      VXTW_AbortAllPendingXfers(g);
    TwainLog(std::string(Prefix) + " : end");
    return false;
  }
}

void endXfer(tgrec& g)
{
  // Acknowledges a finished transfer, which TWAIN allows in state 7. A nonzero count means more
  // images wait, state 6; zero leads back to state 5. The state test makes a second call harmless,
  // which matters because a buffered page is ended in bufferedTransfer and VXTW_XferReadyMulti
  // calls this again.
  if (g.nState == 7 && VXTW_DS(g, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &g.pendingXfers))
    g.nState = g.pendingXfers.Count != 0 ? 6 : 5;
}

// The memory transfer of one image or page; Prefix names the routine in the
// log.
void bufferedTransfer(tgrec& g, TW_IMAGEINFO& Info, bool& Delay, bool Multi, std::unique_ptr<TVXBitmap>& PageBitmap,
                      std::string& Caption)
{
  const char* Name = Multi ? "VXTW_XferReadyMulti" : "VXTW_XferReady";
  TwainLog(std::string(Name) + " : buffered transfer mode");
  // Filled only while the size is unknown; the strips are replayed into the bitmap after the last
  // one.
  std::vector<StoredStrip> Stored;
  TW_SETUPMEMXFER Setup{};
  TW_IMAGEMEMXFER Strip{};
  XferBuffer Buffer;
  // Percent per row: an image of 2000 rows gives 0.05.
  if (g.Progress && Info.ImageLength != 0)
    g.Progress->per1 = 100.0 / Info.ImageLength;
  // A failure here is only logged. With Setup still zeroed, the buffer takes the size from the
  // global settings.
  if (VXTW_DS(g, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &Setup))
    TwainLog(std::string(Name) + " : DAT_SETUPMEMXFER Ok");
  else
    TwainLog(std::string(Name) + " : DAT_SETUPMEMXFER FAILED!");
  allocXferBuffer(g, Buffer, Setup, Strip, VXGetGlobalSettings()->TwainTransferBufferSize, Multi);
  int32_t LastPercent = -1;
  bool FirstStrip = true;
  uint32_t BaseOffset = 0;
  // Starting values for the minimum and maximum in CopyBuffer, so that each page is cropped to its
  // own strips.
  if (Multi)
    g.ReceivedRect = {2147483647, 2147483647, 0, 0};
  for (;;) {
    VXTW_DS(g, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &Strip);
    // A local copy, because a feeder error below is turned into a cancel without changing g.rc.
    uint16_t rc = g.rc;
    if (Multi) {
      TwainLog(TwainFormat("VXTW_XferReadyMulti : rc = %u", unsigned(rc)));
      if (!g.driverException && rc == TWRC_FAILURE) {
        const uint16_t Cond = GetConditionCode(g);
        TwainLog(TwainFormat("VXTW_XferReadyMulti : condCode = %u", unsigned(Cond)));
        // The source refused the buffer size, so the same strip is asked for again with the size
        // it prefers. After that the sizes are equal, which rules out a second retry.
        if (Cond == TWCC_BADVALUE && Buffer.size != Setup.Preferred) {
          TwainLog("VXTW_XferReadyMulti : try to realloc");
          allocXferBuffer(g, Buffer, Setup, Strip, Setup.Preferred, Multi);
          continue;
        }
        // Running out of paper, a jam or a double feed ends the scan as a cancel. Unlike the
        // failure branch, that one leaves the caller's Aborting flag alone.
        if (Cond == TWCC_NOMEDIA || Cond == TWCC_PAPERDOUBLEFEED || Cond == TWCC_PAPERJAM) {
          TwainLog("VXTW_XferReadyMulti : cancelling");
          rc = TWRC_CANCEL;
        }
      }
    } else {
      TwainLog(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE ? "VXTW_XferReady : DAT_IMAGEMEMXFER Ok"
                                                          : "VXTW_XferReady : DAT_IMAGEMEMXFER FAILED! (image terminated?)");
      if (!g.driverException && rc == TWRC_FAILURE && GetConditionCode(g) == TWCC_BADVALUE &&
          Buffer.size != Setup.Preferred) {
        allocXferBuffer(g, Buffer, Setup, Strip, Setup.Preferred, Multi);
        continue;
      }
    }
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
      if (Multi) {
        // Row offsets are made relative to the page's first strip. If that one starts at 3300, it
        // lands on row 0 and a strip at 3364 on row 64.
        if (FirstStrip)
          BaseOffset = Strip.YOffset;
        Strip.YOffset -= BaseOffset;
      }
      FirstStrip = false;
      TwainLog(std::string(Name) + (rc == TWRC_SUCCESS ? " : TWRC_SUCCESS begin" : " : TWRC_XFERDONE begin"));
      if (Delay) {
        StoredStrip S{Strip, {}};
        // BytesWritten comes from the source, so it is held to the size of the buffer.
        const size_t N = std::min<size_t>(Strip.BytesWritten, Buffer.size);
        const auto* P = static_cast<const uint8_t*>(Buffer.useHandle ? GlobalLock(Buffer.handle) : Buffer.locked);
        if (P)
          S.bytes.assign(P, P + N);
        if (Buffer.useHandle && P)
          GlobalUnlock(Buffer.handle);
        // The record now describes plain memory; its address is filled in when the strip is
        // replayed.
        S.record.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        Stored.push_back(std::move(S));
      } else if (g.fBitmap) {
        CopyBuffer(g, *g.fBitmap, Info, true, Strip, Buffer.size);
      }
      // The strip that comes with this code still carries rows, which is why it was copied or
      // stored above before the transfer is closed.
      if (rc == TWRC_XFERDONE) {
        if (Multi) {
          // Caption belongs to the caller and outlives the page, so a failed query clears it; the
          // previous page's text would otherwise be used again.
          if (!GetStringCapability(g, Caption, CAP_CAPTION))
            Caption.clear();
        } else if (g.IOParams) {
          g.IOParams->FileName.clear();
        }
        g.nState = 7;
        g.transferdone = true;
        if (Delay) {
          if (Multi)
            TwainLog("VXTW_XferReadyMulti : get image info");
          bool Again = false;
          // Asked before endXfer, while the source still refers to this image. The size is known
          // by now, so this call can make the bitmap that the stored strips are copied into.
          if (imageInfo(g, Info, Again, Multi, PageBitmap) && g.fBitmap)
            for (size_t i = 0; i < Stored.size(); ++i) {
              if (Multi)
                TwainLog(TwainFormat("VXTW_XferReadyMulti : copy buffer %d", int(i)));
              // Until now the record still held the address of the transfer buffer, whose contents
              // later strips have replaced.
              Stored[i].record.Memory.TheMem = Stored[i].bytes.data();
              CopyBuffer(g, *g.fBitmap, Info, false, Stored[i].record, Stored[i].bytes.size());
            }
          Delay = false;
        }
        endXfer(g);
        // Pages are cropped by VXTW_XferReadyMulti, after it has inverted them where that is asked
        // for.
        if (!Multi)
          FixBitmapSize(g);
        break;
      }
      TwainLog(std::string(Name) + " : TWRC_SUCCESS or TWRC_XFERDONE end");
    } else if (rc == TWRC_CANCEL) {
      TwainLog(std::string(Name) + " : TWRC_CANCEL");
      g.breakmodalloop = true;
      g.nState = 7;
      g.fAborting = true;
      break;
    } else if (rc == TWRC_FAILURE) {
      TwainLog(std::string(Name) + " : TWRC_FAILURE");
      g.nState = 6;
      g.fAborting = true;
      // Passes the failure on to the caller through its own flag, which is also tested before each
      // further page.
      if (Multi && g.Progress && g.Progress->Aborting)
        *g.Progress->Aborting = true;
      break;
    }
    if (g.Progress) {
      // Rows finished so far times the percent per row: offset 900 plus 100 rows of 2000 give 50.
      const auto Percent = int32_t(double(uint32_t(Strip.YOffset + Strip.Rows)) * g.Progress->per1);
      // A page reports only when the whole percent changes, a single image after every strip.
      if (g.Progress->fOnProgress && (!Multi || Percent != LastPercent)) {
        LastPercent = Percent;
        g.Progress->fOnProgress(g.Progress->Sender, Percent);
      }
      // A single image can be stopped between strips; for pages the flag is tested between one
      // page and the next.
      if (!Multi && g.Progress->Aborting && *g.Progress->Aborting) {
        g.nState = 7;
        g.fAborting = true;
        break;
      }
    }
  }
}

// The outcome of a native or file transfer that brought no picture:
// cancelled by the user, failed, or any other return code.
void transferNotDone(tgrec& g, const char* Name, bool Multi)
{
  switch (g.rc) {
    case TWRC_CANCEL:
      TwainLog(std::string(Name) + " : TWRC_CANCEL");
      g.breakmodalloop = true;
      g.nState = 7;
      g.fAborting = true;
      break;
    case TWRC_FAILURE:
      TwainLog(std::string(Name) + " : TWRC_FAILURE");
      g.nState = 6;
      g.fAborting = true;
      if (Multi && g.Progress && g.Progress->Aborting)
        *g.Progress->Aborting = true;
      break;
    default:
      g.nState = 6;
      break;
  }
}

void nativeTransfer(tgrec& g, TW_IMAGEINFO& Info, bool& Delay, bool Multi, std::unique_ptr<TVXBitmap>& PageBitmap)
{
  const char* Name = Multi ? "VXTW_XferReadyMulti" : "VXTW_XferReady";
  TwainLog(std::string(Name) + " : Native transfer mode");
  TW_HANDLE Handle = nullptr;
  // In a native transfer the source allocates the DIB and hands it over, so freeing it falls to
  // this side.
  VXTW_DS(g, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &Handle);
  switch (g.rc) {
    case TWRC_XFERDONE: {
      TwainLog(std::string(Name) + " : TWRC_XFERDONE");
      // Frees the DIB on each way out of this case, including the break after an unreadable DIB
      // and an exception.
      struct Freer {
        TW_HANDLE h;
        ~Freer() { GlobalFree(h); }
      } Free{Handle};
      bool Copy = true;
      // The size was unknown before the scan, so the information is read again to set up the
      // bitmap. If that fails, nothing is copied.
      if (Delay) {
        bool Again = false;
        Copy = imageInfo(g, Info, Again, Multi, PageBitmap);
      }
      if (Copy && g.fBitmap) {
        const void* Dib = GlobalLock(Handle);
        // The size of the block goes along with the DIB, whose own header is no proof of how much
        // memory follows it.
        const bool Ok = Dib && VXCopyDIBToBitmap(Dib, int64_t(GlobalSize(Handle)), *g.fBitmap, nullptr, 0);
        if (Dib)
          GlobalUnlock(Handle);
        if (!Ok) {
          // A DIB that cannot be read is a failed transfer, not a picture.
          g.nState = 7;
          g.fAborting = true;
          TwainLog(std::string(Name) + " : TWRC_FAILURE");
          break;
        }
      }
      // The transfer still has to be acknowledged; that is left to the caller.
      g.nState = 7;
      g.transferdone = true;
      break;
    }
    default:
      transferNotDone(g, Name, Multi);
      break;
  }
}

void fileTransfer(tgrec& g, bool Multi)
{
  const char* Name = Multi ? "VXTW_XferReadyMulti" : "VXTW_XferReady";
  TwainLog(std::string(Name) + " : File transfer mode");
  TW_SETUPFILEXFER Setup{};
  // The source's own setup is read first, so that the fields not changed below go back to it as
  // they came.
  VXTW_DS(g, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &Setup);
  TransferFileName(Setup);
  // A format outside these four is replaced by BMP. The temporary name ends in .bmp in every case,
  // so the loader asks VXDetectFileFormat for the format.
  if (Setup.Format != TWFF_TIFF && Setup.Format != TWFF_BMP && Setup.Format != TWFF_JFIF && Setup.Format != TWFF_PNG)
    Setup.Format = TWFF_BMP;
  Setup.VRefNum = 0;
  VXTW_DS(g, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &Setup);
  const std::string FileName(Setup.FileName, strnlen(Setup.FileName, sizeof(Setup.FileName)));
  // The file is ours whatever the transfer's outcome.
  struct Remover {
    const std::string& n;
    // Refers to FileName, which is declared earlier and therefore still exists when this runs.
    ~Remover() { std::remove(n.c_str()); }
  } Remove{FileName};
  VXTW_DS(g, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
  switch (g.rc) {
    case TWRC_XFERDONE: {
      TwainLog(std::string(Name) + " : TWRC_XFERDONE");
      bool Loaded = true;
      // Without a bitmap there is nothing to load into, and the transfer counts as done.
      if (g.fBitmap) {
        auto IO = TVarnexaIO::CreateFromBitmap(g.fBitmap);
        Loaded = IO->LoadFromFile(FileName, VXDetectFileFormat(FileName, 0));
      }
      g.nState = 7;
      if (Loaded) {
        g.transferdone = true;
      } else {
        // A file that cannot be read is a failed transfer, not a picture.
        g.fAborting = true;
        TwainLog(std::string(Name) + " : TWRC_FAILURE");
      }
      break;
    }
    default:
      transferNotDone(g, Name, Multi);
      break;
  }
}

}  // namespace

// Brings in one image: the information first, then the transfer in the chosen mode, after which
// any further pending images are dropped.
void VXTW_XferReady(tgrec& g, const TwainWindowMessage& Msg)
{
  (void)Msg;
  TwainLog("VXTW_XferReady");
  TW_IMAGEINFO Info{};
  bool Delay = false;
  std::unique_ptr<TVXBitmap> Unused;
  // Returns before End is set up, because imageInfo has already asked for the pending transfers to
  // be aborted when it gives false.
  if (!imageInfo(g, Info, Delay, false, Unused)) {
    g.fAborting = true;
    TwainLog("VXTW_XferReady : ABORTED, image info not available!");
    return;
  }
  struct End {
    tgrec& g;
    // Runs on a normal return and when an exception leaves the function, so the message loop is
    // told to stop in both cases.
    ~End()
    {
      g.breakmodalloop = true;
      VXTW_AbortAllPendingXfers(g);
      TwainLog("VXTW_XferReady : end");
    }
  } AtEnd{g};
  std::string Caption;
  switch (g.TransferMode) {
    case tmBuffered: bufferedTransfer(g, Info, Delay, false, Unused, Caption); break;
    case tmNative: nativeTransfer(g, Info, Delay, false, Unused); break;
    case tmFile: fileTransfer(g, false); break;
  }
}

// Fetches pages until the source reports none pending, the user aborts or a page fails. Each round
// makes a bitmap, fills it, passes it to the callback and destroys it.
void VXTW_XferReadyMulti(tgrec& g, const TwainWindowMessage& Msg)
{
  (void)Msg;
  TwainLog("VXTW_XferReadyMulti");
  std::string Caption;
  for (;;) {
    TwainLog("VXTW_XferReadyMulti : getting another image");
    if (g.Progress && g.Progress->Aborting && *g.Progress->Aborting) {
      TwainLog("VXTW_XferReadyMulti, ending : Aborting = true!");
      VXTW_AbortAllPendingXfers(g);
      return;
    }
    TW_IMAGEINFO Info{};
    bool Delay = false;
    std::unique_ptr<TVXBitmap> Page;
    // Keeps the previous page's address from being used while the new page has no bitmap yet, as
    // when its size is unknown.
    g.fBitmap = nullptr;
    // A page that was cancelled or failed leaves fAborting set, so the next round ends here
    // without asking the source again.
    const bool InfoOk = !g.fAborting && imageInfo(g, Info, Delay, true, Page);
    if (!InfoOk) {
      TwainLog("VXTW_XferReadyMulti, ending : ABORTED, image info not available!");
      g.fAborting = true;
      VXTW_AbortAllPendingXfers(g);
      // Lowers the state to 5 at most, where no transfer is pending, and leaves a lower state
      // alone.
      g.nState = std::min(g.nState, int32_t(5));
      g.fBitmap = nullptr;
      return;
    }
    switch (g.TransferMode) {
      case tmBuffered: bufferedTransfer(g, Info, Delay, true, Page, Caption); break;
      case tmNative: nativeTransfer(g, Info, Delay, true, Page); break;
      case tmFile:
        // A file needs a bitmap to load into: the page's, made from the
        // image information.
        fileTransfer(g, true);
        break;
    }
    if (g.fBitmap) {
      if (g.fBitmap->PixelFormat() == vx1g && g.BWToInvert)
        invertBits(*g.fBitmap);
      FixBitmapSize(g);
    }
    // Read after the transfer, since a page of unknown size has had its information read again
    // there.
    const int32_t DpiX = dpiOf(Info.XResolution), DpiY = dpiOf(Info.YResolution);
    if (!g.fAborting && g.fBitmap && g.MultiCallBack) {
      TObject* IO = g.IOParams;
      // The bitmap lives only until the callback returns, so the callback has to copy whatever it
      // wants to keep.
      g.MultiCallBack(g.fBitmap, IO, DpiX, DpiY);
    }
    Page.reset();
    g.fBitmap = nullptr;
    if (g.IOParams) {
      setIOParams(g.IOParams, Info, false);
      g.IOParams->FileName = Caption;
    }
    // Native and file transfers stop in state 7 and are acknowledged here; a buffered page that
    // completed normally has already moved on.
    endXfer(g);
    // State 6 means that another page is waiting; any other state ends the loop.
    if (g.nState != 6) {
      g.breakmodalloop = true;
      VXTW_AbortAllPendingXfers(g);
      TwainLog("VXTW_XferReadyMulti : end");
      return;
    }
  }
}

}  // namespace varnexa
