/*
 * Swaps the bitmap allocators for functions that refuse large requests, and points the settings at
 * a scratch folder whose image stores can be listed. RefuseMemory sets two file-wide limits that
 * the replacement functions read on each call, so its objects should not overlap in time.
 * BitmapTest records the settings before it changes them and restores them after the test.
 */
#include "bitmap_fixture.h"

#include <atomic>
#include <filesystem>

#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"

namespace fs = std::filesystem;

namespace varnexa::testing {

namespace {

std::atomic<int64_t> contiguousLimit{INT64_MAX};
std::atomic<int64_t> fragmentLimit{INT64_MAX};

void* refusingPixelMem(bool ForceSystemHeap, int64_t Size) noexcept {
  return Size >= contiguousLimit ? nullptr : VXAllocPixelMem(ForceSystemHeap, Size);
}

void* refusingRuntime(int64_t Size) noexcept {
  return Size >= contiguousLimit ? nullptr : detail::defaultRuntimeAlloc(Size);
}

void* refusingSystem(int64_t Size) noexcept { return Size >= fragmentLimit ? nullptr : VXSystemAlloc(Size); }

}  // namespace

std::vector<std::string> imageStoresIn(const std::string& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) {
    const std::string name = entry.path().filename().string();
    // The length is 4 + 8 + 4; the eight characters in the middle are not checked. rfind at
    // position 0 is a prefix test.
    if (name.size() == 16 && name.rfind("IMG-", 0) == 0 && name.ends_with(".tmp")) names.push_back(name);
  }
  for (const std::string& file : namelessFilesIn(Folder)) names.push_back(file);
  return names;
}

// The old allocators are copied before the body replaces them, and the limits are set before the
// functions that read them go in.
RefuseMemory::RefuseMemory(int64_t Limit, int64_t FragmentLimit) : fSaved(detail::bitmapAllocators()) {
  contiguousLimit = Limit;
  fragmentLimit = FragmentLimit;
  detail::bitmapAllocators() = detail::BitmapAllocators{&refusingPixelMem, &refusingSystem, &refusingRuntime};
}

RefuseMemory::~RefuseMemory() {
  detail::bitmapAllocators() = fSaved;
  contiguousLimit = INT64_MAX;
  fragmentLimit = INT64_MAX;
}

void BitmapTest::SetUp() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  fKept.keep(settings->DefTempPath);
  fKept.keep(settings->AutoLocateOnDisk);
  fKept.keep(settings->AutoFragmentBitmap);
  fKept.keep(settings->DefMinFileSize);
  settings->DefTempPath = fFolder + "/";
}

// Runs before fScratch is destroyed, so the settings no longer name the folder by then.
void BitmapTest::TearDown() { fKept.restore(); }

}  // namespace varnexa::testing
