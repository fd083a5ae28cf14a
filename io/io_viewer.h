#pragma once
// What the input/output front end needs of the viewer it is attached to. The
// viewer lies above this module, so the front end reaches it through
// IVXIOViewer, which the viewer implements.
//
// From one of its background threads the front end never calls the viewer
// directly for a notification: it posts one of the messages below to the
// viewer's window and the viewer runs the matching event on its own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/colors.h"
#include "platform/gui/handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

class IVXPDFLayer;
class TBitmap;
class TComponent;
class TObject;
class TVXBitmap;
class TVXLayer;
class TVarnexaIO;

// What a viewer tells the callbacks registered for its image.
enum TVXChangeType : uint8_t { vxctGeneral, vxctDestroying, vxctImageChange, vxctLayerSelection, vxctMViewContent };
using TVXBitmapChangeEvent = std::function<void(TObject* Sender, TVXChangeType Change)>;

// Private messages the front end posts to the viewer's window: the platform's
// user-message base (1024) plus 7000 and up.
inline constexpr uint32_t kIOMsgUpdate = 8024;             // run the viewer's update
inline constexpr uint32_t kIOMsgDShowNewFrame = 8026;      // capture: a new frame
inline constexpr uint32_t kIOMsgDShowEvent = 8027;         // capture: a graph event
inline constexpr uint32_t kIOMsgProgress = 8028;           // the viewer's OnProgress(viewer, WParam)
inline constexpr uint32_t kIOMsgFinishWork = 8029;         // the viewer's OnFinishWork(its front end)
inline constexpr uint32_t kIOMsgMediaFoundation = 8030;    // capture: a Media Foundation notification
inline constexpr uint32_t kIOMsgImageLoaded = 8033;        // the viewer's OnImageLoaded(its front end)

class VARNEXA_API IVXIOViewer {
public:
  virtual ~IVXIOViewer() = default;

  // The viewer as a component. The front end asks for it once, when it
  // attaches, and registers for its free notification.
  virtual TComponent* ViewerComponent() = 0;

  // What kind of viewer this is: the single-image view with layers (or a
  // descendant of it), the vector view (a descendant of the single-image
  // view) or a multi-image view.
  virtual bool IsVarnexaView() = 0;
  virtual bool IsVectorView() = 0;
  virtual bool IsMultiView() = 0;
  // The viewer's own input/output component; nullptr for a viewer without
  // one.
  virtual TVarnexaIO* GetIO() { return nullptr; }

  // The current layer's image; nullptr when the current layer holds none,
  // or while the viewer works on a platform bitmap.
  virtual TVXBitmap* GetVXBitmap() = 0;
  // The platform bitmap of the current image.
  virtual TBitmap* GetBitmap() = 0;
  // The viewer calls every registered callback with vxctGeneral when its
  // image changes and with vxctDestroying while it is destroyed; it drops
  // its callbacks itself after the latter, so a callback does not remove
  // itself then.
  virtual intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent Event) = 0;
  // A handle that is not registered is ignored.
  virtual void RemoveBitmapChangeEvent(intptr_t Handle) = 0;

  virtual TColor Background() = 0;
  virtual void SetBackground(TColor Value) = 0;

  // The single-image view (IsVarnexaView): background loading, the current
  // layer and the modified flag.
  virtual bool AsyncLoading() = 0;
  // Whether the view plays an animation: its GIF frames then come from the
  // front end's frame cache.
  virtual bool IsPlaying() { return false; }
  // Waits until the front end's background work for the viewer ended.
  virtual void WaitForImageReady() = 0;
  // Whether the current layer holds a valid image.
  virtual bool VXBitmapValid() = 0;
  virtual int32_t LayersCount() = 0;
  // The layers, bottom first, as the PDF document builder draws them.
  virtual std::vector<IVXPDFLayer*> PDFLayers() { return {}; }
  // The current layer; a load into layer 0 of a view that loads in the
  // background runs in one of the front end's threads.
  virtual int32_t LayersCurrent() = 0;
  virtual void SetLayersCurrent(int32_t Value) = 0;
  virtual void SetModified(bool Value) = 0;

  // After input/output changed the image: the update reason becomes
  // vxurIO, then the viewer's update runs.
  virtual void UpdateFromIO() = 0;
  // The front end calls it after every update, from its background threads
  // too (the update itself then comes by message).
  virtual void ImageChange(int32_t ChangeSource) = 0;
  // Runs the viewer's OnImageLoaded (when assigned) with Sender.
  virtual void ImageLoaded(TObject* Sender) = 0;

  // The vector view (IsVectorView) takes over the resolution of its front
  // end's parameters.
  virtual void UpdateDpi() = 0;

  // The window. HasParentWindow, HandleAllocated and PostIOMessage are
  // called from the front end's background threads too.
  virtual bool HasParentWindow() = 0;
  virtual bool HandleAllocated() = 0;
  // Creates the window handle; the front end calls it on the main thread.
  virtual void HandleNeeded() = 0;
  // The window's handle, created when the viewer has none yet (main
  // thread); the capture objects post their notifications to it.
  virtual HWND WindowHandle() { return nullptr; }
  // Queues Msg (one of the kIOMsg values) with WParam for the viewer's
  // window; the viewer handles it on its own thread.
  virtual void PostIOMessage(uint32_t Msg, intptr_t WParam) = 0;

  // Layers a file brought besides its image (bottom first), handed over
  // after the image was loaded: the viewer takes them out of Layers and
  // appends them above its own, or with Replace in place of all but the
  // first. A viewer without layers leaves them to the caller.
  virtual void TakeLoadedLayers(std::vector<std::unique_ptr<TVXLayer>>& Layers, bool Replace) {}
  // The layers a layered file is written with (bottom first), and the image
  // they make together drawn into Merged; false, with nothing given, for a
  // viewer without layers.
  virtual bool LayersForSaving(std::vector<TVXLayer*>& Layers, TVXBitmap& Merged) { return false; }
};

}  // namespace varnexa
