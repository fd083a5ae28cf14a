// TVarnexaIO: metafiles (WMF, EMF, EMF+) drawn into the current image, or
// over a part of it.
//
// Two players serve: the platform metafile (TMetafile) drawn into a 24-bit
// DIB section, and the canvas metafile (TVXMetafile) drawn with the
// antialiased canvas into a 32-bit image, which is the path of files and
// streams. Transparency is told by a key colour: the image is filled with it
// before the metafile is drawn, and what still holds it afterwards was not
// painted.

#include <algorithm>
#include <cstring>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/dib_bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/failure.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/load_protocol_p.h"
#include "io/metafile_import.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// The DIB path's key: the platform colour $010203 (red 3, green 2, blue 1).
constexpr TRGB kDibKey{1, 2, 3};
// The canvas path's key: red 255, green 254, blue 253.
constexpr TRGB kCanvasKey{253, 254, 255};
// The largest side MergeMetafile draws at.
constexpr int32_t kMergeMaxSide = 16000;


// Works on 24-bit DIBs only, since each row is addressed as packed three-byte TRGB values. Just
// the Width pixels of a row are written, not any padding after them.
void fillDib(TVXDibbitmap& Dib, const TRGB& Colour) {
  for (int32_t y = 0; y < Dib.GetHeight(); ++y) {
    auto* row = static_cast<TRGB*>(Dib.GetScanLine(y));
    std::fill(row, row + Dib.GetWidth(), Colour);
  }
}

// The parameters of an imported metafile of Width x Height.
void setImportParams(TIOParams& Params, int32_t FileType, int32_t Width, int32_t Height) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // An import from a metafile object ends with an empty name; importMetafileFrom puts the file's
  // name back after the import has run.
  Params.FileName.clear();
  Params.FileType = FileType;
  // Three samples of 8 bits match the 24-bit image both players leave behind, whatever the
  // metafile itself holds.
  Params.BitsPerSample = 8;
  Params.SamplesPerPixel = 3;
  Params.Width = Width;
  Params.Height = Height;
  Params.OriginalWidth = Width;
  Params.OriginalHeight = Height;
  Params.SetImageCount(1);
  Params.SetDpiX(settings->DefaultDPIX);
  Params.SetDpiY(settings->DefaultDPIY);
  Params.FreeColorMap();
}

// W0 and H0 are the metafile's own measures, Width and Height the requested ones. Both players
// size their image here, so the limits in the global settings bind them alike.
TSize importSize(int32_t W0, int32_t H0, int32_t Width, int32_t Height) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  return detail::metafileImportSize(W0, H0, Width, Height, settings->MaxImageEMFSize,
                                    settings->MaxImageEMFMatrixSize);
}

}  // namespace

namespace {

// The background a metafile import fills with (clNone resolved).
TColor metafileBackground(TVarnexaIO& IO, TColor BackgroundFill) {
  // The first colour that is not clNone wins: the caller's, then the global default, then the
  // component's own background.
  if (BackgroundFill != clNone) return BackgroundFill;
  const TColor fallback = VXGetGlobalSettings()->DefEMFBackgroundColor;
  return fallback != clNone ? fallback : IO.Background();
}

}  // namespace

// ---- the platform metafile ------------------------------------------------------------------------

bool TVarnexaIO::ImportMetafile(TMetafile* meta, int32_t Width, int32_t Height, bool WithAlpha,
                                TColor BackgroundFill) {
  SetAborting(false);
  if (meta == nullptr || meta->Width() <= 0 || meta->Height() <= 0) {
    fImpl->failWithoutWork();
    detail::logReason("Importing a metafile", "the metafile is empty");
    return false;
  }
  // Aborting was cleared above and stays clear here, so the false result is the only sign that
  // nothing was imported.
  if (Width == 0 || Height == 0) return false;
  if (!MakeConsistentBitmap({})) return false;
  const TRGB fill = VXColorToRGB(metafileBackground(*this, BackgroundFill));
  Params()->ResetInfo();
  // The size must be worked out before SetWidth and SetHeight below overwrite the measures it is
  // derived from.
  const TSize size = importSize(meta->Width(), meta->Height(), Width, Height);
  TVXDibbitmap dib;
  // The order of the tests matters: a size below 1 stops the chain before the casts to unsigned
  // could turn a negative side into a huge one.
  if (size.cx < 1 || size.cy < 1 || !dib.AllocateBits(uint32_t(size.cx), uint32_t(size.cy), 24)) {
    fImpl->failWithoutWork();
    detail::logReason("Importing a metafile", "no image of the metafile's size can be made");
    return false;
  }
  // This changes the caller's object, which keeps the new size after the call.
  meta->SetWidth(size.cx);
  meta->SetHeight(size.cy);
  setImportParams(*Params(), meta->Enhanced() ? ioEMF : ioWMF, size.cx, size.cy);
  const TRect whole = Rect(0, 0, size.cx, size.cy);
  // The first drawing gives the colours, on the real background, so that pixels later marked
  // transparent still hold the fill colour and not the key.
  fillDib(dib, fill);
  meta->Draw(dib.HDC(), whole);
  fImpl->image.vxBitmap->CopyFromTDibBitmap(&dib);
  fImpl->image.vxBitmap->RemoveAlphaChannel(false, clWhite);
  if (WithAlpha) {
    // The second drawing serves only to find the painted pixels. A pixel still at blue 1, green 2,
    // red 3 gets alpha 0, and one holding another colour gets 255; there are no values between.
    // The colours already copied to the image are not touched.
    fillDib(dib, kDibKey);
    meta->Draw(dib.HDC(), whole);
    TVXBitmap* alpha = fImpl->image.vxBitmap->AlphaChannel();
    for (int32_t y = 0; y < size.cy; ++y) {
      const auto* from = static_cast<const TRGB*>(dib.GetScanLine(y));
      auto* to = static_cast<uint8_t*>(alpha->GetScanLine(y));
      for (int32_t x = 0; x < size.cx; ++x) to[x] = from[x] == kDibKey ? 0 : 255;
    }
    alpha->SyncFull();
  }
  // The flag is read before Update and ClearModified run, so nothing they set off can alter the
  // result.
  const bool result = !fImpl->work.aborting;
  Update();
  ClearModified(false);
  return result;
}

// ---- the canvas metafile --------------------------------------------------------------------------

bool TVarnexaIO::ImportMetafile(TVXMetafile* meta, int32_t Width, int32_t Height, bool WithAlpha,
                                TColor BackgroundFill) {
  SetAborting(false);
  if (meta == nullptr || meta->Width() <= 0 || meta->Height() <= 0) {
    fImpl->failWithoutWork();
    detail::logReason("Importing a metafile", "the metafile is empty or could not be read");
    return false;
  }
  // Only two zero sides end the call here; a single zero goes on to the size calculation.
  if (Width == 0 && Height == 0) return false;
  return fImpl->importVXMetafile(*meta, Width, Height, WithAlpha, BackgroundFill);
}

// Draws into a bitmap of its own and assigns it to the image as the last step, so when that bitmap
// cannot be made the function returns before the assignment. The image parameters have already
// been reset by then.
bool TVarnexaIO::Impl::importVXMetafile(TVXMetafile& Meta, int32_t Width, int32_t Height, bool WithAlpha,
                                        TColor BackgroundFill) {
  if (!owner->MakeConsistentBitmap({})) return false;
  const TRGB fill = VXColorToRGB(metafileBackground(*owner, BackgroundFill));
  owner->Params()->ResetInfo();
  const TSize size = importSize(Meta.Width(), Meta.Height(), Width, Height);
  TVXBitmap drawn;
  // SetLocation has to precede Allocate: the canvas below draws through VclBitmap, so a bitmap
  // without one counts as a failed allocation.
  if (size.cx < 1 || size.cy < 1 || !drawn.SetLocation(vxTBitmap) || !drawn.Allocate(size.cx, size.cy, vx32RGB) ||
      drawn.VclBitmap() == nullptr) {
    failWithoutWork();
    detail::logReason("Importing a metafile", "no image of the metafile's size can be made");
    return false;
  }
  // EMF+ files are reported as ioEMF too, because only WMF is told apart here.
  setImportParams(*owner->Params(), Meta.IsWmf() ? ioWMF : ioEMF, size.cx, size.cy);
  // EMF+ draws with alpha of its own; WMF and plain EMF are told apart from
  // the background by the key colour.
  const bool keyed = WithAlpha && (Meta.IsWmf() || Meta.IsEmf());
  const TRGBA background{fill.b, fill.g, fill.r, 0};
  // Without the key, the rows start as the background with alpha 0, and the canvas adds its own
  // alpha where it paints.
  const TRGBA start = keyed ? TRGBA{kCanvasKey.b, kCanvasKey.g, kCanvasKey.r, 0} : background;
  for (int32_t y = 0; y < size.cy; ++y) {
    auto* row = static_cast<TRGBA*>(drawn.GetScanLine(y));
    std::fill(row, row + size.cx, start);
  }
  {
    // The inner block ends the canvas's life before the rows are read back and the bitmap changes
    // its format.
    TVXCanvas canvas(drawn.VclBitmap()->Canvas(), true, true);
    canvas.SetInterpolationMode(vxiiHighQuality);
    canvas.SetSmoothingMode(vxsmBestRenderingQuality);
    canvas.Draw(&Meta, 0, 0, float(size.cx), float(size.cy));
  }
  if (keyed) {
    for (int32_t y = 0; y < size.cy; ++y) {
      auto* row = static_cast<TRGBA*>(drawn.GetScanLine(y));
      for (int32_t x = 0; x < size.cx; ++x) {
        TRGBA& p = row[x];
        // Only the colour is compared, not the alpha byte. A pixel left at 253, 254, 255 becomes
        // the background with alpha 0. An antialiased edge mixed with the key no longer equals it,
        // so it counts as painted and becomes fully opaque.
        if (p.b == kCanvasKey.b && p.g == kCanvasKey.g && p.r == kCanvasKey.r)
          p = background;
        else
          p.a = 255;
      }
    }
  }
  // The alpha bytes have to be dealt with before the change to 24 bits below, which leaves no
  // fourth byte in a pixel.
  if (WithAlpha)
    drawn.SynchronizeRGBA(true, false);
  else
    drawn.RemoveAlphaChannel(false, clWhite);
  drawn.SetPixelFormat(vx24RGB);
  image.vxBitmap->AssignEx(&drawn, false);
  // The image's own channel is removed as well, so none remains from its former content, whatever
  // the assignment did with it.
  if (!WithAlpha) image.vxBitmap->RemoveAlphaChannel(false, clWhite);
  const bool result = !work.aborting;
  owner->Update();
  owner->ClearModified(false);
  return result;
}

// ---- files and streams ----------------------------------------------------------------------------

bool TVarnexaIO::ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha,
                                TColor BackgroundFill) {
  // The thread calls this same overload again with the stored arguments. True here means only that
  // the work was handed over; how it ended shows later in Aborting. The component must outlive the
  // thread, which holds its this pointer.
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateImportMetaFileRetBool(
        this,
        [this](const std::string& Name, int32_t W, int32_t H, bool Alpha, TColor Fill) {
          return ImportMetafile(Name, W, H, Alpha, Fill);
        },
        FileName, Width, Height, WithAlpha, BackgroundFill);
    return true;
  }
  std::unique_ptr<TVXWideFileStream> file;
  try {
    file = std::make_unique<TVXWideFileStream>(FileName, detail::kLoadFileMode);
  } catch (...) {
    // finishLoad has not been entered yet, so a file that cannot be opened has to raise the
    // closing events here before the exception goes on to the caller.
    fImpl->failWithoutWork();
    DoImageLoaded();
    DoFinishWork();
    throw;
  }
  return fImpl->importMetafileFrom(*file, FileName, Width, Height, WithAlpha, BackgroundFill);
}

bool TVarnexaIO::ImportMetafile(TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha,
                                TColor BackgroundFill) {
  // This overload has no asynchronous branch. A null stream ends as a failed load with both
  // closing events, not with an exception.
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoImageLoaded();
    DoFinishWork();
    return false;
  }
  return fImpl->importMetafileFrom(*Stream, std::string(), Width, Height, WithAlpha, BackgroundFill);
}

bool TVarnexaIO::Impl::importMetafileFrom(TStream& Stream, const std::string& FileName, int32_t Width, int32_t Height,
                                          bool WithAlpha, TColor BackgroundFill) {
  // The scope is opened before the load starts, so that a reason logged inside ImportMetafile can
  // be repeated in the message below.
  FailureScope failure;
  return detail::finishLoad(*owner, [&] {
    bool result = false;
    {
      TVXMetafile meta(&Stream);
      result = owner->ImportMetafile(&meta, Width, Height, WithAlpha, BackgroundFill);
      // Set after the import, because setImportParams clears the name. It is set for a failed
      // import too, and is empty for a stream.
      owner->Params()->FileName = FileName;
    }
    if (!result)
      detail::logReason("Importing the metafile " + (FileName.empty() ? std::string("of a stream") : FileName),
                        failure.reason());
    return result;
  });
}

// ---- merging --------------------------------------------------------------------------------------

void TVarnexaIO::MergeMetafile(const std::string& FileName, int32_t x, int32_t y, int32_t Width, int32_t Height) {
  SetAborting(false);
  try {
    // A zero side skips the merge without setting Aborting; DoFinishWork still runs, once on each
    // way out.
    if (Width != 0 && Height != 0 && MakeConsistentBitmap({})) fImpl->mergeMetafileBody(FileName, x, y, Width, Height);
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

// Copies the covered part of the image into a DIB, draws the metafile over it and copies the part
// back. An exception, such as one from loading the file, is left to MergeMetafile, which raises
// DoFinishWork.
void TVarnexaIO::Impl::mergeMetafileBody(const std::string& FileName, int32_t x, int32_t y, int32_t Width,
                                         int32_t Height) {
  TMetafile meta;
  meta.LoadFromFile(FileName);
  const TSize size = detail::metafileMergeSize(meta.Width(), meta.Height(), Width, Height, kMergeMaxSide);
  if (size.cx < 1 || size.cy < 1) {
    failWithoutWork();
    detail::logReason("Merging the metafile " + FileName, "the metafile is empty");
    return;
  }
  meta.SetWidth(size.cx);
  meta.SetHeight(size.cy);
  meta.SetTransparent(true);
  // The drawing covers (x, y) to one pixel short of the metafile's size on
  // both sides; only its part inside the image is read, drawn and written
  // back, into a DIB of that part alone.
  TVXBitmap& target = *image.vxBitmap;
  // The sums are made in 64 bits because x plus the size can exceed 32. With x = -10, a drawn
  // width of 100 and an image 50 wide, left is 0 and right is min(89, 50) = 50. With x = 20 and an
  // image 200 wide they are 20 and 119, so 99 columns are covered.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t(x) + size.cx - 1, target.Width());
  const int64_t bottom = std::min<int64_t>(int64_t(y) + size.cy - 1, target.Height());
  // Having nothing in common with the image is no failure: Aborting stays clear and the pixels
  // stay as they are.
  if (right <= left || bottom <= top) {
    owner->Update();
    return;
  }
  // The row copies below count three bytes per pixel, so another format must stop before they run.
  if (target.PixelFormat() != vx24RGB) {
    detail::logReason("Merging the metafile " + FileName, "only a 24-bit image can be drawn on");
    owner->Update();
    return;
  }
  // The clamping above keeps both differences between 1 and the image's sides, so the casts lose
  // nothing.
  const auto partWidth = static_cast<int32_t>(right - left), partHeight = static_cast<int32_t>(bottom - top);
  TVXDibbitmap dib;
  if (!dib.AllocateBits(uint32_t(partWidth), uint32_t(partHeight), 24)) {
    failWithoutWork();
    detail::logReason("Merging the metafile " + FileName, "no image of the drawn area's size can be made");
    return;
  }
  const auto rowBytes = static_cast<size_t>(partWidth) * 3;
  // The image's pixels go into the DIB first, so that places the metafile does not paint come back
  // unchanged.
  for (int32_t row = 0; row < partHeight; ++row)
    std::memcpy(dib.GetScanLine(row),
                static_cast<uint8_t*>(target.GetScanLine(static_cast<int32_t>(top) + row)) + left * 3, rowBytes);
  // The offsets are zero or negative: x = -10 with left = 0 draws at -10, which puts the visible
  // part at the DIB's origin. The full size is passed, not the part's, so clipping does not change
  // the scale.
  meta.Draw(dib.HDC(), Bounds(static_cast<int32_t>(x - left), static_cast<int32_t>(y - top), size.cx, size.cy));
  for (int32_t row = 0; row < partHeight; ++row)
    std::memcpy(static_cast<uint8_t*>(target.GetScanLine(static_cast<int32_t>(top) + row)) + left * 3,
                dib.GetScanLine(row), rowBytes);
  // The rows were written directly through GetScanLine, so the bitmap has to be told of the change
  // before the update.
  target.Changed();
  owner->Update();
}

}  // namespace varnexa
