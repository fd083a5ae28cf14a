// The grid model: defaults of a new control, the per-image properties over
// the image list's entries, the background, scrolling and the mouse wheel.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "multiview/vxmview.h"
#include "platform/gui/keyboard.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/files.h"
#include "viewer/view_params.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;

TEST(MViewModel, NewControlHasTheDocumentedDefaults) {
  // No parent and no form, so the values are read before any window or layout could adjust them.
  TVarnexaMView view(nullptr);
  EXPECT_EQ(view.SelectedImage(), -1);
  EXPECT_EQ(view.ThreadPoolSize(), 10);
  EXPECT_EQ(view.MaintainInvisibleImages(), 15);
  EXPECT_EQ(view.LookAhead(), 0);
  EXPECT_EQ(view.ThumbWidth(), 100);
  EXPECT_EQ(view.ThumbHeight(), 100);
  EXPECT_DOUBLE_EQ(view.Zoom(), 100.0);
  EXPECT_EQ(view.ThumbnailResampleFilter(), rfFastLinear);
  EXPECT_EQ(view.ThumbnailDisplayFilter(), rfNone);
  EXPECT_EQ(view.StoreType(), vxtNormal);
  EXPECT_EQ(view.HorizBorder(), 4);
  EXPECT_EQ(view.VertBorder(), 4);
  EXPECT_EQ(view.UpperGap(), 0);
  EXPECT_EQ(view.BottomGap(), 0);
  EXPECT_EQ(view.LeftGap(), 0);
  EXPECT_EQ(view.RightGap(), -1);
  EXPECT_EQ(view.GridWidth(), -1);
  EXPECT_EQ(view.TextBlockWidth(), -1);
  EXPECT_EQ(view.SelectionWidthNoFocus(), -1);
  // The whole set is compared, so an additional option fails the test just as a missing one does.
  EXPECT_EQ(view.ThumbnailOptionsEx(),
            TVXMThumbnailOptionsEx({vxtxShowIconForUnknownFormat, vxtxShowIconWhileLoading, vxtxEnableInternalIcons,
                                    vxtxStretchSmallImages, vxtxAutoPadThumbnailColumns, vxtxCenterSingleFrame}));
  EXPECT_EQ(view.MouseInteract(), TVXMMouseInteract{mmiSelect});
  EXPECT_EQ(view.KeyInteract(), TVXMKeyInteract{mkiMoveSelected});
  EXPECT_EQ(view.SelectionColor(), TColor(0xCEA27D));
  EXPECT_EQ(view.ThumbnailsBackground(), clNone);
  EXPECT_EQ(view.ThumbnailsBackgroundSelected(), TColor(0xFCEADA));
  EXPECT_EQ(view.ThumbnailsBackgroundHover(), TColor(0xFFF3E5));
  EXPECT_EQ(view.ThumbnailsBorderColor(), clBtnFace);
  EXPECT_EQ(view.Style(), vxmsFlat);
  EXPECT_EQ(view.Checkboxes(), vxcbNone);
  EXPECT_EQ(view.CheckboxPos(), vxcpAutomatic);
  EXPECT_EQ(view.IconSize(), vxicStretchHD);
  EXPECT_EQ(view.ImageCacheReusage(), vxcrNone);
  EXPECT_EQ(view.TextTruncSide(), vxmtsLeft);
  EXPECT_EQ(view.TextBackgroundStyle(), bsClear);
  EXPECT_EQ(view.DefaultTopText(), vxdtNone);
  EXPECT_EQ(view.DisplayMode(), mdGrid);
  EXPECT_EQ(view.TransitionEffect(), vxttNone);
  EXPECT_EQ(view.TransitionDuration(), 1000);
  EXPECT_TRUE(view.EnableAlphaChannel());
  EXPECT_FALSE(view.EnableMultiSelect());
  EXPECT_TRUE(view.PlayLoop());
  EXPECT_DOUBLE_EQ(view.PlaySpeed(), 1.0);
  EXPECT_TRUE(view.ShowText());
  EXPECT_TRUE(view.VisibleSelection());
  EXPECT_TRUE(view.SelectedImageAlwaysVisible());
  EXPECT_TRUE(view.ThumbnailsBorderCurved());
  EXPECT_EQ(view.LockPaintCount(), 0);
  EXPECT_EQ(view.LockUpdateCount(), 0);
  // A new control holds no entries and has no jobs queued or running, and its view stands at the
  // origin.
  EXPECT_EQ(view.ImageCount(), 0);
  EXPECT_EQ(view.JobsRunning(), 0);
  EXPECT_EQ(view.JobsWaiting(), 0);
  EXPECT_EQ(view.ViewX(), 0);
  EXPECT_EQ(view.ViewY(), 0);
  EXPECT_EQ(view.TopTextHeight(), -13);
  EXPECT_EQ(view.BottomTextHeight(), -13);
  // A multi-image view scrolls with the wheel and zooms with Ctrl.
  EXPECT_EQ(view.MouseWheelParams()->Action(), vxmwVScroll);
  EXPECT_EQ(view.MouseWheelParamsAlt()->Action(), vxmwZoom);
  EXPECT_NE(view.SoftShadow(), nullptr);
  EXPECT_NE(view.Gestures(), nullptr);
  // The container must already point back to the control that owns it. The cast picks the
  // MultiImageView base, whose address may differ from that of the whole control.
  EXPECT_EQ(view.VXMBitmap()->attachedView(), static_cast<MultiImageView*>(&view));
}

TEST(MViewModel, EntriesTakeTheGridBackgroundOnceItIsSet) {
  // The one entry is inserted before SetBackground, so it shows what happens to entries that
  // already exist.
  MViewOnForm f(300, 200, 1);
  // Before the grid's background is set, entries get the window colour.
  EXPECT_EQ(f.view->ImageBackground(0), clWindow);
  f.view->SetBackground(TColor(0x123456));
  EXPECT_EQ(f.view->Background(), TColor(0x123456));
  f.addImages(1);
  // An entry takes the grid's colour when it is inserted. A later change of the grid's colour does
  // not reach older entries, which is why entry 0 still has clWindow.
  EXPECT_EQ(f.view->ImageBackground(1), TColor(0x123456));
  EXPECT_EQ(f.view->ImageBackground(0), clWindow);
  f.view->SetImageBackground(0, TColor(0x00FF00));
  EXPECT_EQ(f.view->ImageBackground(0), TColor(0x00FF00));
}

TEST(MViewModel, PerImagePropertiesAnswerNeutralValuesOutOfRange) {
  MViewOnForm f(300, 200, 2);
  // The indexes lie below the range, exactly one past the last of the two entries, and far beyond
  // it.
  for (int32_t idx : {-1, 2, 1000}) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(f.view->ImageX(idx), 0);
    EXPECT_EQ(f.view->ImageY(idx), 0);
    EXPECT_EQ(f.view->ImageRow(idx), 0);
    EXPECT_EQ(f.view->ImageCol(idx), 0);
    // ID and file size answer -1, since 0 could be a real value. Positions, dates and dimensions
    // answer 0 and texts are empty.
    EXPECT_EQ(f.view->ImageID(idx), -1);
    EXPECT_EQ(f.view->ImageFileSize(idx), -1);
    EXPECT_EQ(f.view->ImageCreateDate(idx), 0);
    EXPECT_EQ(f.view->ImageEditDate(idx), 0);
    EXPECT_EQ(f.view->ImageTopText(idx), "");
    EXPECT_EQ(f.view->ImageBottomText(idx), "");
    EXPECT_EQ(f.view->ImageInfoText(idx), "");
    EXPECT_EQ(f.view->ImageFileType(idx), "");
    // The type has no neutral value of its own, so an invalid index reads as a supported image.
    EXPECT_EQ(f.view->ImageType(idx), vxftSupportedImage);
    EXPECT_FALSE(f.view->ImageFiltered(idx));
    EXPECT_EQ(f.view->ImageOriginalWidth(idx), 0);
    EXPECT_EQ(f.view->ImageOriginalHeight(idx), 0);
    EXPECT_EQ(f.view->ImageBitCount(idx), 0);
    // Setters ignore the index and change nothing else.
    f.view->SetImageID(idx, 7);
    f.view->SetImageTopText(idx, "x");
    f.view->SetImageFileSize(idx, 10);
    f.view->SetImageCreateDate(idx, 3.0);
    f.view->SetImageBackground(idx, TColor(0xFF));
  }
  EXPECT_EQ(f.view->ImageCount(), 2);
  // The valid entries must not have received the values meant for the invalid indexes.
  EXPECT_EQ(f.view->ImageID(0), -1);
  EXPECT_EQ(f.view->ImageTopText(0), "");
  // A non-empty top text normally switches its row to vxdtCustom. The rejected calls must not have
  // this side effect on the grid either.
  EXPECT_EQ(f.view->DefaultTopText(), vxdtNone);
}

TEST(MViewModel, ImageIdClearsAnOrdinaryFileNameButKeepsADevicePath) {
  MViewOnForm f(300, 200, 3);
  f.view->SetImageFileName(0, "/pictures/a.jpg");
  f.view->SetImageFileName(1, "WPD:Camera\\DCIM\\b.jpg");
  f.view->SetImageFileName(2, "\\\\?\\usb#1\\c.jpg");
  // Setting an ID makes it the identity of an ordinary entry, so the file name is dropped. For
  // device paths the ID is stored next to the name.
  for (int32_t i = 0; i < 3; ++i) f.view->SetImageID(i, 40 + i);
  EXPECT_EQ(f.view->ImageFileName(0), "");
  EXPECT_EQ(f.view->ImageFileName(1), "WPD:Camera\\DCIM\\b.jpg");
  EXPECT_EQ(f.view->ImageFileName(2), "\\\\?\\usb#1\\c.jpg");
  EXPECT_EQ(f.view->ImageID(0), 40);
  EXPECT_EQ(f.view->ImageID(1), 41);
  EXPECT_EQ(f.view->ImageID(2), 42);
  // A lower-case prefix is an ordinary path.
  f.view->SetImageFileName(0, "wpd:x.jpg");
  f.view->SetImageID(0, 1);
  EXPECT_EQ(f.view->ImageFileName(0), "");
}

TEST(MViewModel, FileInformationIsReadOnceAndAMissingFileGivesMinusOne) {
  testing::TempFolder folder("mdlinfo");
  const std::string present = folder.path("present.dat");
  const std::string missing = folder.path("missing.dat");
  {
    // The inner block closes the stream, so all 1234 bytes are in the file before its size is
    // asked for.
    std::ofstream out(present, std::ios::binary);
    out << std::string(1234, 'x');
  }
  MViewOnForm f(300, 200, 3);
  f.view->SetImageFileName(0, present);
  f.view->SetImageFileName(1, missing);
  EXPECT_EQ(f.view->ImageFileSize(0), 1234);
  EXPECT_GT(f.view->ImageCreateDate(0), 0);
  EXPECT_GT(f.view->ImageEditDate(0), 0);

  // Here the date is asked for first, while the present file was first asked for its size.
  // Whichever getter comes first, a missing file gives date 0 and size -1.
  EXPECT_EQ(f.view->ImageCreateDate(1), 0);
  EXPECT_EQ(f.view->ImageFileSize(1), -1);
  EXPECT_EQ(f.view->ImageEditDate(1), 0);
  // The file appearing later does not count: the entry is not looked at again.
  {
    // Creates the file after the failed lookup. A second lookup would now find 3 bytes, so the
    // unchanged -1 below shows that the failure is remembered.
    std::ofstream out(missing, std::ios::binary);
    out << "abc";
  }
  EXPECT_EQ(f.view->ImageFileSize(1), -1);
  EXPECT_EQ(f.view->ImageCreateDate(1), 0);

  // No file name at all: the same neutral answers.
  EXPECT_EQ(f.view->ImageFileSize(2), -1);
  EXPECT_EQ(f.view->ImageFileType(2), "");
}

// An empty reader that only gives the registered formats a non-null read callback. ImageType needs
// to know that a reader exists, not to run it.
void mdlTestRead(TStream&, TVXBitmap&, TIOParams&, TProgressRec&, bool) {}

TEST(MViewModel, ImageTypeByKindVideoExtensionAndRegisteredReader) {
  // Fills the registry first, so that the two test formats are added to the built-in ones.
  VXFillFormatRegistry();
  constexpr int32_t kWmvPlugin = 8301, kOwnPlugin = 8302;
  // Registers a reader for WMV on purpose: the video extension must still win over it. The test
  // keeps no pointer to the record and later removes it by its type number.
  VXRegisterFormatInfo(new TVXFileFormatInfo(kWmvPlugin, "Video reader", "WMV", false, {}, mdlTestRead, nullptr,
                                             nullptr));
  VXRegisterFormatInfo(new TVXFileFormatInfo(kOwnPlugin, "Test reader", "MDLT", false, {}, mdlTestRead, nullptr,
                                             nullptr));
  MViewOnForm f(300, 200, 6);
  // The kind is looked at first: kinds 2 and 3 are folders even with a readable extension such as
  // folder.mdlt. Then video extensions give vxftFile in upper or lower case. Of the remaining
  // names, .mdlt has a registered reader and is a supported image, while .zzq has none and is a
  // plain file.
  const struct {
    std::string name;
    uint8_t kind;
    TVXFolderImageType expected;
  } cases[] = {
      {"/v/clip.wmv", 0, vxftFile},  {"/v/CLIP.Mpeg", 0, vxftFile},         {"/p/a.mdlt", 0, vxftSupportedImage},
      {"/p/a.zzq", 0, vxftFile},     {"/p/folder.mdlt", 2, vxftFolder},     {"/", 3, vxftFolder},
  };
  for (int32_t i = 0; i < 6; ++i) {
    f.view->SetImageFileName(i, cases[i].name);
    // The kind is written straight into the entry's info record, after the file name has been set.
    f.view->VXMBitmap()->GetImageInfo(i)->ItemKind = cases[i].kind;
  }
  // EXPECT rather than ASSERT, so a failing case still reaches the unregister calls below.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(f.view->ImageType(i), cases[i].expected) << cases[i].name;
  // The registry is shared by the whole process, so formats left behind would change the results
  // of other tests.
  VXUnregisterFormatType(kWmvPlugin);
  VXUnregisterFormatType(kOwnPlugin);
}

TEST(MViewModel, TextSetterRefreshesOnlyOnChangeAndShowsItsRow) {
  MViewOnForm f(300, 200, 2);
  int32_t refreshes = 0;
  // Other kinds of change may be reported to the same handler, so only content changes are
  // counted.
  f.view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType Change) {
    if (Change == vxctMViewContent) ++refreshes;
  });
  f.view->SetImageTopText(0, "caption");
  EXPECT_EQ(f.view->ImageTopText(0), "caption");
  // The first non-empty text switches the row on for the whole grid, not just for the image that
  // received it.
  EXPECT_EQ(f.view->DefaultTopText(), vxdtCustom);
  EXPECT_EQ(refreshes, 1);
  // The same text again is no change, so the counter stays at 1.
  f.view->SetImageTopText(0, "caption");
  EXPECT_EQ(refreshes, 1);

  // An empty text is stored but switches no row on.
  f.view->SetImageInfoText(1, "");
  EXPECT_EQ(refreshes, 1);
  f.view->SetImageBottomText(1, "b");
  EXPECT_EQ(f.view->DefaultBottomText(), vxdtCustom);
  EXPECT_EQ(f.view->DefaultInfoText(), vxdtNone);
  // Clearing an existing text is a change. The three refreshes are "caption", "b" and this one.
  f.view->SetImageBottomText(1, "");
  EXPECT_EQ(f.view->ImageBottomText(1), "");
  EXPECT_EQ(refreshes, 3);

  // Edited texts go only into custom rows.
  EXPECT_TRUE(f.view->SetDisplayText(1, vxmtpTop, "edited"));
  EXPECT_EQ(f.view->ImageTopText(1), "edited");
  EXPECT_FALSE(f.view->SetDisplayText(1, vxmtpInfo, "no"));
  EXPECT_EQ(f.view->ImageInfoText(1), "");
}

TEST(MViewModel, ContainerAndMultiImageFrontEndAttachToTheGrid) {
  MViewOnForm f(300, 200, 3);
  TVXBitmap picture(8, 6, TColor(0x0000FF), 255);
  // The same local bitmap is given to all three entries.
  for (int32_t i = 0; i < 3; ++i) f.view->SetVXBitmapEx(i, &picture);
  EXPECT_EQ(f.view->ImageWidth(1), 8);
  EXPECT_EQ(f.view->ImageHeight(1), 6);
  EXPECT_EQ(f.view->ImageBitCount(1), 24);

  // A container takes the grid's images through the view interface.
  TVXMultiBitmap copy;
  // The grid is passed as a plain TObject, so Assign has to find out at run time that it can
  // supply several images.
  copy.Assign(static_cast<TObject*>(f.view), true);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetImageWidth(2), 8);

  // The front end attaches to the grid and brackets its loads with paint locks.
  EXPECT_EQ(f.view->MIO()->AttachedMView(), static_cast<IVXMultiImageView*>(f.view));
  IVXMultiImageView* asView = f.view;
  // The lock is taken through the interface and read back on the control, so both must share one
  // counter. UnlockPaint returns the locks that remain.
  asView->LockPaint();
  EXPECT_EQ(f.view->LockPaintCount(), 1);
  EXPECT_EQ(asView->UnlockPaint(), 0);

  // Deleting keeps the selection on the same image.
  f.view->SetSelectedImage(2);
  f.view->DeleteImage(0);
  EXPECT_EQ(f.view->SelectedImage(), 1);
  EXPECT_EQ(f.view->MultiSelectedImagesCount(), 1);
  EXPECT_EQ(f.view->MultiSelectedImages(0), 1);
  // The selected last image goes: the new last one is selected.
  f.view->DeleteImage(1);
  EXPECT_EQ(f.view->SelectedImage(), 0);
  EXPECT_EQ(f.view->MultiSelectedImages(0), 0);
}

}  // namespace
}  // namespace varnexa
