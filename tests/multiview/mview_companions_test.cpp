// The grid's companions and linked objects: the selected image lent and
// given back (directly and through the Proc companion), alpha removal, an
// external image list shown and released, the attached viewer's navigation
// buttons, the desktop's icon for a file of unknown type, and the disk
// cache in each of its save formats with damaged files refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "mio/multi_bitmap.h"
#include "multiview/mview_caches.h"
#include "multiview/vxmview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/desktop_icons.h"
#include "platform/widgets/forms.h"
#include "procfront/proc_component.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/pixels.h"
#include "tests/support/truncation.h"
#include "viewer/button_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;

class MViewCompanions : public testing::MViewFormatsTest {};

// The stored image of entry idx, as a copy.
std::unique_ptr<TVXBitmap> cmpStored(TVarnexaMView* View, int32_t idx) {
  auto copy = std::make_unique<TVXBitmap>();
  View->CopyToVXBitmap(idx, copy.get(), false);
  return copy;
}

// A grid on a form holding three distinct pictures (the second 30 x 20).
struct CmpGrid : MViewOnForm {
  CmpGrid() : MViewOnForm(400, 300) {
    for (uint32_t i = 0; i < 3; ++i) {
      auto image = testing::patternImage(20 + 10 * int32_t(i), 20, vx24RGB, false, i + 1);
      view->AppendImage(image.get());
    }
  }
};

TEST_F(MViewCompanions, SelectedImageIsLentAndItsChangesReachTheEntry) {
  CmpGrid f;
  f.view->SetSelectedImage(-1);
  EXPECT_EQ(f.view->GetVXBitmap(), nullptr);
  EXPECT_FALSE(f.view->GetHasAlphaChannel());

  f.view->SetSelectedImage(1);
  TVXBitmap* lent = f.view->GetVXBitmap();
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(f.view->GetVXBitmap(), lent) << "one lending while the selection stays";
  EXPECT_EQ(lent->Width(), 30);
  ASSERT_NE(f.view->GetBitmap(), nullptr);
  EXPECT_EQ(f.view->GetBitmap()->Width(), 30);
  lent = f.view->GetVXBitmap();
  lent->SetPixels_vx24RGB(3, 4, TRGB{1, 2, 3});
  // Another selection gives the image back with its pixels.
  f.view->SetSelectedImage(0);
  EXPECT_EQ(cmpStored(f.view, 1)->GetPixels_vx24RGB(3, 4), (TRGB{1, 2, 3}));

  // The Proc companion works on the selected image; its refresh writes the
  // result into the entry while the image stays lent.
  f.view->SetSelectedImage(2);
  auto before = cmpStored(f.view, 2);
  f.view->Proc()->SetAutoUndo(false);
  f.view->Proc()->Negative();
  auto after = cmpStored(f.view, 2);
  const TRGB was = before->GetPixels_vx24RGB(5, 6), now = after->GetPixels_vx24RGB(5, 6);
  EXPECT_EQ(now, (TRGB{uint8_t(255 - was.b), uint8_t(255 - was.g), uint8_t(255 - was.r)}));
  EXPECT_TRUE(testing::samePixels(*cmpStored(f.view, 0), *testing::patternImage(20, 20, vx24RGB, false, 1)))
      << "the other entries stay as they were";

  // Undone through the companion's undo list: the entry gets its pixels
  // back, and the grid hears of the step with the entry it belongs to.
  std::vector<int32_t> steps;
  f.view->OnUndoRedo = [&](TObject* Sender, bool, TVXUndoSource, TObject*, int32_t MViewIndex, bool&) {
    EXPECT_EQ(Sender, static_cast<TObject*>(f.view));
    steps.push_back(MViewIndex);
  };
  f.view->Proc()->SetAutoUndo(true);
  f.view->Proc()->Negative();
  EXPECT_FALSE(testing::samePixels(*cmpStored(f.view, 2), *after));
  f.view->Proc()->Undo(false);
  EXPECT_TRUE(testing::samePixels(*cmpStored(f.view, 2), *after));
  EXPECT_EQ(steps, std::vector<int32_t>{2});
  f.view->Proc()->SetAutoUndo(false);

  // The lent image (or its platform bitmap) stored into its own entry.
  {
    TVXBitmap* own = f.view->GetVXBitmap();
    own->SetPixels_vx24RGB(0, 0, TRGB{9, 8, 7});
    f.view->SetImage(2, static_cast<TVXBaseBitmap*>(own));
    EXPECT_EQ(cmpStored(f.view, 2)->GetPixels_vx24RGB(0, 0), (TRGB{9, 8, 7}));
    f.view->SetImage(2, f.view->GetBitmap());
    EXPECT_EQ(cmpStored(f.view, 2)->GetPixels_vx24RGB(0, 0), (TRGB{9, 8, 7}));
    EXPECT_EQ(f.view->ImageOriginalWidth(2), 40);
  }

  // The lent entry deleted, then the companion used again: it takes the
  // image selected now.
  f.view->GetVXBitmap();
  f.view->DeleteImage(2);
  f.view->SetSelectedImage(0);
  f.view->Proc()->Negative();
  auto negated = cmpStored(f.view, 0);
  const TRGB first = testing::patternImage(20, 20, vx24RGB, false, 1)->GetPixels_vx24RGB(1, 1);
  EXPECT_EQ(negated->GetPixels_vx24RGB(1, 1), (TRGB{uint8_t(255 - first.b), uint8_t(255 - first.g),
                                                   uint8_t(255 - first.r)}));
  // Without a selected image the companion has nothing to work on.
  f.view->SetSelectedImage(-1);
  EXPECT_THROW(f.view->Proc()->Negative(), EVXException);
}

TEST_F(MViewCompanions, AlphaChannelsAreRemovedWithOrWithoutMerging) {
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merged" : "dropped");
    MViewOnForm f(300, 200);
    TVXBitmap image(4, 4, vx24RGB);
    image.Fill(double(clBlack));
    image.AlphaChannel()->Fill(0.0);
    f.view->AppendImage(&image);
    f.view->SetImageBackground(0, clWhite);
    auto plain = testing::patternImage(4, 4, vx24RGB, false, 3);
    f.view->AppendImage(plain.get());
    f.view->SetSelectedImage(0);
    EXPECT_TRUE(f.view->GetHasAlphaChannel());
    f.view->RemoveAlphaChannel(merge);
    EXPECT_FALSE(f.view->GetHasAlphaChannel());
    auto stored = cmpStored(f.view, 0);
    EXPECT_FALSE(stored->HasAlphaChannel());
    // Fully transparent black over white: white when merged, black kept
    // otherwise.
    EXPECT_EQ(stored->GetPixels_vx24RGB(2, 2), merge ? (TRGB{255, 255, 255}) : (TRGB{0, 0, 0}));
    EXPECT_TRUE(testing::samePixels(*cmpStored(f.view, 1), *plain));
  }
}

TEST_F(MViewCompanions, ExternalListIsShownAndReleasedUntouched) {
  TVXMultiBitmap external;
  for (uint32_t i = 0; i < 2; ++i) {
    auto image = testing::patternImage(50 + int32_t(i), 40, vx24RGB, false, 9 + i);
    external.AppendImage(image.get());
  }
  {
    CmpGrid f;
    f.view->SetSelectedImage(1);
    ASSERT_NE(f.view->GetVXBitmap(), nullptr);
    f.view->SetExternalMBitmap(&external);
    EXPECT_TRUE(f.view->ExternalMBitmapSet());
    EXPECT_EQ(f.view->VXMBitmap(), &external);
    EXPECT_EQ(f.view->ImageCount(), 2);
    EXPECT_EQ(f.view->SelectedImage(), -1);
    EXPECT_EQ(f.view->ImageWidth(1), 51);
    f.view->SetSelectedImage(1);
    EXPECT_EQ(f.view->GetVXBitmap()->Width(), 51);
    f.form->Repaint();
    testing::processPending();

    f.view->SetExternalMBitmap(nullptr);
    EXPECT_FALSE(f.view->ExternalMBitmapSet());
    EXPECT_EQ(f.view->ImageCount(), 3);
    EXPECT_EQ(f.view->ImageWidth(1), 30);
    EXPECT_EQ(external.attachedView(), nullptr);
    EXPECT_EQ(external.Count(), 2);

    // Destroyed while it shows the external list: the list is let go.
    f.view->SetExternalMBitmap(&external);
    EXPECT_NE(external.attachedView(), nullptr);
  }
  EXPECT_EQ(external.attachedView(), nullptr);
  ASSERT_EQ(external.Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TVXBitmap copy;
    external.CopyToVXBitmap(i, &copy);
    EXPECT_TRUE(testing::samePixels(copy, *testing::patternImage(50 + i, 40, vx24RGB, false, 9 + uint32_t(i))));
    EXPECT_EQ(external.GetImageInfo(i)->CacheImage, nullptr);
  }
}

TEST_F(MViewCompanions, AttachedViewerNavigatesTheGrid) {
  CmpGrid f;
  auto* viewer = new TVarnexaView(f.form.get());
  viewer->SetParent(f.form.get());
  viewer->SetBounds(0, 0, 200, 150);
  f.view->SetAttachedVarnexaView(viewer);
  TVXButtonInteraction* buttons = viewer->ButtonParams();
  ASSERT_NE(buttons, nullptr);
  f.view->SetSelectedImage(0);
  EXPECT_EQ(buttons->GetButtonState(vxbtPrevious), 1) << "nothing before the first image";
  EXPECT_EQ(buttons->GetButtonState(vxbtNext), 2);
  EXPECT_EQ(buttons->GetButtonState(vxbtZoomIn), 2) << "the zoom buttons stay the viewer's";

  buttons->ClickButton(vxbtNext, mbLeft, TShiftState());
  EXPECT_EQ(f.view->SelectedImage(), 1);
  ASSERT_NE(viewer->VXBitmap(), nullptr);
  EXPECT_EQ(viewer->VXBitmap()->Width(), 30) << "the viewer shows the image it moved to";
  buttons->ClickButton(vxbtNext, mbLeft, TShiftState{ssShift});
  EXPECT_EQ(f.view->SelectedImage(), 2);
  EXPECT_EQ(buttons->GetButtonState(vxbtNext), 1);
  buttons->ClickButton(vxbtPrevious, mbLeft, TShiftState{ssShift});
  EXPECT_EQ(f.view->SelectedImage(), 0);
  EXPECT_TRUE(testing::samePixels(*viewer->VXBitmap(), *testing::patternImage(20, 20, vx24RGB, false, 1)));
  // Seeking in the viewer goes through the buttons, so through the grid.
  viewer->Seek(vxioSeekNext, false);
  EXPECT_EQ(f.view->SelectedImage(), 1);

  f.view->SetAttachedVarnexaView(nullptr);
  EXPECT_FALSE(bool(buttons->OnButtonState2));
  EXPECT_FALSE(bool(buttons->OnButtonClick2));

  // The viewer freed first: the grid forgets it.
  f.view->SetAttachedVarnexaView(viewer);
  delete viewer;
  EXPECT_EQ(f.view->AttachedVarnexaView(), nullptr);
}

TEST_F(MViewCompanions, UnknownFileTypeShowsTheDesktopIcon) {
  testing::TempFolder folder("vxmview_icon");
  const std::string first = folder.write("first.qqzz", std::string(64, '\x01'));
  const std::string second = folder.write("second.qqzz", std::string(80, '\x02'));
  TBitmap probe;
  if (!VXGetShellIcon(first, false, 48, &probe)) GTEST_SKIP() << "no icon theme on this machine";
  EXPECT_EQ(probe.Width(), 48);

  MViewOnForm f(400, 300);
  f.view->SetThreadPoolSize(0);
  f.view->AppendImage(first, true, vxdtNone, vxdtNone, vxdtNone, false);
  f.view->AppendImage(second, true, vxdtNone, vxdtNone, vxdtNone, false);
  EXPECT_FALSE(f.view->ObtainImageNow(0, false));
  EXPECT_FALSE(f.view->ObtainImageNow(1, false));
  const TPoint box = f.view->ThumbSizeInfo(itsImage);
  const int32_t side = std::clamp(std::min(box.X, box.Y), 16, 256);
  auto a = cmpStored(f.view, 0), b = cmpStored(f.view, 1);
  EXPECT_EQ(a->Width(), side);
  EXPECT_EQ(a->Height(), side);
  // The pack's own icons have no transparency; the desktop's have.
  EXPECT_TRUE(a->HasAlphaChannel());
  EXPECT_TRUE(testing::samePixels(*a, *b)) << "the same icon for the same type";

  // The standard size is the desktop's 32 pixels, doubled unless asked for
  // as it is.
  f.view->SetIconSize(vxicDoubleSize);
  f.view->ReloadImage(0);
  EXPECT_FALSE(f.view->ObtainImageNow(0, false));
  EXPECT_EQ(f.view->ImageWidth(0), 64);
  f.view->SetIconSize(vxicStandardSize);
  f.view->ReloadImage(0);
  EXPECT_FALSE(f.view->ObtainImageNow(0, false));
  EXPECT_EQ(f.view->ImageWidth(0), 32);
}

// A grid the form designer shows.
class CmpDesignedGrid : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  void design() { SetDesigning(true); }
};

TEST_F(MViewCompanions, DesignPreviewShowsDemoPicturesOrThePicturesFolder) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 400);
  auto* grid = new CmpDesignedGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, 400, 300);
  grid->HandleNeeded();
  grid->ShowDesignPreview(dvDemoPreview, 3);
  EXPECT_EQ(grid->ImageCount(), 0) << "outside the designer nothing happens";
  grid->design();
  grid->ShowDesignPreview(dvDemoPreview, 5);
  ASSERT_EQ(grid->ImageCount(), 5);
  EXPECT_GT(grid->ImageWidth(0), 0);
  EXPECT_EQ(grid->ImageBottomText(4), "Image 5");
  auto first = cmpStored(grid, 0), second = cmpStored(grid, 1);
  EXPECT_FALSE(testing::samePixels(*first, *second)) << "each picture its own";
  grid->ShowDesignPreview(dvDemoPreview, -1);
  EXPECT_EQ(grid->ImageCount(), 12);
  grid->ShowDesignPreview(dvBlank, 4);
  EXPECT_EQ(grid->ImageCount(), 0);

  // The live preview: the JPEG files of the user's pictures folder, on
  // demand; the demonstration pictures while there are none.
  testing::TempFolder home("vxmview_design");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = oldConfig != nullptr ? oldConfig : "";
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1), 0);
  std::filesystem::create_directory(home.path("pics"));
  home.write("user-dirs.dirs", "XDG_PICTURES_DIR=\"" + home.path("pics") + "\"\n");
  grid->ShowDesignPreview(dvLivePreview, 4);
  EXPECT_EQ(grid->ImageCount(), 4) << "no pictures yet";
  EXPECT_TRUE(grid->ImageFileName(0).empty());
  for (const char* name : {"b.jpg", "a.JPEG", "c.png", "d.jpe"}) home.write(std::string("pics/") + name, "x");
  grid->ShowDesignPreview(dvLivePreview, 2);
  ASSERT_EQ(grid->ImageCount(), 2);
  EXPECT_EQ(grid->ImageFileName(0), home.path("pics/a.JPEG"));
  EXPECT_EQ(grid->ImageFileName(1), home.path("pics/b.jpg"));
  if (oldConfig != nullptr)
    ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// ---- the disk cache's save formats ------------------------------------------------------------

class MViewDiskCacheFormats : public MViewCompanions {
protected:
  void SetUp() override {
    cache.Enabled = true;
    cache.SetFolder(folder.path("thumbs"));
    source = folder.write("photo.jpg", std::string(300, 'x'));
  }
  bool load(const TVXMDiskCache& From, TVXBitmap& Dest) {
    int32_t w = 0, h = 0;
    const bool hit = From.LoadFromCache(source, 32, 32, &Dest, w, h);
    if (hit) {
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 480);
    }
    return hit;
  }

  testing::TempFolder folder{"vxmview_formats"};
  TVXMDiskCache cache;
  std::string source;
  // Smooth, so that JPEG keeps it close.
  std::unique_ptr<TVXBitmap> thumb = [] {
    auto image = std::make_unique<TVXBitmap>(24, 18, vx24RGB);
    for (int32_t y = 0; y < 18; ++y)
      for (int32_t x = 0; x < 24; ++x)
        image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 10), uint8_t(y * 12), 128});
    return image;
  }();
};

TEST_F(MViewDiskCacheFormats, EachFormatRoundTripsAndReplacesTheOther) {
  struct Case {
    int32_t format;
    const char* ext;
    int32_t tolerance;
  } cases[] = {{ioPNG, ".png", 0}, {ioBMP, ".vxt", 0}, {ioJPEG, ".vxt", 24}, {ioPNG, ".png", 0}};
  std::string previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    cache.SaveFormat = c.format;
    ASSERT_TRUE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480));
    const std::string file = cache.CacheFileName(source, 32, 32);
    EXPECT_EQ(std::filesystem::path(file).extension().string(), c.ext);
    EXPECT_TRUE(std::filesystem::exists(file));
    if (!previous.empty() && previous != file) {
      EXPECT_FALSE(std::filesystem::exists(previous)) << previous;
    }
    previous = file;

    // Another instance reads it whatever its own save format.
    TVXMDiskCache later;
    later.Enabled = true;
    later.SetFolder(folder.path("thumbs"));
    later.SaveFormat = c.format == ioPNG ? ioBMP : ioPNG;
    EXPECT_TRUE(later.IsCached(source, 32, 32));
    TVXBitmap back;
    ASSERT_TRUE(load(later, back));
    EXPECT_TRUE(testing::samePixels(back, *thumb, c.tolerance));
    std::string path;
    int32_t count = 0;
    int64_t size = 0;
    later.CacheInfo(path, count, size);
    EXPECT_EQ(count, 1);
  }
  EXPECT_EQ(cache.CleanUp(0, true), 1);
  EXPECT_FALSE(std::filesystem::exists(folder.path("thumbs")));

  // A type that cannot be written keeps nothing.
  cache.SaveFormat = 9999;
  EXPECT_FALSE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480));
}

TEST_F(MViewDiskCacheFormats, CutOrDamagedContainerIsRefusedWhole) {
  cache.SaveFormat = ioBMP;
  ASSERT_TRUE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480));
  const std::string file = cache.CacheFileName(source, 32, 32);
  const std::string whole = testing::readText(file);
  ASSERT_GT(whole.size(), 100u);
  auto loadsWith = [&](const std::string& Bytes) {
    EXPECT_TRUE(testing::writeFile(file, Bytes));
    TVXBitmap dest;
    return load(cache, dest);
  };
  EXPECT_TRUE(testing::everyTruncationFails(whole, loadsWith));
  size_t served = 0;
  for (size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    if (loadsWith(damaged) && ++served < 5) ADD_FAILURE() << "served with byte " << at << " changed";
  }
  EXPECT_EQ(served, 0u);
  EXPECT_FALSE(loadsWith(whole + "x")) << "data after the end";
  EXPECT_TRUE(loadsWith(whole));
}

}  // namespace
}  // namespace varnexa
