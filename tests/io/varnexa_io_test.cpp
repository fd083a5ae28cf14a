// The input/output front end's core: defaults, the attachment model and its
// free notifications, the progress / abort / end-of-work protocol with the
// viewer messages of background threads, and the routines around the codec.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap/bitmap.h"
#include "bitmap/io_params_services.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/threads.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "formats/builtin_formats.h"

namespace varnexa {
namespace {

using testing::raises;

// A viewer stand-in: one or more layer images (or a platform bitmap in
// legacy mode), its own component, and a log of what the front end asked.
class FakeViewer : public IVXIOViewer {
public:
  // Tells the viewer when it goes, whoever frees it.
  class ViewerPart : public TComponent {
  public:
    // The part keeps a reference to the flag, not a copy, so that the write in its destructor is
    // seen by the FakeViewer. The flag must therefore outlive the part, also when an owner frees
    // the part.
    ViewerPart(TComponent* Owner, bool& GoneFlag) : TComponent(Owner), fGone(GoneFlag) {}
    ~ViewerPart() override { fGone = true; }

  private:
    bool& fGone;
  };

  // Declared ahead of Component, so it is already initialised when the constructor hands a
  // reference to it to the new ViewerPart. It is still alive when the destructor body deletes that
  // part.
  bool ComponentGone = false;
  // Freed by the viewer unless FreedByOwner.
  TComponent* Component;
  // Set this once a TComponent owner is going to free the part, otherwise the viewer's destructor
  // deletes the same object a second time.
  bool FreedByOwner = false;
  // Indexed with Current and without a bounds check, so Current has to name an existing entry
  // before a method reads the layer. A layer may hold an empty bitmap, which stands for a layer
  // without image.
  std::vector<std::unique_ptr<TVXBitmap>> Layers;
  int32_t Current = 0;
  // Not owned. While it is set, GetVXBitmap answers nullptr whatever the layers hold, so a caller
  // has to take GetBitmap instead.
  TBitmap* Legacy = nullptr;
  bool Multi = false;
  bool Vector = false;
  bool Async = false;
  bool Playing = false;
  bool ParentWindow = false;
  bool Handle = false;
  bool Modified = true;
  // Whether the destructor tells the callbacks (a viewer whose destructor
  // does not is left to the free notification).
  bool AnnounceDestruction = true;
  TColor Back = 0x123456;
  // Keyed by the handle that RegisterBitmapChangeEvent gave out. The tests read its size to see
  // whether the front end has unregistered.
  std::map<intptr_t, TVXBitmapChangeEvent> Listeners;
  intptr_t NextHandle = 1;
  // The requests in the order they came. Tests compare the whole list, so an extra or misplaced
  // call fails just as a missing one does.
  std::vector<std::string> Calls;
  std::vector<std::pair<uint32_t, intptr_t>> Posted;

  // Starts with one filled 4 x 3 layer, so with Current at 0 the viewer has an image to lend
  // without further setup.
  explicit FakeViewer(TComponent* ComponentOwner = nullptr) : Component(new ViewerPart(ComponentOwner, ComponentGone)) {
    Layers.push_back(std::make_unique<TVXBitmap>(4, 3, vx24RGB));
  }
  ~FakeViewer() override {
    if (AnnounceDestruction) {
      // Works on a copy because a callback may unregister itself, and RemoveBitmapChangeEvent
      // erases from Listeners, which would invalidate the iterator of a loop over the map itself.
      // The loop runs before the delete below, so the callbacks still get a living component.
      auto listeners = Listeners;
      for (auto& [handle, event] : listeners) event(Component, vxctDestroying);
    }
    if (!FreedByOwner) delete Component;
  }

  // Plays the viewer's notice that its image is another one. Tests change Current, Legacy or
  // Layers first and then call this, since writing those fields tells nobody.
  void changeImage() {
    auto listeners = Listeners;
    for (auto& [handle, event] : listeners) event(Component, vxctGeneral);
  }

  TComponent* ViewerComponent() override { return Component; }
  bool IsVarnexaView() override { return !Multi; }
  bool IsVectorView() override { return Vector; }
  bool IsMultiView() override { return Multi; }
  TVXBitmap* GetVXBitmap() override {
    // An empty layer is reported as no image at all, not as an empty bitmap. This is how tests
    // produce a viewer whose current layer has nothing to work on.
    if (Legacy != nullptr || Layers[Current]->IsEmpty()) return nullptr;
    return Layers[Current].get();
  }
  TBitmap* GetBitmap() override { return Legacy; }
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent Event) override {
    Listeners[NextHandle] = std::move(Event);
    // Returns the key just used and then moves on. The first handle is 1 and numbers are not
    // reused, so 0 is never a valid handle and a stale one cannot hit a later listener.
    return NextHandle++;
  }
  void RemoveBitmapChangeEvent(intptr_t Handle) override {
    // A call that comes after the component was destroyed leaves a trace in the log, which a test
    // can then check to be empty.
    if (ComponentGone) Calls.push_back("called after it went");
    Listeners.erase(Handle);
  }
  TColor Background() override { return Back; }
  void SetBackground(TColor Value) override { Back = Value; }
  bool AsyncLoading() override { return Async; }
  bool IsPlaying() override { return Playing; }
  // Just logs the request and leaves Async as it is. The layers are filled by the test beforehand,
  // so there is nothing to wait for.
  void WaitForImageReady() override { Calls.push_back("wait"); }
  // Looks at the current layer alone. Legacy plays no part here, unlike in GetVXBitmap.
  bool VXBitmapValid() override { return !Layers[Current]->IsEmpty(); }
  int32_t LayersCount() override { return static_cast<int32_t>(Layers.size()); }
  int32_t LayersCurrent() override { return Current; }
  // Tells no callback: the front end re-reads the image itself.
  void SetLayersCurrent(int32_t Value) override {
    Calls.push_back("layer " + std::to_string(Value));
    Current = Value;
  }
  void SetModified(bool Value) override { Modified = Value; }
  void UpdateFromIO() override { Calls.push_back("update"); }
  void ImageChange(int32_t ChangeSource) override { Calls.push_back("change " + std::to_string(ChangeSource)); }
  void ImageLoaded(TObject*) override { Calls.push_back("loaded"); }
  void UpdateDpi() override { Calls.push_back("dpi"); }
  bool HasParentWindow() override { return ParentWindow; }
  bool HandleAllocated() override { return Handle; }
  void HandleNeeded() override {
    // Notes which thread asked, since the front end is expected to have the window made on the
    // main thread even when the work runs elsewhere. Setting Handle afterwards makes
    // HandleAllocated answer true, so a second request in the log would mean that the answer was
    // ignored.
    Calls.push_back(IsMainThread() ? "handle on main" : "handle elsewhere");
    Handle = true;
  }
  void PostIOMessage(uint32_t Msg, intptr_t WParam) override { Posted.emplace_back(Msg, WParam); }
};

// Runs Work as one of Io's background threads.
class WorkThread : public TThread {
public:
  // Created suspended and entered in Io's list before it starts, so the front end can already
  // recognise the thread when Work begins. The list is shared between threads, hence the critical
  // section around each change.
  WorkThread(TVarnexaIO& Io, std::function<void()> Work) : TThread(true), fIo(Io), fWork(std::move(Work)) {
    fIo.AsyncThreadsCS().Enter();
    fIo.AsyncThreads().push_back(this);
    fIo.AsyncThreadsCS().Leave();
  }
  // Waits for the end of Work before taking the thread off the list, so it counts as a background
  // thread for the whole run. Every WorkThread has to go through here: the destructor does not
  // remove the pointer that the constructor entered.
  void runAndWait() {
    Start();
    WaitFor();
    fIo.AsyncThreadsCS().Enter();
    std::erase(fIo.AsyncThreads(), this);
    fIo.AsyncThreadsCS().Leave();
  }

protected:
  void Execute() override { fWork(); }

private:
  TVarnexaIO& fIo;
  std::function<void()> fWork;
};

class VarnexaIOTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The services are global to the process, so the former set is kept before installIoServices
    // replaces it. Taken the other way round, TearDown would restore the set installed here.
    savedServices_ = ioParamsServices();
    installIoServices();
  }
  void TearDown() override { installIoParamsServices(savedServices_); }

  IoParamsServices savedServices_;
};

// ---- defaults -------------------------------------------------------------------------------------

TEST_F(VarnexaIOTest, DefaultsAfterConstruction) {
  TVarnexaIO io(nullptr);
  ASSERT_NE(io.VXBitmap(), nullptr);
  EXPECT_TRUE(io.VXBitmap()->IsEmpty());
  // With nothing attached this still answers the component's own image, while the other four
  // sources below answer nullptr. A test for "is something attached" cannot rely on this pointer
  // alone.
  EXPECT_EQ(io.AttachedVXBitmap(), io.VXBitmap());
  EXPECT_EQ(io.AttachedVarnexa(), nullptr);
  EXPECT_EQ(io.AttachedBitmap(), nullptr);
  EXPECT_EQ(io.AttachedTImage(), nullptr);
  EXPECT_EQ(io.Bitmap(), nullptr);
  ASSERT_NE(io.Params(), nullptr);
  EXPECT_EQ(io.Params()->VarnexaIO(), &io);
  EXPECT_EQ(io.Params()->DpiX(), 300);
  EXPECT_FALSE(io.NativePixelFormat());
  EXPECT_EQ(io.Background(), 0);
  EXPECT_FALSE(io.ChangeBackground());
  EXPECT_FALSE(io.StreamHeaders());
  ASSERT_NE(io.PreviewFont(), nullptr);
  EXPECT_FALSE(io.PreviewFontEnabled());
  EXPECT_TRUE(io.PreviewsParams().Empty());
  EXPECT_TRUE(io.SimplifiedParamsDialogs());
  EXPECT_EQ(io.DialogsMeasureUnit(), vxduInches);
  EXPECT_FALSE(io.AutoAdjustDPI());
  EXPECT_FALSE(io.FilteredAdjustDPI());
  EXPECT_FALSE(io.WicFastLoading());
  EXPECT_FALSE(io.AsyncMode());
  EXPECT_EQ(io.AsyncRunning(), 0);
  EXPECT_FALSE(io.IsInsideAsyncThreads());
  EXPECT_EQ(io.PrintingFilterOnSubsampling(), rfFastLinear);
  EXPECT_TRUE(io.PrintingMaintainAR());
  EXPECT_TRUE(io.ResetPrinter());
  EXPECT_EQ(io.DefaultDitherMethod(), vxThreshold);
  EXPECT_FALSE(io.Aborting());
  // No acquisition layer installed.
  EXPECT_EQ(io.AcquireParams(), nullptr);
  EXPECT_EQ(io.TwainParams(), nullptr);
  EXPECT_EQ(io.DCIMParams(), nullptr);
}

struct FakeTwain : IVXIOTwainParams {};
// Records the flag it is given, so a test can see that an abort was passed on to it.
struct FakeDcim : IVXIODcimAcquire {
  void SetAborting(bool Value) override { Aborting = Value; }
  bool Aborting = false;
};
struct FakeAcquire : IVXIOAcquireParams {
  // Counts the living objects, so the test can tell that the front end made one and freed it with
  // itself.
  static inline int Alive = 0;
  FakeAcquire() { ++Alive; }
  ~FakeAcquire() override { --Alive; }
  void SetAborting(bool Value) override { Aborting = Value; }
  void SetAttachedTwainParams(IVXIOTwainParams* Value) override { Twain = Value; }
  void SetAttachedDCIMParams(IVXIODcimAcquire* Value) override { Dcim = Value; }
  bool Aborting = false;
  IVXIOTwainParams* Twain = nullptr;
  IVXIODcimAcquire* Dcim = nullptr;
};

TEST_F(VarnexaIOTest, AcquisitionObjectsComeFromTheInstalledFactories) {
  // Each factory returns a unique_ptr, so ownership passes to the front end. The captureless
  // lambdas ignore the TVarnexaIO they are given because the fakes need no way back to it.
  IoAcquisitionFactories factories;
  factories.CreateAcquireParams = [](TVarnexaIO*) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<FakeAcquire>();
  };
  factories.CreateTwainParams = [](TVarnexaIO*) -> std::unique_ptr<IVXIOTwainParams> {
    return std::make_unique<FakeTwain>();
  };
  factories.CreateDCIMParams = [](TVarnexaIO*) -> std::unique_ptr<IVXIODcimAcquire> {
    return std::make_unique<FakeDcim>();
  };
  installIoAcquisitionFactories(factories);
  {
    // The inner block ends the front end's life before the count is read again: one object alive
    // inside, none after it.
    TVarnexaIO io(nullptr);
    auto* acquire = dynamic_cast<FakeAcquire*>(io.AcquireParams());
    ASSERT_NE(acquire, nullptr);
    // Compares addresses: the acquire object must be linked to the very objects the front end
    // hands out, not to others of the same kind.
    EXPECT_EQ(acquire->Twain, io.TwainParams());
    EXPECT_EQ(acquire->Dcim, io.DCIMParams());
    // One call has to reach three places: the front end's own flag, the acquire object and the
    // DCIM object. The Twain fake has no such method to receive it.
    io.SetAborting(true);
    EXPECT_TRUE(io.Aborting());
    EXPECT_TRUE(acquire->Aborting);
    EXPECT_TRUE(dynamic_cast<FakeDcim*>(io.DCIMParams())->Aborting);
    EXPECT_EQ(FakeAcquire::Alive, 1);
  }
  EXPECT_EQ(FakeAcquire::Alive, 0);
  // The factories are not tied to one front end, so they are put back to an empty set. Otherwise
  // later tests would find acquisition objects where they expect nullptr.
  installIoAcquisitionFactories(IoAcquisitionFactories{});
}

// ---- attachment -----------------------------------------------------------------------------------

TEST_F(VarnexaIOTest, CallersBitmapAndItsParameters) {
  TVXBitmap image(5, 4, vx24RGB);
  auto io = TVarnexaIO::CreateFromBitmap(&image);
  // Kept from before the bitmap has parameters, to recognise the component's own set again after
  // the detachment.
  TIOParams* own = io->Params();
  EXPECT_EQ(io->VXBitmap(), &image);
  EXPECT_EQ(io->AttachedVXBitmap(), &image);
  EXPECT_EQ(own, io->Params());
  image.SetParamsEnabled(true);
  ASSERT_TRUE(image.ParamsEnabled());
  // The answer switches to the bitmap's set as soon as that is enabled, without a new attachment.
  // The pointer can therefore change between two calls and should be asked for afresh.
  EXPECT_EQ(io->Params(), image.Params());
  io->SetDefaultDitherMethod(vxOrdered);
  EXPECT_EQ(image.DefaultDitherMethod(), vxOrdered);
  // Detaching gives the component no image and its own parameters again;
  // the caller's bitmap is not freed (the sanitizer sees a double free).
  io->SetAttachedVXBitmap(nullptr);
  EXPECT_EQ(io->VXBitmap(), nullptr);
  EXPECT_EQ(io->Params(), own);
  EXPECT_EQ(image.Width(), 5);
}

TEST_F(VarnexaIOTest, PlatformBitmapIsWrappedInPlace) {
  TBitmap platform;
  platform.SetSize(6, 2);
  // Fixes the starting point: a new platform bitmap has the device format, so the pf24bit seen
  // below must come from the attachment.
  ASSERT_EQ(platform.PixelFormat(), pfDevice);
  TVXBitmap callers(3, 3, vx24RGB);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&callers);
  io.SetAttachedBitmap(&platform);
  // Attaching converts the caller's bitmap itself, not a copy of it, because its rows are to be
  // used directly as the image's rows.
  EXPECT_EQ(platform.PixelFormat(), pf24bit);
  EXPECT_EQ(io.AttachedBitmap(), &platform);
  EXPECT_EQ(io.Bitmap(), &platform);
  ASSERT_NE(io.VXBitmap(), &callers);
  // The caller's image keeps its pixels: the platform bitmap went into an
  // image of the component's own.
  EXPECT_EQ(callers.Width(), 3);
  EXPECT_FALSE(callers.IsEmpty());
  EXPECT_EQ(io.VXBitmap()->Width(), 6);
  // Written through one object and read through the other at the same row: the value arrives only
  // if both use the same pixel memory. The number itself has no meaning.
  static_cast<uint8_t*>(io.VXBitmap()->GetScanLine(1))[0] = 77;
  EXPECT_EQ(static_cast<uint8_t*>(platform.ScanLine(1))[0], 77);

  // A size changed behind the component's back is taken up again.
  platform.SetSize(8, 2);
  // The set is empty, so no pixel format is demanded and the call is made for its other effect: it
  // notices that the platform bitmap went from 6 to 8 pixels wide and wraps it again.
  EXPECT_TRUE(io.MakeConsistentBitmap(TVXPixelFormatSet{}));
  EXPECT_EQ(io.VXBitmap()->Width(), 8);

  // Update drops the alpha channel a platform bitmap cannot hold and marks
  // the platform bitmap modified.
  (void)io.VXBitmap()->AlphaChannel();
  // Cleared right before Update, since the earlier steps may have set it. The true read below can
  // then come only from Update.
  platform.SetModified(false);
  io.Update();
  EXPECT_FALSE(io.VXBitmap()->HasAlphaChannel());
  EXPECT_TRUE(platform.Modified());

  // Detaching lets go of the platform bitmap's pixels before the caller
  // frees it.
  io.SetAttachedBitmap(nullptr);
  EXPECT_EQ(io.AttachedBitmap(), nullptr);
  EXPECT_TRUE(io.VXBitmap()->IsEmpty());
}

TEST_F(VarnexaIOTest, ImageControlIsFollowedUntilItGoes) {
  auto control = std::make_unique<TImage>(nullptr);
  // The size is set before the attachment, so the height of 5 seen through the front end shows
  // that it took the control's bitmap and not an image of its own.
  control->Picture()->Bitmap()->SetSize(3, 5);
  TVarnexaIO io(nullptr);
  io.SetAttachedTImage(control.get());
  EXPECT_EQ(io.AttachedTImage(), control.get());
  EXPECT_EQ(io.AttachedBitmap(), control->Picture()->Bitmap());
  EXPECT_EQ(io.VXBitmap()->Height(), 5);
  // nullptr for a source that is not the current one changes nothing.
  io.SetAttachedBitmap(nullptr);
  // The image control is the current source here, so neither this call nor the one before it is a
  // detachment. Treating them as one would drop a source that the caller did not name.
  io.SetAttachedVXBitmap(nullptr);
  EXPECT_EQ(io.AttachedTImage(), control.get());
  EXPECT_EQ(io.VXBitmap()->Height(), 5);

  control.reset();
  EXPECT_EQ(io.AttachedTImage(), nullptr);
  EXPECT_EQ(io.AttachedBitmap(), nullptr);
  ASSERT_NE(io.VXBitmap(), nullptr);
  EXPECT_TRUE(io.VXBitmap()->IsEmpty());
  // Runs after the control is gone: it must not reach for the control or its bitmap any more.
  io.Update();
}

TEST_F(VarnexaIOTest, ViewerImageIsFollowed) {
  // Declared before the front end, so it is destroyed after it and is still there when the front
  // end unregisters. Most of the viewer tests here keep to this order.
  FakeViewer viewer;
  viewer.Layers.push_back(std::make_unique<TVXBitmap>(2, 2, vx8g));
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&viewer);
  EXPECT_EQ(io.AttachedVarnexa(), &viewer);
  EXPECT_EQ(io.VXBitmap(), viewer.Layers[0].get());
  EXPECT_EQ(viewer.Listeners.size(), 1u);
  viewer.Layers[0]->SetParamsEnabled(true);
  EXPECT_EQ(io.Params(), viewer.Layers[0]->Params());

  // Writing Current tells nobody, so the front end keeps layer 0 until changeImage sends
  // vxctGeneral and makes it read the viewer's image again.
  viewer.Current = 1;
  viewer.changeImage();
  EXPECT_EQ(io.VXBitmap(), viewer.Layers[1].get());
  // Other change kinds are not a new image.
  viewer.Current = 0;
  // Loops over the map itself, unlike changeImage, which holds only as long as the callback
  // neither registers nor unregisters for this kind of change.
  for (auto& [handle, event] : viewer.Listeners) event(viewer.Component, vxctLayerSelection);
  EXPECT_EQ(io.VXBitmap(), viewer.Layers[1].get());

  io.SetAttachedVarnexa(nullptr);
  EXPECT_TRUE(viewer.Listeners.empty());
  // Layer 1 still exists at this point, so comparing the pointers is meaningful: after the
  // detachment the front end must have an empty image of its own, not the viewer's.
  EXPECT_NE(io.VXBitmap(), viewer.Layers[1].get());
  EXPECT_TRUE(io.VXBitmap()->IsEmpty());
}

TEST_F(VarnexaIOTest, ViewerInLegacyModeLendsItsPlatformBitmap) {
  // Both platform bitmaps come before the viewer and the front end, so they are freed last, after
  // the front end has let go of their pixels.
  TBitmap legacy;
  legacy.SetPixelFormat(pf24bit);
  legacy.SetSize(7, 1);
  TBitmap next;
  next.SetPixelFormat(pf24bit);
  next.SetSize(2, 9);
  FakeViewer viewer;
  viewer.Legacy = &legacy;
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&viewer);
  EXPECT_EQ(io.AttachedBitmap(), &legacy);
  EXPECT_EQ(io.VXBitmap()->Width(), 7);
  // Replaces the lent bitmap behind the front end's back. The size goes from 7 x 1 to 2 x 9, so a
  // stale wrapper would show in the height.
  viewer.Legacy = &next;
  viewer.changeImage();
  EXPECT_EQ(io.AttachedBitmap(), &next);
  EXPECT_EQ(io.VXBitmap()->Height(), 9);
}

// The viewer's end reaches the front end three ways: its own announcement,
// the free notification between components of different owners, and the
// notification through a shared owner. In each the front end lets go of the
// viewer's image (the sanitizer sees any later use of it).
TEST_F(VarnexaIOTest, DestroyedViewerIsLetGo) {
  for (const bool announce : {true, false}) {
    SCOPED_TRACE(announce ? "announced" : "free notification only");
    auto viewer = std::make_unique<FakeViewer>();
    // With false the viewer's destructor stays silent, and the deletion of its component is all
    // the front end can hear of. Both passes must end in the same state.
    viewer->AnnounceDestruction = announce;
    TVarnexaIO io(nullptr);
    io.SetAttachedVarnexa(viewer.get());
    viewer.reset();
    EXPECT_EQ(io.AttachedVarnexa(), nullptr);
    ASSERT_NE(io.VXBitmap(), nullptr);
    EXPECT_TRUE(io.VXBitmap()->IsEmpty());
    // A call after the viewer's end: it has to work on the empty image alone and not go through
    // the old viewer pointer.
    io.Update();
  }
}

TEST_F(VarnexaIOTest, ViewerOfTheSameOwnerIsLetGo) {
  {
    TComponent owner(nullptr);
    // Belongs to the owner, which frees it at the end of the block, so the test holds a plain
    // pointer and does not delete it.
    auto* io = new TVarnexaIO(&owner);
    auto viewer = std::make_unique<FakeViewer>(&owner);
    viewer->AnnounceDestruction = false;
    io->SetAttachedVarnexa(viewer.get());
    viewer.reset();
    EXPECT_EQ(io->AttachedVarnexa(), nullptr);
    EXPECT_TRUE(io->VXBitmap()->IsEmpty());
  }
  // The owner frees its components, the viewer first (the last made): the
  // front end hears of it and does not call the viewer afterwards.
  FakeViewer viewer(nullptr);
  {
    TComponent owner(nullptr);
    auto* io = new TVarnexaIO(&owner);
    // The component was made without owner and joins after the front end, which puts it last in
    // the owner's list. The owner then frees it while the front end still exists.
    owner.InsertComponent(viewer.Component);
    // Has to be set before the block ends. The viewer itself outlives the owner, and its
    // destructor would otherwise delete the component the owner has already freed.
    viewer.FreedByOwner = true;
    viewer.AnnounceDestruction = false;
    io->SetAttachedVarnexa(&viewer);
  }
  EXPECT_TRUE(viewer.ComponentGone);
  // The fake logs a callback removal that arrives after its component went, so an empty list shows
  // that the front end did not try to unregister from a dead viewer.
  EXPECT_TRUE(viewer.Calls.empty());
}

TEST_F(VarnexaIOTest, ViewerLeavingItsOwnerDropsTheCallback) {
  TComponent owner(nullptr);
  auto* io = new TVarnexaIO(&owner);
  FakeViewer viewer(&owner);
  io->SetAttachedVarnexa(&viewer);
  ASSERT_EQ(viewer.Listeners.size(), 1u);
  // Takes the component out of its owner without destroying it. The viewer lives on, so the front
  // end has to remove its callback here: left in place, it could later be called for a front end
  // that is gone.
  owner.RemoveComponent(viewer.Component);
  EXPECT_EQ(io->AttachedVarnexa(), nullptr);
  EXPECT_TRUE(viewer.Listeners.empty());
}

// ---- background ---------------------------------------------------------------------------------

TEST_F(VarnexaIOTest, BackgroundGoesToTheViewerOnlyWhenAllowed) {
  TVarnexaIO io(nullptr);
  io.SetBackground(0x00FF00);
  EXPECT_EQ(io.Background(), 0x00FF00);
  FakeViewer viewer;
  io.SetAttachedVarnexa(&viewer);
  // While a viewer is attached its colour is the one answered, so the 0x00FF00 set before the
  // attachment no longer shows.
  EXPECT_EQ(io.Background(), 0x123456);
  io.SetBackground(0x0000FF);
  // ChangeBackground is off by default, and without it the new colour does not reach the viewer.
  EXPECT_EQ(viewer.Back, 0x123456);
  io.SetChangeBackground(true);
  io.SetBackground(0x0000FF);
  EXPECT_EQ(viewer.Back, 0x0000FF);
  // Makes IsVarnexaView answer false. Even with ChangeBackground on, 0xFF0000 then reaches neither
  // the viewer nor what Background returns.
  viewer.Multi = true;
  io.SetBackground(0xFF0000);
  EXPECT_EQ(viewer.Back, 0x0000FF);
  EXPECT_EQ(io.Background(), 0x0000FF);
}

// ---- progress, abort, end of work ---------------------------------------------------------------

TEST_F(VarnexaIOTest, ProgressAbortAndFinish) {
  TVarnexaIO io(nullptr);
  std::vector<std::string> events;
  io.OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, &io);
    events.push_back("progress " + std::to_string(per));
    // Asks for the abort from inside the handler. The codec loop below learns of it through the
    // pointer in the progress record, not through a return value.
    if (per >= 40) io.SetAborting(true);
  };
  io.OnFinishWork = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &io);
    events.push_back("finish");
  };

  // A codec's loop: report every tenth step, stop at the next check after
  // the handler asked for it.
  TProgressRec rec = io.MakeProgress();
  ASSERT_EQ(rec.Sender, &io);
  ASSERT_NE(rec.Aborting, nullptr);
  // Cleared after the record was made. The record holds a pointer to the flag and not its value,
  // so the loop sees this change and the later one by the handler.
  io.SetAborting(false);
  int32_t steps = 0;
  // Runs for 10, 20, 30 and 40. The handler sets the flag at 40, steps still goes up to 4, and the
  // check before 50 ends the loop.
  for (int32_t per = 10; per <= 100 && !*rec.Aborting; per += 10, ++steps) rec.fOnProgress(rec.Sender, per);
  // Sends a last progress of 100 before the finish event even though the work was aborted. The
  // handler sees 100 as well and sets the flag again, so Aborting stays true below.
  io.DoFinishWork();
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(io.Aborting());
  const std::vector<std::string> expected{"progress 10", "progress 20", "progress 30", "progress 40",
                                          "progress 100", "finish"};
  EXPECT_EQ(events, expected);

  // Without a progress handler the end of work is still told.
  events.clear();
  io.OnProgress = nullptr;
  io.DoFinishWork();
  EXPECT_EQ(events, std::vector<std::string>{"finish"});
}

TEST_F(VarnexaIOTest, BackgroundThreadsPostToTheViewer) {
  FakeViewer viewer;
  // A parent window without a handle is the case where messages can be posted only after the
  // viewer's own window has been made.
  viewer.ParentWindow = true;
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&viewer);
  int32_t direct = 0;
  io.OnProgress = [&](TObject*, int32_t) { ++direct; };
  io.OnFinishWork = [&](TObject*) { ++direct; };
  bool inside = false;
  // The four calls give five messages, because DoFinishWork posts a progress of 100 ahead of the
  // finish message. Neither handler may run on this thread, which is why direct stays 0.
  WorkThread thread(io, [&] {
    inside = io.IsInsideAsyncThreads();
    io.DoProgress(&io, 55);
    io.DoImageLoaded();
    io.Update();
    io.DoFinishWork();
  });
  thread.runAndWait();
  EXPECT_TRUE(inside);
  EXPECT_EQ(direct, 0);
  // The value beside the message number carries the percentage for a progress message and is 0 for
  // the others.
  const std::vector<std::pair<uint32_t, intptr_t>> posted{
      {kIOMsgProgress, 55}, {kIOMsgImageLoaded, 0}, {kIOMsgUpdate, 0}, {kIOMsgProgress, 100}, {kIOMsgFinishWork, 0}};
  EXPECT_EQ(viewer.Posted, posted);
  // The missing window was made once, on the main thread; the image change
  // is still told.
  const std::vector<std::string> calls{"handle on main", "change 0"};
  EXPECT_EQ(viewer.Calls, calls);
  EXPECT_EQ(io.AsyncRunning(), 0);

  // On the main thread, the viewer is called and the handlers run directly.
  viewer.Calls.clear();
  viewer.Posted.clear();
  io.DoImageLoaded();
  io.Update();
  io.DoFinishWork();
  EXPECT_TRUE(viewer.Posted.empty());
  // Both counts come from DoFinishWork: OnProgress with 100, then OnFinishWork. DoImageLoaded and
  // Update go to the viewer instead and raise neither handler.
  EXPECT_EQ(direct, 2);
  EXPECT_EQ(viewer.Calls, (std::vector<std::string>{"loaded", "update", "change 0"}));
}

TEST_F(VarnexaIOTest, BackgroundThreadsWithoutParentWindowRunTheHandlers) {
  // ParentWindow keeps its default of false, so there is no window to post to and the handlers
  // have to run on the working thread itself.
  FakeViewer viewer;
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&viewer);
  std::vector<int32_t> percents;
  io.OnProgress = [&](TObject*, int32_t per) { percents.push_back(per); };
  WorkThread thread(io, [&] {
    io.DoProgress(&io, 30);
    io.DoImageLoaded();
    io.DoFinishWork();
  });
  thread.runAndWait();
  // The 100 is the one DoFinishWork adds. The list is filled on the other thread and read here
  // after runAndWait has joined it, so it needs no lock.
  EXPECT_EQ(percents, (std::vector<int32_t>{30, 100}));
  EXPECT_TRUE(viewer.Posted.empty());
  // DoImageLoaded has no handler to fall back on, and it must not call the viewer from a
  // background thread, so it leaves no trace in the log.
  EXPECT_TRUE(viewer.Calls.empty());
}

// ---- around the codec -------------------------------------------------------------------------------

TEST_F(VarnexaIOTest, CheckHasBitmap) {
  TVarnexaIO io(nullptr);
  // Takes away the component's own image, leaving it with none at all. That differs from the empty
  // image it starts with.
  io.SetVXBitmap(nullptr);
  ASSERT_TRUE(raises<EVXException>([&] { io.CheckHasBitmap(); }, "Active layer does not contain bitmap"));

  // A viewer loading in the background is waited for; one whose current
  // layer holds no image moves to layer 0.
  FakeViewer viewer;
  viewer.Layers.push_back(std::make_unique<TVXBitmap>());
  viewer.Current = 1;
  viewer.Async = true;
  io.SetAttachedVarnexa(&viewer);
  // The current layer is empty, so the viewer answered nullptr at the attachment and the front end
  // stands on an empty image of its own.
  EXPECT_TRUE(io.VXBitmap()->IsEmpty());
  // The check works on layer 0's image, not on a stand-in.
  EXPECT_NO_THROW(io.CheckHasBitmap());
  // The order matters: the layers can be judged only once the loading is over, so the wait comes
  // before the move to layer 0.
  EXPECT_EQ(viewer.Calls, (std::vector<std::string>{"wait", "layer 0"}));
  // The fake's SetLayersCurrent tells no callback, so the front end must itself have read the
  // viewer's image again after moving to the layer.
  EXPECT_EQ(io.VXBitmap(), viewer.Layers[0].get());

  // Layer 0 empty too: the check fails.
  viewer.Layers[0]->FreeImage(true);
  // Moves back to the empty layer 1, so the check goes through the fallback to layer 0 once more
  // and finds nothing there either.
  viewer.Current = 1;
  EXPECT_THROW(io.CheckHasBitmap(), EVXException);
}

TEST_F(VarnexaIOTest, MakeConsistentBitmapConvertsToAnAllowedFormat) {
  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.VXBitmap()->Allocate(3, 3, vx8g));
  // The 8-bit grey image is not in the set, so it is converted to the one format that is. The
  // result true says that the image can now be used.
  EXPECT_TRUE(io.MakeConsistentBitmap(TVXPixelFormatSet{vx24RGB}));
  EXPECT_EQ(io.VXBitmap()->PixelFormat(), vx24RGB);
  // Without an image there is nothing to convert, and the call throws instead of answering false.
  io.SetVXBitmap(nullptr);
  EXPECT_THROW((void)io.MakeConsistentBitmap(TVXPixelFormatSet{}), EVXException);
}

TEST_F(VarnexaIOTest, ClearModified) {
  FakeViewer viewer;
  viewer.Layers.push_back(std::make_unique<TVXBitmap>(1, 1, vx24RGB));
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&viewer);
  io.VXBitmap()->SetModified(true);
  io.ClearModified(false);
  EXPECT_FALSE(io.VXBitmap()->Modified());
  EXPECT_TRUE(viewer.Modified);  // two layers: only the image
  // With true the viewer's flag is cleared whatever the number of layers. With false that happens
  // only when a single layer is left, as the last step shows.
  io.ClearModified(true);
  EXPECT_FALSE(viewer.Modified);
  viewer.Modified = true;
  viewer.Layers.pop_back();
  io.ClearModified(false);
  EXPECT_FALSE(viewer.Modified);
}

TEST_F(VarnexaIOTest, ApplyDefaultDPI) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The settings object is shared by the whole process, so both values are put back at the end to
  // keep later tests from seeing 150 and 160.
  const int32_t savedX = settings->DefaultDPIX;
  const int32_t savedY = settings->DefaultDPIY;
  settings->DefaultDPIX = 150;
  settings->DefaultDPIY = 160;
  TVarnexaIO io(nullptr);
  // The two axes are judged separately. A value of 1 counts as unset and becomes 150, while 2
  // counts as a resolution and stays. The defaults differ from each other so that swapped axes
  // would show.
  io.Params()->SetDpiX(1);
  io.Params()->SetDpiY(2);
  io.ApplyDefaultDPI();
  EXPECT_EQ(io.Params()->DpiX(), 150);
  EXPECT_EQ(io.Params()->DpiY(), 2);
  settings->DefaultDPIX = savedX;
  settings->DefaultDPIY = savedY;
}

TEST_F(VarnexaIOTest, ApplyAutoBitDepth) {
  // One row gives an image format, a file type and the parameters expected from them. The last
  // three rows show the limits of a file type: for GIF the 16 bits of vx48RGB become 8, for PCX
  // the 4 samples of vxCMYK become 3 and the 32 bits of vx32f become 8.
  struct Case {
    TVXPixelFormat format;
    int32_t fileType;
    int32_t bps;
    int32_t spp;
    TIOJPEGColorspace jpeg;
    TIOJ2000ColorSpace j2000;
    TIOTIFFPhotometInterpret tiff;
  };
  // File type 3 stands for any format without limits; 2 is GIF, 4 PCX.
  const Case cases[] = {
      {vx1g, 3, 1, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {vx8p, 3, 8, 1, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGBPALETTE},
      {vx8g, 3, 8, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {vx16g, 3, 16, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {vx24RGB, 3, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
      {vx32f, 3, 32, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
      {vxCMYK, 3, 8, 4, ioJPEG_CMYK, ioJ2000_RGB, ioTIFF_CMYK},
      {vx48RGB, 3, 16, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
      {vxCIELab, 3, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_CIELAB},
      {vx32RGB, 3, 8, 4, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
      {vx48RGB, 2, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
      {vxCMYK, 4, 8, 3, ioJPEG_CMYK, ioJ2000_RGB, ioTIFF_CMYK},
      {vx32f, 4, 8, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " file type " << c.fileType);
    TVarnexaIO io(nullptr);
    ASSERT_TRUE(io.VXBitmap()->Allocate(2, 2, c.format));
    TIOParams* p = io.Params();
    // Preset to a value that no row expects, so a field left untouched fails the comparison below.
    // TIFF_JPEGColorSpace is held against the JPEG column because it has to follow
    // JPEG_ColorSpace.
    p->TIFF_JPEGColorSpace = ioJPEG_YCbCrK;
    p->BMP_HandleTransparency = false;
    io.ApplyAutoBitDepth(c.fileType);
    EXPECT_EQ(p->BitsPerSample, c.bps);
    EXPECT_EQ(p->SamplesPerPixel, c.spp);
    EXPECT_EQ(p->JPEG_ColorSpace, c.jpeg);
    EXPECT_EQ(p->J2000_ColorSpace, c.j2000);
    EXPECT_EQ(p->TIFF_PhotometInterpret, c.tiff);
    EXPECT_EQ(p->TIFF_JPEGColorSpace, c.jpeg);
    // Starts as false and must become true for vx32RGB alone, the RGB format that is written with
    // a fourth sample.
    EXPECT_EQ(p->BMP_HandleTransparency, c.format == vx32RGB);
  }

  // No image: the table leaves everything; the TIFF JPEG colour space still
  // follows the JPEG one, and GIF still limits the sample layout.
  TVarnexaIO io(nullptr);
  io.SetVXBitmap(nullptr);
  TIOParams* p = io.Params();
  // 16 bits and 4 samples are both above what GIF takes, so the results 8 and 3 show that the
  // limit works without an image to derive the values from.
  p->BitsPerSample = 16;
  p->SamplesPerPixel = 4;
  p->JPEG_ColorSpace = ioJPEG_CMYK;
  p->J2000_ColorSpace = ioJ2000_YCbCr;
  p->TIFF_PhotometInterpret = ioTIFF_YCBCR;
  p->TIFF_JPEGColorSpace = ioJPEG_RGB;
  io.ApplyAutoBitDepth(2);
  EXPECT_EQ(p->BitsPerSample, 8);
  EXPECT_EQ(p->SamplesPerPixel, 3);
  EXPECT_EQ(p->J2000_ColorSpace, ioJ2000_YCbCr);
  EXPECT_EQ(p->TIFF_PhotometInterpret, ioTIFF_YCBCR);
  EXPECT_EQ(p->TIFF_JPEGColorSpace, ioJPEG_CMYK);
}

// ---- parameters and module state ------------------------------------------------------------------

TEST_F(VarnexaIOTest, AssignParamsAndNativePixelFormat) {
  TVarnexaIO io(nullptr);
  TVarnexaIO other(nullptr);
  other.Params()->SetDpiX(123);
  io.AssignParams(&other);
  EXPECT_EQ(io.Params()->DpiX(), 123);
  // Belongs to neither a front end nor a bitmap: AssignParams takes a bare parameter set as well
  // as another front end.
  TIOParams loose(nullptr);
  loose.SetDpiX(77);
  io.AssignParams(&loose);
  EXPECT_EQ(io.Params()->DpiX(), 77);
  // A component of neither kind is ignored without an exception, and the 77 from the step before
  // stays.
  TComponent unrelated(nullptr);
  io.AssignParams(&unrelated);
  EXPECT_EQ(io.Params()->DpiX(), 77);

  io.SetNativePixelFormat(true);
  EXPECT_TRUE(io.Params()->NativePixelFormat);
  EXPECT_TRUE(io.NativePixelFormat());
}

// A resolution change of the front end's own set reaches an attached vector
// viewer, and only that: a raster viewer and a loose set tell nobody.
TEST_F(VarnexaIOTest, ResolutionChangeReachesAVectorViewer) {
  const struct {
    bool vector;
    // Four entries come from three calls: SetDpiX and SetDpiY tell the viewer once each, and
    // SetDpi, which sets both axes, tells it twice.
    std::vector<std::string> calls;
  } cases[] = {{true, {"dpi", "dpi", "dpi", "dpi"}}, {false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vector ? "vector" : "raster");
    FakeViewer viewer;
    viewer.Vector = c.vector;
    TVarnexaIO io(nullptr);
    io.SetAttachedVarnexa(&viewer);
    // Makes sure that io.Params() is the front end's own set. If the layer had its parameters
    // enabled, the calls below would change the bitmap's set instead.
    ASSERT_FALSE(viewer.Layers[0]->ParamsEnabled());
    io.Params()->SetDpiX(96);
    io.Params()->SetDpiY(72);
    io.Params()->SetDpi(150);
    EXPECT_EQ(viewer.Calls, c.calls);
    EXPECT_EQ(io.Params()->DpiX(), 150);
    EXPECT_EQ(io.Params()->DpiY(), 150);

    TIOParams loose(nullptr);
    loose.SetDpi(200);
    // This set is tied to the very image the front end works on but is still not the front end's
    // own, so its changes must not reach the viewer either.
    TIOParams onBitmap(io.VXBitmap());
    onBitmap.SetDpi(200);
    EXPECT_EQ(viewer.Calls, c.calls);
  }
}

TEST_F(VarnexaIOTest, PrintLogFile) {
  testing::TempFolder folder("vxprintlog");
  const std::string chosen = folder.path() + "/logs/varnexa_io_test.log";
  // Made before any log is written: as the end of the test shows, a path in a missing folder is
  // refused.
  std::filesystem::create_directory(folder.path() + "/logs");
  TVarnexaIO::SetPrintLogFile(chosen);
  EXPECT_EQ(TVarnexaIO::PrintLogFile(), chosen);
  const std::string path = DebugLogFile();
  EXPECT_EQ(path, chosen) << "the log goes where the application chose";
  EXPECT_TRUE(std::filesystem::exists(chosen));
  TVarnexaIO::SetPrintLogFile("");
  EXPECT_EQ(TVarnexaIO::PrintLogFile(), "");
  EXPECT_TRUE(DebugLogFile().empty());
  std::remove(path.c_str());
  // The refusal comes at once as an exception, and the name is not taken over, so later log calls
  // do not meet a path that cannot be written.
  EXPECT_ANY_THROW(TVarnexaIO::SetPrintLogFile("/no/such/folder/name.log"));
  EXPECT_EQ(TVarnexaIO::PrintLogFile(), "");
  EXPECT_TRUE(DebugLogFile().empty());
}

// ---- the GIF frame cache of a playing view ---------------------------------------------------------

class GifFrameCacheTest : public VarnexaIOTest {
protected:
  void SetUp() override {
    // The base goes first, so the input/output services are in place before the formats are
    // registered. TearDown undoes the steps in reverse order.
    VarnexaIOTest::SetUp();
    registerBuiltinFormats();
    folder_ = std::make_unique<testing::TempFolder>("vxgifcache");
  }
  void TearDown() override {
    folder_.reset();
    unregisterBuiltinFormats();
    VarnexaIOTest::TearDown();
  }
  std::string path(const std::string& Name) const { return folder_->path(Name); }
  // Four frames with every disposal, offsets and transparency; Hue tells
  // two files apart.
  std::string animation(const std::string& Name, const std::string& Hue) {
    const std::string file = path(Name);
    // EXPECT and not ASSERT, because the ASSERT macros of GoogleTest return without a value and
    // cannot stand in a function with a result. The partial frames all lie within the 30 x 20
    // canvas: 15 + 10 is 25 across, 12 + 6 is 18 down, and 20 + 8 is 28 across.
    EXPECT_TRUE(testing::runImageMagick(
        {"-size", "30x20", "xc:white", "-dispose", "background", "(", "-size", "10x10", "xc:" + Hue, "-repage",
         "+15+5", ")", "-dispose", "previous", "(", "-size", "12x6", "xc:lime", "-repage", "+2+12", ")", "-dispose",
         "none", "(", "-size", "8x8", "xc:none", "-fill", "red", "-draw", "rectangle 2,2 5,5", "-repage", "+20+8",
         ")", "-set", "page", "30x20", "-loop", "0", file}));
    return file;
  }
  // Frame Index as a front end without view composes it.
  static std::unique_ptr<TVXBitmap> composed(const std::string& File, int32_t Index) {
    auto image = std::make_unique<TVXBitmap>();
    // No viewer is attached, so no playing view is involved and the file itself is read. That
    // makes the result a reference for the cached frames.
    const auto io = TVarnexaIO::CreateFromBitmap(image.get());
    io->Params()->SetImageIndex(Index);
    // The result is the number of frames in the file, not the index of the one loaded, so it is 4
    // for each Index.
    EXPECT_EQ(io->LoadFromFileGIF(File), 4);
    return image;
  }

  // Every frame of File as a front end without view composes it.
  static std::vector<std::unique_ptr<TVXBitmap>> allComposed(const std::string& File) {
    std::vector<std::unique_ptr<TVXBitmap>> frames;
    for (int32_t i = 0; i < 4; ++i) frames.push_back(composed(File, i));
    return frames;
  }

  std::unique_ptr<testing::TempFolder> folder_;
};

// A front end attached to a view that plays.
struct PlayingView {
  // The front end is declared second and so destroyed first. It holds a pointer to this member,
  // which is also why copying is ruled out below.
  FakeViewer viewer;
  TVarnexaIO io{nullptr};
  PlayingView() {
    // Set before the attachment, so the front end sees a playing view from its first load on.
    viewer.Playing = true;
    io.SetAttachedVarnexa(&viewer);
  }
  ~PlayingView() { io.SetAttachedVarnexa(nullptr); }
  PlayingView(const PlayingView&) = delete;
  PlayingView& operator=(const PlayingView&) = delete;
};

::testing::AssertionResult samePixels(TVXBitmap& A, TVXBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat())
    return ::testing::AssertionFailure() << "size or format";
  if (A.HasAlphaChannel() != B.HasAlphaChannel()) return ::testing::AssertionFailure() << "alpha channel";
  // Three bytes for a pixel, so the function is meant for 24-bit images. Rows are compared one by
  // one over this length, which leaves out padding at their ends.
  const auto rowBytes = static_cast<size_t>(A.Width()) * 3;
  for (int32_t y = 0; y < A.Height(); ++y) {
    if (std::memcmp(A.GetScanLine(y), B.GetScanLine(y), rowBytes) != 0)
      return ::testing::AssertionFailure() << "row " << y;
    // Both images are known to agree on having an alpha channel here, so looking at A alone is
    // enough. The channel is compared at one byte for a pixel.
    if (A.HasAlphaChannel() && std::memcmp(A.AlphaChannel()->GetScanLine(y), B.AlphaChannel()->GetScanLine(y),
                                           static_cast<size_t>(A.Width())) != 0)
      return ::testing::AssertionFailure() << "alpha row " << y;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(GifFrameCacheTest, PlayingViewReadsTheFileOnceAndTakesEveryFrameFromTheCache) {
  const std::string file = animation("anim.gif", "blue");
  // Composed while the file still exists, since the test removes it further down.
  const auto expected = allComposed(file);
  PlayingView playing;
  FakeViewer& viewer = playing.viewer;
  TVarnexaIO& io = playing.io;
  io.Params()->FileName = file;
  io.Params()->SetImageIndex(0);
  ASSERT_EQ(io.LoadFromFileGIF(file), 4);
  // From here on the file is not opened again while the name stays.
  ASSERT_TRUE(std::filesystem::remove(file));
  // The order jumps on purpose. Frame 3 right after 0 depends on the disposal of the frames
  // between them, and 1 after 3 goes backwards, so the cache may not depend on frames being asked
  // for in sequence.
  for (const int32_t index : {0, 3, 1, 2}) {
    SCOPED_TRACE(index);
    // Emptied in each round, so the comparison below sees the calls of a single load: one update
    // and one change.
    viewer.Calls.clear();
    io.Params()->SetImageIndex(index);
    ASSERT_EQ(io.LoadFromFileGIF(file), 4);
    EXPECT_FALSE(io.Aborting());
    EXPECT_TRUE(samePixels(*viewer.Layers[0], *expected[static_cast<size_t>(index)]));
    EXPECT_EQ(io.Params()->GIF_ImageIndex(), index);
    EXPECT_EQ(io.Params()->ImageCount(), 4);
    EXPECT_EQ(io.Params()->FileName, file);
    EXPECT_EQ(io.Params()->FileType, ioGIF);
    EXPECT_EQ(viewer.Calls, (std::vector<std::string>{"update", "change 0"}));
    // The fake starts with Modified set, so false here means that loading a frame leaves the view
    // marked as unchanged.
    EXPECT_FALSE(viewer.Modified);
  }
  // An index the file has no frame for: Aborting, the image as it was.
  io.Params()->SetImageIndex(7);
  // The valid indices are 0 to 3. The call still returns the count of 4, so the caller has to look
  // at Aborting to learn that no frame was taken. The view keeps frame 2, the last one the loop
  // loaded.
  EXPECT_EQ(io.LoadFromFileGIF(file), 4);
  EXPECT_TRUE(io.Aborting());
  EXPECT_TRUE(samePixels(*viewer.Layers[0], *expected[2]));
}

TEST_F(GifFrameCacheTest, CacheGoesWithAnotherFileAStreamLoadOrTheEndOfPlaying) {
  const std::string file = animation("a.gif", "blue");
  const std::string other = animation("b.gif", "yellow");
  const std::unique_ptr<TVXBitmap> otherFrame = composed(other, 1);
  PlayingView playing;
  FakeViewer& viewer = playing.viewer;
  TVarnexaIO& io = playing.io;
  struct Case {
    const char* name;
    // What happens after the first file was cached. Each action has to drop that cache, though
    // none of them touches the first file.
    std::function<void()> between;
  };
  const Case cases[] = {
      {"another file", [&] { ASSERT_EQ(io.LoadFromFileGIF(other), 4); }},
      {"a stream load",
       [&] {
         // The stream holds a file but gives the load no name, so the frames cached under the
         // first name cannot stay valid for it.
         TVXWideFileStream stream(other, fmOpenRead);
         ASSERT_EQ(io.LoadFromStreamGIF(&stream), 4);
       }},
      {"not playing",
       [&] {
         viewer.Playing = false;
         // Loads while the view stands still, then playing resumes. The old cache must not come
         // back to life with it.
         ASSERT_EQ(io.LoadFromFileGIF(other), 4);
         viewer.Playing = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)animation("a.gif", "blue");
    io.Params()->FileName = file;
    io.Params()->SetImageIndex(1);
    ASSERT_EQ(io.LoadFromFileGIF(file), 4);
    c.between();
    // The cache of the first file is gone: its name is read afresh.
    ASSERT_TRUE(std::filesystem::remove(file));
    // The same name and index as before. Were the cache still there, the load would succeed
    // without the file, so the exception shows that the disk was asked.
    io.Params()->FileName = file;
    io.Params()->SetImageIndex(1);
    EXPECT_ANY_THROW((void)io.LoadFromFileGIF(file));
  }
  // The cached frames of another file are those of that file.
  io.Params()->SetImageIndex(1);
  // Frame 1 carries the square in the file's own colour, so a frame left over from the first file
  // would show as blue instead of yellow.
  ASSERT_EQ(io.LoadFromFileGIF(other), 4);
  EXPECT_TRUE(samePixels(*viewer.Layers[0], *otherFrame));
}

// A playing view moves on by seeking: the generic load takes the frame from
// the cache too, even after the file changed on disk.
TEST_F(GifFrameCacheTest, SeekingWhilePlayingUsesTheCache) {
  const std::string file = animation("seek.gif", "blue");
  // Taken from the blue version before the file is overwritten with the yellow one. A frame read
  // from disk again would differ from these.
  const auto expected = allComposed(file);
  PlayingView playing;
  FakeViewer& viewer = playing.viewer;
  TVarnexaIO& io = playing.io;
  io.Params()->SetImageIndex(0);
  ASSERT_TRUE(io.LoadFromFile(file, ioGIF));
  (void)animation("seek.gif", "yellow");
  // Starts at 1 because frame 0 is loaded already, and stops at the last frame, so the test does
  // not seek past the end. Seek answers the index it has moved to.
  for (int32_t index = 1; index < 4; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(io.Seek(vxioSeekNext), index);
    EXPECT_TRUE(samePixels(*viewer.Layers[0], *expected[static_cast<size_t>(index)]));
  }
}

}  // namespace
}  // namespace varnexa
