#pragma once
// IVXMultiImageView: the hook the multi-image view implements, so that the
// multi-image front end (TVarnexaMIO) can load into and save from the
// view's image list, and a TVXMultiBitmap can take the view's images
// (Assign). The view lies above both; it implements this interface on its
// component and, as the container's MultiImageView, attaches itself to its
// own container.
//
// Indexes are positions in the view's container. The edits below are the
// view's own ways of changing its list (they keep its selection, grid and
// thumbnails in step); what they store ends up in VXMBitmap().

#include <cstdint>
#include <string>

#include "io/io_viewer.h"
#include "mio/multi_bitmap.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TComponent;
class TStream;
class TVXBitmap;

// How the view shows its images: all of them in a grid, or one at a time
// (VisibleFrame).
enum TVXMDisplayMode : uint8_t { mdGrid, mdSingle };

class VARNEXA_API IVXMultiImageView : public MultiImageView {
public:
  // The view as a component: the front end asks for its free notification.
  virtual TComponent* ViewComponent() = 0;
  // The view's own container: its images and their parameter sets.
  virtual TVXCustomMultiBitmap* VXMBitmap() = 0;

  // The current (selected) image; -1 for none.
  virtual int32_t SelectedImage() = 0;
  // The images selected, in selection order.
  virtual int32_t MultiSelectedImagesCount() = 0;
  virtual int32_t MultiSelectedImages(int32_t k) = 0;
  // Whether image idx is one of the selected images.
  virtual bool IsSelected(int32_t idx) = 0;
  virtual TVXMDisplayMode DisplayMode() = 0;
  // The image shown in mdSingle display.
  virtual int32_t VisibleFrame() = 0;

  // An empty image at idx; SelectMode 0 leaves the selection as it was.
  virtual void InsertImageEx(int32_t idx, int32_t SelectMode) = 0;
  virtual void DeleteImage(int32_t idx) = 0;
  // A copy of Bitmap becomes image idx.
  virtual void SetVXBitmapEx(int32_t idx, TVXBitmap* Bitmap) = 0;
  // Image idx as the view holds it (FullResolution false: a thumbnail view
  // may hold a reduced copy).
  virtual void CopyToVXBitmap(int32_t idx, TVXBitmap* Bitmap, bool FullResolution) = 0;
  // Page SourceImageIndex of the file (stream) loaded into image idx
  // through a single-image front end; false when that load failed.
  virtual bool SetImageFromFile(int32_t idx, const std::string& FileName, int32_t SourceImageIndex,
                                int32_t FileFormat) = 0;
  virtual bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceImageIndex, int32_t FileFormat) = 0;
  // Runs the view's OnImageLoaded(view, idx) when it is assigned.
  virtual void ImageLoaded(int32_t idx) = 0;

  // Paint locks bracketing a multi-page load: the view repaints once.
  // UnlockPaint answers the locks left (the viewers' own form).
  virtual void LockPaint() = 0;
  virtual int32_t UnlockPaint() = 0;
  // After input/output changed the list: the update reason becomes
  // vxurIO, then the view's Update and ImageChange run.
  virtual void UpdateFromIO() = 0;

  // Callbacks for the view's changes; the view calls each with
  // vxctDestroying while it is destroyed and drops them itself afterwards.
  virtual intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent Event) = 0;
  // A handle that is not registered is ignored.
  virtual void RemoveBitmapChangeEvent(intptr_t Handle) = 0;
};

}  // namespace varnexa
