// TVarnexaProc: attachment to an image source and the operation protocol.

#include "procfront/proc_component.h"

#include <algorithm>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/lists.h"
#include "procfront/dialog_params.h"

namespace varnexa {

namespace {

// Keeps one working bitmap in step with the attached image source and brackets image operations
// between Begin and End calls. fWorkingBitmap either borrows the source's own bitmap or points at
// fOwnedWorkingBitmap, which can wrap the pixels of a platform bitmap. A Begin call checks the
// format, resolves the selection and may hand out a copy of the mask's box; the matching End call
// must take that copy back, because it frees it. When a viewer or image control goes away,
// Notification or viewerBitmapChanged puts an empty owned bitmap in its place.
constexpr const char* kNoLayerBitmap = "Active layer does not contain bitmap";

}  // namespace

// Undo recording starts switched on only with an owner. The empty owned bitmap gives
// fWorkingBitmap a valid target before anything is attached.
TVarnexaProc::TVarnexaProc(TComponent* Owner)
    : TComponent(Owner),
      fAutoUndo(Owner != nullptr),
      fPreviewFont(std::make_unique<TFont>()),
      fIPDialogParams(std::make_unique<TIPDialogParams>()),
      fPreviewsLog(std::make_unique<TStringList>()),
      fUndoStore(std::make_unique<TVXUndoStore>()),
      fRedoStore(std::make_unique<TVXUndoStore>()) {
  newOwnedWorkingBitmap();
}

// Bitmap is borrowed and must outlive its use here. With nullptr there is no working bitmap at
// all, and CheckLayerBitmap raises.
std::unique_ptr<TVarnexaProc> TVarnexaProc::CreateFromBitmap(TVXBitmap* Bitmap) {
  auto proc = std::make_unique<TVarnexaProc>(nullptr);
  proc->SetAttachedVXBitmap(Bitmap);
  return proc;
}

// With nullptr, unlike the TVXBitmap form, an empty working bitmap remains.
std::unique_ptr<TVarnexaProc> TVarnexaProc::CreateFromBitmap(TBitmap* Bitmap) {
  auto proc = std::make_unique<TVarnexaProc>(nullptr);
  proc->SetAttachedBitmap(Bitmap);
  return proc;
}

TVarnexaProc::~TVarnexaProc() {
  // The callback registered with the viewer captures this component, so it has to be withdrawn
  // before the object is gone.
  detachViewer();
  fUndoStore->ClearAll();
  fRedoStore->ClearAll();
}

// ---- attachment ---------------------------------------------------------------------

void TVarnexaProc::detachViewer() {
  // The flag, not the handle's value, tells whether a registration exists. Callers clear
  // fAttachedVarnexa afterwards, since the call goes through it.
  if (fAttachedVarnexa != nullptr && fViewChangeRegistered) fAttachedVarnexa->UnregisterBitmapChange(fViewChangeHandle);
  fViewChangeRegistered = false;
  fViewChangeHandle = 0;
}

void TVarnexaProc::newOwnedWorkingBitmap() {
  // This destroys the previous owned bitmap, so a pointer obtained earlier from AttachedVXBitmap
  // becomes stale; fWorkingBitmap is repointed at once.
  fOwnedWorkingBitmap = std::make_unique<TVXBitmap>();
  fWorkingBitmap = fOwnedWorkingBitmap.get();
}

// Giving the same viewer again is not a no-op: the callback is registered anew and the current
// bitmap fetched again, while the free notification is kept.
void TVarnexaProc::SetAttachedVarnexa(IVXProcViewer* Value) {
  if (Value != nullptr) forgetTImage();
  detachViewer();
  if (fAttachedVarnexa != Value) forgetViewerComponent();
  fAttachedVarnexa = Value;
  if (Value == nullptr) {
    fAttachedBitmap = nullptr;
    newOwnedWorkingBitmap();
    return;
  }
  fOwnedWorkingBitmap.reset();
  fAttachedBitmap = nullptr;
  fWorkingBitmap = Value->CurrentImageBitmap();
  // No current image means the viewer works on a platform bitmap, which an owned bitmap then
  // wraps. A non-null fAttachedBitmap beside a viewer marks this mode for viewerBitmapChanged.
  if (fWorkingBitmap == nullptr) {
    fAttachedBitmap = Value->LegacyBitmap();
    newOwnedWorkingBitmap();
    if (fAttachedBitmap != nullptr) (void)fWorkingBitmap->EncapsulateTBitmap(fAttachedBitmap, true);
  }
  // Asked of the viewer, so that its end is told also when both have one
  // owner; kept, because a viewer on its way out is not asked again.
  if (TComponent* viewer = Value->ViewerComponent(); viewer != nullptr && viewer != fAttachedViewerComponent) {
    forgetViewerComponent();
    fAttachedViewerComponent = viewer;
    viewer->FreeNotification(this);
  }
  fViewChangeHandle =
      Value->RegisterBitmapChange([this](TObject* Sender, bool Destroying) { viewerBitmapChanged(Sender, Destroying); });
  fViewChangeRegistered = true;
}

void TVarnexaProc::SetAttachedVXBitmap(TVXBitmap* Value) {
  // Clearing this property must not cut off a viewer or image control that supplies the image, so
  // nullptr is ignored then.
  if (Value == nullptr && (fAttachedVarnexa != nullptr || fAttachedTImage != nullptr)) return;
  if (Value != nullptr) forgetTImage();
  fAttachedBitmap = nullptr;
  fOwnedWorkingBitmap.reset();
  fWorkingBitmap = Value;
  if (Value != nullptr && fAttachedVarnexa != nullptr) {
    // Unregistering comes first because it still calls through fAttachedVarnexa.
    detachViewer();
    forgetViewerComponent();
    fAttachedVarnexa = nullptr;
  }
}

void TVarnexaProc::SetAttachedBitmap(TBitmap* Value) {
  if (Value == nullptr && (fAttachedVarnexa != nullptr || fAttachedTImage != nullptr)) return;
  if (Value != nullptr) forgetTImage();
  fAttachedBitmap = Value;
  // This changes the caller's bitmap itself, and it must happen before the wrapping below reads
  // its pixels.
  if (Value != nullptr && Value->PixelFormat() == pfDevice) Value->SetPixelFormat(pf24bit);
  // A borrowed working bitmap belongs to a viewer or a caller; wrapping over it would alter their
  // object, so an owned one takes its place.
  if (fOwnedWorkingBitmap == nullptr) newOwnedWorkingBitmap();
  if (Value != nullptr) {
    (void)fWorkingBitmap->EncapsulateTBitmap(Value, true);
    if (fAttachedVarnexa != nullptr) {
      detachViewer();
      forgetViewerComponent();
      fAttachedVarnexa = nullptr;
    }
  } else {
    // The working bitmap object stays, without an image, whereas SetAttachedVXBitmap(nullptr)
    // leaves a null pointer.
    fWorkingBitmap->FreeImage(true);
  }
}

void TVarnexaProc::forgetViewerComponent() {
  // Works from the stored component, so the viewer interface is not called here.
  if (fAttachedViewerComponent == nullptr) return;
  RemoveFreeNotification(fAttachedViewerComponent);
  fAttachedViewerComponent = nullptr;
}

void TVarnexaProc::forgetTImage() {
  if (fAttachedTImage == nullptr) return;
  RemoveFreeNotification(fAttachedTImage);
  fAttachedTImage = nullptr;
}

void TVarnexaProc::SetAttachedTImage(TImage* Value) {
  // Assigning the same control again does not wrap its picture's bitmap anew.
  if (Value == fAttachedTImage) return;
  forgetTImage();
  // Reached only when a control was attached, as nullptr against nullptr has already returned.
  if (Value == nullptr) {
    if (fAttachedBitmap != nullptr) fAttachedBitmap = nullptr;
    if (fOwnedWorkingBitmap == nullptr) newOwnedWorkingBitmap();
    fWorkingBitmap->FreeImage(true);
    return;
  }
  // Attaching a platform bitmap clears the control, so the control is stored
  // after the picture's bitmap is wrapped.
  SetAttachedBitmap(Value->Picture()->Bitmap());
  fAttachedTImage = Value;
  Value->FreeNotification(this);
}

void TVarnexaProc::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fAttachedTImage) {
    // The control's picture bitmap goes with it: the working bitmap must not
    // keep addressing its pixels.
    fAttachedTImage = nullptr;
    fAttachedBitmap = nullptr;
    newOwnedWorkingBitmap();
    return;
  }
  // The null test matters: without a known viewer component the stored pointer is null too, and a
  // null AComponent would match it.
  if (Operation == opRemove && AComponent != nullptr && AComponent == fAttachedViewerComponent) {
    // The viewer is going: it is not called any more (it drops its own
    // callbacks).
    fViewChangeRegistered = false;
    fViewChangeHandle = 0;
    fAttachedViewerComponent = nullptr;
    fAttachedVarnexa = nullptr;
    fAttachedBitmap = nullptr;
    newOwnedWorkingBitmap();
  }
}

void TVarnexaProc::viewerBitmapChanged(TObject* /*Sender*/, bool Destroying) {
  // A callback that arrives after Notification has dropped the viewer ends here.
  if (fAttachedVarnexa == nullptr) return;
  if (Destroying) {
    // The viewer drops its list of callbacks itself while it goes.
    fViewChangeRegistered = false;
    // fAttachedViewerComponent stays set, so the component's later removal notice is still
    // recognised by Notification, which clears it.
    fAttachedVarnexa = nullptr;
    fAttachedBitmap = nullptr;
    newOwnedWorkingBitmap();
    return;
  }
  // In platform bitmap mode the viewer may have switched to another bitmap object, so the pointer
  // is read again before wrapping.
  if (fAttachedBitmap != nullptr) {
    fAttachedBitmap = fAttachedVarnexa->LegacyBitmap();
    if (fOwnedWorkingBitmap == nullptr) newOwnedWorkingBitmap();
    if (fAttachedBitmap != nullptr) (void)fWorkingBitmap->EncapsulateTBitmap(fAttachedBitmap, true);
  } else if (fOwnedWorkingBitmap == nullptr) {
    // The borrowed pointer is refreshed; it may become null, which the protocol methods test for.
    fWorkingBitmap = fAttachedVarnexa->CurrentImageBitmap();
  }
}

void TVarnexaProc::rewrapAttachedBitmap() {
  // The platform bitmap can be changed by its owner between operations, so format checks and
  // GetReSel wrap it again first. Borrowed TVXBitmaps need nothing.
  if (fAttachedBitmap != nullptr && fWorkingBitmap != nullptr)
    (void)fWorkingBitmap->EncapsulateTBitmap(fAttachedBitmap, false);
}

// ---- properties ------------------------------------------------------------------------

TColor TVarnexaProc::Background() {
  // While a viewer is attached its colour counts; fBackground keeps its earlier value and applies
  // again after detaching.
  return fAttachedVarnexa != nullptr ? fAttachedVarnexa->Background() : fBackground;
}

void TVarnexaProc::SetBackground(TColor Value) {
  if (fAttachedVarnexa != nullptr)
    fAttachedVarnexa->SetBackground(Value);
  else
    fBackground = Value;
}

bool TVarnexaProc::Selected() {
  if (fAttachedVarnexa != nullptr) return fAttachedVarnexa->HasSelection();
  // Setting fSelected is not enough: with the initial all-zero rectangle the answer is still
  // false.
  return fSelected && fSelectedRect.Right > 0 && fSelectedRect.Bottom > 0;
}

TRect TVarnexaProc::SelectedRect() {
  const int32_t w = fWorkingBitmap != nullptr ? fWorkingBitmap->Width() : 0;
  const int32_t h = fWorkingBitmap != nullptr ? fWorkingBitmap->Height() : 0;
  if (fAttachedVarnexa != nullptr) {
    // Mask bounds are inclusive and the result is exclusive, hence the + 1 below: a mask over
    // columns 10 to 19 gives Left 10 and Right 20.
    TVXMask* mask = fAttachedVarnexa->SelectionMask();
    if (fAttachedVarnexa->HasSelection() && mask != nullptr && !mask->IsEmpty())
      return TRect{mask->X1(), mask->Y1(), mask->X2() + 1, mask->Y2() + 1};
  } else if (fSelected) {
    // Clips to the image: (-5, -5, 50, 50) on a 40 x 30 image becomes (0, 0, 40, 30).
    return TRect{std::max(fSelectedRect.Left, 0), std::max(fSelectedRect.Top, 0), std::min(fSelectedRect.Right, w),
                 std::min(fSelectedRect.Bottom, h)};
  }
  return TRect{0, 0, w, h};
}

// ---- protocol -----------------------------------------------------------------------------

void TVarnexaProc::Update() {
  if (fWorkingBitmap == nullptr) return;
  // A platform bitmap has no alpha channel to take the result's alpha.
  if (fAttachedBitmap != nullptr) fWorkingBitmap->RemoveAlphaChannel(false, clWhite);
  fWorkingBitmap->Changed();
  // The viewer comes first even in platform bitmap mode, where fAttachedBitmap is set as well;
  // SetModified is for a bitmap attached without a viewer.
  if (fAttachedVarnexa != nullptr)
    fAttachedVarnexa->ImageEdited();
  else if (fAttachedBitmap != nullptr)
    fAttachedBitmap->SetModified(true);
}

void TVarnexaProc::CheckLayerBitmap() {
  // Waiting comes before the test, because a layer still loading could otherwise be reported as
  // having no bitmap.
  if (fAttachedVarnexa != nullptr) fAttachedVarnexa->WaitBackgroundLoading();
  if (fWorkingBitmap == nullptr || (fAttachedVarnexa != nullptr && !fAttachedVarnexa->LayerHasBitmap()))
    throw EVXException(kNoLayerBitmap);
}

bool TVarnexaProc::PrepareBitmap(const TVXPixelFormatSet& AllowedFormats, bool CheckLayer) {
  if (fAttachedVarnexa != nullptr) fAttachedVarnexa->WaitBackgroundLoading();
  if (CheckLayer) CheckLayerBitmap();
  if (fWorkingBitmap == nullptr) return false;
  // Must precede the check, so that the format tested, and perhaps converted, is that of the
  // platform bitmap as it is now.
  rewrapAttachedBitmap();
  return fWorkingBitmap->CheckFormat(AllowedFormats, fAutoConvertFormat);
}

bool TVarnexaProc::formatAcceptable(const TVXPixelFormatSet& AllowedFormats) {
  if (fWorkingBitmap == nullptr) return false;
  rewrapAttachedBitmap();
  // Predicts the answer of the format check without converting. For a vx8g image and a set holding
  // only vx24RGB it is true with fAutoConvertFormat and false without. An empty set accepts any
  // format.
  return fAutoConvertFormat || AllowedFormats.Empty() || AllowedFormats.Contains(fWorkingBitmap->PixelFormat());
}

bool TVarnexaProc::GetReSel(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TPoint*& PolySel,
                            int32_t& PolySelCount, TVXMask*& Mask) {
  rewrapAttachedBitmap();
  PolySel = nullptr;
  PolySelCount = 0;
  Mask = nullptr;
  x1 = 0;
  y1 = 0;
  x2 = fWorkingBitmap != nullptr ? fWorkingBitmap->Width() : 0;
  y2 = fWorkingBitmap != nullptr ? fWorkingBitmap->Height() : 0;
  if (fAttachedVarnexa != nullptr) {
    // Mask is handed out even when the result is false, so callers test it for null and for
    // emptiness instead of relying on the result.
    Mask = fAttachedVarnexa->SelectionMask();
    if (!fAttachedVarnexa->HasSelection()) return false;
    if (Mask != nullptr && !Mask->IsEmpty()) {
      x1 = Mask->X1();
      y1 = Mask->Y1();
      x2 = Mask->X2() + 1;
      y2 = Mask->Y2() + 1;
    }
    PolySel = fAttachedVarnexa->PolySelection(PolySelCount);
    return true;
  }
  // Without a viewer Mask stays null: a plain rectangle limits the work by coordinates alone, and
  // no copy is made for it.
  if (fSelected && fSelectedRect.Right > 0 && fSelectedRect.Bottom > 0) {
    const TRect r = SelectedRect();
    x1 = r.Left;
    y1 = r.Top;
    x2 = r.Right;
    y2 = r.Bottom;
    return true;
  }
  return false;
}

// On false, ProcBitmap, Mask and the coordinates have not been set, and the End call must not
// follow.
bool TVarnexaProc::BeginImageProcessing(const TVXPixelFormatSet& AllowedFormats, int32_t& x1, int32_t& y1,
                                        int32_t& x2, int32_t& y2, const std::string& OpName,
                                        TVXBitmap*& ProcBitmap, TVXMask*& Mask, int32_t OpID, bool ExtractROI) {
  CheckLayerBitmap();
  // An operation the format check will refuse changes nothing, so it must
  // not leave an undo step behind either. The step is still taken before any
  // automatic conversion, so it holds the image as the user left it.
  if (!formatAcceptable(AllowedFormats)) return false;
  if (fAutoUndo) SaveUndo(OpName, vxuImage, true, OpID);
  // An automatic conversion happens here, after the undo step was taken.
  if (!PrepareBitmap(AllowedFormats, true)) return false;
  const TPoint* poly = nullptr;
  int32_t polyCount = 0;
  (void)GetReSel(x1, y1, x2, y2, poly, polyCount, Mask);
  ProcBitmap = fWorkingBitmap;
  // The core then works on a copy of the mask's box with coordinates starting at 0, and pixels
  // outside the mask are sorted out at write-back.
  if (ExtractROI && Mask != nullptr && !Mask->IsEmpty()) {
    auto roi = std::make_unique<TVXBitmap>(fWorkingBitmap, TRect{Mask->X1(), Mask->Y1(), Mask->X2(), Mask->Y2()});
    x1 = 0;
    y1 = 0;
    x2 = roi->Width();
    y2 = roi->Height();
    // Ownership passes to the caller as a raw pointer until EndImageProcessing takes it back.
    ProcBitmap = roi.release();
  }
  return true;
}

void TVarnexaProc::EndImageProcessing(TVXBitmap* ProcBitmap, TVXMask* Mask) {
  // A bitmap other than the working one is taken for the copy made at the start, so the attachment
  // must not change between the two calls.
  if (ProcBitmap != nullptr && ProcBitmap != fWorkingBitmap) {
    // Owned from here on, so the copy is freed even if the write-back throws.
    std::unique_ptr<TVXBitmap> roi(ProcBitmap);
    if (Mask != nullptr) {
      Mask->CopyVXBitmap(fWorkingBitmap, roi.get(), false, true, false);
      TVXBitmap* alpha = roi->AlphaChannelOpt();
      if (alpha != nullptr) {
        // Brings the full-opacity state up to date with the pixels before Full is asked below.
        alpha->SyncFull();
        // A box that came out all opaque still goes back when the image has
        // an alpha channel: the operation may have made transparent pixels
        // opaque. An image without one gets one only for transparency.
        if (!alpha->Full() || fWorkingBitmap->HasAlphaChannel()) {
          Mask->CopyVXBitmapAlpha(fWorkingBitmap, roi.get(), false, true);
          // The write-back changed the image's alpha pixels, so its own state needs the same
          // update.
          fWorkingBitmap->AlphaChannel()->SyncFull();
        }
      }
    }
  }
  Update();
}

bool TVarnexaProc::BeginImageAnalysis(const TVXPixelFormatSet& AllowedFormats, int32_t& x1, int32_t& y1,
                                      int32_t& x2, int32_t& y2, TVXBitmap*& ProcBitmap, TVXMask*& Mask) {
  // A measurement of no image answers "nothing" instead of raising: the
  // analysis operations tell a missing image by their result.
  if (fAttachedVarnexa != nullptr) fAttachedVarnexa->WaitBackgroundLoading();
  // The same condition as in CheckLayerBitmap, answered with false instead of an exception.
  if (fWorkingBitmap == nullptr || (fAttachedVarnexa != nullptr && !fAttachedVarnexa->LayerHasBitmap())) return false;
  // No undo step is taken, yet with fAutoConvertFormat this can still convert the attached image
  // itself.
  if (!PrepareBitmap(AllowedFormats, false)) return false;
  const TPoint* poly = nullptr;
  int32_t polyCount = 0;
  (void)GetReSel(x1, y1, x2, y2, poly, polyCount, Mask);
  ProcBitmap = fWorkingBitmap;
  if (Mask != nullptr && !Mask->IsEmpty()) {
    auto roi = std::make_unique<TVXBitmap>(fWorkingBitmap, TRect{Mask->X1(), Mask->Y1(), Mask->X2(), Mask->Y2()});
    // Only the copy loses its alpha channel; the image keeps its own.
    roi->RemoveAlphaChannel(false, clWhite);
    x1 = 0;
    y1 = 0;
    x2 = roi->Width();
    y2 = roi->Height();
    // The caller owns this copy until EndImageAnalysis frees it.
    ProcBitmap = roi.release();
  }
  return true;
}

void TVarnexaProc::EndImageAnalysis(TVXBitmap* ProcBitmap) {
  // The working bitmap is spared because it belongs to the attachment; deleting nullptr does
  // nothing.
  if (ProcBitmap != fWorkingBitmap) delete ProcBitmap;
}

void TVarnexaProc::CheckLegacyBitmap(TVXPixelFormat PixelFormat) {
  // A non-null current image means the viewer is not in platform bitmap mode, so there is nothing
  // to switch off.
  if (fAttachedVarnexa == nullptr || fAttachedVarnexa->CurrentImageBitmap() != nullptr) return;
  switch (PixelFormat) {
    case vx8p:
    case vx16g:
    case vx32f:
    case vxCMYK:
    case vx48RGB:
    case vxCIELab:
      fAttachedVarnexa->SetLegacyBitmapMode(false);
      break;
    default:
      break;
  }
}

TProgressRec TVarnexaProc::MakeProgress() {
  TProgressRec rec;
  rec.fOnProgress = OnProgress;
  rec.Sender = this;
  return rec;
}

void TVarnexaProc::DoFinishWork() {
  // The handlers are tested separately, so either may be missing. The 100 goes out first, letting
  // a progress display complete before the end is announced.
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

}  // namespace varnexa
