// TVarnexaProc's clipboard: copies and cuts of the image, the selection or
// the selected layers, and pastes into the image, the selection, a point or
// a new layer.
//
// A paste decodes the clipboard's data into a bitmap of its own before it
// records an undo step or touches the image: damaged data of one format
// changes nothing and leaves the choice to the next format.

#include "procfront/proc_clipboard.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/mask.h"
#include "bitmap/packed_dib.h"
#include "bitmap/raw_record.h"
#include "foundation/clipboard_routines.h"
#include "foundation/fitting.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"
#include "procfront/stretch.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpClear = 19;
constexpr int32_t kOpPaste = 71;
constexpr int32_t kOpPointPaste = 73;
constexpr int32_t kOpCutSelection = 87;
constexpr int32_t kOpPasteFitted = 88;
constexpr int32_t kOpPasteStretched = 89;
constexpr int32_t kOpCutImage = 111;
constexpr int32_t kOpCutLayers = 112;
constexpr int32_t kOpPasteLayers = 113;
constexpr int32_t kOpDeleteSelection = 131;

// The compression format of every layers stream the clipboard carries.
constexpr int32_t kLayerStreamCompression = -2;

// Null until a hook is installed, and decodeMetafile then reports failure. Atomic, so that
// installing a hook on one thread does not race with a paste reading it on another.
std::atomic<MetafileImportHook> gMetafileImport{nullptr};

// The clipboard opened for one operation and closed on every path.
class OpenClipboard {
public:
  // The outcome is kept because the destructor may close only what this object opened. Instances
  // nest: PasteFromClipboard_Layer holds one while CanPasteFromClipboard and pasteImage each
  // create their own.
  OpenClipboard() : fOpened(VXOpenClipboardRetry()) {}
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  ~OpenClipboard() {
    if (fOpened) Clipboard()->Close();
  }
  bool opened() const noexcept { return fOpened; }

private:
  bool fOpened;
};

// Locks the viewer's updates for a scope.
class ViewerUpdateLock {
public:
  // Holds a reference, so the viewer must outlive the lock. Unlocking in the destructor covers the
  // early return in PasteFromClipboard_Layer and any exception thrown while the layers load.
  explicit ViewerUpdateLock(IVXProcViewer& Viewer) : fViewer(Viewer) { fViewer.LockUpdate(); }
  ViewerUpdateLock(const ViewerUpdateLock&) = delete;
  ViewerUpdateLock& operator=(const ViewerUpdateLock&) = delete;
  ~ViewerUpdateLock() { fViewer.UnlockUpdate(); }

private:
  IVXProcViewer& fViewer;
};

using detail::anyFormat;

// Read from the global settings at each copy, so a change takes effect with the next one.
// copyLayers does not ask and passes true for the raw format.
bool includeRaw() { return VXGetGlobalSettings()->ClipboardCopyFormats.Contains(vxfVarnexa); }
bool includePng() { return VXGetGlobalSettings()->ClipboardCopyFormats.Contains(vxfPNG); }

std::unique_ptr<TVXBitmap> newMemoryBitmap() {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  return b;
}

// The format's data when it is on the clipboard; empty otherwise.
std::vector<uint8_t> dataOf(uint32_t Format) {
  // A format id of 0 counts as absent, so the decoders need only one test for empty data. Callers
  // keep an OpenClipboard alive around this call.
  if (Format == 0 || !Clipboard()->HasFormat(Format)) return {};
  return Clipboard()->GetData(Format);
}

bool decodeRaw(TVXBitmap& Into) {
  const std::vector<uint8_t> raw = dataOf(rawClipboardFormat());
  return !raw.empty() && Into.LoadRAWFromBufferOrStream(raw.data(), static_cast<int64_t>(raw.size()), nullptr) &&
         !Into.IsEmpty();
}

bool decodePng(TVXBitmap& Into) {
  // PNG decoding comes from an installed hook; without it the format is passed over before its
  // data is fetched.
  if (bitmapIoHooks().LoadFromBuffer == nullptr) return false;
  const std::vector<uint8_t> png = dataOf(VXFindClipboardFormat(kPngClipboardFormatName));
  // Read takes the size as an int32_t, so a larger block is refused here instead of being narrowed
  // to a wrong length.
  if (png.empty() || png.size() > static_cast<size_t>(INT32_MAX)) return false;
  try {
    return Into.Read(png.data(), static_cast<int32_t>(png.size()), kPngFileType, nullptr) && !Into.IsEmpty();
  } catch (const std::exception&) {
    // A damaged file is no PNG to paste; the next format may serve.
    return false;
  }
}

bool decodeDib(TVXBitmap& Into) {
  const std::vector<uint8_t> dib = dataOf(CF_DIB);
  return !dib.empty() && VXCopyDIBToBitmap(dib.data(), static_cast<int64_t>(dib.size()), Into, nullptr, 0) &&
         !Into.IsEmpty();
}

bool decodeMetafile(TVXBitmap& Into) {
  // Loaded once into a local, so the null test and the call below use the same pointer even if
  // another thread replaces the hook in between.
  const MetafileImportHook import = gMetafileImport.load();
  if (import == nullptr) return false;
  const std::vector<uint8_t> emf = dataOf(CF_ENHMETAFILE);
  return !emf.empty() && import(Into, emf, -1, -1, true, clWhite) && !Into.IsEmpty();
}

// The first image of raw, PNG and DIB (and, WithMetafile, an enhanced
// metafile) that decodes; nullptr when none does.
std::unique_ptr<TVXBitmap> pastedImage(bool WithMetafile) {
  using Decoder = bool (*)(TVXBitmap&);
  // The order is the preference: with both raw data and a DIB on the clipboard, the raw image wins
  // if it decodes. The metafile must stay last, because the loop breaks, not continues, when it is
  // not wanted.
  const Decoder decoders[] = {decodeRaw, decodePng, decodeDib, decodeMetafile};
  for (Decoder decode : decoders) {
    if (decode == decodeMetafile && !WithMetafile) break;
    // Each decoder gets a fresh bitmap, so whatever a failed attempt left behind cannot mix with
    // the next format's image.
    auto image = newMemoryBitmap();
    if (decode(*image)) {
      // A DIB brings no transparency.
      if (decode == decodeDib) image->RemoveAlphaChannel(false, clWhite);
      return image;
    }
  }
  return nullptr;
}

}  // namespace

// ---- module-level routines -----------------------------------------------------------------

uint32_t layerClipboardFormat() {
  // Registered on the first call and kept, so copying, testing and pasting all use the same id.
  static const uint32_t id = RegisterClipboardFormat(kLayerClipboardFormatName);
  return id;
}

void registerProcClipboardFormats() {
  (void)rawClipboardFormat();
  (void)layerClipboardFormat();
}

void installMetafileImportHook(MetafileImportHook Hook) noexcept { gMetafileImport.store(Hook); }

MetafileImportHook metafileImportHook() noexcept { return gMetafileImport.load(); }

// Gives Value to the pixels of Bitmap whose mask pixel is not 0; mask and bitmap share one
// coordinate origin. copySelection calls it once for the image with the background colour and once
// for the alpha channel with 0.
void VXClearSelectedArea(TVXBitmap* Bitmap, TVXMask* Mask, int32_t Value) {
  if (Bitmap == nullptr || Mask == nullptr || Mask->IsEmpty() || Bitmap->IsEmpty()) return;
  const int32_t x1 = std::max(Mask->X1(), 0);
  const int32_t y1 = std::max(Mask->Y1(), 0);
  // X2 and Y2 are inclusive, hence the Width - 1 and Height - 1 limits: a mask reaching to 120
  // over a bitmap 100 wide stops at 99. A box wholly outside gives x2 < x1 or y2 < y1 and nothing
  // is cleared.
  const int32_t x2 = std::min({Mask->X2(), Mask->Width() - 1, Bitmap->Width() - 1});
  const int32_t y2 = std::min({Mask->Y2(), Mask->Height() - 1, Bitmap->Height() - 1});
  if (x2 < x1 || y2 < y1) return;
  // One row of the value in the bitmap's own format gives the bits every
  // cleared pixel takes.
  TVXBitmap fill;
  fill.SetLocation(vxMemory);
  // The row starts at column 0 and is x2 + 1 wide, not just as wide as the box, so that pixel x
  // sits at the same offset in the pattern as in the target row. If the allocation fails the
  // bitmap is left alone.
  if (!fill.Allocate(x2 + 1, 1, Bitmap->PixelFormat())) return;
  fill.Fill(static_cast<double>(Value));
  const auto* pattern = static_cast<const uint8_t*>(fill.ScanLine(0));
  const int32_t bits = Bitmap->BitCount();
  const int64_t patternBytes = fill.RowLen();
  for (int32_t y = y1; y <= y2; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    if (row == nullptr || pattern == nullptr) continue;
    for (int32_t x = x1; x <= x2; ++x) {
      if (Mask->GetPixel(x, y) == 0) continue;
      // Pixels of whole bytes are copied directly: at 24 bits, x = 5 copies 3 bytes from offset 15
      // to offset 15. The bytes come from a filled row of the same format, so no format needs its
      // own case here.
      if (bits % 8 == 0) {
        const int64_t bytes = bits / 8;
        std::memcpy(row + x * bytes, pattern + x * bytes, static_cast<size_t>(bytes));
      } else {
        // Pixels smaller than a byte share it with their neighbours, which may be unselected, so
        // the copy is counted in bits: at 1 bit per pixel, x = 10 copies one bit at bit offset 10.
        VXCopyBitRun(row, pattern, x * bits, x * bits, bits, static_cast<int32_t>(patternBytes));
      }
    }
  }
  // Reported once after the last row rather than for each pixel; the early returns above skip it
  // because they have changed nothing.
  Bitmap->Changed();
}

// ---- copy and cut ----------------------------------------------------------------------------

namespace detail {

namespace {

// The part of the image an operation works on, as GetReSel reports it: the
// rectangle (x2, y2 exclusive), the polygon and the mask. All zero is the
// whole image.
struct Selection {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  // poly and mask are borrowed from whoever filled them in and are not freed here. pasteSelection
  // may point mask at a mask of its own, which must then live until the paste is done.
  const TPoint* poly = nullptr;
  int32_t polyCount = 0;
  TVXMask* mask = nullptr;
};

// The image prepared (CheckLayer as PrepareBitmap takes it), then its
// selection. False when the image is refused or no selection restricts the
// work.
[[nodiscard]] bool prepareSelection(TVarnexaProc& Proc, bool CheckLayer, Selection& Sel) {
  // The order matters: the selection is asked for only after the image has been accepted, and Sel
  // keeps its zeros when PrepareBitmap fails.
  return Proc.PrepareBitmap(anyFormat(), CheckLayer) &&
         Proc.GetReSel(Sel.x1, Sel.y1, Sel.x2, Sel.y2, Sel.poly, Sel.polyCount, Sel.mask);
}

// Image, or Sel's part of it over FillColor, onto the clipboard with the
// viewer's resolution (the default resolution of the settings without a
// viewer).
[[nodiscard]] bool copyToClipboard(TVarnexaProc& Proc, TVXBitmap& Image, bool OpenAndEmpty, bool IncludeRaw,
                                   const Selection& Sel, TColor FillColor) {
  IVXProcViewer* viewer = Proc.AttachedVarnexa();
  const int32_t dpiX = viewer != nullptr ? viewer->ParamsDpiX() : VXGetGlobalSettings()->DefaultDPIX;
  const int32_t dpiY = viewer != nullptr ? viewer->ParamsDpiY() : VXGetGlobalSettings()->DefaultDPIY;
  return VXCopyBitmapToClipboard(Image, OpenAndEmpty, IncludeRaw, includePng(), Sel.x1, Sel.y1, Sel.x2, Sel.y2,
                                 Sel.poly, Sel.polyCount, Sel.mask, FillColor, dpiX, dpiY);
}

// Pasted in the pixel format of Image; false when it cannot be converted.
[[nodiscard]] bool matchPixelFormat(TVXBitmap& Pasted, TVXBitmap& Image) {
  // The pasted bitmap is the one converted; the user's image keeps its format whatever the
  // clipboard brought.
  return Pasted.PixelFormat() == Image.PixelFormat() || Pasted.SetPixelFormat(Image.PixelFormat());
}

// Cut empties the image after copying it. DeleteOnly, which has an effect only together with Cut,
// leaves the clipboard untouched and records the step as a clear.
bool copyImage(TVarnexaProc& Proc, bool Cut, bool DeleteOnly) {
  if (!Proc.PrepareBitmap(anyFormat(), true)) return false;
  TVXBitmap* image = Proc.AttachedVXBitmap();
  // Saved before anything is changed, since the step has to hold the image as it was.
  if (Cut && Proc.AutoUndo()) {
    if (DeleteOnly)
      Proc.SaveUndo(VXGetMsgWord(VXMSG_CLEAR), vxuImage, true, kOpClear);
    else
      Proc.SaveUndo(VXGetMsgWord(VXMsg_Cut), vxuImage, true, kOpCutImage);
  }
  bool result = true;
  if (!DeleteOnly) result = copyToClipboard(Proc, *image, true, includeRaw(), Selection{}, clWhite);
  // The image is emptied only after a successful copy, so a cut that cannot reach the clipboard
  // loses no picture. For DeleteOnly result is still true from above.
  if (Cut && result) {
    if (IVXProcViewer* viewer = Proc.AttachedVarnexa()) {
      viewer->Blank();
    } else {
      image->Clear();
      Proc.Update();
    }
  }
  return result;
}

// Works like copyImage on the selected part. Cut pixels take the component's background colour,
// and CutAlpha also sets their alpha to 0 if the image has an alpha channel.
bool copySelection(TVarnexaProc& Proc, bool Cut, bool CutAlpha, bool DeleteOnly) {
  Selection sel;
  if (!prepareSelection(Proc, false, sel)) return false;
  TVXBitmap* image = Proc.AttachedVXBitmap();
  if (Cut && Proc.AutoUndo()) {
    if (DeleteOnly)
      Proc.SaveUndo(VXGetMsgWord(VXMsg_DeleteSelection), vxuImage, true, kOpDeleteSelection);
    else
      Proc.SaveUndo(VXGetMsgWord(VXMsg_CutSelection), vxuImage, true, kOpCutSelection);
  }
  IVXProcViewer* viewer = Proc.AttachedVarnexa();
  // AlphaChannel() is called for its effect and its result dropped. It comes before the copy and
  // before clearAlpha is worked out, as both depend on whether the image has an alpha channel.
  if (viewer != nullptr && viewer->EnableAlphaChannel() && !image->HasAlphaChannel()) (void)image->AlphaChannel();
  bool result = true;
  if (!DeleteOnly) result = copyToClipboard(Proc, *image, true, includeRaw(), sel, Proc.Background());
  if (Cut && result) {
    const bool clearAlpha = CutAlpha && image->HasAlphaChannel();
    // A mask that is not empty decides pixel by pixel, which keeps the unselected pixels inside
    // its box. Otherwise the plain rectangle is filled.
    if (sel.mask != nullptr && !sel.mask->IsEmpty()) {
      VXClearSelectedArea(image, sel.mask, Proc.Background());
      if (clearAlpha) {
        VXClearSelectedArea(image->AlphaChannel(), sel.mask, 0);
        image->AlphaChannel()->SyncFull();
      }
    } else {
      // x2 and y2 are exclusive in Selection but FillRect takes the last column and row, hence the
      // - 1: a selection from 10 to 20 fills columns 10 to 19.
      image->FillRect(sel.x1, sel.y1, sel.x2 - 1, sel.y2 - 1, static_cast<double>(Proc.Background()));
      if (clearAlpha) {
        image->AlphaChannel()->FillRect(sel.x1, sel.y1, sel.x2 - 1, sel.y2 - 1, 0);
        image->AlphaChannel()->SyncFull();
      }
    }
    Proc.Update();
  }
  return result;
}

bool copyLayers(TVarnexaProc& Proc, bool Cut, bool DeleteOnly) {
  IVXProcViewer* viewer = Proc.AttachedVarnexa();
  // Unlike the image and selection copies, this one depends wholly on the viewer and its selected
  // layers, so it fails without a viewer or without a selected layer.
  if (viewer == nullptr || viewer->LayersSelCount(false) < 1) return false;
  if (!DeleteOnly) {
    OpenClipboard open;
    if (!open.opened()) return false;
    TClipboard* clipboard = Clipboard();
    // Emptied once here. The image copy further down passes false for OpenAndEmpty, since emptying
    // again would throw away the layers block just set.
    clipboard->Clear();
    TMemoryStream stream;
    viewer->LayersSaveToStream(&stream, kLayerStreamCompression, true, false, false, false);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    // The bytes are copied into a vector, so the data handed over does not point into the local
    // stream. An empty stream puts no layer format on the clipboard.
    if (stream.Size() > 0) clipboard->SetData(layerClipboardFormat(), std::vector<uint8_t>(bytes, bytes + stream.Size()));
    // Programs that do not know layers get the current layer as an image.
    auto rendered = newMemoryBitmap();
    viewer->CurrentLayerToBitmap(rendered.get());
    (void)copyToClipboard(Proc, *rendered, false, true, Selection{}, clWhite);
  }
  if (Cut) {
    // The step is saved before the layers go, and only if both the component and the viewer want
    // automatic undo. For DeleteOnly none is saved here; the flag is passed on to LayersRemoveEx.
    if (Proc.AutoUndo() && viewer->LayersAutoUndoChangesByUser() && !DeleteOnly)
      Proc.SaveUndo(VXGetMsgWord(VXMsg_Cut), vxuObjectsAndLayers, true, kOpCutLayers);
    viewer->LayersRemoveEx(-2, DeleteOnly, true, viewer->LayersSwapBackgroundProps(), false);
    Proc.Update();
  }
  return true;
}

// ---- paste ---------------------------------------------------------------------------------

bool pasteImage(TVarnexaProc& Proc) {
  // The image is checked first, then the clipboard opened and decoded, and only then is the undo
  // step saved. Each failure before that point returns with the image and the undo list as they
  // were.
  if (!Proc.PrepareBitmap(anyFormat(), true)) return false;
  OpenClipboard open;
  if (!open.opened()) return false;
  std::unique_ptr<TVXBitmap> pasted = pastedImage(true);
  if (pasted == nullptr) return false;
  if (Proc.AutoUndo()) Proc.SaveUndo(VXGetMsgWord(VXMsg_Paste), vxuImage, true, kOpPaste);
  TVXBitmap* image = Proc.AttachedVXBitmap();
  image->AssignEx(pasted.get(), false);
  // Without this, transparency belonging to the old image could stay on a pasted one that has
  // none.
  if (!pasted->HasAlphaChannel()) image->RemoveAlphaChannel(false, clWhite);
  Proc.Update();
  return true;
}

bool pasteSelection(TVarnexaProc& Proc, bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch) {
  Selection sel;
  if (!prepareSelection(Proc, true, sel)) return false;
  TVXBitmap* image = Proc.AttachedVXBitmap();
  // Without a viewer the selection is a rectangle of the component's own:
  // a mask of it stands for the viewer's selection mask.
  std::unique_ptr<TVXMask> ownMask;
  // The rectangle is cut to the image before the mask is built from it: columns -5 to 30 on an
  // image 20 wide become 0 to 20. A selection wholly outside ends the paste before the clipboard
  // is opened.
  if (sel.mask == nullptr || sel.mask->IsEmpty()) {
    sel.x1 = std::max(sel.x1, 0);
    sel.y1 = std::max(sel.y1, 0);
    sel.x2 = std::min(sel.x2, image->Width());
    sel.y2 = std::min(sel.y2, image->Height());
    if (sel.x2 <= sel.x1 || sel.y2 <= sel.y1) return false;
    ownMask = std::make_unique<TVXMask>();
    ownMask->AllocateBits(image->Width(), image->Height(), 1);
    // SetRectangle takes inclusive corners, so the exclusive x2 and y2 lose one.
    ownMask->SetRectangle(sel.x1, sel.y1, sel.x2 - 1, sel.y2 - 1, 1);
    sel.mask = ownMask.get();
  }
  OpenClipboard open;
  if (!open.opened()) return false;
  // Metafiles are left out here; pasteImage accepts them.
  std::unique_ptr<TVXBitmap> pasted = pastedImage(false);
  if (pasted == nullptr || pasted->Width() < 1 || pasted->Height() < 1) return false;
  if (MaintainAspectRatio) {
    const TSize fitted =
        VXFittedSize(pasted->Width(), pasted->Height(), sel.x2 - sel.x1, sel.y2 - sel.y1, CanStretch, false);
    // The fitted image keeps the selection's top left corner and is not centred: a fitted size of
    // 100 x 50 at (10, 10) gives x2 = 110 and y2 = 60. The mask keeps the selection's own extent.
    sel.x2 = sel.x1 + fitted.cx;
    sel.y2 = sel.y1 + fitted.cy;
  }
  // A very long image fitted into a small selection can come to nothing.
  if (sel.x2 <= sel.x1 || sel.y2 <= sel.y1) return false;
  // Only keeping the proportions without permission to stretch counts as fitted; the other three
  // combinations of the two flags are recorded as stretched.
  if (Proc.AutoUndo())
    Proc.SaveUndo(VXGetMsgWord(VXMsg_Paste), vxuImage, true,
                  MaintainAspectRatio && !CanStretch ? kOpPasteFitted : kOpPasteStretched);
  auto stretched = newMemoryBitmap();
  if (!stretched->Allocate(sel.x2 - sel.x1, sel.y2 - sel.y1, pasted->PixelFormat())) return false;
  _VXBmpStretchEx(pasted.get(), stretched.get(), nullptr, nullptr);
  // The alpha channel is a bitmap of its own and must be stretched separately to the same size.
  // With MergeAlpha it is also combined into the mask, so that it takes part in deciding what the
  // masked copy writes.
  if (TVXBitmap* alpha = pasted->AlphaChannelOpt()) {
    TVXBitmap* stretchedAlpha = stretched->AlphaChannel();
    _VXBmpStretchEx(alpha, stretchedAlpha, nullptr, nullptr);
    stretchedAlpha->SyncFull();
    if (MergeAlpha) sel.mask->CombineWithAlpha(stretchedAlpha, sel.mask->X1(), sel.mask->Y1(), false);
  }
  // Converted after stretching and just before the masked copy, so that the copy runs between two
  // bitmaps of one format.
  if (!matchPixelFormat(*stretched, *image)) return false;
  stretched->CopyWithMask2(image, sel.mask);
  Proc.Update();
  return true;
}

bool pointPaste(TVarnexaProc& Proc, int32_t XDest, int32_t YDest, bool MergeAlpha) {
  if (!Proc.PrepareBitmap(anyFormat(), true)) return false;
  OpenClipboard open;
  if (!open.opened()) return false;
  IVXProcViewer* viewer = Proc.AttachedVarnexa();
  // With the selection in client-area units the point is a screen position and is converted to
  // bitmap coordinates. In the other cases XDest and YDest are taken as bitmap coordinates
  // already.
  if (viewer != nullptr && viewer->SelectionBase() == vxsbClientArea) {
    XDest = viewer->XScr2Bmp(XDest, true);
    YDest = viewer->YScr2Bmp(YDest, true);
  }
  TVXBitmap* image = Proc.AttachedVXBitmap();
  auto pasted = newMemoryBitmap();
  // Raw data is tried first and goes through a mask, which lets MergeAlpha use its alpha channel.
  // A DIB is the second choice and is copied as a plain rectangle; PNG and metafiles are not
  // tried.
  if (decodeRaw(*pasted)) {
    if (Proc.AutoUndo()) Proc.SaveUndo(VXGetMsgWord(VXMsg_Paste), vxuImage, true, kOpPointPaste);
    TVXMask mask;
    // The mask has the size of the image and is filled throughout; its box alone marks where the
    // pasted image goes.
    mask.AllocateBits(image->Width(), image->Height(), 1);
    mask.Fill(255);
    mask.SetX1(XDest);
    mask.SetY1(YDest);
    // The sum is done in 64 bits because a far-off point plus the width could overflow an int32_t.
    // At XDest = 50 a width of 200 gives X2 = 249. The cap of INT32_MAX - 1 leaves room for adding
    // one to X2 later.
    mask.SetX2(static_cast<int32_t>(std::min<int64_t>(int64_t{XDest} + pasted->Width() - 1, INT32_MAX - 1)));
    mask.SetY2(static_cast<int32_t>(std::min<int64_t>(int64_t{YDest} + pasted->Height() - 1, INT32_MAX - 1)));
    if (MergeAlpha && pasted->HasAlphaChannel()) mask.CombineWithAlpha(pasted->AlphaChannel(), XDest, YDest, false);
    if (!matchPixelFormat(*pasted, *image)) return false;
    pasted->CopyWithMask2(image, &mask);
  } else {
    // A new bitmap again, so nothing from the failed raw attempt is left when the DIB is read.
    pasted = newMemoryBitmap();
    if (!decodeDib(*pasted)) return false;
    if (Proc.AutoUndo()) Proc.SaveUndo(VXGetMsgWord(VXMsg_Paste), vxuImage, true, kOpPointPaste);
    if (!matchPixelFormat(*pasted, *image)) return false;
    pasted->CopyRectTo(image, 0, 0, XDest, YDest, pasted->Width(), pasted->Height(), false);
  }
  Proc.Update();
  return true;
}

}  // namespace

}  // namespace detail

// ---- the component's operations ----------------------------------------------------------------

bool TVarnexaProc::CanCopyToClipboard(TVXCopyPasteType Source) {
  switch (Source) {
    case vxcpFullImage:
      // Images under 2 pixels in either direction are reported as not worth copying. The clipboard
      // itself is not opened for this question.
      return fWorkingBitmap != nullptr && fWorkingBitmap->Width() >= 2 && fWorkingBitmap->Height() >= 2;
    case vxcpSelection:
      return fAttachedVarnexa != nullptr && fAttachedVarnexa->HasSelection();
    case vxcpLayer:
      return fAttachedVarnexa != nullptr && fAttachedVarnexa->LayersSelCount(false) > 0;
    case vxcpAuto:
      return CanCopyToClipboard(vxcpSelection) || CanCopyToClipboard(vxcpLayer) ||
             CanCopyToClipboard(vxcpFullImage);
  }
  return false;
}

bool TVarnexaProc::CanCutToClipboard(TVXCopyPasteType Source) {
  // An automatic cut does not fall back to the full image, so it cannot empty the whole picture
  // merely because nothing is selected. CutToClipboard follows the same rule and returns false
  // there.
  if (Source == vxcpAuto) return CanCopyToClipboard(vxcpSelection) || CanCopyToClipboard(vxcpLayer);
  return CanCopyToClipboard(Source);
}

bool TVarnexaProc::CopyToClipboard(TVXCopyPasteType Source) {
  switch (Source) {
    case vxcpFullImage:
      return detail::copyImage(*this, false, false);
    case vxcpSelection:
      return detail::copySelection(*this, false, false, false);
    case vxcpLayer:
      return detail::copyLayers(*this, false, false);
    case vxcpAuto:
      // The narrowest choice comes first: a selection, then selected layers, then the full image.
      if (CanCopyToClipboard(vxcpSelection)) return detail::copySelection(*this, false, false, false);
      if (CanCopyToClipboard(vxcpLayer)) return detail::copyLayers(*this, false, false);
      return detail::copyImage(*this, false, false);
  }
  return false;
}

bool TVarnexaProc::CutToClipboard(TVXCopyPasteType Source, bool CutAlpha, bool DeleteOnly) {
  switch (Source) {
    case vxcpFullImage:
      return detail::copyImage(*this, true, DeleteOnly);
    case vxcpSelection:
      return detail::copySelection(*this, true, CutAlpha, DeleteOnly);
    case vxcpLayer:
      return detail::copyLayers(*this, true, DeleteOnly);
    case vxcpAuto:
      if (CanCutToClipboard(vxcpSelection)) return detail::copySelection(*this, true, CutAlpha, DeleteOnly);
      if (CanCutToClipboard(vxcpLayer)) return detail::copyLayers(*this, true, DeleteOnly);
      return false;
  }
  return false;
}

bool TVarnexaProc::CanPasteFromClipboard(TVXCopyPasteType Dest, bool InclImagesAsLayers) {
  // The tests that need only the viewer come before the clipboard is opened, so a hopeless request
  // does not hold it.
  if (Dest == vxcpSelection && (fAttachedVarnexa == nullptr || !fAttachedVarnexa->HasSelection())) return false;
  if (Dest == vxcpLayer) {
    if (fAttachedVarnexa == nullptr) return false;
    // With a current layer above 0, an ordinary image on the clipboard also counts as something to
    // paste as a layer, even if the caller passed false.
    if (fAttachedVarnexa->LayersCurrent() > 0) InclImagesAsLayers = true;
  }
  OpenClipboard open;
  if (!open.opened()) return false;
  TClipboard* clipboard = Clipboard();
  if (Dest == vxcpLayer && !InclImagesAsLayers) return clipboard->HasFormat(layerClipboardFormat());
  // Only the presence of a format is tested. The data may still be damaged, so a paste can fail
  // after this has returned true.
  return clipboard->HasFormat(rawClipboardFormat()) || VXFindClipboardFormat(kPngClipboardFormatName) != 0 ||
         clipboard->HasFormat(CF_DIB) || clipboard->HasFormat(CF_ENHMETAFILE);
}

bool TVarnexaProc::PasteFromClipboard(TVXCopyPasteType Dest, bool MergeAlpha, bool MaintainAspectRatio,
                                      bool CanStretch) {
  switch (Dest) {
    case vxcpFullImage:
      return detail::pasteImage(*this);
    case vxcpSelection:
      return detail::pasteSelection(*this, MergeAlpha, MaintainAspectRatio, CanStretch);
    case vxcpLayer:
      return PasteFromClipboard_Layer() >= 0;
    case vxcpAuto:
      // Layers come first, asked for with false so that a plain image does not normally become a
      // layer. If the current layer is above 0 that is overridden, and the image makes a new layer
      // instead of going into the selection.
      if (CanPasteFromClipboard(vxcpLayer, false)) return PasteFromClipboard_Layer() >= 0;
      if (CanPasteFromClipboard(vxcpSelection, true))
        return detail::pasteSelection(*this, MergeAlpha, MaintainAspectRatio, CanStretch);
      return detail::pasteImage(*this);
  }
  return false;
}

// Returns the index of the pasted layer, or -1 when there is no viewer, the clipboard cannot be
// opened or it holds nothing usable. The layers block is tried first, then an image in a new image
// layer.
int32_t TVarnexaProc::PasteFromClipboard_Layer() {
  IVXProcViewer* viewer = fAttachedVarnexa;
  if (viewer == nullptr) return -1;
  OpenClipboard open;
  if (!open.opened()) return -1;
  const std::vector<uint8_t> layers = dataOf(layerClipboardFormat());
  if (!layers.empty()) {
    ViewerUpdateLock lock(*viewer);
    // Remembered because ClearUndo below may drop only a step this call has saved; otherwise it
    // could remove one from an earlier operation.
    const bool undo = fAutoUndo && viewer->LayersAutoUndoChangesByUser();
    if (undo) SaveUndo(VXGetMsgWord(VXMsg_Paste), vxuObjectsAndLayers, true, kOpPasteLayers);
    TMemoryStream stream;
    stream.WriteBuffer(layers.data(), static_cast<int64_t>(layers.size()));
    // Writing leaves the position at the end, so the stream is rewound for the loader to read from
    // the first byte.
    stream.SetPosition(0);
    if (viewer->LayersLoadFromStream(&stream, true)) return viewer->LayersCurrent();
    // A damaged block changed nothing: its step goes, and an image on the
    // clipboard may still make a layer.
    if (undo) ClearUndo();
  }
  // Asked as vxcpFullImage, which skips the viewer conditions and tests just the image formats. No
  // layer is added when none of them is there.
  if (!CanPasteFromClipboard(vxcpFullImage, true)) return -1;
  const int32_t index = viewer->LayersAddImageLayer();
  (void)detail::pasteImage(*this);
  return index;
}

bool TVarnexaProc::PointPasteFromClip(int32_t XDest, int32_t YDest, bool MergeAlpha) {
  return detail::pointPaste(*this, XDest, YDest, MergeAlpha);
}

// vxcpAuto passes both viewer tests in CanPasteFromClipboard, so this answers whether an image
// format is present, with or without a viewer.
bool TVarnexaProc::IsClipboardAvailable() { return CanPasteFromClipboard(vxcpAuto, true); }

// The flag is ignored: the global settings decide whether the raw format goes along.
bool TVarnexaProc::CopyToClipboard(bool /*IncludeVarnexaFormat*/) { return detail::copyImage(*this, false, false); }

bool TVarnexaProc::SelCopyToClip(bool /*IncludeVarnexaFormat*/) {
  if (fAttachedVarnexa != nullptr && fAttachedVarnexa->HasSelection())
    return detail::copySelection(*this, false, false, false);
  return detail::copyImage(*this, false, false);
}

bool TVarnexaProc::SelCutToClip(bool /*IncludeVarnexaFormat*/, bool CutAlpha) {
  // There is no fallback to the full image as in SelCopyToClip: when prepareSelection finds
  // nothing selected, nothing is cut and the result is false.
  return detail::copySelection(*this, true, CutAlpha, false);
}

bool TVarnexaProc::SelPasteFromClip(bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch) {
  if (fAttachedVarnexa != nullptr && fAttachedVarnexa->HasSelection())
    return detail::pasteSelection(*this, MergeAlpha, MaintainAspectRatio, CanStretch);
  return detail::pasteImage(*this);
}

// Proportions are given up and stretching is allowed, so the image fills the selection's whole
// rectangle. Without a selection the flags do not matter and the full image is replaced.
bool TVarnexaProc::SelPasteFromClipStretch(bool MergeAlpha) { return SelPasteFromClip(MergeAlpha, false, true); }

}  // namespace varnexa
