// An image layer picks its picture through the view's open dialog: the
// dialog is answered through the front end's dialog hook, the picture is
// made by ImageMagick.

#include <gtest/gtest.h>

#include <string>

#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "layers/image_layer.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// What the installed dialog answers, and what it was asked.
struct DialogScript {
  // An empty answer stands for a cancelled dialog.
  std::string answer;
  int calls = 0;
  TVarnexaIO* owner = nullptr;
};
// One instance shared by the dialog hook and the tests. It outlives each test, so SetUp resets it.
DialogScript& script() {
  static DialogScript s;
  return s;
}

bool scriptedDialog(TVarnexaIO* Owner, const IoFileDialogRequest& Request, std::string& FileName,
                    int32_t& SelectedFrame) {
  // Opening a picture must never ask for a save dialog.
  EXPECT_FALSE(Request.Save);
  ++script().calls;
  script().owner = Owner;
  FileName = script().answer;
  SelectedFrame = 0;
  return !FileName.empty();
}

// Puts the scripted dialog in place of the real one for each test. The hooks and the dialog
// setting are global, so both are saved before they are changed and put back in TearDown.
class ImageLayerOpen : public ViewLayers {
protected:
  void SetUp() override {
    ViewLayers::SetUp();
    savedHooks = ioDialogHooks();
    savedPlain = VXGetGlobalSettings()->UseWindowsOpenSaveDialogs;
    VXGetGlobalSettings()->UseWindowsOpenSaveDialogs = false;
    IoDialogHooks hooks;
    hooks.RunFileDialog = scriptedDialog;
    installIoDialogHooks(hooks);
    script() = DialogScript{};
    picture = folder.path("picked.png");
    // The size 17 x 9 differs from the layer's 10 x 10, and the single pixel at 3,4 has its own
    // colour, so both a load and a shifted or flipped picture show up.
    ASSERT_TRUE(runImageMagick({"-size", "17x9", "xc:rgb(10,20,30)", "-fill", "rgb(200,100,50)", "-draw",
                                "point 3,4", "-depth", "8", "-type", "TrueColor", picture}));
    layer = dynamic_cast<TVXImageLayer*>(view->GetLayer(addImage(view, 10, 10, 5, 5, TRGB{255, 0, 0})));
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    installIoDialogHooks(savedHooks);
    VXGetGlobalSettings()->UseWindowsOpenSaveDialogs = savedPlain;
  }
  void undoOptions(bool ProcUndo, bool ByUser) {
    view->Proc()->SetAutoUndo(ProcUndo);
    // Changes one option in a copy of the set and hands the copy back, so the view's other layer
    // options stay as they were.
    TVXLayerOptions o = view->LayerOptions();
    if (ByUser)
      o.Include(loAutoUndoChangesByUser);
    else
      o.Exclude(loAutoUndoChangesByUser);
    view->SetLayerOptions(o);
  }

  IoDialogHooks savedHooks;
  bool savedPlain = false;
  TempFolder folder{"vxlayeropen"};
  std::string picture;
  TVXImageLayer* layer = nullptr;
};

TEST_F(ImageLayerOpen, LoadsThePickedPictureWithAnUndoStepWhenAsked) {
  struct Case {
    bool procUndo, byUser, undoStep;
  };
  // An undo step is due only with both settings on; each of the other two cases switches one of
  // them off.
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(std::to_string(c.procUndo) + std::to_string(c.byUser));
    // The former case left the layer with the 17 x 9 picture, so the bitmap is brought back to 10
    // x 10 before the next one.
    layer->GetBitmap()->Fill(TRGBA{0, 0, 255, 255});
    (void)layer->GetBitmap()->Allocate(10, 10, vx24RGB);
    undoOptions(c.procUndo, c.byUser);
    // Drops the steps of the case before, so the count below belongs to this load alone.
    view->Proc()->ClearAllUndo();
    script().answer = picture;
    script().calls = 0;
    ASSERT_TRUE(layer->ExecuteOpenDialog());
    EXPECT_EQ(script().calls, 1);
    EXPECT_EQ(script().owner, view->IO());
    TVXBitmap* b = layer->GetBitmap();
    ASSERT_EQ(b->Width(), 17);
    ASSERT_EQ(b->Height(), 9);
    // TRGB lists blue first: rgb(10,20,30) reads back as 30, 20, 10.
    EXPECT_EQ(b->GetPixels_vx24RGB(0, 0), (TRGB{30, 20, 10}));
    EXPECT_EQ(b->GetPixels_vx24RGB(3, 4), (TRGB{50, 100, 200}));
    EXPECT_TRUE(layer->Modified());
    ASSERT_EQ(view->Proc()->UndoCount(), c.undoStep ? 1 : 0);
    if (c.undoStep) {
      EXPECT_EQ(view->Proc()->GetUndoCaptions(0), "Select Image");
    }
  }
}

TEST_F(ImageLayerOpen, TheUndoStepBringsTheFormerPictureBack) {
  undoOptions(true, true);
  script().answer = picture;
  // Taken before the load, because the layer is looked up again by its index after the undo
  // instead of through the old pointer.
  const int32_t index = view->IndexOfLayer(layer);
  ASSERT_TRUE(layer->ExecuteOpenDialog());
  view->Proc()->Undo(false);
  TVXLayer* restored = view->GetLayer(index);
  ASSERT_EQ(restored->Kind(), vxlkImage);
  EXPECT_EQ(restored->GetBitmap()->Width(), 10);
  EXPECT_EQ(restored->GetBitmap()->GetPixels_vx24RGB(0, 0), (TRGB{255, 0, 0}));
}

TEST_F(ImageLayerOpen, CancelChangesNothing) {
  undoOptions(true, true);
  script().answer.clear();
  EXPECT_FALSE(layer->ExecuteOpenDialog());
  EXPECT_EQ(script().calls, 1);
  EXPECT_EQ(layer->GetBitmap()->Width(), 10);
  EXPECT_EQ(layer->GetBitmap()->GetPixels_vx24RGB(0, 0), (TRGB{255, 0, 0}));
  // Both undo settings are on, so the count of 0 shows that a cancelled dialog leaves no step
  // behind.
  EXPECT_EQ(view->Proc()->UndoCount(), 0);
}

TEST_F(ImageLayerOpen, NeedsAnOwner) {
  TVXImageLayer alone(nullptr, 4, 4);
  script().answer = picture;
  EXPECT_FALSE(alone.ExecuteOpenDialog());
  // Without an owner the call gives up before any dialog is run.
  EXPECT_EQ(script().calls, 0);
  EXPECT_EQ(alone.GetBitmap()->Width(), 4);
}

TEST_F(ImageLayerOpen, ADamagedPictureIsReported) {
  // The length is passed explicitly because the data holds zero bytes; read as a plain C string it
  // would end after the first 8 of its 20 bytes.
  script().answer = folder.write("damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff\xff\xff", 20));
  bool loaded = true;
  // The failure may come back as false or as an exception; either counts as reported.
  try {
    loaded = layer->ExecuteOpenDialog();
  } catch (const std::exception&) {
    loaded = false;
  }
  EXPECT_FALSE(loaded);
}

}  // namespace
}  // namespace varnexa::testing
