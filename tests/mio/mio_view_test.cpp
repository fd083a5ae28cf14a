// The multi-image front end working through an attached multi-image view,
// and the container taking a view's images, with a small fake view.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "fake_multi_view.h"
#include "foundation/definitions.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/multi_params.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

using MIOViewTest = MultiBitmapTest;

// Three frames of 6 x 4 in red, lime and blue.
std::string threeFrameGif(const std::string& File) {
  // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
  // After a failed run the caller still gets the path, so its own load fails as well.
  EXPECT_TRUE(runImageMagick({"-size", "6x4", "xc:red", "xc:lime", "xc:blue", File}));
  return File;
}

// A view holding Count images of Count different widths (1, 2, ...).
void fillView(FakeMultiView& View, int32_t Count) {
  // Image i is i + 1 wide, so eight images read 1 to 8 and index 5 is the image of width 6. The
  // unique_ptr keeps ownership, so each source bitmap is destroyed at the end of its own
  // statement.
  for (int32_t i = 0; i < Count; ++i) View.VXMBitmap()->AppendImage(plainImage(i + 1, 1, TRGB{0, 0, 0}).get());
}

// The view starts with widths 1 to 8 and the three pages are each 6 wide. With index 5 selected
// they land at 5, 6 and 7 and push the old images of width 6, 7 and 8 back, which is why four
// sixes stand in a row. With -1 they follow the 8.
TEST_F(MIOViewTest, PagesGoInBeforeTheSelectedImageOrAtTheEnd) {
  const std::string gif = threeFrameGif(path("anim.gif"));
  struct Case {
    const char* name;
    int32_t selected;
    std::vector<int32_t> widths;
  };
  const Case cases[] = {
      {"selection 5", 5, {1, 2, 3, 4, 5, 6, 6, 6, 6, 7, 8}},
      {"no selection", -1, {1, 2, 3, 4, 5, 6, 7, 8, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMultiView view;
    fillView(view, 8);
    view.selected = c.selected;
    TVarnexaMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    ASSERT_TRUE(mio.LoadFromFile(gif, ioGIF));
    EXPECT_EQ(widths(*view.VXMBitmap()), c.widths);
    // With no selection the first page goes to index 8, the count before the load. The log then
    // reads insert 8, set 8, insert 9, set 9, insert 10, set 10, so each page is stored before the
    // slot for the next one is made.
    const int32_t at = c.selected != -1 ? c.selected : 8;
    const std::vector<std::string> expected = {
        "insert " + std::to_string(at) + " mode 0",     "set " + std::to_string(at),
        "insert " + std::to_string(at + 1) + " mode 0", "set " + std::to_string(at + 1),
        "insert " + std::to_string(at + 2) + " mode 0", "set " + std::to_string(at + 2)};
    EXPECT_EQ(view.calls, expected);
    // Each page is also reported as loaded under its final index, in file order.
    EXPECT_EQ(view.loaded, (std::vector<int32_t>{at, at + 1, at + 2}));
    // One paint lock around the load, released, and one refresh from it.
    EXPECT_EQ(view.paintLocks, 1);
    EXPECT_EQ(view.paintLock, 0);
    EXPECT_EQ(view.ioUpdates, 1);
    // The parameter list grows with the images: 8 + 3 = 11. The set at at + 1 belongs to the
    // middle page and must carry the type of the file it came from.
    EXPECT_EQ(mio.ParamsCount(), 11);
    EXPECT_EQ(mio.Params(at + 1)->FileType, ioGIF);
  }
}

// Here one slot is inserted before the selected image and the view itself is told to load the file
// into it, in place of the insert and set pairs of the GIF case. The image of width 5 therefore
// lands between those of width 1 and 2.
TEST_F(MIOViewTest, FormatsWithoutPageLoaderLoadThroughTheView) {
  const std::string png = imageMagickPng("one.png", 5, 3);
  FakeMultiView view;
  fillView(view, 2);
  view.selected = 1;
  TVarnexaMIO mio(nullptr);
  mio.SetAttachedMView(&view);
  ASSERT_TRUE(mio.LoadFromFile(png, false));
  EXPECT_EQ(widths(*view.VXMBitmap()), (std::vector<int32_t>{1, 5, 2}));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"insert 1 mode 0", "load file 1"}));
  // A file that does not load takes its slot out again.
  const std::string junk = path("junk.png");
  ASSERT_TRUE(writeFile(junk, std::string("not an image")));
  // Emptied so that only the calls of the failing load are compared. The selection is still 1, so
  // the same slot index is used again.
  view.calls.clear();
  EXPECT_FALSE(mio.LoadFromFile(junk, ioPNG));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"insert 1 mode 0", "load file 1", "delete 1"}));
  // The three images from before the failed load remain, as the delete undid the insert.
  EXPECT_EQ(view.VXMBitmap()->Count(), 3);
}

// Widths 10 to 14 stand for indexes 0 to 4. The selection {3, 1} is deliberately not ascending, so
// the file must hold width 13 before 11; a save in container order would give 11 before 13.
TEST_F(MIOViewTest, SelectedImagesAreSavedInSelectionOrder) {
  FakeMultiView view;
  for (int32_t i = 0; i < 5; ++i) view.VXMBitmap()->AppendImage(colourPage(10 + i, 8, i).get());
  view.multiSelected = {3, 1};
  TVarnexaMIO mio(nullptr);
  mio.SetAttachedMView(&view);
  const std::string file = path("selected.gif");
  mio.SaveToFile(file, ioGIF, true);
  ASSERT_FALSE(mio.Aborting());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"copy 3 view", "copy 1 view"}));
  // ImageIndex is the frame's position in the written file, not in the view: image 3 was written
  // first and gets 0, image 1 second and gets 1.
  EXPECT_EQ(mio.Params(3)->ImageIndex(), 0);
  EXPECT_EQ(mio.Params(1)->ImageIndex(), 1);
  std::string info;
  // identify applies the format once per frame, so the output lists the widths in file order and
  // also shows how many frames there are.
  ASSERT_TRUE(runProgram({"identify", "-format", "%w\n", file}, &info)) << info;
  EXPECT_EQ(info, "13\n11\n");
  // Without SelectedOnly every image goes.
  mio.SaveToFile(path("all.gif"), ioGIF, false);
  // Cleared so that the output of the first identify cannot be mixed into the second comparison.
  info.clear();
  ASSERT_TRUE(runProgram({"identify", "-format", "%w ", path("all.gif")}, &info)) << info;
  EXPECT_EQ(info, "10 11 12 13 14 ");
}

// The view is held by a unique_ptr so that it can be destroyed while the component still lives.
TEST_F(MIOViewTest, AttachingFollowsTheViewUntilItGoes) {
  auto view = std::make_unique<FakeMultiView>();
  TVarnexaMIO mio(nullptr);
  TVXCustomMultiBitmap* owned = mio.VXMBitmap();
  ASSERT_NE(owned, nullptr);
  mio.SetAttachedMView(view.get());
  EXPECT_EQ(mio.AttachedMView(), view.get());
  EXPECT_EQ(mio.VXMBitmap(), view->VXMBitmap());
  EXPECT_EQ(view->callbacks(), 1);
  // With a view attached, Update is passed on to it, which the fake counts in ioUpdates.
  mio.Update();
  EXPECT_EQ(view->ioUpdates, 1);

  // The view goes: the component had owned its container, so no target is
  // left and every load fails until another is attached.
  view.reset();
  EXPECT_EQ(mio.AttachedMView(), nullptr);
  EXPECT_EQ(mio.VXMBitmap(), nullptr);
  EXPECT_EQ(mio.ParamsCount(), 0);
  EXPECT_EQ(mio.ParamsList(), nullptr);
  // The GIF is written here although the load has to fail, so the failure comes from the lack of a
  // target and not from a missing file. The same file is loaded again after detaching.
  EXPECT_FALSE(mio.LoadFromFile(threeFrameGif(path("a.gif")), ioGIF));
  // With neither view nor container this call only has to return; there is nothing to check
  // afterwards.
  mio.Update();

  // Detaching gives the component a container of its own again.
  mio.SetAttachedMView(nullptr);
  // ASSERT, because the lines below dereference the container.
  ASSERT_NE(mio.VXMBitmap(), nullptr);
  EXPECT_TRUE(mio.LoadFromFile(path("a.gif"), ioGIF));
  EXPECT_EQ(mio.VXMBitmap()->Count(), 3);
}

// A container the component does not own survives the switch to a view and back, unlike the owned
// one in the test above. It is declared before the component, so it is destroyed after it.
TEST_F(MIOViewTest, BorrowedContainerStaysTheTargetAfterTheViewGoes) {
  TVXMultiBitmap borrowed;
  TVarnexaMIO mio(nullptr);
  mio.SetVXMBitmap(&borrowed);
  {
    FakeMultiView view;
    mio.SetAttachedMView(&view);
    EXPECT_EQ(mio.VXMBitmap(), view.VXMBitmap());
  }
  EXPECT_EQ(mio.VXMBitmap(), &borrowed);
  EXPECT_TRUE(mio.LoadFromFile(threeFrameGif(path("b.gif")), ioGIF));
  EXPECT_EQ(borrowed.Count(), 3);
}

// Setting a container must also take the component's callback off the view. Otherwise the Update
// below would still reach the view and raise ioUpdates.
TEST_F(MIOViewTest, AttachingAContainerDetachesTheView) {
  FakeMultiView view;
  TVXMultiBitmap other;
  TVarnexaMIO mio(nullptr);
  mio.SetAttachedMView(&view);
  mio.SetAttachedVXMBitmap(&other);
  EXPECT_EQ(mio.AttachedMView(), nullptr);
  EXPECT_EQ(mio.VXMBitmap(), &other);
  EXPECT_EQ(view.callbacks(), 0);
  mio.Update();
  EXPECT_EQ(view.ioUpdates, 0);
}

// A container of nullptr while a view is attached takes only the view's
// callback away; the view's going is still noticed through its free
// notification.
TEST_F(MIOViewTest, ViewWithoutCallbackIsStillFollowedByItsFreeNotification) {
  auto view = std::make_unique<FakeMultiView>();
  TVarnexaMIO mio(nullptr);
  mio.SetAttachedMView(view.get());
  mio.SetAttachedVXMBitmap(nullptr);
  EXPECT_EQ(view->callbacks(), 0);
  EXPECT_EQ(mio.AttachedMView(), view.get());
  view.reset();
  EXPECT_EQ(mio.AttachedMView(), nullptr);
  EXPECT_EQ(mio.VXMBitmap(), nullptr);
}

TEST_F(MIOViewTest, DestroyingTheComponentRemovesItsCallback) {
  // The view outlives the component here, the reverse of the tests above. A callback left behind
  // would refer to a destroyed component.
  FakeMultiView view;
  {
    TVarnexaMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    EXPECT_EQ(view.callbacks(), 1);
  }
  EXPECT_EQ(view.callbacks(), 0);
}

TEST_F(MIOViewTest, LoadWhenViewedNamesFrameZeroForTheView) {
  FakeMultiView view;
  fillView(view, 1);
  view.selected = 0;
  TVarnexaMIO mio(nullptr);
  mio.SetAttachedMView(&view);
  const std::string a = threeFrameGif(path("c.gif"));
  // The names are separated by a bar, and the blanks around the first must be trimmed for its
  // stored name to equal the plain path. Naming one file twice gives two entries, not one per GIF
  // frame.
  mio.LoadFromFiles(" " + a + " |" + a, false, true);
  TVXCustomMultiBitmap& images = *view.VXMBitmap();
  ASSERT_EQ(images.Count(), 3);
  // Starts at 1 because image 0 is the one from fillView: the new entries follow it although it is
  // selected, where LoadFromFile would insert before it. The suffix ::0 picks the frame, and the
  // caption is the name without its folder.
  for (int32_t i = 1; i < 3; ++i) {
    EXPECT_EQ(images.GetImageFileName(i), a + "::0");
    EXPECT_EQ(images.GetImageInfo(i)->BottomText, "c.gif");
  }
  EXPECT_EQ(view.paintLock, 0);
}

// ---- the container taking a view's images -----------------------------------------------------

TEST_F(MIOViewTest, AssignFromAViewCopiesTheImagesOfItsContainer) {
  FakeMultiView view;
  for (int32_t i = 0; i < 3; ++i) {
    view.VXMBitmap()->AppendImage(colourPage(4 + i, 3, i).get());
    view.VXMBitmap()->GetParams(i)->SetDpiX(100 + i);
  }
  for (const bool copyParams : {true, false}) {
    SCOPED_TRACE(copyParams);
    TVXMultiBitmap copy;
    // An image that must be gone after Assign, since the count has to be 3 and not 4.
    copy.AppendImage(plainImage(9, 9, TRGB{1, 2, 3}).get());
    copy.Assign(&view, copyParams);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_TRUE(copy.ParamsEnabled());
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(copy.GetImageWidth(i), 4 + i);
      EXPECT_EQ(copy.GetImageHash(i), view.VXMBitmap()->GetImageHash(i));
      // Compares two truth values: with copyParams the resolution must be 100 + i, without it
      // anything but that.
      EXPECT_EQ(copy.GetParams(i)->DpiX() == 100 + i, copyParams);
    }
  }
  // The view's own container taking the view keeps its images.
  TVXMultiBitmap* own = static_cast<TVXMultiBitmap*>(view.VXMBitmap());
  // Assigning from a view whose container is the target itself must not empty the target before
  // copying, or the three images would be lost.
  own->Assign(&view, true);
  EXPECT_EQ(own->Count(), 3);
}

}  // namespace
}  // namespace varnexa::testing
