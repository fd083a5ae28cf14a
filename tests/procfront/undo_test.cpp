// Undo and redo of image steps in memory and in temporary files, and the
// limits and bookkeeping of the two stores.

#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/exceptions.h"
#include "procfront/proc_component.h"
#include "fake_viewer.h"
#include "procfront_fixture.h"
#include "tests/support/files.h"

namespace varnexa::testing {
namespace {

class UndoTest : public ProcTest, public ::testing::WithParamInterface<TVXLocation> {};

// A 24-bit image with an alpha channel whose pixels all differ.
std::unique_ptr<TVXBitmap> patterned(int32_t Seed) {
  auto b = makeImage(5, 4, vx24RGB);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      b->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 40 + Seed), uint8_t(y * 50), uint8_t(Seed)));
      b->SetAlpha(x, y, uint8_t(x * 10 + y + Seed));
    }
  return b;
}

std::string fingerprint(TVXBitmap& B) {
  std::string s = std::to_string(B.Width()) + "x" + std::to_string(B.Height()) + "/" + std::to_string(B.PixelFormat());
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels(x, y);
      s += "," + std::to_string(c.r) + "." + std::to_string(c.g) + "." + std::to_string(c.b);
      s += B.HasAlphaChannel() ? ":" + std::to_string(B.GetAlpha(x, y)) : std::string();
    }
  return s;
}

TEST_P(UndoTest, UndoAndRedoRestorePixelsFormatAndAlpha) {
  auto image = patterned(3);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetUndoLimit(10);
  proc->SetUndoLocation(GetParam());
  const std::string original = fingerprint(*image);
  proc->SaveUndo("first", vxuImage, true, 0);
  // Change format, size and alpha all at once.
  ASSERT_TRUE(image->SetPixelFormat(vx8g));
  image->RemoveAlphaChannel(false, clWhite);
  ASSERT_TRUE(image->SetWidth(3));
  const std::string changed = fingerprint(*image);
  ASSERT_NE(original, changed);

  proc->Undo(true);
  EXPECT_EQ(fingerprint(*image), original);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(proc->RedoCount(), 1);
  EXPECT_EQ(proc->GetRedoCaptions(0), "first");

  proc->Redo(true);
  EXPECT_EQ(fingerprint(*image), changed);
  EXPECT_FALSE(image->HasAlphaChannel());
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(proc->RedoCount(), 0);
}

TEST_P(UndoTest, ImageStepLivesWhereTheLocationSays) {
  auto image = patterned(0);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetUndoLocation(GetParam());
  proc->SaveUndo(vxuImage, true);
  // The step is kept as a bitmap of that storage kind; nothing else keeps
  // the pixels alive.
  image->Fill(0.0);
  proc->Undo(false);
  EXPECT_EQ(fingerprint(*image), fingerprint(*patterned(0)));
}

INSTANTIATE_TEST_SUITE_P(Locations, UndoTest, ::testing::Values(vxMemory, vxFile));

class UndoStoreTest : public ProcTest {};

// Scratch files of the bitmap model go to a folder of this test only, so
// they can be counted; the settings get their folder back afterwards.
class UndoFileTest : public ProcTest, public ::testing::WithParamInterface<TVXLocation> {
protected:
  void SetUp() override {
    ProcTest::SetUp();
    fSaved = VXGetGlobalSettings()->DefTempPath;
    VXGetGlobalSettings()->DefTempPath = fScratch.path();
  }
  void TearDown() override {
    VXGetGlobalSettings()->DefTempPath = fSaved;
    ProcTest::TearDown();
  }
  // The files the steps keep there, named or (image stores) without a name.
  int files() const {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(fScratch.path())) ++n;
    return n + static_cast<int>(namelessFilesIn(fScratch.path()).size());
  }

private:
  std::string fSaved;
  TempFolder fScratch{"vx_undo_files"};
};

// A step lives where UndoLocation says: at vxFile in a temporary file that
// goes with the step, at vxMemory without any file.
TEST_P(UndoFileTest, ImageStepLivesInTheStorageItsLocationNames) {
  const bool inFile = GetParam() == vxFile;
  auto image = patterned(7);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetUndoLimit(10);
  proc->SetUndoLocation(GetParam());
  ASSERT_EQ(files(), 0);
  const std::string original = fingerprint(*image);
  proc->SaveUndo(vxuImage, true);
  const int stepFiles = files();
  EXPECT_EQ(stepFiles > 0, inFile);

  ASSERT_TRUE(image->SetPixelFormat(vx8g));
  image->RemoveAlphaChannel(false, clWhite);
  TVXLocation stored = vxTBitmap;
  proc->OnUndoRedo = [&](TObject*, bool, TVXUndoSource, TObject* Obj, int32_t, bool&) {
    if (auto* b = dynamic_cast<TVXBitmap*>(Obj)) stored = b->Location();
  };
  proc->Undo(true);
  EXPECT_EQ(stored, GetParam());
  EXPECT_EQ(fingerprint(*image), original);
  EXPECT_TRUE(image->HasAlphaChannel());
  // The undo step and its file are gone; the redo step took one of its own.
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(files(), stepFiles);
  proc->ClearAllRedo();
  EXPECT_EQ(files(), 0);
}

// Only a step with layer pixels is large enough to go to a scratch file.
TEST_P(UndoFileTest, LayerStepWithPixelsUsesAScratchFileAtFileLocation) {
  FakeViewer view(uniformRGB(4, 4, rgb(3, 3, 3)));
  auto proc = std::make_unique<TVarnexaProc>(nullptr);
  proc->SetAttachedVarnexa(&view);
  proc->SetUndoLimit(10);
  proc->SetUndoLocation(GetParam());
  ASSERT_EQ(files(), 0);
  proc->SaveUndo(vxuLayer, true);
  EXPECT_EQ(files(), 0);
  proc->SaveUndo(vxuFullLayer, true);
  EXPECT_EQ(files(), GetParam() == vxFile ? 1 : 0);
  view.image().Fill(TRGBA{9, 9, 9, 255});
  proc->Undo(false);
  EXPECT_EQ(view.image().GetPixels_vx24RGB(3, 3).r, 3);
  proc->ClearUndo();
  EXPECT_EQ(files(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locations, UndoFileTest, ::testing::Values(vxMemory, vxFile));

// Three image steps whose saved images are told apart by their first red value.
struct ThreeSteps {
  std::unique_ptr<TVXBitmap> image = uniformRGB(3, 3, rgb(0, 0, 0));
  std::unique_ptr<TVarnexaProc> proc = TVarnexaProc::CreateFromBitmap(image.get());
  ThreeSteps() {
    proc->SetUndoLimit(10);
    proc->SetUndoLocation(vxMemory);
    for (uint8_t r : {10, 20, 30}) {
      image->SetPixels_vx24RGB(0, 0, rgb(r, 0, 0));
      proc->SaveUndo(std::to_string(r), vxuImage, true, r);
    }
    image->SetPixels_vx24RGB(0, 0, rgb(40, 0, 0));
  }
  int red() { return image->GetPixels_vx24RGB(0, 0).r; }
};

TEST_F(UndoStoreTest, UndoWithAutoRedoMovesOneStep) {
  ThreeSteps t;
  t.proc->Undo(true);
  EXPECT_EQ(t.red(), 30);
  EXPECT_EQ(t.proc->UndoCount(), 2);
  EXPECT_EQ(t.proc->RedoCount(), 1);
  t.proc->Redo(true);
  EXPECT_EQ(t.red(), 40);
  EXPECT_EQ(t.proc->UndoCount(), 3);
  EXPECT_EQ(t.proc->RedoCount(), 0);
}

TEST_F(UndoStoreTest, UndoAtOldestMovesEveryStepAndRedoWalksForward) {
  ThreeSteps t;
  t.proc->UndoAt(2, true);
  EXPECT_EQ(t.red(), 10);
  EXPECT_EQ(t.proc->UndoCount(), 0);
  ASSERT_EQ(t.proc->RedoCount(), 3);
  // Newest redo first: each brings back the state after the next operation.
  for (int expected : {20, 30, 40}) {
    t.proc->Redo(true);
    EXPECT_EQ(t.red(), expected);
  }
  EXPECT_EQ(t.proc->RedoCount(), 0);
}

TEST_F(UndoStoreTest, UndoWithoutAutoRedoKeepsTheStep) {
  ThreeSteps t;
  t.proc->Undo(false);
  EXPECT_EQ(t.red(), 30);
  t.image->SetPixels_vx24RGB(0, 0, rgb(99, 0, 0));
  t.proc->Undo(false);
  EXPECT_EQ(t.red(), 30);
  EXPECT_TRUE(t.proc->CanUndo());
  EXPECT_EQ(t.proc->UndoCount(), 3);
}

TEST_F(UndoStoreTest, InfoAndCaptionsCountFromTheNewest) {
  ThreeSteps t;
  TVXUndoSource source;
  int32_t op = -5;
  std::string caption = "x";
  int32_t index = 0;
  t.proc->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(source, vxuImage);
  EXPECT_EQ(op, 30);
  EXPECT_EQ(caption, "30");
  EXPECT_EQ(t.proc->GetUndoCaptions(2), "10");
  t.proc->GetUndoInfo(7, source, op, caption, index);
  EXPECT_EQ(source, vxuUnknown);
  EXPECT_EQ(op, 0);
  EXPECT_EQ(caption, "");
  t.proc->ClearUndoAt(1);
  EXPECT_EQ(t.proc->GetUndoCaptions(1), "10");
}

TEST_F(UndoStoreTest, LimitsTrimAtTheNextSave) {
  auto image = uniformRGB(3, 3, rgb(1, 1, 1));
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetUndoLocation(vxMemory);
  proc->SaveUndo(vxuImage, true);
  proc->SaveUndo(vxuImage, true);
  EXPECT_EQ(proc->UndoCount(), 1);  // default limit 1

  proc->SetUndoLimit(5);
  for (int i = 0; i < 5; ++i) proc->SaveUndo(vxuImage, true);
  EXPECT_EQ(proc->UndoCount(), 5);
  proc->SetUndoLimit(2);
  EXPECT_EQ(proc->UndoCount(), 5);
  proc->SaveUndo(vxuImage, true);
  EXPECT_EQ(proc->UndoCount(), 2);
}

TEST_F(UndoStoreTest, ThinImagesStoreNothingButAreReported) {
  auto image = uniformRGB(1, 100, rgb(1, 1, 1));
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  int told = 0;
  proc->OnSaveUndo = [&](TObject*, TVXUndoSource) { ++told; };
  proc->SaveUndo(vxuImage, true);
  proc->SaveUndo(vxuSelection, true);  // no viewer: nothing to store
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(told, 2);
}

TEST_F(UndoStoreTest, UndoRectRestoresOnlyTheRectangle) {
  auto image = uniformRGB(4, 4, rgb(1, 1, 1));
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetUndoLocation(vxFile);
  proc->SaveUndo(vxuImage, true);
  image->Fill(TRGBA{9, 9, 9, 255});
  proc->UndoRect(2, 2, 1, 1);  // corners in any order, inclusive
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(image->GetPixels_vx24RGB(x, y).r, inside ? 1 : 9) << x << "," << y;
    }
  EXPECT_EQ(proc->UndoCount(), 1);
}

TEST_F(UndoStoreTest, ChangingLocationDropsTheNewestStep) {
  ThreeSteps t;
  t.proc->SetUndoLocation(vxMemory);
  EXPECT_EQ(t.proc->UndoCount(), 3);
  t.proc->SetUndoLocation(vxFile);
  EXPECT_EQ(t.proc->UndoCount(), 2);
  EXPECT_EQ(t.proc->GetUndoCaptions(0), "20");
}

TEST_F(UndoStoreTest, HookCanTakeOverTheUndo) {
  ThreeSteps t;
  bool asked = false;
  t.proc->OnUndoRedo = [&](TObject*, bool IsUndo, TVXUndoSource s, TObject* obj, int32_t, bool& Handled) {
    asked = IsUndo && s == vxuImage && obj != nullptr;
    Handled = true;
  };
  EXPECT_THROW(t.proc->Undo(true), EAbort);
  EXPECT_TRUE(asked);
  EXPECT_EQ(t.red(), 40);
  // The store is cleaned up all the same.
  EXPECT_EQ(t.proc->UndoCount(), 2);
  EXPECT_EQ(t.proc->RedoCount(), 1);
}

TEST_F(UndoStoreTest, StoreReadsAndWritesOutOfRangeQuietly) {
  TVXUndoStore store;
  EXPECT_EQ(store.Captions(0), "");
  EXPECT_EQ(store.UndoSources(-1), vxuUnknown);
  EXPECT_EQ(store.LayerIndexes(3), -1);
  EXPECT_EQ(store.MViewIndexes(3), -1);
  EXPECT_EQ(store.UndoObjects(0), nullptr);
  store.SetCaptions(0, "x");
  store.ClearAt(5, true);
  store.Add(std::make_shared<TObject>(), vxuSelection, 4, 2);
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(store.LayerIndexes(0), -1);
  EXPECT_EQ(store.MViewIndexes(0), 2);
}

}  // namespace
}  // namespace varnexa::testing
