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
#include "platform/gui/bitmap.h"
#include "platform/gui/graphics.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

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

PrintLogName& printLogName() {
  static PrintLogName state;
  return state;
}

}  // namespace

void installIoAcquisitionFactories(const IoAcquisitionFactories& Factories) noexcept {
  acquisitionFactories() = Factories;
}

const IoAcquisitionFactories& ioAcquisitionFactories() noexcept { return acquisitionFactories(); }

IoParamsFrontEndLink varnexaIoParamsLink() noexcept {
  IoParamsFrontEndLink link;
  link.AsFrontEnd = [](TObject* Object) -> TVarnexaIO* { return dynamic_cast<TVarnexaIO*>(Object); };
  link.CurrentImage = [](TVarnexaIO* IO) -> TVXBitmap* { return IO != nullptr ? IO->VXBitmap() : nullptr; };
  link.DpiChanged = [](TVarnexaIO* IO) {
    IVXIOViewer* viewer = IO != nullptr ? IO->AttachedVarnexa() : nullptr;
    if (viewer != nullptr && viewer->IsVectorView()) viewer->UpdateDpi();
  };
  return link;
}

// ---- construction ----------------------------------------------------------------------------

TVarnexaIO::TVarnexaIO(TComponent* Owner) : TComponent(Owner) {
  // The image comes first: the parameter set reads its size while it takes
  // its defaults.
  takeNewOwnBitmap();
  fAsyncThreadsCS = std::make_unique<TCriticalSection>();
  fParams = std::make_unique<TIOParams>(this);
  const IoAcquisitionFactories& factories = ioAcquisitionFactories();
  if (factories.CreateAcquireParams != nullptr) fAcquireParams = factories.CreateAcquireParams(this);
  if (factories.CreateTwainParams != nullptr) fTwainParams = factories.CreateTwainParams(this);
  if (factories.CreateDCIMParams != nullptr) fDCIMParams = factories.CreateDCIMParams(this);
  if (fAcquireParams != nullptr) {
    fAcquireParams->SetAttachedTwainParams(fTwainParams.get());
    fAcquireParams->SetAttachedDCIMParams(fDCIMParams.get());
  }
  fPreviewFont = std::make_unique<TFont>();
  fAsyncThreadsFinishEvent = std::make_unique<TEvent>(false, false);
  fAsyncTurns = std::make_unique<detail::IOThreadTurns>();
  fOnIntProgress = [this](TObject* Sender, int32_t per) {
    asyncCheckpoint();
    DoProgress(Sender, per);
  };
}

std::unique_ptr<TVarnexaIO> TVarnexaIO::CreateFromBitmap(TVXBitmap* Bitmap) {
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  io->SetAttachedVXBitmap(Bitmap);
  return io;
}

std::unique_ptr<TVarnexaIO> TVarnexaIO::CreateFromBitmap(TBitmap* Bitmap) {
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  io->SetAttachedBitmap(Bitmap);
  return io;
}

TVarnexaIO::~TVarnexaIO() {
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
  releasePrintBitmap();
  forgetViewer(true);
  forgetTImage();
  fParams.reset();
  // An open modeless acquisition calls back into this component: it ends
  // before the component does.
  try {
    TwainAcquireClose();
  } catch (...) {
  }
  // The acquisition front end refers to the other two: it goes first.
  fAcquireParams.reset();
  fTwainParams.reset();
  fDCIMParams.reset();
  fWIA.reset();
  fPreviewFont.reset();
  fVXBitmap = nullptr;
  fOwnedVXBitmap.reset();
}

// ---- attachment -------------------------------------------------------------------------------

void TVarnexaIO::takeNewOwnBitmap() {
  fOwnedVXBitmap = std::make_unique<TVXBitmap>();
  fVXBitmap = fOwnedVXBitmap.get();
}

void TVarnexaIO::ensureOwnBitmap() {
  if (!vxBitmapCreated()) takeNewOwnBitmap();
}

void TVarnexaIO::forgetViewer(bool Unregister) {
  if (fVarnexaView != nullptr && Unregister && fViewCallbackRegistered)
    fVarnexaView->RemoveBitmapChangeEvent(fVarnexaViewBitmapChangeHandle);
  fViewCallbackRegistered = false;
  fVarnexaViewBitmapChangeHandle = 0;
  if (fVarnexaViewComponent != nullptr) RemoveFreeNotification(fVarnexaViewComponent);
  fVarnexaViewComponent = nullptr;
  fVarnexaView = nullptr;
}

void TVarnexaIO::forgetTImage() {
  if (fTImage == nullptr) return;
  RemoveFreeNotification(fTImage);
  fTImage = nullptr;
}

void TVarnexaIO::viewerGone() {
  // Whatever the viewer lent (its image, its platform bitmap) goes with it.
  fBitmap = nullptr;
  takeNewOwnBitmap();
}

void TVarnexaIO::SetAttachedVarnexa(IVXIOViewer* Value) {
  forgetViewer(true);
  forgetTImage();
  fBitmap = nullptr;
  if (Value == nullptr) {
    takeNewOwnBitmap();
    return;
  }
  fVarnexaView = Value;
  fVXBitmap = nullptr;
  fOwnedVXBitmap.reset();
  if (TVXBitmap* image = Value->GetVXBitmap(); image != nullptr) {
    fVXBitmap = image;
  } else {
    fBitmap = Value->GetBitmap();
    takeNewOwnBitmap();
    if (fBitmap != nullptr) (void)fVXBitmap->EncapsulateTBitmap(fBitmap, true);
  }
  // Asked of the viewer, so that a viewer of the same owner tells the owner's
  // components when it goes.
  fVarnexaViewComponent = Value->ViewerComponent();
  if (fVarnexaViewComponent != nullptr) fVarnexaViewComponent->FreeNotification(this);
  fVarnexaViewBitmapChangeHandle = Value->RegisterBitmapChangeEvent(
      [this](TObject* Sender, TVXChangeType Change) { viewerBitmapChanged(Sender, Change); });
  fViewCallbackRegistered = true;
}

void TVarnexaIO::viewerBitmapChanged(TObject* /*Sender*/, TVXChangeType Change) {
  if (fVarnexaView == nullptr) return;
  if (Change == vxctDestroying) {
    // The viewer drops its callbacks itself while it goes.
    fViewCallbackRegistered = false;
    forgetViewer(false);
    viewerGone();
    return;
  }
  if (Change == vxctGeneral) rereadViewerImage();
}

void TVarnexaIO::rereadViewerImage() {
  if (fBitmap != nullptr) {
    fBitmap = fVarnexaView->GetBitmap();
    if (vxBitmapCreated()) {
      if (fBitmap != nullptr)
        (void)fVXBitmap->EncapsulateTBitmap(fBitmap, true);
      else
        fVXBitmap->FreeImage(true);
    }
    return;
  }
  TVXBitmap* image = fVarnexaView->GetVXBitmap();
  if (!vxBitmapCreated()) {
    fVXBitmap = image;
  } else if (image != nullptr) {
    // The own image only stood in while the viewer had none to lend: loads
    // must reach the viewer's image once it has one.
    fVXBitmap = image;
    fOwnedVXBitmap.reset();
  }
}

void TVarnexaIO::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr) return;
  if (AComponent == fVarnexaViewComponent) {
    // A viewer that only leaves its owner lives on and must not keep calling
    // this component; one being destroyed may be past its own destructor, so
    // its interface is not touched.
    const bool alive = !AComponent->ComponentState().Contains(csDestroying);
    forgetViewer(alive);
    viewerGone();
  }
  if (fTImage != nullptr && AComponent == fTImage) {
    // The control's picture bitmap goes with it: the image must not keep
    // addressing its pixels.
    fTImage = nullptr;
    fBitmap = nullptr;
    takeNewOwnBitmap();
  }
}

void TVarnexaIO::SetAttachedVXBitmap(TVXBitmap* Value) {
  if (Value == nullptr && (fVarnexaView != nullptr || fTImage != nullptr)) return;
  if (Value != nullptr) {
    forgetViewer(true);
    forgetTImage();
  }
  SetVXBitmap(Value);
}

void TVarnexaIO::SetVXBitmap(TVXBitmap* Value) {
  fBitmap = nullptr;
  if (Value == fVXBitmap) return;
  fVXBitmap = Value;
  fOwnedVXBitmap.reset();
}

void TVarnexaIO::SetAttachedBitmap(TBitmap* Value) {
  if (Value == nullptr) {
    if (fVarnexaView != nullptr || fTImage != nullptr) return;
    fBitmap = nullptr;
    // The caller may free the platform bitmap now.
    if (vxBitmapCreated() && fVXBitmap->EncapsulatedFromTBitmap()) fVXBitmap->FreeImage(true);
    return;
  }
  forgetViewer(true);
  forgetTImage();
  fBitmap = Value;
  if (Value->PixelFormat() == pfDevice) Value->SetPixelFormat(pf24bit);
  // Wrapping the platform bitmap into a caller's or a viewer's image would
  // discard that image's pixels.
  ensureOwnBitmap();
  (void)fVXBitmap->EncapsulateTBitmap(Value, true);
}

void TVarnexaIO::SetAttachedTImage(TImage* Value) {
  if (Value == fTImage) return;
  if (Value == nullptr) {
    forgetTImage();
    fBitmap = nullptr;
    if (vxBitmapCreated()) fVXBitmap->FreeImage(true);
    return;
  }
  forgetViewer(true);
  forgetTImage();
  fBitmap = Value->Picture()->Bitmap();
  ensureOwnBitmap();
  (void)fVXBitmap->EncapsulateTBitmap(fBitmap, true);
  fTImage = Value;
  Value->FreeNotification(this);
}

void TVarnexaIO::SetBitmap(TBitmap* Value) {
  fBitmap = Value;
  if (fVXBitmap != nullptr) (void)fVXBitmap->EncapsulateTBitmap(Value, true);
}

TBitmap* TVarnexaIO::GetBitmap() {
  if (fVXBitmap != nullptr && fVXBitmap->Location() == vxTBitmap) return fVXBitmap->VclBitmap();
  return fBitmap;
}

// ---- the parameter set in use -------------------------------------------------------------------

TIOParams* TVarnexaIO::Params() const noexcept {
  if (fVXBitmap != nullptr && fVXBitmap->ParamsEnabled()) return fVXBitmap->Params();
  return fParams.get();
}

void TVarnexaIO::AssignParams(TObject* Source) {
  TIOParams* dest = Params();
  if (dest == nullptr || Source == nullptr) return;
  const TIOParams* source = nullptr;
  if (auto* io = dynamic_cast<TVarnexaIO*>(Source); io != nullptr)
    source = io->Params();
  else
    source = dynamic_cast<TIOParams*>(Source);
  if (source != nullptr && source != dest) dest->Assign(source);
}

bool TVarnexaIO::NativePixelFormat() const noexcept {
  const TIOParams* params = Params();
  return params != nullptr && params->NativePixelFormat;
}

void TVarnexaIO::SetNativePixelFormat(bool Value) noexcept {
  if (TIOParams* params = Params(); params != nullptr) params->NativePixelFormat = Value;
}

// ---- properties -----------------------------------------------------------------------------------

TColor TVarnexaIO::Background() {
  return fVarnexaView != nullptr ? fVarnexaView->Background() : fBackground;
}

void TVarnexaIO::SetBackground(TColor Value) {
  if (fVarnexaView == nullptr) {
    fBackground = Value;
    return;
  }
  if (fChangeBackground && !fVarnexaView->IsMultiView()) fVarnexaView->SetBackground(Value);
}

void TVarnexaIO::SetPreviewFont(TFont* Value) {
  if (Value != nullptr && Value != fPreviewFont.get()) fPreviewFont->Assign(Value);
}

std::string TVarnexaIO::VarnexaVersion() const { return VXGetGlobalSettings()->VarnexaVersion(); }

void TVarnexaIO::SetDefaultDitherMethod(TVXDitherMethod Value) {
  fDefaultDitherMethod = Value;
  if (fVXBitmap != nullptr) fVXBitmap->SetDefaultDitherMethod(Value);
}

std::string TVarnexaIO::ProxyAddress() const { return VXGetGlobalSettings()->ProxyAddress; }
void TVarnexaIO::SetProxyAddress(const std::string& Value) { VXGetGlobalSettings()->ProxyAddress = Value; }
std::string TVarnexaIO::ProxyUser() const { return VXGetGlobalSettings()->ProxyUser; }
void TVarnexaIO::SetProxyUser(const std::string& Value) { VXGetGlobalSettings()->ProxyUser = Value; }
std::string TVarnexaIO::ProxyPassword() const { return VXGetGlobalSettings()->ProxyPassword; }
void TVarnexaIO::SetProxyPassword(const std::string& Value) { VXGetGlobalSettings()->ProxyPassword = Value; }

std::string TVarnexaIO::PrintLogFile() {
  PrintLogName& state = printLogName();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.name;
}

void TVarnexaIO::SetPrintLogFile(const std::string& Name) {
  PrintLogName& state = printLogName();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.name.clear();
  SetDebugLogFile(Name);
  state.name = Name;
}

}  // namespace varnexa
