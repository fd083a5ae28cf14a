// The grid's list editing and its loading as a whole: what is stored for
// each StoreType, insertions and deletions with the selection, cutting a
// bitmap into cells, copying layers, the grid snapshot, and entries that
// only name a file loaded while the grid is painted and scrolled, with
// inserts, deletes and destruction in the middle.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "multiview/mview_thumbnail.h"
#include "platform/rtl/streams.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/pixels.h"
#include "tests/widgets/widget_test_support.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;
using testing::TempFolder;

// A picture file of Width x Height whose pixels depend on N, in the format
// given by N (PNG, JPEG or BMP in turn).
std::string lstWriteFile(const TempFolder& Folder, int32_t N, int32_t Width, int32_t Height) {
  auto image = testing::patternImage(Width, Height, vx24RGB, false, uint32_t(N) + 1);
  static const int32_t formats[] = {ioPNG, ioJPEG, ioBMP};
  static const char* exts[] = {".png", ".jpg", ".bmp"};
  const std::string name = Folder.path("p" + std::to_string(N) + exts[N % 3]);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(image.get());
  io.SaveToFile(name, formats[N % 3]);
  io.SetAttachedVXBitmap(nullptr);
  return name;
}

// The pack's file formats, for writing and reading the pictures.
class MViewListEdit : public testing::MViewFormatsTest {};

// Paints the grid as the window would, then lets the loads finish (for up
// to 30 seconds: a loaded machine may need them).
void lstPaintAndWait(TVarnexaMView* View, int32_t Entries) {
  const auto ready = [&] {
    for (int32_t i = 0; i < Entries; ++i)
      if (View->IsVisible(i) && View->ImageWidth(i) == 0) return false;
    return true;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (bool first = true; (first || !ready()) && std::chrono::steady_clock::now() < end; first = false) {
    View->Invalidate();
    (void)testing::widgetOf(View)->grab();
    testing::processPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(MViewListEdit, StoredImagesFollowTheStoreType) {
  struct Case {
    TVXStoreType store;
    bool stretch;
    int32_t w, h, sw, sh;  // source and stored size
  };
  const Case cases[] = {{vxtThumb, false, 40, 30, 40, 30},   {vxtThumb, true, 40, 30, 100, 75},
                        {vxtThumb, false, 400, 200, 100, 50}, {vxtNormal, false, 400, 200, 400, 200},
                        {vxtFastThumb, false, 400, 200, 400, 200}};
  for (const Case& c : cases) {
    MViewOnForm f(400, 300);
    f.view->SetStoreType(c.store);
    TVXMThumbnailOptionsEx options = f.view->ThumbnailOptionsEx();
    if (c.stretch)
      options.Include(vxtxStretchSmallImages);
    else
      options.Exclude(vxtxStretchSmallImages);
    f.view->SetThumbnailOptionsEx(options);
    // A thumbnail box of 100 x 100.
    const TPoint first = f.view->ThumbSizeInfo(itsImage);
    f.view->SetThumbWidth(f.view->ThumbWidth() + 100 - first.X);
    f.view->SetThumbHeight(f.view->ThumbHeight() + 100 - first.Y);
    ASSERT_EQ(f.view->ThumbSizeInfo(itsImage), (TPoint{100, 100}));
    auto source = testing::patternImage(c.w, c.h, vx24RGB, false, 3);
    const int32_t idx = f.view->AppendImage(source.get());
    EXPECT_EQ(f.view->ImageWidth(idx), c.sw) << c.w << "x" << c.h;
    EXPECT_EQ(f.view->ImageHeight(idx), c.sh) << c.w << "x" << c.h;
    EXPECT_EQ(f.view->ImageOriginalWidth(idx), source->Width());
    EXPECT_EQ(f.view->ImageOriginalHeight(idx), source->Height());
  }
}

TEST_F(MViewListEdit, InsertingAndDeletingKeepTheSelection) {
  MViewOnForm f(400, 300);
  std::vector<int32_t> created, destroyed, added;
  f.view->OnCreateImage = [&](TObject*, int32_t i) { created.push_back(i); };
  f.view->OnDestroyImage = [&](TObject*, int32_t i) { destroyed.push_back(i); };
  f.view->OnImageAdded = [&](TObject*, int32_t i) { added.push_back(i); };
  for (int32_t i = 0; i < 4; ++i) f.view->AppendImage(20, 10, vx24RGB);
  EXPECT_EQ(created, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(added, created);
  EXPECT_EQ(f.view->SelectedImage(), 3);  // each append selects

  // A video frame reference is recorded (loaded when it is shown).
  f.view->InsertImage(1, std::string("/nowhere/clip.avi::12"));
  EXPECT_EQ(f.view->ImageFileName(1), "/nowhere/clip.avi::12");
  EXPECT_EQ(f.view->SelectedImage(), 1);

  f.view->SetSelectedImage(3);
  f.view->DeleteImage(0);  // before the selection: the same image stays selected
  EXPECT_EQ(f.view->SelectedImage(), 2);
  f.view->SetSelectedImage(3);
  f.view->DeleteImage(3);  // the selected last one: the new last one
  EXPECT_EQ(f.view->SelectedImage(), 2);
  EXPECT_EQ(destroyed, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(f.view->ImageCount(), 3);
  f.view->Clear();
  EXPECT_EQ(f.view->ImageCount(), 0);
  EXPECT_EQ(f.view->SelectedImage(), -1);
}

TEST_F(MViewListEdit, AppendSplitCutsCellsAndKeepsTheEdges) {
  MViewOnForm f(400, 300);
  auto sheet = testing::patternImage(250, 100, vx24RGB, false, 9);
  EXPECT_EQ(f.view->AppendSplit(sheet.get(), 100, 100, 0), 3);
  ASSERT_EQ(f.view->ImageCount(), 3);
  EXPECT_EQ(f.view->ImageWidth(2), 50);
  TVXBitmap last;
  f.view->CopyToVXBitmap(2, &last, true);
  TVXBitmap expected;
  ASSERT_TRUE(expected.Allocate(50, 100, vx24RGB));
  sheet->CopyRectTo(&expected, 200, 0, 0, 0, 50, 100, false);
  EXPECT_TRUE(testing::samePixels(last, expected));
  EXPECT_EQ(f.view->AppendSplit(sheet.get(), 100, 100, 2), 2);
}

TEST_F(MViewListEdit, LayersBecomeEntriesNamedAndSelected) {
  MViewOnForm f(400, 300);
  auto* viewer = new TVarnexaView(f.form.get());
  viewer->SetParent(f.form.get());
  ASSERT_TRUE(viewer->OwnBitmap()->Allocate(60, 40, vx24RGB));
  viewer->LayersAdd(20, 10, vx24RGB, 5, 5);
  viewer->LayersAdd(20, 10, vx24RGB, 5, 5);
  viewer->Layer(2)->SetName("Top");
  viewer->SetLayersCurrent(1);
  f.view->AssignLayers(viewer, true, true, vxmtpBottom, false);
  ASSERT_EQ(f.view->ImageCount(), 3);
  EXPECT_EQ(f.view->ImageBottomText(0), "Background");
  EXPECT_EQ(f.view->ImageBottomText(1), "Layer 2");
  EXPECT_EQ(f.view->ImageBottomText(2), "Top");
  EXPECT_EQ(f.view->SelectedImage(), 1);
}

TEST_F(MViewListEdit, SnapshotRoundTripsThroughTheGrid) {
  MViewOnForm f(400, 300);
  auto a = testing::patternImage(30, 20, vx24RGB, false, 1);
  f.view->AppendImage(a.get());
  f.view->AppendImage(std::string("/nowhere/missing.png"), true, vxdtNone, vxdtNone, vxdtNone, false);
  f.view->SetImageTopText(0, "first");
  f.view->SetThumbWidth(140);
  TMemoryStream stream;
  f.view->SaveSnapshot(&stream, false, true, false);

  MViewOnForm g(400, 300, 5);
  stream.SetPosition(0);
  ASSERT_TRUE(g.view->LoadSnapshot(&stream));
  ASSERT_EQ(g.view->ImageCount(), 2);
  EXPECT_EQ(g.view->ImageTopText(0), "first");
  EXPECT_EQ(g.view->ImageFileName(1), "/nowhere/missing.png");
  EXPECT_EQ(g.view->ThumbWidth(), 140);
  TVXBitmap back;
  g.view->CopyToVXBitmap(0, &back, true);
  EXPECT_TRUE(testing::samePixels(back, *a));

  // A cut snapshot is refused whole: the grid keeps what it had.
  TMemoryStream cut;
  cut.CopyFrom(&stream, 0);
  cut.SetSize(cut.Size() / 2);
  cut.SetPosition(0);
  EXPECT_FALSE(g.view->LoadSnapshot(&cut));
  EXPECT_EQ(g.view->ImageCount(), 2);
}

// Entries that name files are loaded as the grid shows them; scrolling on
// shows the next ones, and inserting and deleting meanwhile keeps every
// image on its own entry.
TEST_F(MViewListEdit, FilesLoadAsTheGridShowsThem) {
  TempFolder folder("vxmview");
  constexpr int32_t kEntries = 120;
  std::vector<std::string> names;
  for (int32_t n = 0; n < kEntries; ++n) names.push_back(lstWriteFile(folder, n, 40 + n % 17, 30 + n % 11));
  MViewOnForm f(300, 200);
  f.view->SetScrollBars(ssVertical);
  f.view->SetStoreType(vxtThumb);
  f.view->LockUpdate();
  for (const std::string& name : names) f.view->AppendImage(name, true, vxdtNone, vxdtNone, vxdtNone, false);
  (void)f.view->UnlockUpdate();
  f.form->Show();

  const auto sizeOf = [&](int32_t Entry) {
    const std::string& name = f.view->ImageFileName(Entry);
    const int32_t n = std::stoi(name.substr(name.find_last_of('/') + 2));  // ".../p<n>.<ext>
    return TPoint{40 + n % 17, 30 + n % 11};
  };
  const auto checkVisible = [&] {
    int32_t seen = 0;
    for (int32_t i = 0; i < f.view->ImageCount(); ++i) {
      if (!f.view->IsVisible(i)) continue;
      ++seen;
      EXPECT_EQ(f.view->ImageOriginalWidth(i), sizeOf(i).X) << i;
      EXPECT_EQ(f.view->ImageOriginalHeight(i), sizeOf(i).Y) << i;
    }
    EXPECT_GT(seen, 0);
  };
  lstPaintAndWait(f.view, f.view->ImageCount());
  checkVisible();
  f.view->SetViewY(f.view->MaximumViewY() / 2);
  lstPaintAndWait(f.view, f.view->ImageCount());
  checkVisible();
  // Entries come and go while the next page loads.
  f.view->SetViewY(f.view->MaximumViewY());
  f.view->Invalidate();
  (void)testing::widgetOf(f.view)->grab();
  f.view->DeleteImage(f.view->ImageCount() - 3);
  f.view->InsertImage(f.view->ImageCount() - 5, names[7], true, vxdtNone, vxdtNone, vxdtNone, false);
  lstPaintAndWait(f.view, f.view->ImageCount());
  checkVisible();

  // A stored thumbnail is the pack's reduction of the decoded file.
  const int32_t shown = f.view->ImageCount() - 1;
  TVXBitmap stored, decoded;
  f.view->CopyToVXBitmap(shown, &stored, false);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&decoded);
  ASSERT_TRUE(io.LoadFromFileAuto(f.view->ImageFileName(shown)));
  io.SetAttachedVXBitmap(nullptr);
  const TPoint box = f.view->ThumbSizeInfo(itsImage);
  auto expected = VXMViewMakeThumbnail(&decoded, box.X, box.Y, 0, true, rfFastLinear);
  EXPECT_TRUE(testing::samePixels(stored, expected ? *expected : decoded, 2));

  // Destroyed while loading: the loads end first (ASan watches).
  f.view->SetViewY(0);
  f.view->Invalidate();
  (void)testing::widgetOf(f.view)->grab();
  f.form.reset();
}

}  // namespace
}  // namespace varnexa
