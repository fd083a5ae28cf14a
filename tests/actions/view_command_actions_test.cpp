// The viewer command actions on a viewer in a known state: what UpdateTarget
// enables and checks, what executing changes and which notifications follow.

#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "layers/image_layer.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"
#include "uikit/vxxActions.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// The values also serve as indexes into the array of expected enabled states, so their order has
// to stay empty, image, selection.
enum VcaState : uint8_t { vcaEmpty, vcaImage, vcaSelection };

// The image is larger than the 160 x 120 view in both directions, so fitting it has to reduce the
// zoom. Width and height differ, so a quarter turn can be told from the bitmap's width.
constexpr int32_t kVcaWidth = 240, kVcaHeight = 160;

// A view of 160 x 120 client pixels, in one of the three states, with the
// notifications it sends recorded in order.
struct VcaView : ViewOnForm {
  // The handlers are attached last, so preparing the image and the selection leaves no entry in
  // the log. They capture this, so the object must stay where it was built and must not be copied
  // or moved.
  explicit VcaView(VcaState State) : ViewOnForm(160, 120) {
    view->SetSelectionBase(vxsbBitmap);
    if (State != vcaEmpty) setPattern(kVcaWidth, kVcaHeight);
    // The arguments are left, top, right and bottom, with the last two outside the selection: the
    // crop case expects 100 - 10 = 90 by 60 - 10 = 50 pixels.
    if (State == vcaSelection) view->Select(10, 10, 100, 60);
    view->OnLayerNotify = [this](TObject*, int32_t Layer, TVXLayerEvent Event) {
      if (Event == vxlAction) log.push_back("L" + std::to_string(Layer));
    };
    view->OnActionExecute = [this](TObject* Sender, TObject* Action, int32_t ID) {
      EXPECT_EQ(Sender, view);
      lastAction = Action;
      log.push_back("A" + std::to_string(ID));
    };
  }
  TRGB px(int32_t x, int32_t y) { return view->OwnBitmap()->GetPixels_vx24RGB(x, y); }
  std::vector<std::string> log;
  TObject* lastAction = nullptr;
};

TRGB vcaOriginal(int32_t x, int32_t y) { return testing::patternPixel(x, y); }

// The size is compared first, because the loop reads by the original width and height. A bitmap of
// another size already counts as different, and the scan ends at the first pixel that does not
// match.
bool vcaImageDiffers(VcaView& f) {
  TVXBitmap* b = f.view->OwnBitmap();
  if (b->Width() != kVcaWidth || b->Height() != kVcaHeight) return true;
  for (int32_t y = 0; y < kVcaHeight; ++y)
    for (int32_t x = 0; x < kVcaWidth; ++x)
      if (!(b->GetPixels_vx24RGB(x, y) == vcaOriginal(x, y))) return true;
  return false;
}

struct VcaCase {
  const char* name;
  std::function<TBaseVarnexaViewAction*(TComponent*)> make;
  TMsgLanguageWords caption;
  // When set, the expected caption is the word followed by three dots, which marks an action that
  // opens a dialog.
  bool dialog;
  TMsgLanguageWords hint;
  // The default image index is also the number that OnActionExecute reports as its ID, so one
  // field covers both the construction check and the notification.
  int32_t image;
  // Enabled on an empty view, on one with an image, with a selection.
  bool onEmpty, onImage, onSelection;
  // The state the action runs in, what is done before, what it changed,
  // and the notification: 'A' OnActionExecute alone, 'L' the layer event
  // for the current layer first, 0 none.
  VcaState runIn;
  // Runs after the action is created and before the log is cleared, so what it triggers does not
  // count as a notification of the action.
  std::function<void(VcaView&)> arrange;
  // Runs only after the notifications matched, and not for a row whose after field is 0.
  std::function<void(VcaView&)> check;
  char after;
};

template <class T>
std::function<TBaseVarnexaViewAction*(TComponent*)> vcaMake() {
  // The factory lets the table hold types instead of objects. With an owner, the new action
  // belongs to it; with a null owner the caller has to delete it.
  return [](TComponent* Owner) { return new T(Owner); };
}

// Each channel is mirrored, so 200 becomes 55 and a second negation gives the original back. The
// casts are needed because the subtraction yields an int, which braces do not narrow silently.
TRGB vcaNegated(TRGB c) { return TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)}; }

std::vector<VcaCase> vcaCases() {
  auto none = [](VcaView&) {};
  return {
      {"Deselect", vcaMake<TVarnexaViewDeselect>(), VXMsg_Deselect, false, VXMsg_ClearYourSelection, 12, false,
       false, true, vcaSelection, none, [](VcaView& f) { EXPECT_FALSE(f.view->Selected()); }, 'A'},
      {"InvertSelection", vcaMake<TVarnexaViewInvertSelection>(), VXMsg_InvertSelection, false,
       VXMsg_InvertSelection, 206, false, false, true, vcaSelection, none,
       [](VcaView& f) {
         // The selection covers 10,10 to 100,60. Inverting it selects the corner outside and
         // clears 50,30, which lay inside.
         EXPECT_NE(f.view->SelectionMask()->GetPixel(0, 0), 0);
         EXPECT_EQ(f.view->SelectionMask()->GetPixel(50, 30), 0);
       },
       'A'},
      {"ZoomIn", vcaMake<TVarnexaViewZoomIn>(), VXMsg_ZoomIn, false, VXMsg_DisplayTheImageLarger, 22, true, true,
       true, vcaImage, none, [](VcaView& f) { EXPECT_GT(f.view->Zoom(), 100); }, 'A'},
      {"ZoomOut", vcaMake<TVarnexaViewZoomOut>(), VXMsg_ZoomOut, false, VXMsg_DisplayTheImageSmaller, 23, true,
       true, true, vcaImage, none, [](VcaView& f) { EXPECT_LT(f.view->Zoom(), 100); }, 'A'},
      {"DoAdjustPreviews", vcaMake<TVarnexaViewDoAdjustPreviews>(), VXMsg_AdjustColors, true,
       VXMsg_PerformColorEnhancementFunctionsOnTheImage, 28, false, true, true, vcaImage, none, none, 'A'},
      {"DoEffectPreviews", vcaMake<TVarnexaViewDoEffectPreviews>(), VXMsg_ImageEffects, true,
       VXMsg_PerformEffectsOnTheImage, 29, false, true, true, vcaImage, none, none, 'A'},
      {"DoEditPreviews", vcaMake<TVarnexaViewDoEditPreviews>(), VXMsg_EditImage, true,
       VXMsg_PerformEditingFunctionsOnTheImage, 111, false, true, true, vcaImage, none, none, 'A'},
      {"ConvertToGray", vcaMake<TVarnexaViewConvertToGray>(), VXMsg_ConvertToGray, false,
       VXMsg_ReduceTheColorsOfTheImageToGrayscale, 30, false, true, true, vcaImage, none,
       [](VcaView& f) {
         const TRGB c = f.px(200, 20);
         EXPECT_TRUE(c.r == c.g && c.g == c.b);
       },
       'A'},
      {"HistAutoEqualize", vcaMake<TVarnexaViewHistAutoEqualize>(), VXMsg_AutoEqualizeColors, false,
       VXMsg_EqualizesTheColorHistogramForTheSelectedRegion, 32, false, true, true, vcaImage, none,
       [](VcaView& f) { EXPECT_TRUE(vcaImageDiffers(f)); }, 'A'},
      {"Negative", vcaMake<TVarnexaViewNegative>(), VXMsg_Negative, false, VXMsg_InvertTheColorsOfTheImage, 31,
       false, true, true, vcaImage, none,
       [](VcaView& f) {
         // The first and the last pixel are both compared, so a negation that stopped short of the
         // right or bottom edge would be noticed.
         EXPECT_EQ(f.px(0, 0), vcaNegated(vcaOriginal(0, 0)));
         EXPECT_EQ(f.px(239, 159), vcaNegated(vcaOriginal(239, 159)));
       },
       'A'},
      {"AutoSharp", vcaMake<TVarnexaViewAutoSharp>(), VXMsg_AUTOSHARPEN, false,
       VXMsg_ApplyASharpeningFilterToTheImage, 213, false, true, true, vcaImage, none,
       [](VcaView& f) { EXPECT_TRUE(vcaImageDiffers(f)); }, 'A'},
      {"AutoImageEnhance", vcaMake<TVarnexaViewAutoImageEnhance>(), VXMsg_AutoEnhance, false,
       VXMsg_AutomaticallyEnhanceTheImageColors, 214, false, true, true, vcaImage, none,
       [](VcaView& f) { EXPECT_TRUE(vcaImageDiffers(f)); }, 'A'},
      {"FlipHorizontal", vcaMake<TVarnexaViewFlipHorizontal>(), VXMsg_FlipHorizontal, false,
       VXMsg_FlipTheImageFromLeftToRight, 16, false, true, true, vcaImage, none,
       [](VcaView& f) { EXPECT_EQ(f.px(0, 5), vcaOriginal(kVcaWidth - 1, 5)); }, 'A'},
      {"FlipVertical", vcaMake<TVarnexaViewFlipVertical>(), VXMsg_FlipVertical, false,
       VXMsg_FlipTheImageFromTopToBottom, 17, false, true, true, vcaImage, none,
       [](VcaView& f) { EXPECT_EQ(f.px(5, 0), vcaOriginal(5, kVcaHeight - 1)); }, 'A'},
      {"RotateRight", vcaMake<TVarnexaViewRotateRight>(), VXMsg_RotateRight, false,
       VXMsg_RotateTheImage90Clockwise, 15, false, true, true, vcaImage, none,
       [](VcaView& f) {
         // The 240 x 160 image becomes 160 wide. The assertion leaves the check before a pixel is
         // compared in a bitmap of the wrong shape. Turning clockwise brings the pixel from 0,159
         // to 0,0.
         ASSERT_EQ(f.view->OwnBitmap()->Width(), kVcaHeight);
         EXPECT_EQ(f.px(0, 0), vcaOriginal(0, kVcaHeight - 1)) << "the bottom-left corner comes up";
       },
       'A'},
      {"RotateLeft", vcaMake<TVarnexaViewRotateLeft>(), VXMsg_RotateLeft, false,
       VXMsg_RotateTheImage90CounterClockwise, 13, false, true, true, vcaImage, none,
       [](VcaView& f) {
         ASSERT_EQ(f.view->OwnBitmap()->Width(), kVcaHeight);
         // Counterclockwise, the pixel from 239,0 arrives at 0,0, so mixing up the two directions
         // cannot pass.
         EXPECT_EQ(f.px(0, 0), vcaOriginal(kVcaWidth - 1, 0)) << "the top-right corner comes left";
       },
       'A'},
      {"Crop", vcaMake<TVarnexaViewCrop>(), VXMsg_CropToSelection, false, VXMsg_CropTheImageToTheCurrentSelection,
       47, false, false, true, vcaSelection, none,
       [](VcaView& f) {
         EXPECT_EQ(f.view->OwnBitmap()->Width(), 90);
         EXPECT_EQ(f.view->OwnBitmap()->Height(), 50);
         EXPECT_EQ(f.px(0, 0), vcaOriginal(10, 10));
         EXPECT_FALSE(f.view->Selected());
       },
       'A'},
      {"CopyToClipboard", vcaMake<TVarnexaViewCopyToClipboard>(), VXMsg_Copy, false,
       VXMsg_CopyCurrentImageOrSelectionToTheClipboard, 1, false, true, true, vcaSelection, none,
       [](VcaView& f) { EXPECT_TRUE(f.view->Proc()->CanPasteFromClipboard(vxcpAuto, true)); }, 'A'},
      {"CutToClipboard", vcaMake<TVarnexaViewCutToClipboard>(), VXMsg_Cut, false,
       VXMsg_CutTheSelectionToTheClipboard, 0, false, false, true, vcaSelection, none,
       [](VcaView& f) {
         // One point lies inside the selection of 10,10 to 100,60 and the other outside, so
         // clearing the whole image would not pass either.
         EXPECT_NE(f.px(50, 30), vcaOriginal(50, 30)) << "the selected pixels went";
         EXPECT_EQ(f.px(150, 100), vcaOriginal(150, 100));
       },
       'L'},
      {"PasteFromClipboard", vcaMake<TVarnexaViewPasteFromClipboard>(), VXMsg_Paste, false,
       VXMsg_PasteFromTheClipboard, 2, false, false, false, vcaImage,
       [](VcaView& f) {
         // The copied area starts at the origin, so a pixel keeps its coordinates after the paste
         // and 5,6 can be compared directly. The selection is removed after copying, because the
         // check expects the paste to replace the whole image with one 20 pixels wide.
         f.view->Select(0, 0, 20, 20);
         ASSERT_TRUE(f.view->Proc()->CopyToClipboard(vxcpSelection));
         f.view->Deselect();
       },
       [](VcaView& f) {
         // Without a selection the copied image replaces the image.
         EXPECT_EQ(f.view->OwnBitmap()->Width(), 20);
         EXPECT_EQ(f.px(5, 6), vcaOriginal(5, 6));
       },
       'L'},
      {"Undo", vcaMake<TVarnexaViewUndo>(), VXMsg_Undo, false, VXMsg_UndoTheLastAction, 3, false, false, false,
       vcaImage,
       [](VcaView& f) {
         // Auto undo has to be on before the negation, otherwise there is no step to take back.
         // The row's three states expect a disabled action because a fresh viewer has no step yet.
         f.view->Proc()->SetAutoUndo(true);
         f.view->Proc()->Negative();
       },
       [](VcaView& f) {
         EXPECT_FALSE(vcaImageDiffers(f));
         EXPECT_TRUE(f.view->Proc()->CanRedo());
       },
       'L'},
      {"Redo", vcaMake<TVarnexaViewRedo>(), VXMsg_Redo, false, VXMsg_RedoTheLastActionThatWasUndone, 4, false,
       false, false, vcaImage,
       [](VcaView& f) {
         f.view->Proc()->SetAutoUndo(true);
         f.view->Proc()->Negative();
         // Taking the step back gives the action something to redo and restores the original
         // pixels, so the negated pixel in the check can only come from the action itself.
         f.view->Proc()->Undo(true);
       },
       [](VcaView& f) { EXPECT_EQ(f.px(3, 4), vcaNegated(vcaOriginal(3, 4))); }, 'L'},
      {"SeekNext", vcaMake<TVarnexaViewSeekNext>(), VXMsg_NextFrame, false, VXMsg_DisplayTheNextFrameOfThisImage,
       20, false, false, false, vcaImage, none, none, 0},
  };
}

// Each row goes through three phases: the words and defaults of an unowned action, the enabled
// state on a fresh view per state, and one execution with its log and effect. Fresh views keep a
// change made by one phase from reaching the next.
TEST(ViewCommandActions, EveryActionInEveryStateAndWhatItsExecutionDoes) {
  for (const VcaCase& c : vcaCases()) {
    SCOPED_TRACE(c.name);
    // What an earlier case copied does not enable the paste.
    QGuiApplication::clipboard()->clear();
    // Words, default image index.
    {
      // Without an owner nothing else would delete this action, hence the unique_ptr. The actions
      // created further down belong to the form instead.
      std::unique_ptr<TBaseVarnexaViewAction> a(c.make(nullptr));
      EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption) + (c.dialog ? "..." : ""));
      EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
      EXPECT_EQ(a->ImageIndex(), c.image);
      EXPECT_EQ(a->ActionType(), vxaButton);
      EXPECT_FALSE(a->AutoCheck());
    }
    // Enabled in the three states, found through the dispatch.
    const bool expected[] = {c.onEmpty, c.onImage, c.onSelection};
    for (VcaState state : {vcaEmpty, vcaImage, vcaSelection}) {
      VcaView f(state);
      TBaseVarnexaViewAction* a = c.make(f.form.get());
      a->Update();
      EXPECT_EQ(a->Enabled(), expected[state]) << "state " << int(state);
      // A disabled viewer disables every action.
      f.view->SetEnabled(false);
      a->Update();
      EXPECT_FALSE(a->Enabled()) << "state " << int(state);
    }
    // Executing.
    VcaView f(c.runIn);
    TBaseVarnexaViewAction* a = c.make(f.form.get());
    c.arrange(f);
    f.log.clear();
    // Moving the index away from its default proves that the notification reads the property when
    // it runs: ZoomIn, with default 22, has to report A522.
    a->SetImageIndex(a->ImageIndex() + 500);
    const bool ran = a->Execute();
    // The only row of this kind is SeekNext on an image without further frames. What Execute
    // returns is left open there; the requirement is that no notification is sent.
    if (c.after == 0) {
      EXPECT_TRUE(f.log.empty());
      continue;
    }
    ASSERT_TRUE(ran);
    const std::string id = "A" + std::to_string(c.image + 500);
    // The layer is read after the run, so the expected entry names the layer that is current once
    // the action has finished. For the cut the log has to be L0 and then A500 if layer 0 is
    // current.
    const std::string layer = "L" + std::to_string(f.view->LayersCurrent());
    if (c.after == 'A')
      EXPECT_EQ(f.log, (std::vector<std::string>{id}));
    else
      EXPECT_EQ(f.log, (std::vector<std::string>{layer, id}));
    EXPECT_EQ(f.lastAction, a);
    c.check(f);
  }
}

// The zoom decides the direction: at 100 the action fits the image, at another value it returns to
// 100. For 240 x 160 in 160 x 120 the width is the tighter side, so the fit ends at roughly two
// thirds.
TEST(ViewCommandActions, ZoomFullSizeTogglesBetweenFullSizeAndFit) {
  VcaView f(vcaImage);
  auto* a = new TVarnexaViewZoomFullSize(f.form.get());
  EXPECT_EQ(a->ActionType(), vxaCheckbox);
  a->Update();
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(a->Checked());
  ASSERT_TRUE(a->Execute());
  EXPECT_LT(f.view->Zoom(), 100) << "the large image is fitted into the window";
  a->Update();
  EXPECT_FALSE(a->Checked());
  ASSERT_TRUE(a->Execute());
  EXPECT_EQ(f.view->Zoom(), 100);
  a->Update();
  EXPECT_TRUE(a->Checked());
  // A small image is not stretched: fitting leaves it at 100.
  f.setPattern(20, 10);
  f.view->SetZoom(100);
  ASSERT_TRUE(a->Execute());
  EXPECT_EQ(f.view->Zoom(), 100);
  f.view->SetEnabled(false);
  a->Update();
  // The zoom is still 100 here, so the check mark goes only because the viewer is disabled.
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(a->Enabled());
}

// Layer 0 holds the image while the current layer 1 is empty. Zooming concerns the whole view and
// stays available, but the negation works on the current layer and has nothing to change there.
TEST(ViewCommandActions, ZoomStaysEnabledOnAnEmptyCurrentLayerWhileProcessingDoesNot) {
  VcaView f(vcaImage);
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 5, 5));
  f.view->SetLayersCurrent(1);
  f.view->SetModified(false);
  ASSERT_TRUE(f.view->IsEmpty2());
  auto* zoom = new TVarnexaViewZoomIn(f.form.get());
  auto* negative = new TVarnexaViewNegative(f.form.get());
  zoom->Update();
  negative->Update();
  EXPECT_TRUE(zoom->Enabled());
  EXPECT_FALSE(negative->Enabled());
}

TEST(ViewCommandActions, UndoCaptionNamesTheStepWhileOneIsThere) {
  VcaView f(vcaImage);
  f.view->Proc()->SetAutoUndo(true);
  f.view->Proc()->ClearAllUndo();
  auto* undo = new TVarnexaViewUndo(f.form.get());
  auto* redo = new TVarnexaViewRedo(f.form.get());
  undo->SetShowUndoAction(true);
  redo->SetShowRedoAction(true);
  // The caption is rebuilt by Update, so each change of the undo list or of the flag needs an
  // Update before the caption is read. With an empty list the bare word stays, even though the
  // flag is on.
  undo->Update();
  EXPECT_FALSE(undo->Enabled());
  EXPECT_EQ(undo->Caption(), VXGetMsgWord(VXMsg_Undo));
  f.view->Proc()->Negative();
  undo->Update();
  EXPECT_TRUE(undo->Enabled());
  EXPECT_EQ(undo->Caption(), VXGetMsgWord(VXMsg_Undo) + " " + f.view->Proc()->GetUndoCaptions(0));
  // An empty step name would let the comparison above pass with just a trailing blank, so the name
  // itself is checked too.
  EXPECT_NE(f.view->Proc()->GetUndoCaptions(0), "");
  undo->SetShowUndoAction(false);
  undo->Update();
  EXPECT_EQ(undo->Caption(), VXGetMsgWord(VXMsg_Undo));
  // Only one step was recorded. Undoing it moves it to the redo list, where its name shows up in
  // the redo caption, and leaves undo with nothing to do.
  ASSERT_TRUE(undo->Execute());
  redo->Update();
  EXPECT_TRUE(redo->Enabled());
  EXPECT_EQ(redo->Caption(), VXGetMsgWord(VXMsg_Redo) + " " + f.view->Proc()->GetRedoCaptions(0));
  undo->Update();
  EXPECT_FALSE(undo->Enabled());
}

// ---- file actions, with the pack's file and print dialogs replaced ------------------------------

struct VcaDialogs {
  std::vector<IoFileDialogRequest> requests;
  // The file name the replaced dialog returns; an empty one stands for a cancelled dialog.
  std::string answer;
  std::vector<IoPrintPreviewRequest> prints;
};

// The hooks are free functions and know no test object, so they reach the running test's record
// through this pointer. Returning a reference to the static lets SetUp and TearDown assign it
// through the call. It is null outside a running test of the fixture.
VcaDialogs*& vcaDialogs() {
  static VcaDialogs* current = nullptr;
  return current;
}

// The request is stored before the answer is given, so a cancelled dialog is recorded too. The
// return value is false exactly when the answer is empty.
bool vcaRunFileDialog(TVarnexaIO*, const IoFileDialogRequest& Request, std::string& FileName, int32_t& Frame) {
  vcaDialogs()->requests.push_back(Request);
  FileName = vcaDialogs()->answer;
  Frame = 0;
  return !FileName.empty();
}

bool vcaRunPrintPreview(TVarnexaIO*, const IoPrintPreviewRequest& Request) {
  vcaDialogs()->prints.push_back(Request);
  return false;
}

class ViewFileActions : public ::testing::Test {
protected:
  void SetUp() override {
    // The record is in place before the hooks are installed, and TearDown removes the hooks before
    // it clears the pointer, so a hook does not meet a null record.
    vcaDialogs() = &dialogs;
    IoDialogHooks hooks;
    hooks.RunFileDialog = vcaRunFileDialog;
    hooks.RunPrintPreviewForm = vcaRunPrintPreview;
    installIoDialogHooks(hooks);
  }
  void TearDown() override {
    installIoDialogHooks(IoDialogHooks{});
    vcaDialogs() = nullptr;
  }
  // A PNG of the pattern, W x H.
  std::string writeImage(const std::string& Name, int32_t W, int32_t H) {
    // The pattern is written by a viewer of its own, so the viewer under test starts without a
    // trace of this file. PNG is lossless, which allows exact pixel comparisons after loading.
    VcaView source(vcaEmpty);
    source.setPattern(W, H);
    const std::string file = folder.path(Name);
    source.view->IO()->SaveToFile(file);
    return file;
  }
  VcaDialogs dialogs;
  testing::TempFolder folder{"vxactions"};
};

TEST_F(ViewFileActions, OpenLoadsTheChosenFileAndClearsUndoOnlyWithAutoUndo) {
  const std::string file = writeImage("open.png", 30, 20);
  for (bool autoUndo : {true, false}) {
    SCOPED_TRACE(autoUndo);
    VcaView f(vcaImage);
    auto* open = new TVarnexaViewPromptToOpen(f.form.get());
    open->SetDialogTitle("Pick");
    // Auto undo is on in both rounds while the lists are built. Two negations and one undo leave
    // one step to undo and one to redo, and only then is the setting under test applied.
    f.view->Proc()->SetAutoUndo(true);
    f.view->Proc()->SetUndoLimit(5);
    f.view->Proc()->Negative();
    f.view->Proc()->Negative();
    f.view->Proc()->Undo(true);
    ASSERT_TRUE(f.view->Proc()->CanUndo());
    ASSERT_TRUE(f.view->Proc()->CanRedo());
    f.view->Proc()->SetAutoUndo(autoUndo);

    // Cancelled: nothing.
    dialogs.answer.clear();
    f.log.clear();
    ASSERT_TRUE(open->Execute());
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(open->Filename(), "");
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().Title, "Pick");
    EXPECT_FALSE(dialogs.requests.back().Save);
    EXPECT_EQ(dialogs.requests.back().ShowFormats, vxsfImagesOnly);

    dialogs.answer = file;
    ASSERT_TRUE(open->Execute());
    EXPECT_EQ(f.view->OwnBitmap()->Width(), 30);
    EXPECT_EQ(open->Filename(), file);
    EXPECT_EQ(f.log, (std::vector<std::string>{"L" + std::to_string(f.view->LayersCurrent()), "A7"}));
    // With auto undo on, a successful open empties both lists. With it off, the steps recorded
    // earlier stay, so both answers are the opposite of the setting.
    EXPECT_EQ(f.view->Proc()->CanUndo(), !autoUndo);
    EXPECT_EQ(f.view->Proc()->CanRedo(), !autoUndo);
  }
}

// The name promises a PNG but the content is plain text, so the load fails after the dialog was
// accepted. Execute still returns true. Clearing the undo list or storing the name before the load
// succeeded would break this test.
TEST_F(ViewFileActions, AnOpenThatFailsKeepsTheUndoListAndTheLastName) {
  const std::string bad = folder.write("bad.png", std::string("not an image at all"));
  VcaView f(vcaImage);
  auto* open = new TVarnexaViewPromptToOpen(f.form.get());
  f.view->Proc()->SetAutoUndo(true);
  f.view->Proc()->Negative();
  dialogs.answer = bad;
  ASSERT_TRUE(open->Execute());
  EXPECT_TRUE(f.view->Proc()->CanUndo());
  EXPECT_EQ(open->Filename(), "");
}

TEST_F(ViewFileActions, SaveWritesTheLoadedFileWithoutAskingAndAsksForANewImage) {
  const std::string file = writeImage("save.png", 30, 20);
  {
    VcaView f(vcaEmpty);
    ASSERT_TRUE(f.view->IO()->LoadFromFile(file));
    auto* save = new TVarnexaViewSave(f.form.get());
    // This is the default, and it is why the action stays disabled after loading until the
    // negation marks the image as modified.
    EXPECT_TRUE(save->EnableOnlyWhenChanged());
    save->Update();
    EXPECT_FALSE(save->Enabled()) << "nothing changed yet";
    f.view->Proc()->Negative();
    save->Update();
    ASSERT_TRUE(save->Enabled());
    f.log.clear();
    ASSERT_TRUE(save->Execute());
    EXPECT_TRUE(dialogs.requests.empty()) << "no dialog for a loaded file";
    EXPECT_EQ(save->Filename(), file);
    EXPECT_EQ(f.log, (std::vector<std::string>{"A8"}));
    save->Update();
    EXPECT_FALSE(save->Enabled()) << "saved: no longer modified";
    // A second viewer reads the file back, so the pixel shows what was written to disk and not
    // what the first viewer still holds in memory.
    VcaView check(vcaEmpty);
    ASSERT_TRUE(check.view->IO()->LoadFromFile(file));
    EXPECT_EQ(check.px(2, 3), vcaNegated(vcaOriginal(2, 3)));
  }
  {
    VcaView f(vcaImage);
    auto* save = new TVarnexaViewSave(f.form.get());
    // Without this the action would depend on the modified state; here the interest is in the
    // dialog that an image without a file name has to bring up.
    save->SetEnableOnlyWhenChanged(false);
    dialogs.answer.clear();
    f.log.clear();
    ASSERT_TRUE(save->Execute());
    // Exactly one request also confirms that the first block, which saved a loaded file, did not
    // ask.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].Save);
    EXPECT_TRUE(dialogs.requests[0].OverwritePrompt);
    EXPECT_EQ(f.log, (std::vector<std::string>{"A8"})) << "a cancelled dialog still notifies";
    EXPECT_EQ(save->Filename(), "");
    dialogs.answer = folder.path("new.png");
    ASSERT_TRUE(save->Execute());
    EXPECT_TRUE(std::filesystem::exists(folder.path("new.png")));
    EXPECT_EQ(save->Filename(), folder.path("new.png"));
    EXPECT_FALSE(f.view->Modified());
  }
}

TEST_F(ViewFileActions, SaveAsAsksEveryTimeAndAFailedSaveKeepsTheImageModified) {
  VcaView f(vcaImage);
  auto* saveAs = new TVarnexaViewPromptToSave(f.form.get());
  saveAs->SetDialogTitle("Where");
  saveAs->Update();
  EXPECT_TRUE(saveAs->Enabled());
  dialogs.answer.clear();
  ASSERT_TRUE(saveAs->Execute());
  EXPECT_EQ(f.log, (std::vector<std::string>{"A9"}));
  EXPECT_EQ(dialogs.requests.back().Title, "Where");
  dialogs.answer = folder.path("as.png");
  ASSERT_TRUE(saveAs->Execute());
  EXPECT_EQ(saveAs->Filename(), folder.path("as.png"));
  EXPECT_TRUE(std::filesystem::exists(folder.path("as.png")));

  // A format that can be read but not written: the save fails without
  // raising, the image stays modified and the last name stays.
  f.view->SetModified(true);
  dialogs.answer = folder.path("as.nef");
  // The earlier cancelled and successful runs each left an entry, so the log is emptied to show
  // that the failing save adds exactly one.
  f.log.clear();
  ASSERT_TRUE(saveAs->Execute());
  EXPECT_TRUE(f.view->IO()->Aborting());
  EXPECT_TRUE(f.view->Modified());
  EXPECT_EQ(saveAs->Filename(), folder.path("as.png"));
  EXPECT_EQ(f.log, (std::vector<std::string>{"A9"}));

  // Into a folder that does not exist: the save raises, nothing is marked.
  dialogs.answer = folder.path("missing/as.png");
  // The two failures differ for the caller: the unwritable format sets Aborting and returns
  // normally, while the missing folder lets an exception out of Execute. In both cases the
  // modified mark and the last name survive.
  EXPECT_ANY_THROW((void)saveAs->Execute());
  EXPECT_TRUE(f.view->Modified());
  EXPECT_EQ(saveAs->Filename(), folder.path("as.png"));
}

TEST_F(ViewFileActions, PrintPreviewPassesItsSettings) {
  VcaView f(vcaImage);
  auto* print = new TVarnexaViewDoPrintPreviewDialog(f.form.get());
  print->SetDialogType(vxdtMaxi);
  print->SetPrintTitle("Job");
  f.log.clear();
  ASSERT_TRUE(print->Execute());
  ASSERT_EQ(dialogs.prints.size(), 1u);
  EXPECT_EQ(dialogs.prints[0].DialogType, vxdtMaxi);
  EXPECT_EQ(dialogs.prints[0].TaskName, "Job");
  // Neither of these two settings was touched, so this pins the defaults: annotations off, layers
  // on. The replaced preview returns false, and the action still notifies.
  EXPECT_FALSE(dialogs.prints[0].PrintAnnotations);
  EXPECT_TRUE(dialogs.prints[0].PrintLayers);
  EXPECT_EQ(f.log, (std::vector<std::string>{"A27"}));
}

TEST_F(ViewFileActions, SeekFollowsTheFramesOfTheLoadedFile) {
  const std::string file = folder.path("frames.gif");
  // The frames come from ImageMagick, so the test needs that tool to run. Three single-colour
  // images written to one GIF become its three frames.
  ASSERT_TRUE(testing::runImageMagick({"-size", "9x5", "xc:red", "xc:lime", "xc:blue", file}));
  VcaView f(vcaEmpty);
  ASSERT_TRUE(f.view->IO()->LoadFromFile(file));
  ASSERT_EQ(f.view->IO()->Params()->ImageCount(), 3);
  auto* first = new TVarnexaViewSeekFirst(f.form.get());
  auto* prior = new TVarnexaViewSeekPrior(f.form.get());
  auto* next = new TVarnexaViewSeekNext(f.form.get());
  auto* last = new TVarnexaViewSeekLast(f.form.get());
  // Each digit stands for one action in the order first, prior, next, last. Update comes before
  // the reading because the enabled state is refreshed only there.
  auto states = [&] {
    std::string s;
    for (TBaseVarnexaViewAction* a : std::initializer_list<TBaseVarnexaViewAction*>{first, prior, next, last}) {
      a->Update();
      s += a->Enabled() ? '1' : '0';
    }
    return s;
  };
  // At index 0 only the forward actions are enabled, in the middle all four, and at index 2 only
  // the backward ones. The runs go from 0 to 1, 2, 1 and back to 0.
  EXPECT_EQ(states(), "0011");
  ASSERT_TRUE(next->Execute());
  EXPECT_EQ(f.view->IO()->Params()->ImageIndex(), 1);
  EXPECT_EQ(states(), "1111");
  ASSERT_TRUE(last->Execute());
  EXPECT_EQ(f.view->IO()->Params()->ImageIndex(), 2);
  EXPECT_EQ(states(), "1100");
  ASSERT_TRUE(prior->Execute());
  ASSERT_TRUE(first->Execute());
  EXPECT_EQ(f.view->IO()->Params()->ImageIndex(), 0);
  // The log was not cleared after loading, so this also shows that loading the file sends no
  // action notification. Seeking reports the ID alone, without a layer event.
  EXPECT_EQ(f.log, (std::vector<std::string>{"A20", "A21", "A19", "A18"}));
}

}  // namespace
}  // namespace varnexa
