// The image part of a grid cell: the rendering of an entry's stored image
// for its box (fitted, clipped, rounded, shadowed), kept once made in the
// display cache ("ICACHE") and drawn from there on later paints; the icon of
// an entry without pixels; the check-box images.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "io/annotations.h"
#include "io/io_params.h"
#include "foundation/fitting.h"
#include "multiview/mview_caches.h"
#include "multiview/mview_loader.h"
#include "multiview/mview_paint_p.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "processing/alpha_shadows.h"
#include "procfront/resample_front.h"

namespace varnexa {

namespace {

// Draws Bitmap centred in the cell's image box; the drawn rectangle (right
// and bottom excluded).
TRect mvpDrawCentred(TBitmap* Dest, TVXBitmap* Bitmap, bool Alpha, int32_t BoxLeft, int32_t BoxTop, int32_t BoxW,
                     int32_t BoxH, TResampleFilter Filter, std::vector<int32_t>& XLut, std::vector<int32_t>& YLut) {
  // The bitmap is drawn at its own size, without scaling: fitting it to the box was done when it
  // was made. An empty bitmap gives a rectangle of zeros, which callers read as nothing drawn.
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return TRect{0, 0, 0, 0};
  const int32_t x = BoxLeft + std::abs(BoxW - w) / 2;
  const int32_t y = BoxTop + std::abs(BoxH - h) / 2;
  Bitmap->RenderToTBitmap(Dest, XLut, YLut, nullptr, x, y, w, h, 0, 0, w, h, Alpha && Bitmap->HasAlphaChannel(),
                          false, 255, Filter, true, vxlNormal, 1.0);
  return TRect{x, y, x + w, y + h};
}

// The margin a shadow takes in a box of BoxHeight; 0 where the box is too
// small for it.
int32_t mvpShadowMargin(const TVXVSoftShadow& Shadow, int32_t BoxHeight) {
  const int32_t m = VXCalcShadowMargin(Shadow.OffsetX, Shadow.OffsetY, Shadow.Radius);
  // Both conditions must hold: a margin of 20 in a box 30 high gives 0, because 15 is below 20 and
  // 30 below 50. In a box of 50 or more the margin is kept.
  if (BoxHeight / 2 < m && BoxHeight < 50) return 0;
  return m;
}

}  // namespace

// Fits, resamples, cuts, rounds and shadows the picture, in that order. The caller owns the
// result. Failure shows as a null pointer, not in the sizes, which may already be set by then. The
// rectangle of the picture inside its shadow is left in the PaintState.
TVXBitmap* TVXCustomMView::MakeDisplayBitmap(int32_t idx, TVXImageInfo* Info, int32_t BoxWidth, int32_t BoxHeight,
                                             int32_t& Width, int32_t& Height) {
  Width = Height = 0;
  if (Info == nullptr || fImageList == nullptr || BoxWidth < 1 || BoxHeight < 1) return nullptr;
  TVXBitmap* source = fImageList->GetTVXBitmap(idx);
  if (source == nullptr) return nullptr;
  // The stored bitmap is only borrowed; the destructor hands it back on each return below.
  struct Release {
    TVXCustomMultiBitmap* list;
    int32_t idx;
    ~Release() { list->ReleaseBitmap(idx, false); }
  } release{fImageList, idx};
  if (source->Width() < 1 || source->Height() < 1) return nullptr;

  auto* published = dynamic_cast<TVarnexaMView*>(this);
  const uint8_t kind = Info->ItemKind;
  // 2. Shadow.
  bool shadow = fSoftShadow && fSoftShadow->Enabled;
  // Kind 1 gets a shadow only with its own option, and kinds 2 and 3 with another one; the
  // remaining kinds follow the shadow setting alone.
  if (kind == 1) shadow = shadow && fThumbnailOptionsEx.Contains(vxtxShowShadowForIcons);
  if (kind == 2 || kind == 3) shadow = shadow && fThumbnailOptionsEx.Contains(vxtxShowShadowForFolders);
  const int32_t m = shadow ? mvpShadowMargin(*fSoftShadow, BoxHeight) : 0;

  // The picture an OnImageOut handler may change: a copy of the source.
  std::unique_ptr<TVXBitmap> replaced;
  TVXBitmap* picture = source;
  // The shadow's margin is taken off the height before fitting; the lower limit of 1 holds where
  // it would use up the whole box.
  const int32_t boxW = std::max(1, BoxWidth), boxH = std::max(1, BoxHeight - m);

  int32_t cropW = 0, cropH = 0;
  bool doubleIcon = false;
  // Yields two sizes: Width x Height is what the whole picture is resampled to, cropW x cropH the
  // part kept after cutting. It works on whatever picture points to and so can be run again after
  // the handler has changed the image.
  auto fit = [&]() {
    const int32_t sw = picture->Width(), sh = picture->Height();
    const int32_t clip = (kind == 0 || kind >= 4) && fThumbnailClipping > 0 ? fThumbnailClipping : 0;
    int32_t fullW = 0, fullH = 0;
    VXFitSizeClipped(sw, sh, boxW, boxH, cropW, cropH, clip, fullW, fullH);
    Width = fullW;
    Height = fullH;
    // 4. Enlarging.
    bool enlarge;
    doubleIcon = false;
    if (kind >= 1 && kind <= 3) {
      // The HD setting enlarges only icons with at least 33 pixels on both sides. A smaller one
      // may be doubled instead if it then still fits: in a box of 40, an icon of 16 becomes 32,
      // while one of 24 stays as it is.
      enlarge = fIconSize == vxicStretchAll || (fIconSize == vxicStretchHD && sw >= 33 && sh >= 33);
      if (!enlarge && fIconSize != vxicStandardSize && sw * 2 <= boxW && sh * 2 <= boxH) doubleIcon = true;
    } else {
      enlarge = fThumbnailOptionsEx.Contains(vxtxStretchSmallImages);
    }
    // A picture smaller than the box in both directions keeps its own size. The crop size is set
    // to match, so nothing is cut off it later.
    if (!enlarge && sw < BoxWidth - m && sh < BoxHeight - m) {
      Width = cropW = sw;
      Height = cropH = sh;
    }
    // A very long and thin picture can be fitted to a height of 0, which could not be allocated.
    Width = std::max(1, Width);
    Height = std::max(1, Height);
  };
  fit();

  // 5. The application may replace the pixels.
  if (OnImageOut) {
    replaced = std::make_unique<TVXBitmap>();
    // The handler works on this copy, so its changes reach the rendering but not the stored image.
    replaced->Assign(static_cast<TObject*>(source));
    OnImageOut(this, idx, replaced->VclBitmap());
    // The handler drew on the platform bitmap, so the wrapper takes over its state before the size
    // is read.
    replaced->UpdateFromTBitmap();
    picture = replaced.get();
    if (picture->Width() < 1 || picture->Height() < 1) return nullptr;
    // The handler may have changed the picture's size, which makes the first result stale.
    fit();
  }

  // 7 (first half). The annotations kept with the image are drawn on a copy
  // of it, anti-aliased, so that they are resampled with it.
  std::unique_ptr<TVXBitmap> annotated;
  if (published != nullptr && published->AnnotationsVisible() && fStoreType != vxtThumb) {
    TIOParams* params = fImageList->GetParams(idx);
    TVXVarnexaAnnot* own = params != nullptr ? params->VarnexaAnnot() : nullptr;
    TVXImagingAnnot* marks = params != nullptr ? params->ImagingAnnotOpt() : nullptr;
    const bool hasOwn = own != nullptr && !own->IsEmpty();
    const bool hasMarks = marks != nullptr && marks->ObjectsCount() > 0;
    if (hasOwn || hasMarks) {
      annotated = std::make_unique<TVXBitmap>();
      // Copied from picture and not from source, so the annotations lie on top of what the handler
      // drew.
      annotated->Assign(static_cast<TObject*>(picture));
      // Damaged annotations leave the thumbnail without them rather than
      // without the image.
      try {
        if (hasOwn) own->DrawToBitmap(annotated.get(), true);
        if (hasMarks) marks->DrawToBitmap(annotated.get(), true);
        // Switched only after both sets are drawn. If either throws, the half-drawn copy is
        // dropped and picture still points to the image without annotations.
        picture = annotated.get();
      } catch (const std::exception&) {
        annotated.reset();
      }
    }
  }

  // 6. Filter and target format.
  const bool shrinking = Width < picture->Width() || Height < picture->Height();
  TResampleFilter filter = fThumbnailDisplayFilter;
  TVXPixelFormat format = picture->PixelFormat();
  // When shrunk, this format is resampled through a converted copy, with the fast linear filter
  // whatever the grid's setting is.
  if (format == vx1g && shrinking) {
    format = vx24RGB;
    // rfNone is honoured only for pictures at least 2.5 times the box in one direction. For a box
    // of 100 x 100 that starts at 250 pixels; a picture of 200 x 200 gets the fast linear filter.
    filter = rfFastLinear;
  } else if (filter == rfNone && !(picture->Width() >= 2.5 * BoxWidth || picture->Height() >= 2.5 * BoxHeight)) {
    filter = rfFastLinear;
  }

  // 7. The resampling.
  auto result = std::make_unique<TVXBitmap>();
  // Nothing to resample or convert, so a plain copy does.
  if (picture->Width() == Width && picture->Height() == Height && format == picture->PixelFormat()) {
    result->Assign(static_cast<TObject*>(picture));
  } else {
    TVXBitmap converted;
    TVXBitmap* from = picture;
    if (format != picture->PixelFormat()) {
      converted.Assign(static_cast<TObject*>(picture));
      converted.SetPixelFormat(format);
      from = &converted;
    }
    if (!result->Allocate(Width, Height, format)) return nullptr;
    // Asked for before the resampling, so that the result has a channel to receive the picture's
    // transparency.
    if (from->HasAlphaChannel()) (void)result->AlphaChannel();
    VXResampleInto(from, result.get(), filter, TVXProgressEvent(), nullptr);
  }

  // 8. Doubling of small icons, cutting to the crop size.
  if (doubleIcon) {
    // No filter is used, so the pixels stay sharp. The crop size follows the doubled size, and the
    // cutting in the other branch is skipped.
    VXResampleInPlace(result.get(), rfNone, result->Width() * 2, result->Height() * 2, TVXProgressEvent(), nullptr);
    Width = cropW = result->Width();
    Height = cropH = result->Height();
  } else if (cropW > 0 && cropH > 0 && (result->Width() != cropW || result->Height() != cropH)) {
    auto cut = std::make_unique<TVXBitmap>();
    if (!cut->Allocate(cropW, cropH, result->PixelFormat())) return nullptr;
    (void)cut->AlphaChannel();
    // The new bitmap starts fully transparent, so a part that the copy below does not reach stays
    // invisible.
    cut->AlphaChannel()->Fill(0.0);
    // Cuts evenly from both sides: a width of 200 with a crop of 150 starts at 25. A result
    // smaller than the crop gives a negative offset, which the call below raises to 0.
    const int32_t ox = (result->Width() - cropW) / 2, oy = (result->Height() - cropH) / 2;
    result->StretchRectTo(cut.get(), 0, 0, cropW, cropH, std::max(0, ox), std::max(0, oy),
                          std::min(cropW, result->Width()), std::min(cropH, result->Height()), rfNone, 255, 1.0);
    result = std::move(cut);
    Width = cropW;
    Height = cropH;
  }

  // 9. Rounded corners.
  if (fThumbsRounded > 0) {
    // The radius cannot exceed the shorter side of the picture.
    const int32_t r = std::min({fThumbsRounded, result->Width(), result->Height()});
    VXRoundCorners(result.get(), r, r, TVXProgressEvent(), nullptr);
  }

  // 10. The image rectangle and the shadow.
  TRect inner{0, 0, result->Width(), result->Height()};
  if (m > 0) {
    const int32_t w0 = result->Width(), h0 = result->Height();
    if (result->PixelFormat() != vx24RGB) result->SetPixelFormat(vx24RGB);
    VXRenderSoftShadow(result.get(), fSoftShadow->OffsetX, fSoftShadow->OffsetY, fSoftShadow->Radius,
                       fSoftShadow->Intensity, true, fSoftShadow->ShadowColor, 1, TVXProgressEvent(), nullptr);
    // The shadow makes the bitmap larger, and the picture sits in its middle: growing from 100 to
    // 112 puts it at 6 to 106.
    const int32_t ix = (result->Width() - w0) / 2, iy = (result->Height() - h0) / 2;
    inner = TRect{ix, iy, ix + w0, iy + h0};
  }
  Width = result->Width();
  Height = result->Height();
  // Kept by serial number for later paints that draw the cached rendering without coming through
  // here; InnerRect serves the cell being painted now.
  paintState().ImageRects[Info->Serial] = inner;
  paintState().InnerRect = inner;
  return result.release();
}

// The sources are tried in order: a thumbnail from disk, which only fills the display cache, then
// a new rendering of the stored image, then the cached rendering, and at last an icon. A step that
// yields nothing falls through to the next.
void TVXCustomMView::paintCellImage(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, TRect& ImageRect) {
  PaintState& ps = paintState();
  auto drawCentred = [&](TVXBitmap* Bitmap, bool Alpha) {
    return mvpDrawCentred(Dest, Bitmap, Alpha, ps.X + ps.Indent + ps.Left, ps.Y + ps.Top, ps.BoxW, ps.BoxH, ps.Filter,
                          ps.XLut, ps.YLut);
  };
  // Cleared first, so that a cell without an image does not inherit the rectangles of the one
  // before it.
  ps.InnerRect = TRect{0, 0, 0, 0};
  ImageRect = TRect{0, 0, 0, 0};
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  const bool alpha = published == nullptr || published->EnableAlphaChannel();
  // Under strict reuse the index goes in front, as in "3/a.jpg", so the same file at another
  // position has a different identifier.
  const std::string identifier =
      fImageCacheReusage == vxcrStrict ? std::to_string(idx) + "/" + Info->FileName : Info->FileName;
  const bool diskCache = fDiskCache && fDiskCache->Enabled && fStoreType != vxtNormal && fEnableImageCaching &&
                         Info->ItemKind == 0 && !Info->FileName.empty() && fDisplayCache;

  // A thumbnail kept on disk stands for an entry that has nothing yet; the
  // loader need not fetch it any more.
  if (diskCache && Info->Image == nullptr && Info->CacheImage == nullptr) {
    TVXBitmap thumbnail;
    int32_t ow = 0, oh = 0;
    if (fDiskCache->LoadFromCache(Info->FileName, ps.BoxW, ps.BoxH, &thumbnail, ow, oh)) {
      if (void* handle = fDisplayCache->AddVXBitmap(&thumbnail)) {
        fDisplayCache->SetImageOriginalWidth(handle, ow);
        fDisplayCache->SetImageOriginalHeight(handle, oh);
        fDisplayCache->SetImageIdentifier(handle, identifier);
        // Nothing is drawn yet: with the handle set, the branch for cached renderings further down
        // draws the thumbnail in this same paint.
        Info->CacheImage = handle;
        // A rectangle left from an earlier rendering would not fit this thumbnail. Without one,
        // the whole drawn area counts as the picture.
        ps.ImageRects.erase(Info->Serial);
        if (fLoader) fLoader->CancelEntry(idx);
      }
    }
  }

  // A rendering made now from the source, kept in the display cache.
  if (Info->Image != nullptr && Info->CacheImage == nullptr) {
    int32_t w = 0, h = 0;
    // Takes ownership of the rendering. If it is null, the code goes on to the cached rendering or
    // the icon.
    std::unique_ptr<TVXBitmap> rendering(MakeDisplayBitmap(idx, Info, ps.BoxW, ps.BoxH, w, h));
    if (rendering) {
      // Drawn before caching is tried, so the cell is complete even when the cache is off or takes
      // nothing; the next paint then renders it again.
      ImageRect = drawCentred(rendering.get(), alpha);
      if (fEnableImageCaching && fDisplayCache) {
        void* handle = fDisplayCache->AddVXBitmap(rendering.get());
        if (handle != nullptr) {
          fDisplayCache->SetImageOriginalWidth(handle, fImageList->GetImageOriginalWidth(idx));
          fDisplayCache->SetImageOriginalHeight(handle, fImageList->GetImageOriginalHeight(idx));
          if (!identifier.empty()) fDisplayCache->SetImageIdentifier(handle, identifier);
          Info->CacheImage = handle;
          // A fast thumbnail that its file or identifier can bring back
          // keeps only the cached rendering.
          if (fStoreType == vxtFastThumb && fLoader && fLoader->CanBeLoaded(idx)) {
            TCriticalSectionLock lock(loaderLock());
            // Tested again under the lock before anything is deleted. A bitmap that is lent out at
            // the moment must stay.
            if (Info->Image != nullptr && !(fLentBitmap != nullptr && lentIndex() == idx)) {
              if (TVXVirtualImageList* store = fImageList->imageList()) store->Delete(Info->Image);
              // Cleared together with the deletion, so later paints take the cached rendering and
              // do not touch the deleted image.
              Info->Image = nullptr;
            }
          }
        }
      }
      if (diskCache && !fDiskCache->IsCached(Info->FileName, ps.BoxW, ps.BoxH))
        (void)fDiskCache->SaveToCache(Info->FileName, ps.BoxW, ps.BoxH, rendering.get(),
                                      fImageList->GetImageOriginalWidth(idx), fImageList->GetImageOriginalHeight(idx));
      // InnerRect needs no setting here: MakeDisplayBitmap has done it.
      return;
    }
  }

  // The display cache's rendering, borrowed without a copy.
  void* handle = Info->CacheImage;
  if (handle == nullptr && fEnableImageCaching && fImageCacheReusage != vxcrNone && Info->Image == nullptr &&
      !Info->FileName.empty())
    handle = FindImageInCache(idx, Info->FileName);
  if (handle != nullptr && fDisplayCache) {
    if (TVXBitmap* cached = fDisplayCache->GetBitmap(handle)) {
      try {
        ImageRect = drawCentred(cached, alpha);
      } catch (...) {
        // The borrowed bitmap goes back to the cache even when drawing throws; the exception then
        // travels on.
        fDisplayCache->ReleaseBitmap(cached, false);
        throw;
      }
      fDisplayCache->ReleaseBitmap(cached, false);
      const auto found = ps.ImageRects.find(Info->Serial);
      // A rendering that was not made here for this entry, such as one from disk, has no stored
      // rectangle; the whole drawn area stands in for it.
      ps.InnerRect = found != ps.ImageRects.end()
                         ? found->second
                         : TRect{0, 0, ImageRect.Right - ImageRect.Left, ImageRect.Bottom - ImageRect.Top};
      return;
    }
  }

  (void)paintCellIcon(Dest, Info, idx, ImageRect);
}

// Draws one of two icons, the grid's general one or the file's own. False means that nothing was
// drawn, and ImageRect then keeps the zeros set by paintCellImage.
bool TVXCustomMView::paintCellIcon(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, TRect& ImageRect) {
  PaintState& ps = paintState();
  auto drawCentred = [&](TVXBitmap* Bitmap, bool Alpha) {
    return mvpDrawCentred(Dest, Bitmap, Alpha, ps.X + ps.Indent + ps.Left, ps.Y + ps.Top, ps.BoxW, ps.BoxH, ps.Filter,
                          ps.XLut, ps.YLut);
  };
  // Needs a file name to find an icon for, and takes precedence over the internal icon when both
  // options are set.
  const bool whileLoading = fThumbnailOptionsEx.Contains(vxtxShowIconWhileLoading) && !Info->FileName.empty();
  if (fThumbnailOptionsEx.Contains(vxtxEnableInternalIcons) && !whileLoading) {
    // The pack's page icon, fitted to the box once per box size.
    auto* published = dynamic_cast<TVarnexaMView*>(this);
    TVXBitmap* icon = published != nullptr ? published->DefaultFileIcon() : nullptr;
    if (icon == nullptr || icon->Width() < 1 || icon->Height() < 1) return false;
    // Cells share the fitted icon as long as their box size stays the same; another size replaces
    // it.
    if (!ps.BoxIcon || ps.BoxIconW != ps.BoxW || ps.BoxIconH != ps.BoxH) {
      int32_t w = icon->Width(), h = icon->Height();
      VXFitSize(icon->Width(), icon->Height(), ps.BoxW, ps.BoxH, w, h);
      auto fitted = std::make_unique<TVXBitmap>();
      if (!fitted->Allocate(w, h, icon->PixelFormat())) return false;
      if (icon->HasAlphaChannel()) (void)fitted->AlphaChannel();
      VXResampleInto(icon, fitted.get(), ps.Filter, TVXProgressEvent(), nullptr);
      ps.BoxIcon = std::move(fitted);
      ps.BoxIconW = ps.BoxW;
      ps.BoxIconH = ps.BoxH;
    }
    ImageRect = drawCentred(ps.BoxIcon.get(), true);
    return true;
  }
  if (!whileLoading) return false;

  // The file's icon while its image is loading: from the icon cache's full
  // drawings, else made once (fitted, with the shadow) and kept there.
  const bool folder = Info->ItemKind == 2 || Info->ItemKind == 3;
  if (fIconCache) {
    TVXBitmap* cached = nullptr;
    // A hit is drawn as it is: the kept drawing already includes the fitting and the shadow.
    if (fIconCache->RetrieveFromCache(citFullDraw, Info->FileName, folder, cached, false) && cached != nullptr) {
      ImageRect = drawCentred(cached, true);
      return true;
    }
  }
  TVXBitmap icon;
  uint8_t kind = Info->ItemKind;
  BuildItemIcon(&icon, idx, kind);
  if (icon.Width() < 1 || icon.Height() < 1) return false;
  // Folders get no shadow in this drawing, whatever the shadow setting says.
  const bool shadow = fSoftShadow && fSoftShadow->Enabled && !folder;
  const int32_t m = shadow ? mvpShadowMargin(*fSoftShadow, ps.BoxH) : 0;
  int32_t w = icon.Width(), h = icon.Height();
  const int32_t maxW = std::max(1, ps.BoxW - m), maxH = std::max(1, ps.BoxH - m);
  // Icons are only ever made smaller here: one of 48 x 48 keeps its size in a box of 140 x 140,
  // while one of 256 x 256 is fitted.
  if (w > maxW || h > maxH) VXFitSize(icon.Width(), icon.Height(), maxW, maxH, w, h);
  TVXBitmap drawing;
  if (!drawing.Allocate(w, h, icon.PixelFormat())) return false;
  if (icon.HasAlphaChannel()) (void)drawing.AlphaChannel();
  VXResampleInto(&icon, &drawing, ps.Filter, TVXProgressEvent(), nullptr);
  if (m > 0) {
    if (drawing.PixelFormat() != vx24RGB) drawing.SetPixelFormat(vx24RGB);
    VXRenderSoftShadow(&drawing, fSoftShadow->OffsetX, fSoftShadow->OffsetY, fSoftShadow->Radius,
                       fSoftShadow->Intensity, true, fSoftShadow->ShadowColor, 1, TVXProgressEvent(), nullptr);
  }
  // Saved after the shadow is added, so that a later hit needs no further work.
  if (fIconCache) fIconCache->SaveToCache(&drawing, citFullDraw, Info->FileName, folder);
  ImageRect = drawCentred(&drawing, true);
  return true;
}

}  // namespace varnexa
