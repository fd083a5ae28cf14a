// TVarnexaIO: construction, the attachment model, the parameter set in use
// and the plain properties.

#include "io/varnexa_io.h"

#include <mutex>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/document_writers.h"
#include "io/io_thread_p.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "io/varnexa_io_hooks.h"
#include "io/varnexa_io_p.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/graphics.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// Builds and takes down the component and tracks the image it works on. That image is lent by a
// viewer or a caller, or is the component's own, which may wrap a platform bitmap or an image
// control's picture. Attaching a new source first lets go of the viewer and control before it, and
// when either is destroyed a new own image takes its place. The parameter set in use follows the
// image. Acquisition parts come from factories that must be installed before the component is
// constructed.
IoAcquisitionFactories& acquisitionFactories() {
  static IoAcquisitionFactories factories;
  return factories;
}

// The debug log's name as the application set it (the log itself keeps the
// full path).
struct PrintLogName {
  std::mutex mutex;
  std::string name;
};

// One state serves the whole process, so the log name is shared between components and its
// accessors take the mutex.
PrintLogName& printLogName() {
  static PrintLogName state;
  return state;
}

}  // namespace

// The constructor calls the factories once, so a change here affects components constructed
// afterwards.
void installIoAcquisitionFactories(const IoAcquisitionFactories& Factories) noexcept {
  acquisitionFactories() = Factories;
}

const IoAcquisitionFactories& ioAcquisitionFactories() noexcept { return acquisitionFactories(); }

// ---- construction ----------------------------------------------------------------------------

TVarnexaIO::Impl::Impl(TVarnexaIO& Owner) : owner(&Owner) {}
TVarnexaIO::Impl::~Impl() = default;

TVarnexaIO::TVarnexaIO(TComponent* Owner) : TComponent(Owner), fImpl(std::make_unique<Impl>(*this)) {
  // The image comes first: the parameter set reads its size while it takes
  // its defaults.
  fImpl->image.takeNewOwnImage();
  // The lock exists before the parameter set and the acquisition parts are handed this component.
  fImpl->work.threadsCS = std::make_unique<TCriticalSection>();
  fImpl->image.params = std::make_unique<TIOParams>(this);
  const IoAcquisitionFactories& factories = ioAcquisitionFactories();
  // Each factory is optional; where one is missing, its accessor returns null.
  if (factories.CreateAcquireParams != nullptr) fImpl->acquisition.params = factories.CreateAcquireParams(this);
  if (factories.CreateTwainParams != nullptr) fImpl->acquisition.twain = factories.CreateTwainParams(this);
  if (factories.CreateDCIMParams != nullptr) fImpl->acquisition.dcim = factories.CreateDCIMParams(this);
  if (fImpl->acquisition.params != nullptr) {
    // The acquisition front end gets plain pointers to the other two, which this component goes on
    // owning. Either may be null when its factory is missing.
    fImpl->acquisition.params->SetAttachedTwainParams(fImpl->acquisition.twain.get());
    fImpl->acquisition.params->SetAttachedDCIMParams(fImpl->acquisition.dcim.get());
  }
  fImpl->dialogs.previewFont = std::make_unique<TFont>();
  fImpl->work.finishEvent = std::make_unique<TEvent>(false, false);
  fImpl->work.turns = std::make_unique<detail::IOThreadTurns>();
  // The callback captures this component, so it must not run after the destructor. The checkpoint
  // comes before the progress event in each call.
  fImpl->work.onIntProgress = [this](TObject* Sender, int32_t per) {
    fImpl->asyncCheckpoint();
    DoProgress(Sender, per);
  };
}

// The component has no owner and belongs to the caller. The image stays the caller's and must
// outlive its use here; a null Bitmap leaves the component without an image.
std::unique_ptr<TVarnexaIO> TVarnexaIO::CreateFromBitmap(TVXBitmap* Bitmap) {
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  io->SetAttachedVXBitmap(Bitmap);
  return io;
}

// Here the component keeps its own image, which wraps the platform bitmap, so a null Bitmap still
// leaves an empty image to work with.
std::unique_ptr<TVarnexaIO> TVarnexaIO::CreateFromBitmap(TBitmap* Bitmap) {
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  io->SetAttachedBitmap(Bitmap);
  return io;
}

TVarnexaIO::~TVarnexaIO() {
  Impl::Attachment& image = fImpl->image;
  // Every background thread ends before anything it uses goes. A call
  // handed to the main thread meanwhile may raise; the wait goes on.
  for (bool done = false; !done;) {
    try {
      WaitThreads(false);
      done = true;
    } catch (...) {
    }
  }
  // Open documents are completed and written; a failure cannot leave a
  // destructor.
  try {
    // The three documents close while the image and the parameter set still exist. Each has its
    // own try block, so a failure in one does not keep the others from closing.
    ClosePSFile();
  } catch (...) {
  }
  try {
    ClosePDFFile();
  } catch (...) {
  }
  try {
    CloseAVIFile();
  } catch (...) {
  }
  fImpl->printing.releaseBitmap();
  // The viewer's change callback holds the address of this component, so it has to be unregistered
  // before the component goes.
  fImpl->forgetViewer(true);
  fImpl->forgetTImage();
  image.params.reset();
  // An open modeless acquisition calls back into this component: it ends
  // before the component does.
  try {
    TwainAcquireClose();
  } catch (...) {
  }
  // The acquisition front end refers to the other two: it goes first.
  fImpl->acquisition.params.reset();
  fImpl->acquisition.twain.reset();
  fImpl->acquisition.dcim.reset();
  fImpl->acquisition.wia.reset();
  fImpl->dialogs.previewFont.reset();
  // The plain pointer is cleared before the own image is freed. An image lent by a caller or
  // viewer is dropped here, not deleted.
  image.vxBitmap = nullptr;
  image.ownedVXBitmap.reset();
}

// ---- attachment -------------------------------------------------------------------------------

void TVarnexaIO::Impl::Attachment::takeNewOwnImage() {
  // The assignment frees a previous own image, so pointers to it handed out earlier become
  // invalid. The pointer in use is updated right after it.
  ownedVXBitmap = std::make_unique<TVXBitmap>();
  vxBitmap = ownedVXBitmap.get();
}

// Keeps an own image that already exists; otherwise it lets go of the lent image without freeing
// it and makes a new one.
void TVarnexaIO::Impl::Attachment::ensureOwnImage() {
  if (!ownsImage()) takeNewOwnImage();
}

// Unregister is false when the viewer is being destroyed, so its interface is not called. With no
// viewer attached the call changes nothing that matters. The image in use is left alone, so the
// caller must replace it if the viewer lent it.
void TVarnexaIO::Impl::forgetViewer(bool Unregister) {
  if (image.view != nullptr && Unregister && image.viewCallbackRegistered)
    image.view->RemoveBitmapChangeEvent(image.viewBitmapChangeHandle);
  image.viewCallbackRegistered = false;
  image.viewBitmapChangeHandle = 0;
  if (image.viewComponent != nullptr) owner->RemoveFreeNotification(image.viewComponent);
  image.viewComponent = nullptr;
  image.view = nullptr;
}

// Ends the free notification and forgets the control, but leaves the platform bitmap and the image
// that wraps it for the caller to replace or clear.
void TVarnexaIO::Impl::forgetTImage() {
  if (image.tImage == nullptr) return;
  owner->RemoveFreeNotification(image.tImage);
  image.tImage = nullptr;
}

void TVarnexaIO::Impl::viewerGone() {
  // Whatever the viewer lent (its image, its platform bitmap) goes with it.
  image.bitmap = nullptr;
  // Afterwards the component works on a new, empty image of its own; the viewer's picture is not
  // carried over.
  image.takeNewOwnImage();
}

void TVarnexaIO::SetAttachedVarnexa(IVXIOViewer* Value) {
  fImpl->forgetViewer(true);
  fImpl->forgetTImage();
  fImpl->image.bitmap = nullptr;
  if (Value == nullptr) {
    // Detaching gives a new empty image and copies nothing from the previous viewer.
    fImpl->image.takeNewOwnImage();
    return;
  }
  fImpl->image.view = Value;
  fImpl->image.vxBitmap = nullptr;
  fImpl->image.ownedVXBitmap.reset();
  // A viewer that has an image lends it directly, so loads land in the viewer. Otherwise the
  // component's own image wraps the viewer's platform bitmap, or stays empty when there is none
  // either.
  if (TVXBitmap* image = Value->GetVXBitmap(); image != nullptr) {
    fImpl->image.vxBitmap = image;
  } else {
    fImpl->image.bitmap = Value->GetBitmap();
    fImpl->image.takeNewOwnImage();
    if (fImpl->image.bitmap != nullptr) (void)fImpl->image.vxBitmap->EncapsulateTBitmap(fImpl->image.bitmap, true);
  }
  // Asked of the viewer, so that a viewer of the same owner tells the owner's
  // components when it goes.
  fImpl->image.viewComponent = Value->ViewerComponent();
  // Free notification covers the component's destruction and the change callback covers the
  // viewer's own events. Either may come first, and whichever does clears the attachment for the
  // other.
  if (fImpl->image.viewComponent != nullptr) fImpl->image.viewComponent->FreeNotification(this);
  // The handle is kept because forgetViewer needs it to remove this callback again.
  fImpl->image.viewBitmapChangeHandle = Value->RegisterBitmapChangeEvent(
      [this](TObject* Sender, TVXChangeType Change) { fImpl->viewerBitmapChanged(Sender, Change); });
  fImpl->image.viewCallbackRegistered = true;
  // Capture objects made for an earlier viewer now notify this one.
  if (fImpl->acquisition.dshow != nullptr || fImpl->acquisition.mfReader != nullptr) RecreatedTVarnexaViewHandle();
}

void TVarnexaIO::Impl::viewerBitmapChanged(TObject* /*Sender*/, TVXChangeType Change) {
  if (image.view == nullptr) return;
  if (Change == vxctDestroying) {
    // The viewer drops its callbacks itself while it goes.
    image.viewCallbackRegistered = false;
    // False, because the callback must not be removed from a viewer that is already going.
    forgetViewer(false);
    viewerGone();
    return;
  }
  // Change types other than a general change or destruction leave the attachment as it is.
  if (Change == vxctGeneral) rereadViewerImage();
}

void TVarnexaIO::Impl::rereadViewerImage() {
  // This path is for a viewer that gave a platform bitmap. If it now returns null, the own image
  // is emptied, and the next general change takes the path below and asks for a lent image.
  if (image.bitmap != nullptr) {
    image.bitmap = image.view->GetBitmap();
    if (image.ownsImage()) {
      if (image.bitmap != nullptr)
        (void)image.vxBitmap->EncapsulateTBitmap(image.bitmap, true);
      else
        image.vxBitmap->FreeImage(true);
    }
    return;
  }
  TVXBitmap* lent = image.view->GetVXBitmap();
  // A lent image is followed by pointer alone, and the pointer becomes null when the viewer has
  // none at the moment.
  if (!image.ownsImage()) {
    image.vxBitmap = lent;
  } else if (lent != nullptr) {
    // The own image only stood in while the viewer had none to lend: loads
    // must reach the viewer's image once it has one.
    image.vxBitmap = lent;
    // Freed after the pointer has moved to the lent image, so the image in use is not the one
    // deleted.
    image.ownedVXBitmap.reset();
  }
}

void TVarnexaIO::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter here; insertions go no further than the base class.
  if (Operation != opRemove || AComponent == nullptr) return;
  if (AComponent == fImpl->image.viewComponent) {
    // A viewer that only leaves its owner lives on and must not keep calling
    // this component; one being destroyed may be past its own destructor, so
    // its interface is not touched.
    const bool alive = !AComponent->ComponentState().Contains(csDestroying);
    // This also clears the stored component, so a second notification for the same viewer no
    // longer matches.
    fImpl->forgetViewer(alive);
    fImpl->viewerGone();
  }
  // The control's pointer is simply dropped, with no call made on the control itself.
  if (fImpl->image.tImage != nullptr && AComponent == fImpl->image.tImage) {
    // The control's picture bitmap goes with it: the image must not keep
    // addressing its pixels.
    fImpl->image.tImage = nullptr;
    fImpl->image.bitmap = nullptr;
    fImpl->image.takeNewOwnImage();
  }
}

void TVarnexaIO::SetAttachedVXBitmap(TVXBitmap* Value) {
  // Null does not detach a viewer or an image control; with either attached, the call changes
  // nothing.
  if (Value == nullptr && (fImpl->image.view != nullptr || fImpl->image.tImage != nullptr)) return;
  if (Value != nullptr) {
    fImpl->forgetViewer(true);
    fImpl->forgetTImage();
  }
  SetVXBitmap(Value);
}

void TVarnexaIO::SetVXBitmap(TVXBitmap* Value) {
  Impl::Attachment& image = fImpl->image;
  // Cleared even when the image stays the same, so the stored platform bitmap no longer counts as
  // attached.
  image.bitmap = nullptr;
  // This return is needed when Value is the component's own image: the reset below would free the
  // image just set.
  if (Value == image.vxBitmap) return;
  image.vxBitmap = Value;
  // The new image is borrowed, not owned. With a null Value the component is left without an
  // image, which is why other methods test for null.
  image.ownedVXBitmap.reset();
}

void TVarnexaIO::SetAttachedBitmap(TBitmap* Value) {
  if (Value == nullptr) {
    // As with SetAttachedVXBitmap, null does not detach a viewer or an image control.
    if (fImpl->image.view != nullptr || fImpl->image.tImage != nullptr) return;
    fImpl->image.bitmap = nullptr;
    // The caller may free the platform bitmap now.
    if (fImpl->image.ownsImage() && fImpl->image.vxBitmap->EncapsulatedFromTBitmap())
      fImpl->image.vxBitmap->FreeImage(true);
    return;
  }
  fImpl->forgetViewer(true);
  fImpl->forgetTImage();
  fImpl->image.bitmap = Value;
  // This changes the caller's own bitmap: a device-dependent one becomes 24-bit before it is
  // wrapped.
  if (Value->PixelFormat() == pfDevice) Value->SetPixelFormat(pf24bit);
  // Wrapping the platform bitmap into a caller's or a viewer's image would
  // discard that image's pixels.
  fImpl->image.ensureOwnImage();
  (void)fImpl->image.vxBitmap->EncapsulateTBitmap(Value, true);
}

void TVarnexaIO::SetAttachedTImage(TImage* Value) {
  Impl::Attachment& image = fImpl->image;
  // Attaching the same control again does nothing, so a different picture bitmap is not picked up
  // this way; detach with null first.
  if (Value == image.tImage) return;
  if (Value == nullptr) {
    fImpl->forgetTImage();
    image.bitmap = nullptr;
    // The own image is emptied but kept, so the component still has an image after the control is
    // detached.
    if (image.ownsImage()) image.vxBitmap->FreeImage(true);
    return;
  }
  fImpl->forgetViewer(true);
  fImpl->forgetTImage();
  // The address of the control's picture bitmap is stored, so it must stay valid while attached.
  image.bitmap = Value->Picture()->Bitmap();
  image.ensureOwnImage();
  (void)image.vxBitmap->EncapsulateTBitmap(image.bitmap, true);
  image.tImage = Value;
  // Pairs with the branch in Notification that drops the picture bitmap when the control is
  // destroyed.
  Value->FreeNotification(this);
}

// Unlike SetAttachedBitmap, this keeps a viewer or control attached and wraps Value into whatever
// image is in use, own or lent.
void TVarnexaIO::SetBitmap(TBitmap* Value) {
  Impl::Attachment& image = fImpl->image;
  image.bitmap = Value;
  if (image.vxBitmap != nullptr) (void)image.vxBitmap->EncapsulateTBitmap(Value, true);
}

TBitmap* TVarnexaIO::GetBitmap() {
  Impl::Attachment& image = fImpl->image;
  // When the image's pixels live in a platform bitmap, that bitmap is the answer, even if it
  // differs from the stored one that AttachedBitmap returns.
  if (image.vxBitmap != nullptr && image.vxBitmap->Location() == vxTBitmap) return image.vxBitmap->VclBitmap();
  return image.bitmap;
}

// ---- plain accessors of the state -------------------------------------------------------------

IVXIOViewer* TVarnexaIO::AttachedVarnexa() const noexcept { return fImpl->image.view; }
// Returns the same pointer as VXBitmap. It may be the component's own image, so a non-null result
// does not show that a caller attached one.
TVXBitmap* TVarnexaIO::AttachedVXBitmap() const noexcept { return fImpl->image.vxBitmap; }
TBitmap* TVarnexaIO::AttachedBitmap() const noexcept { return fImpl->image.bitmap; }
TImage* TVarnexaIO::AttachedTImage() const noexcept { return fImpl->image.tImage; }
TVXBitmap* TVarnexaIO::VXBitmap() const noexcept { return fImpl->image.vxBitmap; }
bool TVarnexaIO::ChangeBackground() const noexcept { return fImpl->image.changeBackground; }
void TVarnexaIO::SetChangeBackground(bool Value) noexcept { fImpl->image.changeBackground = Value; }
bool TVarnexaIO::StreamHeaders() const noexcept { return fImpl->options.streamHeaders; }
void TVarnexaIO::SetStreamHeaders(bool Value) noexcept { fImpl->options.streamHeaders = Value; }
// The font belongs to the component and is freed with it.
TFont* TVarnexaIO::PreviewFont() const noexcept { return fImpl->dialogs.previewFont.get(); }
bool TVarnexaIO::PreviewFontEnabled() const noexcept { return fImpl->dialogs.previewFontEnabled; }
void TVarnexaIO::SetPreviewFontEnabled(bool Value) noexcept { fImpl->dialogs.previewFontEnabled = Value; }
TIOPreviewsParams TVarnexaIO::PreviewsParams() const noexcept { return fImpl->dialogs.previewsParams; }
void TVarnexaIO::SetPreviewsParams(TIOPreviewsParams Value) noexcept { fImpl->dialogs.previewsParams = Value; }
bool TVarnexaIO::SimplifiedParamsDialogs() const noexcept { return fImpl->dialogs.simplifiedParamsDialogs; }
void TVarnexaIO::SetSimplifiedParamsDialogs(bool Value) noexcept { fImpl->dialogs.simplifiedParamsDialogs = Value; }
TVXDialogsMeasureUnit TVarnexaIO::DialogsMeasureUnit() const noexcept { return fImpl->dialogs.measureUnit; }
void TVarnexaIO::SetDialogsMeasureUnit(TVXDialogsMeasureUnit Value) noexcept { fImpl->dialogs.measureUnit = Value; }
bool TVarnexaIO::AutoAdjustDPI() const noexcept { return fImpl->options.autoAdjustDPI; }
void TVarnexaIO::SetAutoAdjustDPI(bool Value) noexcept { fImpl->options.autoAdjustDPI = Value; }
bool TVarnexaIO::FilteredAdjustDPI() const noexcept { return fImpl->options.filteredAdjustDPI; }
void TVarnexaIO::SetFilteredAdjustDPI(bool Value) noexcept { fImpl->options.filteredAdjustDPI = Value; }
bool TVarnexaIO::WicFastLoading() const noexcept { return fImpl->options.wicFastLoading; }
void TVarnexaIO::SetWicFastLoading(bool Value) noexcept { fImpl->options.wicFastLoading = Value; }
TVXDitherMethod TVarnexaIO::DefaultDitherMethod() const noexcept { return fImpl->image.defaultDitherMethod; }
void TVarnexaIO::SetAsyncMode(bool Value) noexcept { fImpl->work.asyncMode = Value; }
// Null when no factory for it was installed at construction; the same holds for the two accessors
// below.
IVXIOAcquireParams* TVarnexaIO::AcquireParams() const noexcept { return fImpl->acquisition.params.get(); }
IVXIOTwainParams* TVarnexaIO::TwainParams() const noexcept { return fImpl->acquisition.twain.get(); }
IVXIODcimAcquire* TVarnexaIO::DCIMParams() const noexcept { return fImpl->acquisition.dcim.get(); }
TResampleFilter TVarnexaIO::PrintingFilterOnSubsampling() const noexcept { return fImpl->printing.filterOnSubsampling; }
void TVarnexaIO::SetPrintingFilterOnSubsampling(TResampleFilter Value) noexcept {
  fImpl->printing.filterOnSubsampling = Value;
}
bool TVarnexaIO::PrintingMaintainAR() const noexcept { return fImpl->printing.maintainAR; }
void TVarnexaIO::SetPrintingMaintainAR(bool Value) noexcept { fImpl->printing.maintainAR = Value; }
bool TVarnexaIO::ResetPrinter() const noexcept { return fImpl->printing.resetPrinter; }
void TVarnexaIO::SetResetPrinter(bool Value) noexcept { fImpl->printing.resetPrinter = Value; }
int32_t TVarnexaIO::PrintPageIndex() const noexcept { return fImpl->printing.pageIndex; }
void TVarnexaIO::SetPrintPageIndex(int32_t Value) noexcept { fImpl->printing.pageIndex = Value; }
void TVarnexaIO::freeGifFrameCache() noexcept { fImpl->documents.gifFrameCache.reset(); }
// A document counts as open for as long as its writer object exists; the PostScript test below
// works the same way.
bool TVarnexaIO::PDFFileOpen() const noexcept { return fImpl->documents.pdf != nullptr; }
bool TVarnexaIO::PSFileOpen() const noexcept { return fImpl->documents.ps != nullptr; }
TCriticalSection& TVarnexaIO::AsyncThreadsCS() const noexcept { return *fImpl->work.threadsCS; }
std::vector<TThread*>& TVarnexaIO::AsyncThreads() noexcept { return fImpl->work.threads; }
TEvent& TVarnexaIO::AsyncThreadsFinishEvent() const noexcept { return *fImpl->work.finishEvent; }

// ---- the parameter set in use -------------------------------------------------------------------

TIOParams* TVarnexaIO::Params() const noexcept {
  Impl::Attachment& image = fImpl->image;
  // An image with its own parameters enabled overrides the component's set. Attaching another
  // image can therefore change the result, so the pointer should not be kept across an attachment.
  if (image.vxBitmap != nullptr && image.vxBitmap->ParamsEnabled()) return image.vxBitmap->Params();
  return image.params.get();
}

// Source may be a component, whose set in use is taken, or a parameter set itself. An object of
// another type is ignored, because the cast gives null.
void TVarnexaIO::AssignParams(TObject* Source) {
  TIOParams* dest = Params();
  if (dest == nullptr || Source == nullptr) return;
  const TIOParams* source = nullptr;
  if (auto* io = dynamic_cast<TVarnexaIO*>(Source); io != nullptr)
    source = io->Params();
  else
    source = dynamic_cast<TIOParams*>(Source);
  // Source and destination can be the same set, for instance when two components share an image
  // that has its own parameters enabled.
  if (source != nullptr && source != dest) dest->Assign(source);
}

// Reads the parameter set in use and gives False when there is none.
bool TVarnexaIO::NativePixelFormat() const noexcept {
  const TIOParams* params = Params();
  return params != nullptr && params->NativePixelFormat;
}

void TVarnexaIO::SetNativePixelFormat(bool Value) noexcept {
  if (TIOParams* params = Params(); params != nullptr) params->NativePixelFormat = Value;
}

// ---- properties -----------------------------------------------------------------------------------

TColor TVarnexaIO::Background() {
  Impl::Attachment& image = fImpl->image;
  // While a viewer is attached its colour hides the stored one, which shows again after the viewer
  // is detached.
  return image.view != nullptr ? image.view->Background() : image.background;
}

void TVarnexaIO::SetBackground(TColor Value) {
  Impl::Attachment& image = fImpl->image;
  if (image.view == nullptr) {
    image.background = Value;
    return;
  }
  // With a viewer attached, the colour is passed on if ChangeBackground is set and the viewer is
  // not a multi-view one. Otherwise the value is dropped, and the stored colour stays unchanged in
  // both cases.
  if (image.changeBackground && !image.view->IsMultiView()) image.view->SetBackground(Value);
}

void TVarnexaIO::SetPreviewFont(TFont* Value) {
  // The settings are copied into the component's own font, so the caller keeps Value. Null and the
  // component's own font are ignored.
  if (Value != nullptr && Value != fImpl->dialogs.previewFont.get()) fImpl->dialogs.previewFont->Assign(Value);
}

std::string TVarnexaIO::VarnexaVersion() const { return VXGetGlobalSettings()->VarnexaVersion(); }

void TVarnexaIO::SetDefaultDitherMethod(TVXDitherMethod Value) {
  Impl::Attachment& image = fImpl->image;
  image.defaultDitherMethod = Value;
  // The value also goes to the image in use at this moment, lent or own.
  if (image.vxBitmap != nullptr) image.vxBitmap->SetDefaultDitherMethod(Value);
}

// The proxy properties read and write the global settings, so a change made through one component
// applies to the others as well.
std::string TVarnexaIO::ProxyAddress() const { return VXGetGlobalSettings()->ProxyAddress; }
void TVarnexaIO::SetProxyAddress(const std::string& Value) { VXGetGlobalSettings()->ProxyAddress = Value; }
std::string TVarnexaIO::ProxyUser() const { return VXGetGlobalSettings()->ProxyUser; }
void TVarnexaIO::SetProxyUser(const std::string& Value) { VXGetGlobalSettings()->ProxyUser = Value; }
std::string TVarnexaIO::ProxyPassword() const { return VXGetGlobalSettings()->ProxyPassword; }
void TVarnexaIO::SetProxyPassword(const std::string& Value) { VXGetGlobalSettings()->ProxyPassword = Value; }

std::string TVarnexaIO::PrintLogFile() {
  PrintLogName& state = printLogName();
  // The lock is held while the result is copied, so a change from another thread cannot disturb
  // the copy.
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.name;
}

void TVarnexaIO::SetPrintLogFile(const std::string& Name) {
  PrintLogName& state = printLogName();
  std::lock_guard<std::mutex> guard(state.mutex);
  // The name is cleared before the log file is switched, so if the switch raises, PrintLogFile
  // returns an empty name and not the previous one.
  state.name.clear();
  SetDebugLogFile(Name);
  state.name = Name;
}

}  // namespace varnexa
