// The view services around what the view shows: the navigator link, an
// external bitmap, the resolution change, the background alone, the visible
// part of the image and handing the whole content to another view.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "foundation/fitting.h"
#include "io/io_params.h"
#include "layers/image_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/view_background.h"
#include "viewer/view_service_rules.h"

namespace varnexa {

namespace {

// Sets a flag for the life of a scope.
class FlagScope {
public:
  explicit FlagScope(bool& Flag) : fFlag(Flag) { fFlag = true; }
  ~FlagScope() { fFlag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  bool& fFlag;
};

int32_t truncToInt(double Value) {
  if (!(Value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(Value < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Trunc(Value));
}

// Layer 0 of a view: always the image layer over the view's own bitmap.
TVXImageLayer* imageLayer(TVXLayer* Layer) {
  return Layer && Layer->Kind() == vxlkImage ? static_cast<TVXImageLayer*>(Layer) : nullptr;
}

// The picture of a view's layer 0: what a navigator shows and frames. It
// stays while other layers come and go, unlike the working image, which
// follows the current layer.
TVXBitmap* backgroundImage(TVarnexaView* View) {
  TVXImageLayer* layer0 = View->LayersCount() > 0 ? imageLayer(View->Layer(0)) : nullptr;
  return layer0 ? layer0->GetBitmap() : nullptr;
}

}  // namespace

// ---- navigator -------------------------------------------------------------------------

void TVarnexaView::SetNavigator(TVarnexaView* Nav, TVXNavigatorOptions Options) {
  // A view showing itself as its own navigator would hand its own image to
  // itself as an external bitmap.
  if (Nav == this) throw EVXException("A view cannot be its own navigator");
  if (Nav && !VXBitmapValid()) SetLayersCurrent(0);

  if (fImpl->links.navigator) {
    TVarnexaView* old = fImpl->links.navigator;
    fImpl->links.navigator = nullptr;
    fImpl->links.navigatorWatch.reset();
    old->OnSelectionChanging = nullptr;
    // The handler would call into this view after it is gone.
    if (fImpl->links.navigatorWheelInstalled) old->OnMouseWheel = nullptr;
    fImpl->links.navigatorWheelInstalled = false;
    // Only a navigator that shows this view's image gets one of its own
    // back: one that kept its own picture (vxnoDontAssignNavBitmap) keeps it.
    TVXBitmap* image = backgroundImage(this);
    if (old->fImpl->image.external && !(image && image->IsVirtual())) old->SetExternalBitmap(nullptr);
    old->fImpl->links.isNavigator = false;
    old->fImpl->links.navigatorSource = nullptr;
  }

  fImpl->links.navigator = Nav;
  if (!Nav) return;

  Nav->fImpl->links.isNavigator = true;
  Nav->fImpl->links.navigatorSource = this;
  Nav->SetEnableAlphaChannel(EnableAlphaChannel());
  Nav->SetAutoShrink(true);
  Nav->SetAutoStretch(true);
  Nav->SetMouseInteract(TVXMouseInteractGeneral{miSelect});
  Nav->SetSelectionBase(vxsbBitmap);
  Nav->SetSelectionOptions(TVXSelectionOptions{vxsoMoveable, vxsoCanScroll});
  TVXBitmap* image = backgroundImage(this);
  if (!Options.Contains(vxnoDontAssignNavBitmap) && image && !image->IsVirtual()) Nav->SetExternalBitmap(image);
  Nav->OnSelectionChanging = [this](TObject*) { fImpl->navigatorMoved(); };
  Nav->fImpl->links.navigatorOptions = Options;
  if (Options.Contains(vxnoMouseWheelZoom)) {
    Nav->OnMouseWheel = [this](TObject*, TShiftState, int32_t WheelDelta, TPoint MousePos, bool& Handled) {
      fImpl->navigatorWheel(WheelDelta, MousePos, Handled);
    };
    fImpl->links.navigatorWheelInstalled = true;
  }
  fImpl->links.navigatorWatch = std::make_unique<detail::ComponentWatch>([this](TComponent* Gone) {
    if (Gone != fImpl->links.navigator) return;
    fImpl->links.navigator = nullptr;
    fImpl->links.navigatorWheelInstalled = false;
    TVXBitmap* shown = backgroundImage(this);
    if (shown && shown->fOwner == Gone) shown->fOwner = nullptr;
  });
  Nav->FreeNotification(fImpl->links.navigatorWatch.get());
  UpdateNavigator();
}

void TVarnexaView::UpdateNavigator() {
  auto& scroll = fImpl->scroll;
  auto& links = fImpl->links;
  if (!links.navigator || links.navigatorBusy || fImpl->paint.lockPaint > 0) return;
  FlagScope busy(links.navigatorBusy);
  TVarnexaView* nav = links.navigator;
  if (!nav->fImpl->links.navigatorOptions.Contains(vxnoDontPaintSrcBitmap)) {
    Invalidate();
    TWinControl::Update();
  }
  const int32_t sourceWidth = DefaultLayerWidth();
  TVXBitmap* navImage = backgroundImage(nav);
  if (sourceWidth <= 0 || !navImage) return;
  const double scale = static_cast<double>(navImage->Width()) / sourceWidth;
  const TRect frame{truncToInt(XScr2Bmp(scroll.offX) * scale), truncToInt(YScr2Bmp(scroll.offY) * scale),
                    truncToInt(XScr2Bmp(scroll.offX + scroll.extX) * scale),
                    truncToInt(YScr2Bmp(scroll.offY + scroll.extY) * scale)};
  nav->fImpl->sel.absWidth = frame.Width();
  nav->fImpl->sel.absHeight = frame.Height();
  nav->SetSelectionAspectRatio(0);
  nav->Select(frame.Left, frame.Top, frame.Right, frame.Bottom, vxspReplace);
  nav->fImpl->links.navigatorFrame = frame;
  nav->Invalidate();
}

// The navigator's OnSelectionChanging: its frame moved, so this view follows.
void TVarnexaView::Impl::navigatorMoved() {
  TVarnexaView* nav = links.navigator;
  if (!nav || links.navigatorBusy) return;
  if (nav->fImpl->links.navigatorOptions.Contains(vxnoDontRefreshSrcIfNavNotFocused) && !nav->Focused()) return;
  FlagScope busy(links.navigatorBusy);
  TVXBitmap* navImage = backgroundImage(nav);
  if (!navImage || navImage->Width() <= 0) return;
  const double scale = static_cast<double>(owner->DefaultLayerWidth()) / navImage->Width();
  owner->SetViewXY(truncToInt(nav->fImpl->links.navigatorFrame.Left * scale * zoom.x / 100.0),
                   truncToInt(nav->fImpl->links.navigatorFrame.Top * scale * zoom.y / 100.0));
}

// The navigator's OnMouseWheel with vxnoMouseWheelZoom: the wheel zooms this view.
void TVarnexaView::Impl::navigatorWheel(int32_t WheelDelta, TPoint MousePos, bool& Handled) {
  TVarnexaView* nav = links.navigator;
  if (!nav || !nav->MouseWheelParams()) return;
  const TVXMouseWheelParams& params = *nav->MouseWheelParams();
  int32_t direction = WheelDelta > 0 ? -1 : 1;
  if (params.InvertDirection()) direction = -direction;
  const double zoom = owner->Zoom();
  double newZoom;
  if (params.Variation() == vxmwAbsolute)
    newZoom = zoom + static_cast<double>(params.Value()) * direction;
  else
    newZoom = zoom + std::max<double>(1.0, static_cast<double>(Trunc(params.Value() * zoom / 100.0))) * direction;
  if (newZoom > zoom)
    owner->DoZoomIn(newZoom);
  else if (newZoom < zoom)
    owner->DoZoomOut(newZoom);
  if (params.ZoomPosition() == vxmwCenter) {
    owner->SetZoom(newZoom);
  } else {
    const TPoint client = nav->ScreenToClient(MousePos);
    const int32_t bx = nav->XScr2Bmp(client.X), by = nav->YScr2Bmp(client.Y);
    owner->ZoomAt(owner->XBmp2Scr(bx), owner->YBmp2Scr(by), newZoom, false);
  }
  Handled = true;
}

// ---- external bitmap ---------------------------------------------------------------------

void TVarnexaView::SetExternalBitmap(TVXBitmap* Bmp) {
  WaitForImageReady();
  TVXLayer* current = CurrentLayer();
  if (current && current->Kind() != vxlkImage) SetLayersCurrent(0);
  TVXImageLayer* layer0 = fImpl->layers.list.empty() ? nullptr : imageLayer(fImpl->layers.list[0].get());
  if (!layer0) return;
  TVXBitmap* previous = layer0->GetBitmap();
  // The view's own image is not external: showing it is what happens already.
  if (Bmp && Bmp == previous && Bmp != fImpl->image.external) return;

  const bool navigatorShowsIt =
      fImpl->links.navigator && previous && fImpl->links.navigator->fImpl->image.external == previous;
  // Detach the working bitmap from this view. An own image is freed only at
  // the end, once a navigator showing it has moved on.
  if (previous) previous->fOwner = previous == fImpl->image.external ? fImpl->image.externalPrevOwner : nullptr;
  std::unique_ptr<TVXBitmap> previousOwned;
  if (layer0->FreeBitmapOnDestroy()) {
    previousOwned.reset(layer0->GetBitmap());
    layer0->ReplaceBitmap(previousOwned.get(), false);
  }

  if (Bmp) {
    TComponent* previousOwner = Bmp == fImpl->image.external ? fImpl->image.externalPrevOwner : Bmp->fOwner;
    layer0->ReplaceBitmap(Bmp, false);
    Bmp->fOwner = this;
    fImpl->image.external = Bmp;
    fImpl->image.externalPrevOwner = previousOwner;
  } else {
    auto own = std::make_unique<TVXBitmap>();
    own->fOwner = this;
    layer0->ReplaceBitmap(own.release(), true);
    fImpl->image.external = nullptr;
    fImpl->image.externalPrevOwner = nullptr;
  }
  // Layer 0 is current here unless another image layer is: then that
  // layer's picture stays the working image.
  if (fImpl->layers.current == 0) {
    fImpl->image.bitmap = layer0->GetBitmap();
    fImpl->image.bitmapValid = true;
  }
  TVXBitmap* image = layer0->GetBitmap();
  if (navigatorShowsIt) fImpl->links.navigator->SetExternalBitmap(image->IsVirtual() ? nullptr : image);
  if (Bmp) CallBitmapChangeEvents(vxctGeneral);
  Update();
}

// ---- resolution --------------------------------------------------------------------------

void TVarnexaView::ChangeResolution(int32_t NewDPI, TResampleFilter ResampleFilter) {
  WaitForImageReady();
  TIOParams* params = IO()->Params();
  if (params->DpiX() == 0 || params->DpiY() == 0 || NewDPI <= 0) return;
  const int32_t oldDPI = params->DpiY();
  auto rescale = [&](int32_t Value) {
    return truncToInt(static_cast<double>(Value) / oldDPI * NewDPI);
  };
  auto resample = [&](TVXBitmap* Bitmap, bool First) {
    if (Bitmap && !Bitmap->IsEmpty()) {
      const int32_t newHeight = std::max(1, rescale(Bitmap->Height()));
      auto proc = TVarnexaProc::CreateFromBitmap(Bitmap);
      proc->OnProgress = fImpl->links.onProgress;
      proc->OnFinishWork = fImpl->links.onFinishWork;
      proc->Resample(-1, newHeight, ResampleFilter, false);
    }
    if (First) {
      const int32_t dpiX = rescale(params->DpiX());
      params->SetDpiY(NewDPI);
      params->SetDpiX(dpiX);
    }
  };

  if (LayersCount() <= 1) {
    resample(fImpl->image.bitmap, true);
  } else {
    const int32_t savedCurrent = fImpl->layers.current;
    LockUpdate();
    try {
      for (int32_t i = 0; i < LayersCount(); ++i) {
        SetLayersCurrent(i);
        TVXLayer* layer = fImpl->layers.list[i].get();
        if (layer->Kind() == vxlkImage) {
          resample(layer->GetBitmap(), i == 0);
        } else {
          layer->SetWidth(rescale(layer->Width()));
          layer->SetHeight(rescale(layer->Height()));
        }
        if (i > 0) {
          layer->SetPosX(rescale(layer->PosX()));
          layer->SetPosY(rescale(layer->PosY()));
        }
      }
    } catch (...) {
      SetLayersCurrent(savedCurrent);
      UnlockUpdate();
      throw;
    }
    SetLayersCurrent(savedCurrent);
    UnlockUpdate();
  }
  CallBitmapChangeEvents(vxctGeneral);
  Update();
}

// ---- background and visible part ---------------------------------------------------------

void TVarnexaView::DrawBackgroundToCanvas(TCanvas* ACanvas, int32_t iWidth, int32_t iHeight) {
  if (!ACanvas) return;
  if (iWidth == -1 && iHeight == -1) {
    iWidth = Width();
    iHeight = Height();
  }
  VXDrawBackground(ACanvas, nullptr, BackgroundStyle(), VXGetStyleColor(this, 0, fBackground, false, true),
                   BackgroundColor2(), 0, 0, iWidth, iHeight, 0, 0, 0, 0, ChessboardSize(), ChessboardBrushStyle(),
                   VXGetStyleColor(this, 2, GradientEndColor(), false, true), Wallpaper(), WallpaperStyle(),
                   fImpl->paint.liveBackground.get(), false, this, designerBlank());
}

TRect TVarnexaView::VisibleBitmapRect() {
  auto& scroll = fImpl->scroll;
  return TRect{XScr2Bmp(scroll.offX), YScr2Bmp(scroll.offY), XScr2Bmp(GetClientWidth() - scroll.offX) - 1,
               YScr2Bmp(GetClientHeight() - scroll.offY) - 1};
}

void TVarnexaView::SetVisibleBitmapRect(const TRect& Value) {
  LockPaint();
  try {
    TRect r = Value;
    if (!IsEmpty())
      r = VXAspectCropRect(r, DefaultLayerWidth(), DefaultLayerHeight(), GetClientWidth(), GetClientHeight(), false);
    if (r.Height() > 0) {
      const double f = static_cast<double>(GetClientHeight()) / r.Height();
      SetZoom(f * 100.0);
      SetViewXY(truncToInt(r.Left * f), truncToInt(r.Top * f));
    }
  } catch (...) {
    UnlockPaint();
    throw;
  }
  UnlockPaint();
}

std::string TVarnexaView::VarnexaVersion() const { return kVarnexaVersion; }

// ---- moving the content ------------------------------------------------------------------

void TVarnexaView::MoveContentTo(TVarnexaView* Destination) {
  auto& layers = fImpl->layers;
  if (!Destination || Destination == this) return;
  WaitForImageReady();
  Destination->WaitForImageReady();
  SetLayersCurrent(0);

  TVarnexaView* ownNavigator = fImpl->links.navigator;
  TVarnexaView* destinationNavigator = Destination->fImpl->links.navigator;
  SetNavigator(nullptr, TVXNavigatorOptions());
  Destination->SetNavigator(nullptr, TVXNavigatorOptions());

  Destination->IO()->AssignParams(IO()->Params());

  // The destination's own content goes; an external bitmap it showed goes
  // back to its owner untouched.
  if (Destination->fImpl->image.external)
    Destination->fImpl->image.external->fOwner = Destination->fImpl->image.externalPrevOwner;
  Destination->fImpl->image.bitmap = nullptr;
  Destination->fImpl->layers.list.clear();

  Destination->fImpl->layers.list = std::move(layers.list);
  Destination->fImpl->image.bitmap = fImpl->image.bitmap;
  Destination->fImpl->image.bitmapValid = fImpl->image.bitmapValid;
  Destination->fImpl->layers.current = layers.current;
  Destination->fImpl->image.external = fImpl->image.external;
  Destination->fImpl->image.externalPrevOwner = fImpl->image.externalPrevOwner;
  for (auto& layer : Destination->fImpl->layers.list) layer->SetOwner(Destination);
  if (Destination->fImpl->image.bitmap) Destination->fImpl->image.bitmap->fOwner = Destination;

  // This view starts again with an empty image of its own, kept in a
  // platform bitmap in legacy-bitmap mode.
  layers.list.clear();
  auto own = std::make_unique<TVXBitmap>();
  own->fOwner = this;
  if (fImpl->image.legacy) (void)own->SetLocation(vxTBitmap);
  TVXBitmap* raw = own.get();
  auto layer = std::make_unique<TVXImageLayer>(this, own.release(), true);
  layer->SetVisibleBox(false);
  layer->SetLocked(true);
  layers.list.push_back(std::move(layer));
  fImpl->image.bitmap = raw;
  fImpl->image.bitmapValid = true;
  layers.current = 0;
  fImpl->image.external = nullptr;
  fImpl->image.externalPrevOwner = nullptr;

  CallBitmapChangeEvents(vxctGeneral);
  Update();
  Destination->CallBitmapChangeEvents(vxctGeneral);
  Destination->Update();

  // Relink the navigators, unless one was the other view itself: it now
  // holds the content and must not be handed someone else's image.
  if (ownNavigator && ownNavigator != Destination) SetNavigator(ownNavigator, TVXNavigatorOptions());
  if (destinationNavigator && destinationNavigator != this)
    Destination->SetNavigator(destinationNavigator, TVXNavigatorOptions());
}

}  // namespace varnexa
