#pragma once
// The smallest viewer a front end can be attached to: it shows one bitmap,
// has no window and answers every other question with a fixed value.

#include "io/io_viewer.h"

namespace varnexa::testing {

class StillViewer : public IVXIOViewer {
public:
  explicit StillViewer(TVXBitmap* Image) : fImage(Image) {}
  TComponent* ViewerComponent() override { return nullptr; }
  bool IsVarnexaView() override { return true; }
  bool IsVectorView() override { return false; }
  bool IsMultiView() override { return false; }
  TVXBitmap* GetVXBitmap() override { return fImage; }
  TBitmap* GetBitmap() override { return nullptr; }
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent) override { return 1; }
  void RemoveBitmapChangeEvent(intptr_t) override {}
  TColor Background() override { return 0; }
  void SetBackground(TColor) override {}
  bool AsyncLoading() override { return false; }
  void WaitForImageReady() override {}
  bool VXBitmapValid() override { return true; }
  int32_t LayersCount() override { return 1; }
  int32_t LayersCurrent() override { return 0; }
  void SetLayersCurrent(int32_t) override {}
  void SetModified(bool) override {}
  void UpdateFromIO() override {}
  void ImageChange(int32_t) override {}
  void ImageLoaded(TObject*) override {}
  void UpdateDpi() override {}
  bool HasParentWindow() override { return false; }
  bool HandleAllocated() override { return false; }
  void HandleNeeded() override {}
  void PostIOMessage(uint32_t, intptr_t) override {}

private:
  TVXBitmap* fImage;
};

}  // namespace varnexa::testing
