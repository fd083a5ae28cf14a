// One entry at a time: loading an entry's image from a file or a stream
// through the grid's own front end, saving it, removing blank and duplicate
// pages, and the frames of a morph between two viewers' images.

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "multiview/mview_loader.h"
#include "multiview/varnexa_mview.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"
#include "procfront/proc_component.h"
#include "procfront/resample_front.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Lets the front end go of a bitmap before either is freed.
struct MefDetach {
  TVarnexaIO& io;
  ~MefDetach() { io.SetAttachedVXBitmap(nullptr); }
};

// Holds the grid's refreshes back until it goes.
struct MefUpdateLock {
  explicit MefUpdateLock(TVXCustomMView& View) : view(View), alive(View.AliveToken()) { View.LockUpdate(); }
  ~MefUpdateLock() {
    if (*alive) (void)view.UnlockUpdate();
  }
  MefUpdateLock(const MefUpdateLock&) = delete;
  MefUpdateLock& operator=(const MefUpdateLock&) = delete;
  TVXCustomMView& view;
  std::shared_ptr<bool> alive;
};

// Source resampled to Width x Height as 24-bit pixels with an alpha channel
// (full where the source has none) when WithAlpha.
bool mefScaledFrame(TVXBitmap& Source, int32_t Width, int32_t Height, bool WithAlpha, TVXBitmap& Out) {
  TVXBitmap work;
  work.Assign(static_cast<TObject*>(&Source));
  if (work.PixelFormat() != vx24RGB && !work.SetPixelFormat(vx24RGB)) return false;
  if (WithAlpha && !work.HasAlphaChannel()) (void)work.AlphaChannel();
  if (work.Width() == Width && work.Height() == Height) {
    Out.Assign(static_cast<TObject*>(&work));
  } else {
    if (!Out.Allocate(Width, Height, vx24RGB)) return false;
    VXResampleInto(&work, &Out, rfFastLinear, nullptr, nullptr);
  }
  if (WithAlpha && !Out.HasAlphaChannel()) (void)Out.AlphaChannel();
  return Out.Width() == Width && Out.Height() == Height && Out.PixelFormat() == vx24RGB;
}

// (1 - T) x A + T x B, byte by byte, rounded.
void mefBlendRows(const uint8_t* A, const uint8_t* B, uint8_t* Out, int32_t Bytes, double T) {
  for (int32_t i = 0; i < Bytes; ++i) Out[i] = static_cast<uint8_t>(std::lround(A[i] + (B[i] - A[i]) * T));
}

}  // namespace

// ---- loading into an entry ----------------------------------------------------------------------------

bool TVXCustomMView::loadEntryImage(int32_t idx, TStream* Stream, const std::string& FileName,
                                    int32_t SourceImageIndex, int32_t FileFormat) {
  if (!validIndex(idx) || SourceImageIndex < 0 || !fIO) return false;
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  // A background job for this entry would store its own result over ours.
  fLoader->CancelEntry(idx);
  // The selected image lent out goes back before its entry is replaced.
  if (fLentBitmap != nullptr && lentIndex() == idx) giveBackLentImage();
  bool loaded = false;
  {
    TCriticalSectionLock lock(loaderLock());
    TVXBitmap target;
    fIO->SetAttachedVXBitmap(&target);
    MefDetach detach{*fIO};
    TIOParams& params = *fIO->Params();
    params.SetDefaultParams();
    params.SetImageIndex(SourceImageIndex);
    fIO->SetBackground(entry(idx)->Background);
    fIO->OnProgress = published != nullptr ? published->OnIOProgress : TVXProgressEvent{};
    if (published != nullptr) {
      params.SetEnableAdjustOrientation(published->EnableAdjustOrientation());
      if (published->OnCreateParams) published->OnCreateParams(this, idx, &params);
    }
    try {
      if (Stream != nullptr)
        loaded = fIO->LoadFromStream(Stream, FileFormat);
      else if (FileFormat != 0)
        loaded = fIO->LoadFromFileFormat(FileName, FileFormat);
      else if (published != nullptr && published->IOOptionsEx().Contains(vxixLoadOnlyByFileExt))
        loaded = fIO->LoadFromFile(FileName, false);
      else
        loaded = fIO->LoadFromFileAuto(FileName);
    } catch (const std::exception&) {
      loaded = false;
    }
    loaded = loaded && !fIO->Aborting() && !target.IsEmpty() && validIndex(idx);
    if (loaded) {
      TVXImageInfo* info = entry(idx);
      if (fStoreType != vxtNormal) {
        // A thumbnail keeps no Photoshop resources, which can be as large
        // as the image.
        params.TIFF_PhotoshopImageResources.clear();
        params.TIFF_PhotoshopImageSourceData.clear();
      }
      if (fImageList->ParamsEnabled())
        if (TIOParams* kept = fImageList->GetParams(idx)) kept->Assign(&params);
      info->Background = fIO->Background();
      // An entry that showed an icon holds an image now.
      if (info->ItemKind == 1 || info->ItemKind == 4) info->ItemKind = 0;
      SetVXBitmapEx(idx, &target);
      if (params.OriginalWidth > 0 && params.OriginalHeight > 0) {
        fImageList->SetImageOriginalWidth(idx, params.OriginalWidth);
        fImageList->SetImageOriginalHeight(idx, params.OriginalHeight);
      }
      if (VXGetGlobalSettings()->UseEXIFDateTime) {
        const TDateTime taken = params.EXIF_DateTimeOriginal2();
        if (taken > 0) info->CreateDate = taken;
      }
      // The file becomes the entry's source when it had none.
      if (Stream == nullptr && info->FileName.empty() && info->ID == -1) info->FileName = FileName;
    }
  }
  if (!loaded) return false;
  dropDisplayCache(idx);
  UpdateEx(false);
  return true;
}

// ---- saving an entry --------------------------------------------------------------------------------

namespace {

// Saves entry idx of View from a copy of its image (a save may change the
// pixel format of what it writes), with the entry's parameters. False
// without an image, when the save failed or raised.
template <class Save>
bool mefSaveEntry(TVarnexaMView& View, TVXCustomMultiBitmap& List, int32_t idx, bool FullResolution,
                  Save&& SaveThrough) {
  TVXBitmap copy;
  View.CopyToVXBitmap(idx, &copy, FullResolution);
  if (copy.IsEmpty()) return false;
  TVarnexaIO io(nullptr);
  io.OnProgress = View.OnIOProgress;
  io.SetAttachedVXBitmap(&copy);
  MefDetach detach{io};
  if (List.ParamsEnabled())
    if (TIOParams* kept = List.GetParams(idx)) io.Params()->Assign(kept);
  try {
    io.SetAborting(false);
    SaveThrough(io);
  } catch (const std::exception&) {
    return false;
  }
  return !io.Aborting();
}

}  // namespace

bool TVarnexaMView::GetImageToFile(int32_t idx, const std::string& FileName) {
  if (!validIndex(idx) || FileName.empty()) return false;
  // The front end writes a new file that takes the old one's place only
  // when it was written whole.
  return mefSaveEntry(*this, *fImageList, idx, fLoader->CanBeLoaded(idx),
                      [&](TVarnexaIO& io) { io.SaveToFile(FileName); });
}

bool TVarnexaMView::GetImageToStream(int32_t idx, TStream* Stream, int32_t ImageFormat) {
  if (!validIndex(idx) || Stream == nullptr) return false;
  return mefSaveEntry(*this, *fImageList, idx, fLoader->CanBeLoaded(idx),
                      [&](TVarnexaIO& io) { io.SaveToStream(Stream, ImageFormat); });
}

// ---- blank and duplicate pages --------------------------------------------------------------------------

int32_t TVarnexaMView::RemoveBlankPages(double Tolerance, bool Complete, bool LeftToRight) {
  const std::shared_ptr<bool> alive = fAlive;
  TVarnexaProc proc(nullptr);
  int32_t removed = 0;
  int32_t i = LeftToRight ? 0 : ImageCount() - 1;
  while (LeftToRight ? i < ImageCount() : i >= 0) {
    // The test of the multi-image container: the share of the most frequent
    // colour. Entries that hold no picture (folders, icons) are not blank.
    bool blank = false;
    if (entry(i)->ItemKind == 0) {
      TCriticalSectionLock lock(loaderLock());
      TVXBitmap* bitmap = GetTVXBitmap(i, false);
      if (bitmap != nullptr) {
        double share = -1;
        if (entry(i)->ItemKind == 0) {
          TRGB colour{};
          try {
            proc.SetAttachedVXBitmap(bitmap);
            share = proc.GetDominantColor(colour);
          } catch (const std::exception&) {
            share = -1;
          }
          proc.SetAttachedVXBitmap(nullptr);
        }
        ReleaseBitmap(i, false);
        blank = share >= 0 && Tolerance >= 1.0 - share / 100.0;
      }
    }
    if (blank) {
      (void)deleteEntry(i, false);
      if (!*alive) return removed;
      ++removed;
      if (!LeftToRight) --i;
    } else {
      if (!Complete) break;
      i += LeftToRight ? 1 : -1;
    }
  }
  if (removed > 0) {
    UpdateEx(false, fSelectedImageAlwaysVisible);
    if (*alive) listChanged();
  }
  return removed;
}

int32_t TVarnexaMView::RemoveDuplicates() {
  const std::shared_ptr<bool> alive = fAlive;
  std::set<std::string> seen;
  int32_t removed = 0;
  int32_t i = 0;
  while (i < ImageCount()) {
    // The digest of the stored pixels, as the multi-image container compares.
    std::string digest;
    if (entry(i)->ItemKind == 0) {
      TCriticalSectionLock lock(loaderLock());
      fLoader->PrepareForPixels(i, false);
      if (entry(i)->ItemKind == 0 && entry(i)->Image != nullptr) digest = fImageList->GetImageHash(i);
    }
    if (!digest.empty() && !seen.insert(digest).second) {
      (void)deleteEntry(i, false);
      if (!*alive) return removed;
      ++removed;
    } else {
      ++i;
    }
  }
  if (removed > 0) {
    UpdateEx(false, fSelectedImageAlwaysVisible);
    if (*alive) listChanged();
  }
  return removed;
}

// ---- morphing -----------------------------------------------------------------------------------------------

void TVarnexaMView::CreateMorphingSequence(TVarnexaView* Source, TVarnexaView* Target, int32_t FramesCount) {
  if (Source == nullptr || Target == nullptr || FramesCount <= 0) return;
  TVXBitmap* from = Source->VXBitmap();
  TVXBitmap* to = Target->VXBitmap();
  if (from == nullptr || to == nullptr || from->IsEmpty() || to->IsEmpty()) return;
  const bool alpha = from->HasAlphaChannel() || to->HasAlphaChannel();
  const std::shared_ptr<bool> alive = fAlive;
  MefUpdateLock lock(*this);
  for (int32_t k = 0; k < FramesCount; ++k) {
    const double t = FramesCount == 1 ? 0.5 : double(k) / double(FramesCount - 1);
    // The frame's size glides from the source's to the target's.
    const auto between = [t](int32_t A, int32_t B) {
      return std::max<int32_t>(1, static_cast<int32_t>(std::lround(A + (B - A) * t)));
    };
    const int32_t w = between(from->Width(), to->Width());
    const int32_t h = between(from->Height(), to->Height());
    TVXBitmap a, b, frame;
    if (!mefScaledFrame(*from, w, h, alpha, a) || !mefScaledFrame(*to, w, h, alpha, b)) return;
    if (!frame.Allocate(w, h, vx24RGB)) return;
    for (int32_t y = 0; y < h; ++y)
      mefBlendRows(static_cast<const uint8_t*>(a.ScanLine(y)), static_cast<const uint8_t*>(b.ScanLine(y)),
                   static_cast<uint8_t*>(frame.ScanLine(y)), w * 3, t);
    if (alpha) {
      TVXBitmap* fa = frame.AlphaChannel();
      TVXBitmap* aa = a.AlphaChannel();
      TVXBitmap* ba = b.AlphaChannel();
      if (fa != nullptr && aa != nullptr && ba != nullptr)
        for (int32_t y = 0; y < h; ++y)
          mefBlendRows(static_cast<const uint8_t*>(aa->ScanLine(y)), static_cast<const uint8_t*>(ba->ScanLine(y)),
                       static_cast<uint8_t*>(fa->ScanLine(y)), w, t);
    }
    const int32_t idx = ImageCount();
    InsertImageEx(idx, imsNever);
    if (!*alive) return;
    SetVXBitmapEx(idx, &frame);
    listAdded(idx);
    if (!*alive) return;
  }
  listChanged();
}

}  // namespace varnexa
