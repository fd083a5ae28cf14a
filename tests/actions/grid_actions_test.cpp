// The thumbnail-grid actions on grids in known states: texts, what
// UpdateTarget enables and checks, what executing changes in the grid and
// in the image files, the write-back's failures and the notifications.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "mio/varnexa_mio_hooks.h"
#include "multiview/varnexa_mview.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/pixels.h"
#include "tests/support/tools.h"
#include "uikit/vxxActionsMulti.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::MViewOnForm;
using testing::TempFolder;

// A grid with the notifications it sends recorded as "A<ID>".
struct GatGrid : MViewOnForm {
  // The handler captures this, so a GatGrid must stay where it was constructed while its grid can
  // still send events. The ID in each entry is the executed action's ImageIndex, so "A16" means
  // that an action with image 16 reported. The sender check runs on each notification, including
  // those whose log a test never reads.
  explicit GatGrid(int32_t Images = 0) : MViewOnForm(320, 240, Images) {
    view->OnActionExecute = [this](TObject* Sender, TObject*, int32_t ID) {
      EXPECT_EQ(Sender, view);
      log.push_back("A" + std::to_string(ID));
    };
  }
  // Appends the file, loaded at once and selected; its index.
  int32_t addFile(const std::string& Path) {
    // Because the new image ends up selected, tests that add a single file can execute a
    // processing action straight away. With several files the selection follows the latest one,
    // and a test that needs another image selects it afterwards.
    return view->AppendImage(Path, false, vxdtNone, vxdtNone, vxdtFilename, true);
  }
  // Entries pile up in the order of execution. A test that executes actions during its setup
  // clears the log before the part it wants to check.
  std::vector<std::string> log;
};

// A grid that is only a TVXCustomMView.
struct GatBareGrid : TVXCustomMView {
  using TVXCustomMView::TVXCustomMView;
  // Neither override does anything, since the binding tests need the object only for its type and
  // never display it.
  void RefreshDesignTimeView() override {}
  void ShowDesignPreview(TVXDesignTimeView, int32_t) override {}
};

// Wraps the constructor of T so that a table row can create a fresh action when it is reached.
// Only the owner is passed on, so settings such as the column or the automatic saving keep their
// defaults. With a null owner the caller has to delete the result, which the loops do through a
// unique_ptr.
template <class T>
std::function<TBaseVarnexaMViewAction*(TComponent*)> gatMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

// A smooth 24-bit picture that JPEG keeps close; 32 x 16 is whole MCUs, so a
// lossless turn drops nothing.
std::unique_ptr<TVXBitmap> gatGradient(int32_t Width, int32_t Height) {
  // The channel formulas stay inside a byte for small sizes only. At 32 x 16 red runs from 0 to
  // 186, green from 40 to 160 and blue from 200 down to 76. Red would wrap at x = 43 (258) and
  // green at y = 27 (256), and such a jump would no longer be a smooth picture that survives JPEG
  // closely.
  auto image = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(image->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 6), uint8_t(40 + y * 8), uint8_t(200 - x * 4)});
  return image;
}

// Reads the file again from disk, so a comparison sees what was written and not what a grid holds
// in memory. A failed read is recorded with the path but does not stop the test, and the bitmap is
// still returned.
std::unique_ptr<TVXBitmap> gatRead(const std::string& Path) {
  auto image = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(image->Read(Path, nullptr, false)) << Path;
  return image;
}

// Mirrors and quarter turns of an image, pixel by pixel.
enum GatMove : uint8_t { gatMirror, gatFlop, gatClockwise, gatCounterClockwise };

// Computes the expected result independently of the actions under test. The loops walk the
// destination and look up the source pixel for each position, so no destination pixel is left
// unset.
std::unique_ptr<TVXBitmap> gatMoved(TVXBitmap& Source, GatMove Move) {
  const int32_t w = Source.Width(), h = Source.Height();
  // Quarter turns swap the sides: a 24 x 12 source gives a 12 x 24 result, while the mirrors keep
  // the size.
  const bool turn = Move == gatClockwise || Move == gatCounterClockwise;
  auto out = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(out->Allocate(turn ? h : w, turn ? w : h, vx24RGB));
  for (int32_t y = 0; y < out->Height(); ++y)
    for (int32_t x = 0; x < out->Width(); ++x) {
      int32_t sx = x, sy = y;
      if (Move == gatMirror) sx = w - 1 - x;
      if (Move == gatFlop) sy = h - 1 - y;
      // The top row of a clockwise turn is the left column read upwards. With h = 12, destination
      // (0, 0) takes source (0, 11) and destination (11, 0) takes source (0, 0).
      if (Move == gatClockwise) sx = y, sy = h - 1 - x;
      // The opposite turn starts at the top right corner: with w = 24, destination (0, 0) takes
      // source (23, 0), and going down the column moves left in the source.
      if (Move == gatCounterClockwise) sx = w - 1 - y, sy = x;
      out->SetPixels_vx24RGB(x, y, Source.GetPixels_vx24RGB(sx, sy));
    }
  return out;
}

// ---- texts -------------------------------------------------------------------------------------

TEST(GridActions, TextsImagesAndKinds) {
  struct Case {
    std::function<TBaseVarnexaMViewAction*(TComponent*)> make;
    std::string caption, hint;
    // The default ImageIndex, which is also the number the action reports when it executes: the
    // 216 of the show-text action comes back as "A216" in the log.
    int32_t image;
    TVXActionType type;
  };
  // Expected texts are looked up through the message table rather than spelled out. The test
  // therefore checks which word an action uses, and a reworded or translated table does not break
  // it. The "Sort by " prefix and the "..." are literal and have to match exactly.
  auto word = [](TMsgLanguageWords W) { return VXGetMsgWord(W); };
  auto sortHint = [&](TMsgLanguageWords W) { return "Sort by " + word(W); };
  const std::vector<Case> cases = {
      {gatMake<TVarnexaMViewSelectAll>(), word(VXMsg_SelectAll), word(VXMsg_SelectAllImagesInTheGrid), 11, vxaButton},
      {gatMake<TVarnexaMViewShowText>(), word(VXMsg_DisplayThumbnailText), word(VXMsg_DisplayTextForThumbnails), 216,
       vxaCheckbox},
      {gatMake<TVarnexaMViewDoPrintPreviewDialog>(), word(VXMsg_PrintPreview) + "...",
       word(VXMsg_DisplayAPreviewOfYourPrinting), 27, vxaButton},
      {gatMake<TVarnexaMViewShowColumn>(), TVXCustomMView::VXGetDefaultTextCaption(vxdtFilename),
       "Show " + TVXCustomMView::VXGetDefaultTextCaption(vxdtFilename) + " Column", 131, vxaCheckbox},
      {gatMake<TVarnexaMViewDoAdjustPreviews>(), word(VXMsg_AdjustColors) + "...",
       word(VXMsg_PerformColorEnhancementFunctionsOnTheImage), 28, vxaButton},
      {gatMake<TVarnexaMViewDoEffectPreviews>(), word(VXMsg_ImageEffects) + "...",
       word(VXMsg_PerformEffectsOnTheImage), 29, vxaButton},
      {gatMake<TVarnexaMViewDoEditPreviews>(), word(VXMsg_EditImage) + "...",
       word(VXMsg_PerformEditingFunctionsOnTheImage), 111, vxaButton},
      {gatMake<TVarnexaMViewFlipHorizontal>(), word(VXMsg_FlipHorizontal), word(VXMsg_FlipTheImageFromLeftToRight), 16,
       vxaButton},
      {gatMake<TVarnexaMViewFlipVertical>(), word(VXMsg_FlipVertical), word(VXMsg_FlipTheImageFromTopToBottom), 17,
       vxaButton},
      {gatMake<TVarnexaMViewRotateRight>(), word(VXMsg_RotateRight), word(VXMsg_RotateTheImage90Clockwise), 15,
       vxaButton},
      {gatMake<TVarnexaMViewRotateLeft>(), word(VXMsg_RotateLeft), word(VXMsg_RotateTheImage90CounterClockwise), 13,
       vxaButton},
      {gatMake<TVarnexaMViewStyleShowThumbs>(), word(VXMsg_ThumbnailView), word(VXMsg_DisplayThumbnails), 112,
       vxaRadioButton},
      {gatMake<TVarnexaMViewStyleShowLargeThumbs>(), word(VXMsg_LargeThumbnailView),
       word(VXMsg_DisplayLargeThumbnails), 130, vxaRadioButton},
      {gatMake<TVarnexaMViewStyleShowDetails>(), word(VXMsg_DetailView), word(VXMsg_DisplayFileDetails), 113,
       vxaRadioButton},
      {gatMake<TVarnexaMViewStyleShowColumns>(), word(VXMsg_ColumnView), word(VXMsg_DisplayFileColumns), 128,
       vxaRadioButton},
      {gatMake<TVarnexaMViewStyleShowFileList>(), word(VXMsg_FileListView), word(VXMsg_DisplayFileList), 129,
       vxaRadioButton},
      {gatMake<TVarnexaMViewSortByFilename>(), word(VXMsg_Filename), sortHint(VXMsg_Filename), 114, vxaRadioButton},
      {gatMake<TVarnexaMViewSortByFileType>(), word(VXMSG_Type), sortHint(VXMSG_Type), 115, vxaRadioButton},
      {gatMake<TVarnexaMViewSortByFileSize>(), word(VXMSG_SIZE), sortHint(VXMSG_SIZE), 116, vxaRadioButton},
      {gatMake<TVarnexaMViewSortByCreateDate>(), word(VXMSG_DateCreated), sortHint(VXMSG_DateCreated), 117,
       vxaRadioButton},
      {gatMake<TVarnexaMViewSortByEditDate>(), word(VXMSG_DateModified), sortHint(VXMSG_DateModified), 118,
       vxaRadioButton},
      {gatMake<TVarnexaMViewSortByImageSize>(), word(VXMSG_Dimensions), sortHint(VXMSG_Dimensions), 119,
       vxaRadioButton},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TBaseVarnexaMViewAction> action(c.make(nullptr));
    EXPECT_EQ(action->Caption(), c.caption);
    EXPECT_EQ(action->Hint(), c.hint) << c.caption;
    EXPECT_EQ(action->ImageIndex(), c.image) << c.caption;
    EXPECT_EQ(action->ActionType(), c.type) << c.caption;
    EXPECT_FALSE(action->DisableIfNoHandler()) << c.caption;
    // The cast checks at run time that the object behind the base pointer also implements the
    // language interface, which the base type alone does not show here.
    EXPECT_NE(dynamic_cast<IVXLanguageUpdatable*>(action.get()), nullptr) << c.caption;
  }
  EXPECT_EQ(TVarnexaMViewSelectAll(nullptr).ShortCut(), 0x4041);
  EXPECT_EQ(TVarnexaMViewDoPrintPreviewDialog(nullptr).ShortCut(), 0x4050);

  // The constructor argument replaces the default file name column of the table above. The caption
  // and the hint are derived from the column, so SetColumn has to be reflected in the hint of an
  // existing action as well.
  TVarnexaMViewShowColumn column(nullptr, vxdtFileSize);
  EXPECT_EQ(column.Caption(), TVXCustomMView::VXGetDefaultTextCaption(vxdtFileSize));
  column.SetColumn(vxdtImageDimensions);
  EXPECT_EQ(column.Hint(), "Show " + TVXCustomMView::VXGetDefaultTextCaption(vxdtImageDimensions) + " Column");
  // The second constructor argument turns on saving after an edit. It is off when left out, so the
  // plain form must not be used where a test expects the file to change.
  EXPECT_TRUE(TVarnexaMViewFlipVertical(nullptr, true).AutoSaveChanges());
  EXPECT_FALSE(TVarnexaMViewFlipVertical(nullptr).AutoSaveChanges());
}

// ---- enabling ----------------------------------------------------------------------------------

TEST(GridActions, EnabledByGridState) {
  // The values index the on array of each case, so their order has to match the order of its five
  // entries. A new state needs a value here, an entry in each row and its setup in the loop.
  enum State : uint8_t { stEmpty, stNoSelection, stSelected, stDisabled, stColumnsSelected };
  struct Case {
    const char* name;
    std::function<TBaseVarnexaMViewAction*(TComponent*)> make;
    // Enabled on an empty grid, on images with none selected, with one
    // selected, on a disabled grid, in column style with one selected.
    bool on[5];
  };
  // The rows differ in what they depend on. Showing texts works even on an empty grid but not in
  // column style, showing a column works in column style alone, the view styles need images, and
  // both processing and sorting need a selection.
  const std::vector<Case> cases = {
      {"SelectAll", gatMake<TVarnexaMViewSelectAll>(), {false, true, true, false, true}},
      {"ShowText", gatMake<TVarnexaMViewShowText>(), {true, true, true, false, false}},
      {"PrintPreview", gatMake<TVarnexaMViewDoPrintPreviewDialog>(), {false, true, true, false, true}},
      {"ShowColumn", gatMake<TVarnexaMViewShowColumn>(), {false, false, false, false, true}},
      {"AdjustPreviews", gatMake<TVarnexaMViewDoAdjustPreviews>(), {false, false, true, false, true}},
      {"FlipHorizontal", gatMake<TVarnexaMViewFlipHorizontal>(), {false, false, true, false, true}},
      {"RotateLeft", gatMake<TVarnexaMViewRotateLeft>(), {false, false, true, false, true}},
      {"StyleThumbs", gatMake<TVarnexaMViewStyleShowThumbs>(), {false, true, true, false, true}},
      {"StyleColumns", gatMake<TVarnexaMViewStyleShowColumns>(), {false, true, true, false, true}},
      {"SortByFileSize", gatMake<TVarnexaMViewSortByFileSize>(), {false, false, true, false, true}},
  };
  for (int32_t state = stEmpty; state <= stColumnsSelected; ++state) {
    // Each state gets a new grid, so a disabled grid or a changed style cannot leak into the next
    // state.
    GatGrid g(state == stEmpty ? 0 : 3);
    // In the empty state this asks for image 1 of a grid that has none, and the expected values
    // treat that as no selection. The disabled and column states keep image 1 selected, so they
    // differ from the selected state in one setting each.
    g.view->SetSelectedImage(state == stNoSelection ? -1 : 1);
    if (state == stDisabled) g.view->SetEnabled(false);
    if (state == stColumnsSelected) g.view->SetStyle(vxmsColumns);
    for (const Case& c : cases) {
      std::unique_ptr<TBaseVarnexaMViewAction> action(c.make(nullptr));
      // A fatal check, because the Enabled result below would mean nothing for a target the action
      // does not accept.
      ASSERT_TRUE(action->HandlesTarget(g.view)) << c.name;
      action->UpdateTarget(g.view);
      EXPECT_EQ(action->Enabled(), c.on[state]) << c.name << " in state " << state;
    }
  }
  // Nothing is enabled without a grid.
  TVarnexaMViewShowText text(nullptr);
  // The show-text action is the strictest choice for this check, since it is enabled even on a
  // grid without images. Only the missing grid can be what disables it here.
  text.UpdateTarget(nullptr);
  EXPECT_FALSE(text.Enabled());
  EXPECT_FALSE(text.Checked());
}

TEST(GridActions, TargetsAndBinding) {
  GatGrid g(2), other(2);
  // The form is passed as the owner, so the test does not delete this grid itself.
  auto* bare = new GatBareGrid(g.form.get());
  TVarnexaMViewSelectAll selectAll(nullptr);
  TVarnexaMViewShowText showText(nullptr);
  // The select-all action needs a TVarnexaMView, the show-text action not.
  EXPECT_FALSE(selectAll.HandlesTarget(bare));
  EXPECT_TRUE(showText.HandlesTarget(bare));
  EXPECT_FALSE(selectAll.HandlesTarget(nullptr));
  // A target has to be a grid of the right type, and a form is a component that is not one.
  EXPECT_FALSE(selectAll.HandlesTarget(g.form.get()));

  selectAll.SetVarnexaMView(bare);
  EXPECT_EQ(selectAll.VarnexaMView(), nullptr) << "a bare grid is ignored";
  // Binding a real grid first shows that the rejected one neither replaces it nor clears it. Null
  // is treated differently further down, where it does clear the binding.
  selectAll.SetVarnexaMView(g.view);
  selectAll.SetVarnexaMView(bare);
  EXPECT_EQ(selectAll.VarnexaMView(), g.view) << "and leaves the binding as it was";
  EXPECT_TRUE(selectAll.HandlesTarget(g.view));
  // A bound action accepts its own grid alone, even though the other one has a suitable type.
  // Without a binding it accepts either, as the check after SetVarnexaMView(nullptr) shows.
  EXPECT_FALSE(selectAll.HandlesTarget(other.view));
  showText.SetVarnexaMView(bare);
  EXPECT_EQ(showText.VarnexaMView(), bare);
  EXPECT_TRUE(showText.HandlesTarget(bare));
  EXPECT_FALSE(showText.HandlesTarget(g.view));
  selectAll.SetVarnexaMView(nullptr);
  EXPECT_EQ(selectAll.VarnexaMView(), nullptr);
  EXPECT_TRUE(selectAll.HandlesTarget(other.view));

  // A freed grid unbinds the action.
  showText.SetVarnexaMView(other.view);
  // Destroys the form and its grid while the action still refers to it. The action has to drop the
  // pointer by itself, and other.view must not be used from here on.
  other.form.reset();
  EXPECT_EQ(showText.VarnexaMView(), nullptr);
}

TEST(GridActions, ShowTextSelectAllAndStyles) {
  GatGrid empty;
  TVarnexaMViewShowText text(nullptr);
  text.UpdateTarget(empty.view);
  EXPECT_TRUE(text.Enabled()) << "an empty flat grid";
  EXPECT_TRUE(text.Checked());
  // Executing toggles the text display. The action's Checked state is only brought up to date by
  // the following UpdateTarget.
  text.ExecuteTarget(empty.view);
  EXPECT_FALSE(empty.view->ShowText());
  text.UpdateTarget(empty.view);
  EXPECT_FALSE(text.Checked());
  empty.view->SetStyle(vxmsFilenames);
  text.UpdateTarget(empty.view);
  EXPECT_FALSE(text.Enabled());
  // Three calls of UpdateTarget and one of ExecuteTarget leave a single entry, so refreshing an
  // action sends no notification.
  EXPECT_EQ(empty.log, std::vector<std::string>{"A216"});

  GatGrid g(4);
  TVarnexaMViewSelectAll all(nullptr);
  struct Visibility {
    bool multi;
    TVXMDisplayMode mode;
    bool visible;
  } visibility[] = {{false, mdGrid, false}, {true, mdGrid, true}, {true, mdSingle, false}};
  // Select-all is visible only when both conditions hold: multi-selection is on and the grid
  // display is active. The second row is the one that meets both, and each of the others breaks
  // one.
  for (const Visibility& v : visibility) {
    g.view->SetEnableMultiSelect(v.multi);
    g.view->SetDisplayMode(v.mode);
    all.UpdateTarget(g.view);
    EXPECT_EQ(all.Visible(), v.visible) << v.multi << " " << int(v.mode);
  }
  // The last row left the single display on, so the grid display is restored before selecting.
  // Multi-selection is still on from that row.
  g.view->SetDisplayMode(mdGrid);
  all.ExecuteTarget(g.view);
  EXPECT_EQ(g.view->MultiSelectedImagesCount(), 4);

  // The flat actions split the zoom at 100.
  TVarnexaMViewStyleShowThumbs thumbs(nullptr);
  TVarnexaMViewStyleShowLargeThumbs large(nullptr);
  TVarnexaMViewStyleShowDetails details(nullptr);
  g.view->SetStyle(vxmsFlat);
  struct Zoom {
    double zoom;
    bool thumbs, large;
  } zooms[] = {{75, false, false}, {100, true, false}, {101, false, true}};
  // The values sit around the limit: 100 still counts as normal thumbnails and 101 already as
  // large ones, while 75 matches neither. The details action stays unchecked at each zoom because
  // the flat style is not its own.
  for (const Zoom& z : zooms) {
    g.view->SetZoom(z.zoom);
    thumbs.UpdateTarget(g.view);
    large.UpdateTarget(g.view);
    details.UpdateTarget(g.view);
    EXPECT_EQ(thumbs.Checked(), z.thumbs) << z.zoom;
    EXPECT_EQ(large.Checked(), z.large) << z.zoom;
    EXPECT_FALSE(details.Checked());
  }
  // Executing: the style, the zoom, the grid display and the texts.
  g.view->SetShowText(false);
  // Together with the hidden texts this puts the grid in a state the details action has to undo
  // completely. It starts from the flat style at zoom 101 in single display and should end wide at
  // zoom 50 in grid display with texts.
  g.view->SetDisplayMode(mdSingle);
  // Select-all was executed above and has left an entry, which would otherwise precede the three
  // expected ones.
  g.log.clear();
  details.ExecuteTarget(g.view);
  EXPECT_EQ(g.view->Style(), vxmsFlatAndWide);
  EXPECT_EQ(g.view->Zoom(), 50);
  EXPECT_EQ(g.view->DisplayMode(), mdGrid);
  EXPECT_TRUE(g.view->ShowText());
  EXPECT_TRUE(g.view->AutoAdjustStyle());
  // Checked is not live: it holds what the last UpdateTarget found, so both actions are refreshed
  // after the style has changed.
  details.UpdateTarget(g.view);
  thumbs.UpdateTarget(g.view);
  EXPECT_TRUE(details.Checked());
  EXPECT_FALSE(thumbs.Checked());
  TVarnexaMViewStyleShowColumns columns(nullptr);
  columns.ExecuteTarget(g.view);
  EXPECT_EQ(g.view->Style(), vxmsColumns);
  EXPECT_EQ(g.view->Zoom(), 50) << "the column style keeps the zoom";
  // The jump from 50 to 200 shows that the zoom comes from the action's own ThumbnailZoom and not
  // from the grid's previous value.
  large.ExecuteTarget(g.view);
  EXPECT_EQ(g.view->Zoom(), 200);
  EXPECT_EQ(g.log, (std::vector<std::string>{"A113", "A128", "A130"}));
  // Legacy settings are only stored.
  TVarnexaMViewStyleShowFileList list(nullptr);
  EXPECT_EQ(list.Text(), vxdtFilename);
  list.SetText(vxdtFileSize);
  EXPECT_EQ(list.Text(), vxdtFileSize);
  EXPECT_EQ(large.ThumbnailZoom(), 200);
}

TEST(GridActions, ColumnsAddReplaceAndRemove) {
  GatGrid g(2);
  // The column action does nothing in other styles, so this has to come before the executions
  // below.
  g.view->SetStyle(vxmsColumns);
  g.view->SetDefaultTopText(vxdtFilename);
  g.view->SetDefaultInfoText(vxdtFileSize);
  g.view->SetDefaultBottomText(vxdtImageDimensions);
  TVarnexaMViewShowColumn date(nullptr, vxdtFileEditDate);
  // Returns the three slots in the order top, info, bottom, which is the order in which the action
  // fills them and closes gaps.
  auto texts = [&] {
    return std::vector<int>{g.view->DefaultTopText(), g.view->DefaultInfoText(), g.view->DefaultBottomText()};
  };
  date.UpdateTarget(g.view);
  EXPECT_FALSE(date.Checked());
  // With all slots taken and the date in none of them, adding it costs the dimensions in the last
  // slot.
  date.ExecuteTarget(g.view);
  EXPECT_EQ(texts(), (std::vector<int>{vxdtFilename, vxdtFileSize, vxdtFileEditDate})) << "the third is replaced";
  date.UpdateTarget(g.view);
  EXPECT_TRUE(date.Checked());
  // The same action now finds its column and removes it. It was in the last slot, so nothing has
  // to move.
  date.ExecuteTarget(g.view);
  EXPECT_EQ(texts(), (std::vector<int>{vxdtFilename, vxdtFileSize, vxdtNone}));
  TVarnexaMViewShowColumn name(nullptr, vxdtFilename);
  // The file name is in the first slot, so removing it shifts the file size from the second slot
  // to the first.
  name.ExecuteTarget(g.view);
  EXPECT_EQ(texts(), (std::vector<int>{vxdtFileSize, vxdtNone, vxdtNone})) << "the later ones move up";
  // Adding uses the first free slot. The name goes to the second place and does not return to its
  // old first one.
  name.ExecuteTarget(g.view);
  EXPECT_EQ(texts(), (std::vector<int>{vxdtFileSize, vxdtFilename, vxdtNone})) << "added after the others";
  EXPECT_EQ(g.log, (std::vector<std::string>{"A131", "A131", "A131", "A131"}));

  // Not in column style: disabled, and executing changes nothing.
  g.view->SetStyle(vxmsFlat);
  g.log.clear();
  date.UpdateTarget(g.view);
  EXPECT_FALSE(date.Enabled());
  date.ExecuteTarget(g.view);
  EXPECT_EQ(texts(), (std::vector<int>{vxdtFileSize, vxdtFilename, vxdtNone}));
  EXPECT_TRUE(g.log.empty());
}

// ---- sorting and printing ----------------------------------------------------------------------

TEST(GridActions, SortKeepsDirectionAndChecksTheKey) {
  TempFolder dir("gatsort");
  GatGrid g;
  const std::string names[] = {"b.png", "c.png", "a.png"};
  const int32_t sizes[] = {3, 1, 2};
  // The widths become 24, 8 and 16 pixels for b, c and a. Name order and size order therefore
  // differ, and the files are added in neither ascending nor descending name order.
  for (int32_t i = 0; i < 3; ++i) {
    auto image = testing::patternImage(8 * sizes[i], 8, vx24RGB, false, uint32_t(i));
    testing::saveWithPack(*image, dir.path(names[i]), ioPNG);
    g.addFile(dir.path(names[i]));
  }
  // Joins the file names without their extensions in display order, so three images read as a
  // short string such as "cba".
  auto order = [&] {
    std::string s;
    for (int32_t i = 0; i < g.view->ImageCount(); ++i) s += fs::path(g.view->ImageFileName(i)).stem().string();
    return s;
  };
  // Sets the direction to descending without choosing a key. The actions pass no direction
  // themselves, so the results below show whether they respect the one in the grid.
  g.view->Sort(vxsbNone, false, false);
  TVarnexaMViewSortByFilename byName(nullptr);
  TVarnexaMViewSortByImageSize bySize(nullptr);
  byName.ExecuteTarget(g.view);
  EXPECT_EQ(order(), "cba") << "descending stays";
  byName.ExecuteTarget(g.view);
  EXPECT_EQ(order(), "cba") << "the same key again does not reverse";
  // Descending by size gives widths 24, 16 and 8, which are b, a and c. The direction survives the
  // change of key as well.
  bySize.ExecuteTarget(g.view);
  EXPECT_EQ(order(), "bac");
  byName.UpdateTarget(g.view);
  bySize.UpdateTarget(g.view);
  EXPECT_FALSE(byName.Checked());
  EXPECT_TRUE(bySize.Checked());
  EXPECT_EQ(g.log, (std::vector<std::string>{"A114", "A114", "A119"}));
}

TEST(GridActions, PrintPreviewNeedsImagesOnly) {
  // The print form is the pack's own; a stand-in keeps it off the screen.
  const MioDialogHooks saved = mioDialogHooks();
  // A copy with one entry replaced, so the other hooks keep working as installed.
  MioDialogHooks hooks = saved;
  // Returning false reports that nothing was printed, the outcome in which a notification could
  // most easily be forgotten.
  hooks.RunPrintPreviewForm = [](TVarnexaMIO*, const MioPrintPreviewRequest&) { return false; };
  installMioDialogHooks(hooks);
  GatGrid g(2);
  g.view->MIO()->SetResetPrinter(false);
  g.view->SetSelectedImage(-1);
  TVarnexaMViewDoPrintPreviewDialog print(nullptr);
  print.UpdateTarget(g.view);
  EXPECT_TRUE(print.Enabled()) << "no selection needed";
  print.SetPrintTitle("Job");
  print.SetPrintThumbnails(true);
  print.ExecuteTarget(g.view);
  // The hooks are shared by the whole process, so they are put back for the tests that run after
  // this one.
  installMioDialogHooks(saved);
  EXPECT_EQ(g.log, std::vector<std::string>{"A27"}) << "also when nothing was printed";
}

// ---- processing and the write-back -------------------------------------------------------------

// Exposes the write-back for the preview members (their dialog is not
// installed in this program).
struct GatAdjust : TVarnexaMViewDoAdjustPreviews {
  using TVarnexaMViewDoAdjustPreviews::TVarnexaMViewDoAdjustPreviews;
  using TVarnexaMViewProcAction::DoAutoSave;
};

struct GatErrors {
  std::vector<std::string> calls;
  // The returned callback refers to this object and to Grid, so both must outlive the calls made
  // through it. Failures are stored as "file|message". One recorder can serve several grids in
  // turn, and its calls then add up across them.
  TVXAutoSaveErrorEvent handler(TObject* Grid) {
    return [this, Grid](TObject* Sender, const std::string& Name, const std::string& Message) {
      EXPECT_EQ(Sender, Grid);
      calls.push_back(Name + "|" + Message);
    };
  }
};

TEST(GridActions, FlipsAndTurnsRewritePngFiles) {
  TempFolder dir("gatpng");
  // The sides differ, so a turn that forgets to swap them is noticed by the size alone. PNG keeps
  // pixels exactly, which allows the strict comparison below.
  auto original = testing::patternImage(24, 12, vx24RGB, false, 7);
  struct Case {
    std::function<TVarnexaMViewProcAction*(TComponent*)> make;
    GatMove move;
    const char* id;
  };
  const std::vector<Case> cases = {
      {[](TComponent* O) { return new TVarnexaMViewFlipHorizontal(O, true); }, gatMirror, "A16"},
      {[](TComponent* O) { return new TVarnexaMViewFlipVertical(O, true); }, gatFlop, "A17"},
      {[](TComponent* O) { return new TVarnexaMViewRotateRight(O, true); }, gatClockwise, "A15"},
      {[](TComponent* O) { return new TVarnexaMViewRotateLeft(O, true); }, gatCounterClockwise, "A13"},
  };
  for (const Case& c : cases) {
    // Each case writes its own file from the unchanged original, so no movement builds on the
    // result of an earlier one.
    const std::string path = dir.path(std::string(c.id) + ".png");
    testing::saveWithPack(*original, path, ioPNG);
    GatGrid g;
    g.addFile(path);
    GatErrors errors;
    std::unique_ptr<TVarnexaMViewProcAction> action(c.make(nullptr));
    action->OnAutoSaveError = errors.handler(g.view);
    // Checked before executing, so a refusal to save is told apart from a save that went wrong.
    ASSERT_TRUE(action->CanAutoSaveChanges(g.view));
    action->ExecuteTarget(g.view);
    auto expected = gatMoved(*original, c.move);
    EXPECT_TRUE(testing::samePixels(*gatRead(path), *expected)) << c.id;
    EXPECT_TRUE(errors.calls.empty()) << c.id;
    EXPECT_EQ(g.log, std::vector<std::string>{c.id});
  }
}

TEST(GridActions, TurnsOfJpegFilesAreLossless) {
  TempFolder dir("gatjpg");
  // The upper-case extension is deliberate input: the lossless path has to recognise the file type
  // whatever the case.
  const std::string path = dir.path("photo.JPG");
  testing::saveWithPack(*gatGradient(32, 16), path, ioJPEG);
  auto decode = [&] {
    // An independent decoder when the system has one.
    const std::string ppm = dir.path("decoded.ppm");
    // Removes the output of the previous call, so the picture read next can only come from this
    // conversion.
    fs::remove(ppm);
    if (testing::runImageMagick({path, ppm})) return gatRead(ppm);
    return gatRead(path);
  };
  auto before = decode();
  GatGrid g;
  g.addFile(path);
  // A recompression would use this quality and show in the pixels.
  g.view->MIO()->GetParams(0)->JPEG_Quality = 30;
  TVarnexaMViewRotateRight right(nullptr, true);
  TVarnexaMViewRotateLeft left(nullptr, true);
  // Saving is on for both actions, so this rewrites the file and the left turn below starts from
  // the turned file. An exact return to the first picture therefore covers two write-backs.
  right.ExecuteTarget(g.view);
  auto turned = decode();
  auto expected = gatMoved(*before, gatClockwise);
  // Chroma upsampling is not the same after a turn: close, not equal.
  EXPECT_LE(testing::pixelDifference(*turned, *expected).Worst, 24);
  left.ExecuteTarget(g.view);
  // Turned back, the coefficients are the original ones: no recompression.
  EXPECT_TRUE(testing::samePixels(*decode(), *before));
  EXPECT_EQ(g.log, (std::vector<std::string>{"A15", "A13"}));
}

TEST(GridActions, WriteBackFailuresGoToTheEvent) {
  TempFolder dir("gatfail");
  // A read-only JPEG: the error is reported, the grid keeps the turn.
  const std::string jpeg = dir.path("locked.jpg");
  testing::saveWithPack(*gatGradient(32, 16), jpeg, ioJPEG);
  ASSERT_EQ(::chmod(jpeg.c_str(), 0444), 0);
  // Taken before the action runs. Comparing bytes instead of pixels also catches a file that was
  // rewritten with the same content.
  const testing::Bytes jpegBytes = testing::readFile(jpeg);
  GatGrid g;
  g.addFile(jpeg);
  GatErrors errors;
  TVarnexaMViewRotateRight right(nullptr, true);
  right.OnAutoSaveError = errors.handler(g.view);
  right.ExecuteTarget(g.view);
  EXPECT_EQ(errors.calls,
            std::vector<std::string>{jpeg + "|Unexpected error while performing lossless transformation"});
  EXPECT_EQ(testing::readFile(jpeg), jpegBytes);
  // The bitmap is borrowed from the grid and has to be given back with ReleaseBitmap, using the
  // same index and flag. The picture was 32 x 16, so a width of 16 proves that the turn stayed in
  // memory although saving failed.
  TVXBitmap* shown = g.view->GetTVXBitmap(0, false);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Width(), 16);
  g.view->ReleaseBitmap(0, false);
  // Without a handler the failure is dropped.
  right.OnAutoSaveError = nullptr;
  // The turn is attempted again and fails again. The second "A15" in the log shows that the
  // notification follows the edit and does not depend on a successful save.
  EXPECT_NO_THROW(right.ExecuteTarget(g.view));
  EXPECT_EQ(g.log, (std::vector<std::string>{"A15", "A15"}));

  // One frame of a multi-frame file is not written and nothing is said.
  const std::string png = dir.path("frames.png");
  auto image = testing::patternImage(16, 8, vx24RGB, false, 3);
  testing::saveWithPack(*image, png, ioPNG);
  const testing::Bytes pngBytes = testing::readFile(png);
  GatGrid frames;
  frames.addFile(png);
  // The image is already loaded, so the new name changes only where a write-back would go. The
  // suffix makes the grid treat it as frame 0 of the file.
  frames.view->SetImageFileName(0, png + "::0");
  TVarnexaMViewFlipHorizontal flip(nullptr, true);
  flip.OnAutoSaveError = errors.handler(frames.view);
  EXPECT_FALSE(flip.CanAutoSaveChanges(frames.view));
  flip.ExecuteTarget(frames.view);
  EXPECT_EQ(testing::readFile(png), pngBytes);
  // The recorder still holds the one failure from the JPEG above, so skipping a frame added no
  // entry.
  EXPECT_EQ(errors.calls.size(), 1u);

  // A grid that keeps a reduced copy does not write it over the file.
  GatGrid thumbs;
  // The store type and the thumbnail size are set before the image is appended, so that it is
  // already reduced when the grid takes it in.
  thumbs.view->SetStoreType(vxtThumb);
  thumbs.view->SetThumbWidth(8);
  thumbs.view->SetThumbHeight(8);
  auto large = testing::patternImage(64, 32, vx24RGB, false, 5);
  const std::string big = dir.path("big.png");
  testing::saveWithPack(*large, big, ioPNG);
  const testing::Bytes bigBytes = testing::readFile(big);
  // Appended from memory and named afterwards, so the grid never loaded this picture from the file
  // whose name it now carries. It has the reduced copy alone to offer for writing.
  thumbs.view->AppendImage(large.get());
  thumbs.view->SetImageFileName(0, big);
  thumbs.view->SetSelectedImage(0);
  GatAdjust adjust(nullptr, true);
  adjust.OnAutoSaveError = errors.handler(thumbs.view);
  TVXBitmap* held = thumbs.view->GetTVXBitmap(0, false);
  ASSERT_NE(held, nullptr);
  // The width is copied out before the release, after which the borrowed pointer is no longer
  // used.
  const int32_t heldWidth = held->Width();
  thumbs.view->ReleaseBitmap(0, false);
  ASSERT_LT(heldWidth, 64) << "the grid holds a reduced copy";
  // The write-back is called directly, without a dialog or an edit, so the refusal can only come
  // from the reduced copy.
  adjust.DoAutoSave(thumbs.view, -1);
  EXPECT_EQ(testing::readFile(big), bigBytes);
  ASSERT_EQ(errors.calls.size(), 2u);
  // Matching a fragment leaves the rest of the message free to change.
  EXPECT_NE(errors.calls[1].find("reduced copy"), std::string::npos) << errors.calls[1];
}

TEST(GridActions, ThumbnailGridsEditAndWriteTheWholeImage) {
  // A grid of reduced thumbnails lends the whole image for editing, so the
  // file gets the whole image back.
  TempFolder dir("gatthumb");
  auto large = testing::patternImage(64, 32, vx24RGB, false, 9);
  const std::string path = dir.path("large.png");
  testing::saveWithPack(*large, path, ioPNG);
  GatGrid g;
  g.view->SetStoreType(vxtThumb);
  g.view->SetThumbWidth(16);
  g.view->SetThumbHeight(16);
  // Here the image comes from the file itself, so the grid can fetch the full 64 x 32 picture when
  // an action asks for it. This is the difference from the reduced copy that is refused in the
  // failure test.
  g.addFile(path);
  GatErrors errors;
  TVarnexaMViewFlipHorizontal flip(nullptr, true);
  flip.OnAutoSaveError = errors.handler(g.view);
  flip.ExecuteTarget(g.view);
  EXPECT_TRUE(errors.calls.empty()) << errors.calls.front();
  // Compares at full size, so a thumbnail written over the file would fail this check even if it
  // were mirrored correctly.
  EXPECT_TRUE(testing::samePixels(*gatRead(path), *gatMoved(*large, gatMirror)));
}

TEST(GridActions, PreviewMembersAndTheirWriteBack) {
  TempFolder dir("gatprev");
  const std::string path = dir.path("q.jpg");
  testing::saveWithPack(*gatGradient(32, 16), path, ioJPEG);
  GatGrid g;
  g.addFile(path);
  g.view->MIO()->GetParams(0)->JPEG_Quality = 95;
  const testing::Bytes bytes = testing::readFile(path);

  // Without the dialogs' module the dialog counts as cancelled: nothing
  // written, the report made.
  GatAdjust adjust(nullptr, true);
  TVarnexaMViewDoEffectPreviews effects(nullptr, true);
  TVarnexaMViewDoEditPreviews edit(nullptr, true);
  // All three actions have saving turned on, so the unchanged bytes below show that a cancelled
  // dialog also skips the write-back.
  adjust.ExecuteTarget(g.view);
  effects.ExecuteTarget(g.view);
  edit.ExecuteTarget(g.view);
  EXPECT_EQ(testing::readFile(path), bytes);
  EXPECT_EQ(g.log, (std::vector<std::string>{"A28", "A29", "A111"}));

  // The write-back recompresses, JPEG files too; 0 keeps the image's own
  // quality, a quality above 0 replaces it and stays.
  adjust.DoAutoSave(g.view, adjust.OverrideJpegQuality());
  // The override was not set before this call and left the 95 in place. The bytes still change
  // although no pixel was edited, because the image was encoded anew.
  EXPECT_EQ(g.view->MIO()->GetParams(0)->JPEG_Quality, 95);
  EXPECT_NE(testing::readFile(path), bytes);
  adjust.SetOverrideJpegQuality(80);
  adjust.DoAutoSave(g.view, adjust.OverrideJpegQuality());
  EXPECT_EQ(g.view->MIO()->GetParams(0)->JPEG_Quality, 80);
  // The picture has been through several JPEG encodings by now, the last at quality 80, so a
  // tolerance replaces the exact comparison.
  EXPECT_LE(testing::pixelDifference(*gatRead(path), *gatGradient(32, 16)).Worst, 24);
}

TEST(GridActions, SingleDisplayEditsTheShownImage) {
  TempFolder dir("gatsingle");
  auto first = testing::patternImage(12, 6, vx24RGB, false, 1);
  auto second = testing::patternImage(12, 6, vx24RGB, false, 2);
  testing::saveWithPack(*first, dir.path("1.png"), ioPNG);
  testing::saveWithPack(*second, dir.path("2.png"), ioPNG);
  GatGrid g;
  g.addFile(dir.path("1.png"));
  g.addFile(dir.path("2.png"));
  g.view->SetSelectedImage(0);
  g.view->SetDisplayMode(mdSingle);
  g.view->SetVisibleFrame(1);
  // Selecting image 0 again after showing image 1 pulls the selection and the display apart.
  // Without this the test could not tell which of the two the action follows.
  g.view->SetSelectedImage(0);
  TVarnexaMViewFlipHorizontal flip(nullptr, true);
  // A number that is not the action's default, so the log shows whether the ID is read from the
  // property at execution or fixed by the class.
  flip.SetImageIndex(70);
  flip.ExecuteTarget(g.view);
  // The action moves the selection to the shown image, so the edit and the write-back both concern
  // 2.png and leave 1.png as it was.
  EXPECT_EQ(g.view->SelectedImage(), 1);
  EXPECT_TRUE(testing::samePixels(*gatRead(dir.path("2.png")), *gatMoved(*second, gatMirror)));
  EXPECT_TRUE(testing::samePixels(*gatRead(dir.path("1.png")), *first));
  EXPECT_EQ(g.log, std::vector<std::string>{"A70"}) << "the ID follows ImageIndex";
}

}  // namespace
}  // namespace varnexa
