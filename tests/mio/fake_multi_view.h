/*
 * Stands in for a multi-image control, so that front-end code can be tested without a window.
 * Editing calls are written to a log of strings and then forwarded to the container the view owns.
 * State that a control would take from its user, such as the selection and the display mode, lies
 * in public fields for the test to set. View and container refer to each other from construction
 * until destruction.
 */
#pragma once
// A small multi-image view for the tests: its own container, a selection,
// and a record of what the front end asked of it. Edits go straight to the
// container; destruction tells the registered callbacks, as a view does.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_image_view.h"
#include "platform/rtl/classes.h"

namespace varnexa::testing {

class FakeMultiView : public TComponent, public IVXMultiImageView {
public:
  FakeMultiView() : TComponent(nullptr) { fImages.attachView(this); }
  ~FakeMultiView() override {
    std::map<intptr_t, TVXBitmapChangeEvent> events;
    // Taking the map out first lets a callback call RemoveBitmapChangeEvent on this view: that
    // works on the emptied fEvents and not on the map being walked. The container is detached only
    // after the callbacks have run.
    events.swap(fEvents);
    for (auto& [handle, event] : events) event(this, vxctDestroying);
    fImages.attachView(nullptr);
  }
  FakeMultiView(const FakeMultiView&) = delete;
  FakeMultiView& operator=(const FakeMultiView&) = delete;

  // ---- IVXMultiImageView ----
  void refresh() override { ++refreshes; }
  void obtainImageNow(int32_t) override {}
  TComponent* ViewComponent() override { return this; }
  TVXCustomMultiBitmap* VXMBitmap() override { return &fImages; }
  int32_t SelectedImage() override { return selected; }
  int32_t MultiSelectedImagesCount() override { return static_cast<int32_t>(multiSelected.size()); }
  // Using at() makes a bad k throw std::out_of_range; a negative one turns into a huge index and
  // throws as well.
  int32_t MultiSelectedImages(int32_t k) override { return multiSelected.at(static_cast<size_t>(k)); }
  bool IsSelected(int32_t idx) override {
    return std::find(multiSelected.begin(), multiSelected.end(), idx) != multiSelected.end();
  }
  TVXMDisplayMode DisplayMode() override { return displayMode; }
  int32_t VisibleFrame() override { return visibleFrame; }
  void InsertImageEx(int32_t idx, int32_t SelectMode) override {
    calls.push_back("insert " + std::to_string(idx) + " mode " + std::to_string(SelectMode));
    // SelectMode is only logged. The selected field does not follow the insertion.
    fImages.InsertImage(idx);
  }
  void DeleteImage(int32_t idx) override {
    calls.push_back("delete " + std::to_string(idx));
    fImages.DeleteImage(idx);
  }
  void SetVXBitmapEx(int32_t idx, TVXBitmap* Bitmap) override {
    calls.push_back("set " + std::to_string(idx));
    fImages.SetImage(idx, static_cast<TVXBaseBitmap*>(Bitmap));
  }
  void CopyToVXBitmap(int32_t idx, TVXBitmap* Bitmap, bool FullResolution) override {
    calls.push_back("copy " + std::to_string(idx) + (FullResolution ? " full" : " view"));
    // FullResolution affects the log entry only; the same pixels are copied either way.
    fImages.CopyToVXBitmap(idx, Bitmap);
  }
  bool SetImageFromFile(int32_t idx, const std::string& FileName, int32_t SourceImageIndex,
                        int32_t FileFormat) override {
    calls.push_back("load file " + std::to_string(idx));
    return fImages.SetImageFromStreamOrFile(idx, nullptr, FileName, SourceImageIndex, FileFormat);
  }
  bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceImageIndex, int32_t FileFormat) override {
    calls.push_back("load stream " + std::to_string(idx));
    return fImages.SetImageFromStreamOrFile(idx, Stream, {}, SourceImageIndex, FileFormat);
  }
  void ImageLoaded(int32_t idx) override { loaded.push_back(idx); }
  void LockPaint() override {
    ++paintLock;
    ++paintLocks;
  }
  // There is no floor at 0, so an unlock without a lock shows up as -1 in paintLock.
  int32_t UnlockPaint() override { return --paintLock; }
  void UpdateFromIO() override { ++ioUpdates; }
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent Event) override {
    // Handles start at 1 and are not reused after removal, so an old handle cannot remove a newer
    // callback.
    fEvents[++fLastHandle] = std::move(Event);
    return fLastHandle;
  }
  void RemoveBitmapChangeEvent(intptr_t Handle) override { fEvents.erase(Handle); }

  int32_t callbacks() const { return static_cast<int32_t>(fEvents.size()); }

  int32_t selected = -1;
  std::vector<int32_t> multiSelected;
  TVXMDisplayMode displayMode = mdGrid;
  int32_t visibleFrame = 0;
  std::vector<std::string> calls;
  std::vector<int32_t> loaded;
  int32_t paintLock = 0;   // locks held now
  int32_t paintLocks = 0;  // locks taken in all
  int32_t ioUpdates = 0;
  int32_t refreshes = 0;

private:
  TVXMultiBitmap fImages;
  std::map<intptr_t, TVXBitmapChangeEvent> fEvents;
  intptr_t fLastHandle = 0;
};

}  // namespace varnexa::testing
