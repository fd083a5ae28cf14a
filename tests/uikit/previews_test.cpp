// The processing previews dialog, opened by TVarnexaProc::DoPreviews as a
// program opens it: each built page driven through its controls, its
// preview compared with the processing core on the scaled image, OK with
// the core on the whole image, Cancel and undo.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "processing/colour_adjust.h"
#include "processing/image_average.h"
#include "processing/filter_3x3.h"
#include "processing/levels.h"
#include "processing/blur_sharpen.h"
#include "processing/distortions.h"
#include "processing/morphology.h"
#include "processing/fourier.h"
#include "platform/widgets/list_box.h"
#include "procfront/processing_module.h"
#include "tests/support/caption_fit_check.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/pixels.h"
#include "tests/support/restorer.h"
#include "tests/support/event_loop.h"
#include "tests/uikit/previews_support.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/hsvbox.h"
#include "uikit/view_command_actions.h"
#include "uikit/vxxColorButton.h"
#include "uikit/vxxColorCurve.h"
#include "viewer/ruler_box.h"
#include "bitmap/mask.h"

namespace varnexa {
namespace {

using testing::clickAt;
using testing::grabPreviews;
using testing::processEventsUntil;
using testing::processPending;
using testing::samePixels;
using testing::typeInto;
using testing::whenPreviewsShown;

// The rotation and the resampling run through the services the processing
// module installs at start-up, as a program using it has them.
class PreviewsProcessingEnvironment : public ::testing::Environment {
public:
  void SetUp() override { VXProcUnitInit(); }
  void TearDown() override { VXProcUnitFinal(); }
};
const auto* const previewsProcessing = ::testing::AddGlobalTestEnvironment(new PreviewsProcessingEnvironment);

// Form turned to Page, as a click on its tab does.
void showPage(TfPreviews& Form, TPreviewsPage Page) {
  Form.PageControl1->SetActivePage(Form.Pages[Page]);
  Form.PageControl1Change();
}

// Applies the page's operation to an image as the processing core does.
using CoreCall = std::function<void(TVXBitmap& Image, TfPreviews& Form)>;

struct PageCase {
  const char* name;
  TPreviewsPage page;
  TPreviewEffect member;
  // Moves the page's controls as a user would.
  std::function<void(TfPreviews&)> drive;
  // The operation with the values the controls now hold; Source is the
  // dialog's source (some operations measure it).
  std::function<void(TVXBitmap& Image, TVXBitmap& Source, bool Preview)> core;
  std::string undoCaption;
  // The preview works on the whole source instead of its visible part.
  bool wholeSource = false;
  // The page works on viewers that show the alpha channel.
  bool alpha = false;
};

void rulerMoved(TRulerBox* Ruler, int32_t Grip, double Position) {
  Ruler->SetGripsPos(Grip, Position);
  Ruler->GetOnRulerPosChange()(Ruler, Ruler->RulerDir(), Grip, Ruler->GripsPos(Grip));
}

std::vector<PageCase> pageCases() {
  auto whole = [](TVXBitmap& I) { return std::pair{I.Width(), I.Height()}; };
  std::vector<PageCase> cases;
  cases.push_back({"contrast", ppgContrast, peContrast,
                   [](TfPreviews& f) {
                     // 300 is held to the trackbar's 100.
                     typeInto(f.Edit1, "300");
                     f.TrackBar12->SetPosition(-20);
                   },
                   [whole](TVXBitmap& I, TVXBitmap& S, bool) {
                     int32_t r = 0, g = 0, b = 0;
                     VXCalcImageAverageRGB(&S, r, g, b);
                     auto [w, h] = whole(I);
                     VXContrast(&I, 100, r, g, b, 0, 0, w, h, nullptr, nullptr);
                     VXIntensityRGBAll(&I, -20, -20, -20, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_CONTRAST) + "/" + VXGetMsgWord(VXMSG_BRIGHTNESS)});
  cases.push_back({"hsl", ppgHSL, peHSL,
                   [](TfPreviews& f) {
                     f.TrackBar2->SetPosition(40);
                     typeInto(f.Edit2, "-30");
                     f.TrackBar5->SetPosition(10);
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     VXHSLVar(&I, 40, -30, 10, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_AdjustHSL)});
  cases.push_back({"rgb", ppgRGB, peRGB,
                   [](TfPreviews& f) {
                     typeInto(f.Edit7, "50");
                     f.TrackBar7->SetPosition(-40);
                     f.TrackBar8->SetPosition(20);
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     VXIntensityRGBAll(&I, 50, -40, 20, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_AdjustRGB)});
  cases.push_back({"hsv", ppgHSV, peHSV,
                   [](TfPreviews& f) {
                     f.TrackBar9->SetPosition(-60);
                     f.TrackBar10->SetPosition(25);
                     typeInto(f.Edit17, "-15");
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     VXHSVVar(&I, -60, 25, -15, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_AdjustHSV)});
  cases.push_back({"gamma", ppgGamma, peGamma,
                   [](TfPreviews& f) {
                     f.trkGamma->SetPosition(22);
                     f.chkGammaGreen->SetChecked(false);
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool) {
                     TVarnexaProc::CreateFromBitmap(&I)->GammaCorrect(2.2, TVXChannels{vxcRed, vxcBlue});
                   },
                   VXGetMsgWord(VXMSG_GAMMACORRECTION)});
  cases.push_back({"autoenhance", ppgAutoEnhance, peAutoEnhance,
                   [](TfPreviews& f) {
                     typeInto(f.edtAutoEnhance1Slope, "30");
                     // Down from 5: the lower qualities keep the case quick.
                     f.updAutoEnhance1Quality->Step(btPrev);
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool Preview) {
                     // Quality 4: a subsampled size of 49 (half for the preview)
                     // and 2 neighbourhood steps (1 for the preview).
                     TVarnexaProc::CreateFromBitmap(&I)->AutoVarnexahance1(Preview ? 24 : 49, 30, 25,
                                                                           Preview ? 1 : 2);
                   },
                   VXGetMsgWord(VXMsg_AutoEnhance)});
  cases.push_back({"equalization", ppgEqualization, peEqualize,
                   [](TfPreviews& f) {
                     rulerMoved(f.rulThreshold, 0, 30);
                     rulerMoved(f.rulThreshold, 1, 220);
                     rulerMoved(f.rulEqualize, 0, 20);
                     f.chkEqualize->SetChecked(true);
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     VXThreshold(&I, TRGB{30, 30, 30}, TRGB{220, 220, 220}, TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0,
                                 0, w, h, nullptr, nullptr);
                     VXHistEqualize(&I, TRGB{20, 20, 20}, TRGB{255, 255, 255}, 0, 0, w, h, nullptr, nullptr);
                     VXHistAutoEqualize(&I, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMsg_AdjustHistogram)});
  cases.push_back({"levels", ppgLevels, peLevels,
                   [](TfPreviews& f) {
                     typeInto(f.edtInputLow, "20");
                     typeInto(f.edtInputHigh, "230");
                     typeInto(f.edtOutputLow, "10");
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     // The middle is centred between the low and high inputs.
                     VXAdjustLevels(&I, 20, 125, 230, 10, 255, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_LEVELS)});
  cases.push_back({"colorcurve", ppgColorCurve, peColorCurve,
                   [](TfPreviews& f) {
                     f.VXColorCurve1->ReadCurveFromStr("0,0,100,160,255,255");
                     f.VXColorCurve1->OnChange(f.VXColorCurve1);
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool) {
                     TVXColorCurve curve(nullptr);
                     curve.ReadCurveFromStr("0,0,100,160,255,255");
                     curve.ApplyCurve(&I);
                   },
                   VXGetMsgWord(VXMsg_ColorCurve)});
  cases.push_back({"rotate", ppgRotate, peRotate,
                   [](TfPreviews& f) {
                     // Whole degrees: 12.5 is stored as 12.
                     typeInto(f.edtRotate, "12.5");
                     EXPECT_EQ(f.edtRotate->Text(), "12");
                     EXPECT_EQ(f.TrackBarRotate->Position(), 1250);
                     EXPECT_TRUE(f.btnRotateBackground->Visible());
                     f.chkFlipHorz->SetChecked(true);
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool Preview) {
                     auto proc = TVarnexaProc::CreateFromBitmap(&I);
                     proc->Flip(fdHorizontal);
                     proc->Rotate(12, Preview ? vxrFast : VXGetGlobalSettings()->DefaultRotateAntiAlias, clBlack);
                   },
                   VXGetMsgWord(VXMSG_ROTATE)});
  cases.push_back({"resize", ppgResize, peResize,
                   [](TfPreviews& f) {
                     EXPECT_TRUE(f.chkMaintainAR->Checked());
                     typeInto(f.edtNewWidthPercent, "30");
                     EXPECT_EQ(f.edtNewWidth->Text(), "36");
                     EXPECT_EQ(f.edtNewHeight->Text(), "27");
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool Preview) {
                     TVarnexaProc::CreateFromBitmap(&I)->Resample(
                         36, -1,
                         Preview ? VXGetGlobalSettings()->DefaultPreviewsZoomFilter
                                 : VXGetGlobalSettings()->DefaultResampleFilter,
                         false);
                   },
                   VXGetMsgWord(VXMSG_RESIZE)});
  cases.push_back({"userfilter", ppgFilters, peUserFilt,
                   [](TfPreviews& f) {
                     ASSERT_GT(f.ListBox1->Items()->Count(), 1);
                     EXPECT_EQ(f.ListBox1->Items()->Strings(1), VXGetFilterPresetName(1));
                     f.ListBox1->SetItemIndex(1);
                     f.ListBox1Click();
                     typeInto(f.FilterEdits[4], "4");
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool) {
                     TGraphFilter filter = *VXGetFilterPreset(1);
                     filter.Values[1][1] = 4;
                     TProgressRec progress{};
                     VXApplyFilter3x3(&I, filter, 0, 0, I.Width(), I.Height(), progress);
                   },
                   VXGetMsgWord(VXMsg_ConvolutionFilter)});
  // The wave is scaled by the source's zoom for the preview.
  auto zoom = std::make_shared<double>(100);
  cases.push_back({"wave", ppgWave, peWave,
                   [zoom](TfPreviews& f) {
                     *zoom = f.Varnexa1->Zoom();
                     typeInto(f.Edit32, "6");
                     typeInto(f.Edit33, "15");
                     f.chkReflective->SetChecked(true);
                   },
                   [zoom](TVXBitmap& I, TVXBitmap&, bool Preview) {
                     const double s = Preview ? *zoom / 100 : 1.0;
                     TProgressRec progress{};
                     VXWave(&I, int32_t(6 * s), int32_t(15 * s), 0, true, progress);
                   },
                   VXGetMsgWord(VXMSG_WAVE)});
  cases.push_back({"morph", ppgMorph, peMorph,
                   [](TfPreviews& f) {
                     EXPECT_EQ(f.ListBox2->Items()->Strings(2), VXGetMsgWord(VXMSG_OPENING));
                     f.ListBox2->SetItemIndex(2);
                     f.Edit35Change();
                     typeInto(f.Edit35, "2");
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     VXMinMaxFilter(&I, 2, 2, 0, 0, w, h, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_MORPHFILTER)});
  cases.push_back({"sharpen", ppgSharpen, peSharpen,
                   [](TfPreviews& f) {
                     f.TrackBar4->SetPosition(12);
                     EXPECT_EQ(f.Edit36->Text(), "12");
                     typeInto(f.Edit37, "3");
                   },
                   [whole](TVXBitmap& I, TVXBitmap&, bool) {
                     auto [w, h] = whole(I);
                     VXSharpen(&I, 0, 0, w, h, 12, 3, nullptr, nullptr);
                   },
                   VXGetMsgWord(VXMSG_SHARPEN)});
  cases.push_back({"softshadow", ppgSoftShadow, peSoftShadow,
                   [](TfPreviews& f) {
                     EXPECT_TRUE(f.cmbShadowPosition->Enabled());
                     typeInto(f.edtShadowRadius, "5");
                     f.cmbShadowPosition->SetItemIndex(1);
                     f.SoftShadowControlChange(f.cmbShadowPosition);
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool) {
                     TVarnexaProc::CreateFromBitmap(&I)->AddSoftShadow(5, 3, -3, true, clBlack, 100, 128);
                   },
                   VXGetMsgWord(VXMsg_AddSoftShadow), false, true});
  // The bump map and the lens are scaled and scrolled with the source.
  auto view = std::make_shared<std::array<int32_t, 2>>();
  auto light = std::make_shared<TRGB>();
  cases.push_back({"bumpmap", ppgBumpMap, peBumpMap,
                   [zoom, view, light](TfPreviews& f) {
                     *zoom = f.Varnexa1->Zoom();
                     *view = {f.Varnexa1->ViewX(), f.Varnexa1->ViewY()};
                     // Centred on the 120 x 90 source, half its longer side.
                     EXPECT_EQ(f.Edit22->Text(), "60");
                     EXPECT_EQ(f.Edit23->Text(), "45");
                     EXPECT_EQ(f.Edit24->Text(), "60");
                     typeInto(f.Edit24, "80");
                     typeInto(f.Edit25, "50");
                     typeInto(f.Edit26, "30");
                     f.HSVBox2->SetRGB(255, 200, 100);
                     f.HSVBox2->OnChange(f.HSVBox2);
                     *light = VXMakeRGB(f.HSVBox2->Red(), f.HSVBox2->Green(), f.HSVBox2->Blue());
                   },
                   [zoom, view, light](TVXBitmap& I, TVXBitmap&, bool Preview) {
                     const double s = Preview ? *zoom / 100 : 1.0;
                     const int32_t vx = Preview ? (*view)[0] : 0, vy = Preview ? (*view)[1] : 0;
                     TProgressRec progress{};
                     VXBumpMapping(&I, int32_t(60 * s - vx), int32_t(45 * s - vy), int32_t(80 * s),
                                   int32_t(50 * s), 30, *light, 0, 0, I.Width(), I.Height(), progress);
                   },
                   VXGetMsgWord(VXMSG_BUMPMAP)});
  cases.push_back({"lens", ppgLens, peLens,
                   [zoom, view](TfPreviews& f) {
                     *zoom = f.Varnexa1->Zoom();
                     *view = {f.Varnexa1->ViewX(), f.Varnexa1->ViewY()};
                     EXPECT_EQ(f.Edit31->Text(), "7");
                     typeInto(f.Edit27, "40");
                     typeInto(f.Edit29, "70");
                     typeInto(f.Edit31, "12");
                     EXPECT_DOUBLE_EQ(f.LensRef, 2.2);
                   },
                   [zoom, view](TVXBitmap& I, TVXBitmap&, bool Preview) {
                     const double s = Preview ? *zoom / 100 : 1.0;
                     const int32_t vx = Preview ? (*view)[0] : 0, vy = Preview ? (*view)[1] : 0;
                     TProgressRec progress{};
                     VXLens(&I, int32_t(40 * s - vx), int32_t(45 * s - vy), int32_t(70 * s), int32_t(60 * s),
                            1.2 + 1.0, progress);
                   },
                   VXGetMsgWord(VXMSG_LENS)});
  // The FFT preview is the transform of a reduced source; the zone chosen
  // in the spectrum is cleared there, and at the transform's own size on OK.
  auto zone = std::make_shared<TVXMask>();
  cases.push_back({"fft", ppgFFT, peFFT,
                   [zone](TfPreviews& f) {
                     EXPECT_TRUE(f.CheckBox1->Checked());
                     // The spectrum view holds the preview's square.
                     EXPECT_EQ(f.vxnFFT->GetVXBitmap()->Width(), 128);
                     EXPECT_EQ(f.vxnFFT->GetVXBitmap()->Height(), 128);
                     f.vxnFFT->Select(60, 50, 70, 60, vxspReplace);
                     ASSERT_NE(f.vxnFFT->SelectionMask(), nullptr);
                     zone->Assign(f.vxnFFT->SelectionMask());
                     f.CheckBox1->SetChecked(false);
                   },
                   [zone](TVXBitmap& I, TVXBitmap& S, bool Preview) {
                     TVXFtImage ft;
                     if (Preview) {
                       int32_t w = 0, h = 0;
                       TVXFtImage::CalcSuitableSourceSize(S.Width(), S.Height(), w, h);
                       TVXBitmap reduced;
                       TVarnexaProc::CreateFromBitmap(&S)->ResampleTo(
                           &reduced, w, h, VXGetGlobalSettings()->DefaultResampleFilter, false);
                       ft.BuildFT(&reduced, vxitRGB);
                       ft.ClearZone(zone.get(), 0, 0);
                     } else {
                       ft.BuildFT(&I, vxitRGB);
                       auto scaled = zone->CreateResampledMask(ft.ComplexWidth(), ft.ComplexWidth());
                       ft.ClearZone(scaled.get(), 0, 0);
                     }
                     ft.BuildBitmap(&I);
                   },
                   VXGetMsgWord(VXMSG_FFT)});
  cases.push_back({"crop", ppgCrop, peCrop,
                   [](TfPreviews& f) {
                     EXPECT_FALSE(f.btnCropBackground->Visible());
                     typeInto(f.edtCropLeft, "-10");
                     typeInto(f.edtCropTop, "5");
                     typeInto(f.edtCropRight, "20");
                     EXPECT_TRUE(f.btnCropBackground->Visible());
                     // The crop rectangle shows as the source's selection.
                     EXPECT_EQ(f.Varnexa1->SelX1(), 0);
                     EXPECT_EQ(f.Varnexa1->SelY1(), 5);
                     EXPECT_EQ(f.Varnexa1->SelX2(), 99);
                   },
                   [](TVXBitmap& I, TVXBitmap&, bool) {
                     auto proc = TVarnexaProc::CreateFromBitmap(&I);
                     proc->SetBackground(clBlack);
                     proc->Crop(0, 5, I.Width() - 21, I.Height() - 1);
                     proc->ImageResize(10, 0, 0, 0, 255);
                   },
                   VXGetMsgWord(VXMSG_Crop), true});
  return cases;
}

class Previews : public testing::PreviewsOnView {
protected:
  // The image as it was, with nothing to undo.
  void expectUnchanged() {
    EXPECT_TRUE(samePixels(*view.GetVXBitmap(), *original));
    EXPECT_FALSE(view.Proc()->CanUndo());
  }
};

// Every built page: the preview is the core on the clean scaled copy, which
// is the visible source stretched to the viewer's size; OK changes the image
// as the core does on the whole image, under the page's undo caption; undo
// brings the image back. The pages in four groups (every fourth page), each
// well within a case's time limit.
class PreviewsEachPage : public Previews, public ::testing::WithParamInterface<int> {};

TEST_P(PreviewsEachPage, PreviewsAndAppliesAsItsCore) {
  const std::vector<PageCase> cases = pageCases();
  for (size_t i = size_t(GetParam()); i < cases.size(); i += 4) {
    const PageCase& c = cases[i];
    SCOPED_TRACE(c.name);
    view.GetVXBitmap()->Assign(original.get());
    view.Update();
    view.Proc()->ClearAllUndo();
    view.SetEnableAlphaChannel(c.alpha);
    bool seen = false;
    whenPreviewsShown(
        view.Proc(),
        [&](TfPreviews& form) {
          EXPECT_EQ(form.ActivePageNumber(), c.page);
          EXPECT_FALSE(form.chkLockPreview->Checked());
          c.drive(form);
          form.PreviewButton->Click();
          TVXBitmap result(form.Varnexa2->GetVXBitmap());
          grabPreviews(form, c.name);
          // Back to the clean copy the preview starts from.
          form.Varnexa2->Proc()->Undo(false);
          TVXBitmap clean(form.Varnexa2->GetVXBitmap());
          TVXBitmap scaled;
          ASSERT_TRUE(scaled.Allocate(form.Varnexa1->ExtentX(), form.Varnexa1->ExtentY(), vx24RGB));
          int32_t xd, yd, dxd, dyd, xs, ys, dxs, dys;
          form.Varnexa1->GetRenderRectangles(xd, yd, dxd, dyd, xs, ys, dxs, dys);
          form.Varnexa1->GetVXBitmap()->StretchRectTo(&scaled, 0, 0, scaled.Width(), scaled.Height(), xs, ys, dxs,
                                                       dys, VXGetGlobalSettings()->DefaultPreviewsZoomFilter, 255,
                                                       1.0);
          EXPECT_TRUE(samePixels(clean, scaled));
          if (c.wholeSource) clean.Assign(form.Varnexa1->GetVXBitmap());
          c.core(clean, *form.Varnexa1->GetVXBitmap(), true);
          EXPECT_TRUE(samePixels(result, clean));
          form.OkButton->Click();
        },
        seen);
    ASSERT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{c.member}, true, -1, -1, -1, -1));
    EXPECT_TRUE(seen);
    TVXBitmap expected(original.get());
    TVXBitmap source(original.get());
    c.core(expected, source, false);
    EXPECT_TRUE(samePixels(*view.GetVXBitmap(), expected));
    ASSERT_TRUE(view.Proc()->CanUndo());
    EXPECT_EQ(view.Proc()->GetUndoCaptions(0), c.undoCaption);
    view.Proc()->Undo(false);
    EXPECT_TRUE(samePixels(*view.GetVXBitmap(), *original));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, PreviewsEachPage, ::testing::Range(0, 4));

// Cancel leaves the image and every page value as they were, even after the
// controls moved; only the dialog's size is remembered.
TEST_F(Previews, CancelChangesNothingButTheRememberedSize) {
  TIPDialogParams* params = view.Proc()->IPDialogParams();
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        form.TrackBar1->SetPosition(60);
        showPage(form, ppgHSL);
        form.TrackBar2->SetPosition(90);
        form.PreviewButton->Click();
        form.CancelButton->Click();
      },
      seen);
  EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peAll}, true, 700, 520, -1, -1));
  EXPECT_TRUE(seen);
  expectUnchanged();
  EXPECT_EQ(params->CONTRAST_Contrast, 0);
  EXPECT_EQ(params->HSL_H, 0);
  EXPECT_EQ(params->DialogWidth, 700);
  EXPECT_EQ(params->DialogHeight, 520);
}

// OK applies only the active page; a page visited before stores its values
// without applying them. The copy-to-source step and OK both grow the undo
// caption and the operations log.
TEST_F(Previews, OkAppliesTheActivePageAndStoresTheVisitedOnes) {
  TIPDialogParams* params = view.Proc()->IPDialogParams();
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        // Every tab shows; the dialog starts on the contrast page.
        EXPECT_TRUE(form.MoreThanOneTabVisible());
        showPage(form, ppgHSL);
        form.TrackBar2->SetPosition(30);
        form.PreviewButton->Click();
        form.ResultToSourceButton->Click();
        showPage(form, ppgRGB);
        form.TrackBar6->SetPosition(-70);
        showPage(form, ppgContrast);
        form.TrackBar12->SetPosition(15);
        grabPreviews(form, "all-pages");
        form.OkButton->Click();
      },
      seen);
  ASSERT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{peAll, peHSL}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  TVXBitmap expected(original.get());
  const int32_t w = expected.Width(), h = expected.Height();
  VXHSLVar(&expected, 30, 0, 0, 0, 0, w, h, nullptr, nullptr);
  int32_t r = 0, g = 0, b = 0;
  VXCalcImageAverageRGB(&expected, r, g, b);
  VXContrast(&expected, 0, r, g, b, 0, 0, w, h, nullptr, nullptr);
  VXIntensityRGBAll(&expected, 15, 15, 15, 0, 0, w, h, nullptr, nullptr);
  EXPECT_TRUE(samePixels(*view.GetVXBitmap(), expected));
  EXPECT_EQ(view.Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMSG_AdjustHSL) + ", " + VXGetMsgWord(VXMSG_CONTRAST) +
                                                 "/" + VXGetMsgWord(VXMSG_BRIGHTNESS));
  // The HSL values were reloaded after the copy, the RGB page was stored.
  EXPECT_EQ(params->RGB_R, -70);
  EXPECT_EQ(params->CONTRAST_Brightness, 15);
  ASSERT_EQ(view.Proc()->PreviewsLog()->Count(), 2);
  EXPECT_EQ(view.Proc()->PreviewsLog()->Strings(0), "HSL 30 0 0");
  EXPECT_EQ(view.Proc()->PreviewsLog()->Strings(1), "Contrast 0 Brightness 15");
}

// One page asked for: no tabs, flat buttons, the page's caption as the
// dialog's. With the preview locked a change is shown 250 ms later, once.
TEST_F(Previews, SinglePageAndLockedPreview) {
  view.Proc()->SetPreviewsParams(TPRPreviewsParams{prppDefaultLockPreview});
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        EXPECT_FALSE(form.MoreThanOneTabVisible());
        EXPECT_EQ(form.PageControl1->Style(), tsFlatButtons);
        EXPECT_EQ(form.Caption(), VXGetMsgWord(VXMSG_RGB));
        EXPECT_TRUE(form.chkLockPreview->Checked());
        EXPECT_FALSE(form.PreviewButton->Visible());
        EXPECT_FALSE(form.ResetButton->Visible());
        TVXBitmap before(form.Varnexa2->GetVXBitmap());
        // Started before the change, so the wait measured is never shorter
        // than the timer's.
        QElapsedTimer clock;
        clock.start();
        form.TrackBar6->SetPosition(80);
        EXPECT_TRUE(form.tmrUpdatePreview->Enabled());
        EXPECT_TRUE(samePixels(*form.Varnexa2->GetVXBitmap(), before));
        while (form.tmrUpdatePreview->Enabled() && clock.elapsed() < 5000)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(form.tmrUpdatePreview->Enabled());
        EXPECT_GE(clock.elapsed(), 200);
        EXPECT_FALSE(samePixels(*form.Varnexa2->GetVXBitmap(), before));
        grabPreviews(form, "single-page");
        form.chkLockPreview->SetChecked(false);
        EXPECT_TRUE(form.PreviewButton->Visible());
        form.OkButton->Click();
      },
      seen);
  ASSERT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{peRGB}, false, -1, -1, 10, 10));
  EXPECT_TRUE(seen);
  EXPECT_FALSE(view.Proc()->PreviewsParams().Contains(prppDefaultLockPreview));
}

// A selection: the dialog works on its box and OK writes back only the
// selected pixels.
TEST_F(Previews, OkWritesThroughTheSelection) {
  view.SetSelectionBase(vxsbBitmap);
  view.Select(20, 10, 60, 50, vxspReplace);
  TVXMask* mask = view.SelectionMask();
  ASSERT_NE(mask, nullptr);
  const int32_t boxWidth = mask->X2() - mask->X1() + 1;
  const int32_t boxHeight = mask->Y2() - mask->Y1() + 1;
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        EXPECT_EQ(form.Varnexa1->GetVXBitmap()->Width(), boxWidth);
        EXPECT_EQ(form.Varnexa1->GetVXBitmap()->Height(), boxHeight);
        form.TrackBar6->SetPosition(100);
        form.OkButton->Click();
      },
      seen);
  ASSERT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{peRGB}, true, -1, -1, -1, -1));
  TVXBitmap& image = *view.GetVXBitmap();
  EXPECT_EQ(image.GetPixels_vx24RGB(5, 5), original->GetPixels_vx24RGB(5, 5));
  TRGB inside = original->GetPixels_vx24RGB(30, 30);
  inside.r = uint8_t(std::min(255, inside.r + 100));
  EXPECT_EQ(image.GetPixels_vx24RGB(30, 30), inside);
}

// An image below 2 x 2 pixels is refused with the silent abort; the end of
// the work is still told.
TEST_F(Previews, TinyImageAbortsSilently) {
  ASSERT_TRUE(view.GetVXBitmap()->Allocate(1, 1, vx24RGB));
  int32_t finished = 0;
  view.Proc()->OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_THROW((void)view.Proc()->DoPreviews(TPreviewEffects{peAll}, true, -1, -1, -1, -1), EAbort);
  EXPECT_EQ(finished, 1);
}

// Labels read in the current language: "Hue:" in English, the word with the
// axis letter in any other language; no design caption remains.
TEST_F(Previews, LanguageOfTheLabels) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const TMsgLanguage saved = settings->MsgLanguage();
  for (TMsgLanguage language : {msEnglish, msGerman}) {
    settings->SetMsgLanguage(language);
    TfPreviews form(nullptr);
    form.UpdateLanguage();
    const bool english = language == msEnglish;
    EXPECT_EQ(form.Label4->Caption(), VXGetMsgWord(VXMSG_HUE) + (english ? ":" : " (H):"));
    EXPECT_EQ(form.Label12->Caption(), VXGetMsgWord(VXMSG_VALUE) + (english ? ":" : " (V):"));
    EXPECT_EQ(form.Pages[ppgGamma]->Caption(), VXGetMsgWord(VXMsg_Gamma));
    EXPECT_EQ(form.cmbChannel->Items()->Strings(0), VXGetMsgWord(VXMsg_All));
    if (!english) {
      bool seen = false;
      view.Proc()->SetPreviewsParams(TPRPreviewsParams{prppShowResetButton});
      whenPreviewsShown(
          view.Proc(),
          [&](TfPreviews& shown) {
            for (TPreviewsPage page : {ppgContrast, ppgHSV, ppgLevels, ppgAutoEnhance}) {
              showPage(shown, page);
              grabPreviews(shown, std::string("german-") + shown.Pages[page]->Name());
            }
            shown.CancelButton->Click();
          },
          seen);
      (void)view.Proc()->DoPreviews(TPreviewEffects{peAll}, true, -1, -1, -1, -1);
      EXPECT_TRUE(seen);
    }
  }
  settings->SetMsgLanguage(saved);
}

// A selection drawn in the source on the crop page becomes the margins.
TEST_F(Previews, SelectionDrawnInTheSourceSetsTheCropMargins) {
  TfPreviews form(nullptr);
  TIPDialogParams params;
  form.fIPDialogParams = &params;
  form.Varnexa1->GetVXBitmap()->Assign(original.get());
  form.Varnexa1->Update();
  form.PageControl1->SetActivePage(form.Pages[ppgCrop]);
  form.fDoChange = true;
  form.PageControl1Change();
  form.Varnexa1->SetSelectionBase(vxsbBitmap);
  form.Varnexa1->Select(10, 8, 100, 80, vxspReplace);  // the end exclusive
  form.Varnexa1SelectionChange();
  EXPECT_EQ(form.edtCropLeft->Text(), "10");
  EXPECT_EQ(form.edtCropTop->Text(), "8");
  EXPECT_EQ(form.edtCropRight->Text(), "20");
  EXPECT_EQ(form.edtCropBottom->Text(), "10");
  EXPECT_EQ(form.CropRight, 20);
  typeInto(form.edtCropTop, "x");
  EXPECT_EQ(form.edtCropLeft->Text(), "0");
  EXPECT_EQ(form.CropLeft, 10);
}

// Values typed past what the pages take are held to the ranges of their
// up-downs; an operation that still fails on OK is told in a message box,
// and the dialog stays open with the image as it was.
TEST_F(Previews, BadValuesTypedAreHeldAndAFailedOkKeepsTheDialog) {
  struct Case {
    const char* name;
    TPreviewsPage page;
    TEdit* TfPreviews::*edit;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"resize percent", ppgResize, &TfPreviews::edtNewWidthPercent, "99999999", "10000"},
      {"resize pixels", ppgResize, &TfPreviews::edtNewWidth, "99999999", "32767"},
      {"crop left", ppgCrop, &TfPreviews::edtCropLeft, "-2000000000", "-32767"},
      {"crop right", ppgCrop, &TfPreviews::edtCropRight, "2000000000", "119"},
      {"shadow radius", ppgSoftShadow, &TfPreviews::edtShadowRadius, "2000000000", "100"},
      {"shadow offset", ppgSoftShadow, &TfPreviews::edtShadowOffset, "-2000000000", "-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfPreviews form(nullptr);
    TIPDialogParams params;
    params.SetDefaultParams();
    form.fIPDialogParams = &params;
    form.Varnexa1->GetVXBitmap()->Assign(original.get());
    form.Varnexa1->Update();
    form.PageControl1->SetActivePage(form.Pages[c.page]);
    form.fDoChange = true;
    form.fHaveActivated = true;
    form.PageControl1Change();
    typeInto(form.*c.edit, c.typed);
    EXPECT_EQ((form.*c.edit)->Text(), c.shown);
  }
  {
    TfPreviews form(nullptr);
    TIPDialogParams params;
    params.SetDefaultParams();
    form.fIPDialogParams = &params;
    form.Varnexa1->GetVXBitmap()->Assign(original.get());
    form.Varnexa1->Update();
    form.PageControl1->SetActivePage(form.Pages[ppgResize]);
    form.fDoChange = true;
    form.fHaveActivated = true;
    form.PageControl1Change();
    typeInto(form.edtNewWidthPercent, "99999999");
    EXPECT_EQ(form.edtNewWidth->Text(), "12000");
    EXPECT_EQ(form.edtNewHeight->Text(), "9000");
    EXPECT_EQ(form.ResizePercentW, 10000);
  }

  // Margins of -32767 on every side ask for an image far past the largest.
  view.Proc()->IPDialogParams()->Crop_Left = 0;
  bool seen = false, told = false;
  std::string text;
  bool stayed = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        for (TEdit* edit : {form.edtCropLeft, form.edtCropTop, form.edtCropRight, form.edtCropBottom})
          typeInto(edit, "-2000000000");
        testing::answerModalDialog<QMessageBox>(
            [&](QMessageBox& box) {
              text = box.text().toStdString();
              box.accept();
            },
            told);
        form.OkButton->Click();
        stayed = form.ModalResult() == mrNone && testing::previewsWidget(form)->isVisible();
        EXPECT_TRUE(samePixels(*form.Varnexa1->GetVXBitmap(), *original));
        form.CancelButton->Click();
      },
      seen);
  EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peCrop}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(told);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(text, "The crop margins -32767, -32767, -32767, -32767 make the image too large (65654 x 65624 pixels)");
  expectUnchanged();
}

// A filter file chosen with Load: a damaged one is refused with
// a message and the page keeps its values; a sound one fills the grid.
TEST_F(Previews, FilterFilesDamagedAreRefused) {
  testing::TempFolder dir("prevflt");
  TGraphFilter sharp;
  sharp.Values = {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}};
  sharp.Divisor = 1;
  const std::string good = dir.path("sharp.flt");
  VXSaveFilterToFile(good, sharp);
  testing::Bytes whole = testing::readFile(good);
  ASSERT_EQ(whole.size(), 43u);
  const std::string cut = dir.write("cut.flt", testing::Bytes(whole.begin(), whole.begin() + 20));
  whole[0] = 2;  // not a filter file of this layout
  const std::string wrong = dir.write("wrong.flt", whole);

  TfPreviews form(nullptr);
  TIPDialogParams params;
  form.fIPDialogParams = &params;
  form.PageControl1->SetActivePage(form.Pages[ppgFilters]);
  form.InitPage(true);
  const std::string before = form.FilterEdits[4]->Text();
  auto load = [&form](const std::string& Path) {
    bool seen = false;
    testing::answerModalDialog<QFileDialog>(
        [Path](QFileDialog& dialog) {
          dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(Path));
          static_cast<QDialog&>(dialog).accept();
        },
        seen);
    form.Button4->Click();
    EXPECT_TRUE(seen);
  };
  for (const std::string& damaged : {cut, wrong}) {
    SCOPED_TRACE(damaged);
    bool told = false;
    std::string text;
    testing::answerModalDialog<QMessageBox>(
        [&](QMessageBox& box) {
          text = box.text().toStdString();
          box.accept();
        },
        told);
    load(damaged);
    EXPECT_TRUE(told);
    EXPECT_EQ(text.rfind("The filter file \"" + damaged + "\" could not be read: ", 0), 0u) << text;
    EXPECT_EQ(form.Filter.Values, params.USERFILTER_Values.Values);
    EXPECT_EQ(form.Filter.Divisor, params.USERFILTER_Values.Divisor);
    EXPECT_EQ(form.FilterEdits[4]->Text(), before);
  }
  load(good);
  EXPECT_EQ(form.Filter.Values, sharp.Values);
  EXPECT_EQ(form.FilterEdits[4]->Text(), "5");
  EXPECT_EQ(form.FilterEdits[1]->Text(), "-1");
}

// Values typed or dragged that the pages keep in order: the level grips
// and the threshold grips carry each other along.
TEST_F(Previews, LevelAndThresholdGripsKeepTheirOrder) {
  TfPreviews form(nullptr);
  TIPDialogParams params;
  form.fIPDialogParams = &params;
  form.Varnexa1->GetVXBitmap()->Assign(original.get());
  form.PageControl1->SetActivePage(form.Pages[ppgLevels]);
  form.InitPage(true);
  typeInto(form.edtInputHigh, "180");
  EXPECT_EQ(form.Levels_InMid, 90);  // the middle is centred again
  typeInto(form.edtInputMid, "150");
  EXPECT_EQ(form.Levels_InMid, 150);  // the middle moved keeps its place
  typeInto(form.edtInputLow, "200");
  EXPECT_EQ(form.Levels_InLow, 200);
  EXPECT_EQ(form.Levels_InHigh, 180);
  EXPECT_EQ(form.Levels_InMid, 190);
  typeInto(form.edtInputHigh, "300");  // keeps its low 8 bits: 44
  EXPECT_EQ(form.Levels_InHigh, 44);
  typeInto(form.edtOutputLow, "abc");
  EXPECT_EQ(form.Levels_OutLow, 0);

  form.PageControl1->SetActivePage(form.Pages[ppgEqualization]);
  form.InitPage(false);
  form.chkEqualGray->SetChecked(false);
  form.chkEqualRed->SetChecked(true);
  rulerMoved(form.rulThreshold, 1, 200);
  rulerMoved(form.rulThreshold, 0, 240);
  EXPECT_DOUBLE_EQ(form.rulThreshold->GripsPos(1), 240);
  EXPECT_EQ(form.lblThresLow->Caption(), "240");
  EXPECT_EQ(form.lblThresHi->Caption(), "200");
  EXPECT_EQ(form.DownLimit.r, 240);
  EXPECT_EQ(form.DownLimit.g, 0);
  EXPECT_EQ(form.UpLimit.r, 240);
  EXPECT_EQ(form.UpLimit.g, 255);
}

// A stored curve text that cannot be read leaves the curves reset, without
// a message; an untouched curve page stores an empty text.
TEST_F(Previews, DamagedStoredCurveLeavesTheCurvesReset) {
  TfPreviews form(nullptr);
  TIPDialogParams params;
  params.ColorCurve_CurvePoints = "0,0,999999999999|x|||||||";
  form.fIPDialogParams = &params;
  form.PageControl1->SetActivePage(form.Pages[ppgColorCurve]);
  form.InitPage(true);
  EXPECT_FALSE(form.VXColorCurve1->CurveSpecified());
  form.StoreParams();
  EXPECT_EQ(params.ColorCurve_CurvePoints, "");
}

// The events let through while the dialog prepares its pages may close and
// free it, at any moment of its showing (the delays put the event before,
// during and after the preparation): the dialog shown with Show and freed
// touches nothing afterwards, shown with ShowModal and closed ends its loop;
// a preview still waiting when it goes never runs.
TEST_F(Previews, FreedOrClosedWhileShowingTouchesNothing) {
  auto makeForm = [&](TIPDialogParams& Params) {
    auto form = std::make_unique<TfPreviews>(nullptr);
    form->fIPDialogParams = &Params;
    form->pe = TPreviewEffects{peAll};
    form->Varnexa1->GetVXBitmap()->Assign(original.get());
    form->Varnexa1->Update();
    return form;
  };
  for (const int delay : {0, 1, 2, 5, 20}) {
    SCOPED_TRACE("after " + std::to_string(delay) + " ms");
    TIPDialogParams params;
    params.SetDefaultParams();
    {
      auto form = makeForm(params);
      bool freed = false;
      QTimer::singleShot(delay, [&] {
        form.reset();
        freed = true;
      });
      form->Show();
      EXPECT_TRUE(processEventsUntil([&] { return freed; }, 20000));
      processEventsUntil([] { return false; }, 30);
    }
    {
      auto form = makeForm(params);
      QTimer::singleShot(delay, [&] { form->SetModalResult(mrCancel); });
      EXPECT_EQ(form->ShowModal(), mrCancel);
    }
  }
  TIPDialogParams params;
  params.SetDefaultParams();
  auto form = makeForm(params);
  form->DefaultLockPreview = true;
  form->Show();
  ASSERT_TRUE(processEventsUntil([&] { return form->fPrepared; }, 20000));
  processPending();
  form->TrackBar1->SetPosition(40);
  EXPECT_TRUE(form->tmrUpdatePreview->Enabled());
  form.reset();
  processEventsUntil([] { return false; }, 400);
}

// A size below the least one is held to it (548 x 454 at 96 dpi); the
// colour buttons of the rotate and crop pages start with the component's
// background.
TEST_F(Previews, TooSmallASizeIsHeldToTheLeastOne) {
  view.Proc()->SetBackground(TColor(0x3366CC));
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        EXPECT_GE(form.Width(), 548);
        EXPECT_GE(form.Height(), 454);
        EXPECT_EQ(form.btnRotateBackground->SelectedColor(), TColor(0x3366CC));
        EXPECT_EQ(form.btnCropBackground->SelectedColor(), TColor(0x3366CC));
        // Every control of the frame stays inside the form.
        EXPECT_LE(form.PageControl1->Left() + form.PageControl1->Width(), form.ClientWidth());
        EXPECT_GT(form.PageControl1->Height(), 100);
        form.SetBounds(form.Left(), form.Top(), 200, 150);
        EXPECT_GE(form.Width(), 548);
        EXPECT_GE(form.Height(), 454);
        form.CancelButton->Click();
      },
      seen);
  EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peContrast}, true, 300, 200, -1, -1));
  EXPECT_TRUE(seen);
  EXPECT_GE(view.Proc()->IPDialogParams()->DialogWidth, 548);
}

// The light and the lens start centred on the image with half its longer
// side, unless the stored values are to be used; the refraction edit shows
// the tenths above 1 and every typed value comes back after storing.
TEST_F(Previews, LightAndLensStartWhereTheParametersSay) {
  TfPreviews form(nullptr);
  TIPDialogParams params;
  form.fIPDialogParams = &params;
  ASSERT_TRUE(form.Varnexa1->GetVXBitmap()->Allocate(400, 300, vx24RGB));
  form.Varnexa1->Update();
  form.PageControl1->SetActivePage(form.Pages[ppgBumpMap]);
  form.InitPage(true);
  EXPECT_EQ(form.Edit22->Text(), "200");
  EXPECT_EQ(form.Edit23->Text(), "150");
  EXPECT_EQ(form.Edit24->Text(), "200");
  EXPECT_EQ(form.Edit25->Text(), "200");
  EXPECT_EQ(form.Edit26->Text(), "0");
  EXPECT_EQ(form.HSVBox2->Red(), 255);
  EXPECT_EQ(form.HSVBox2->Blue(), 255);
  params.BUMPMAP_Auto = false;
  params.BUMPMAP_Left = 11;
  params.BUMPMAP_Top = 12;
  params.BUMPMAP_Width = 13;
  params.BUMPMAP_Height = 14;
  form.InitPage(true);
  EXPECT_EQ(form.Edit22->Text(), "11");
  EXPECT_EQ(form.Edit25->Text(), "14");
  EXPECT_EQ(form.BumpHeight, 14);

  form.PageControl1->SetActivePage(form.Pages[ppgLens]);
  form.InitPage(true);
  EXPECT_EQ(form.Edit27->Text(), "200");
  EXPECT_EQ(form.Edit30->Text(), "200");
  EXPECT_EQ(form.Edit31->Text(), "7");
  typeInto(form.Edit31, "abc");
  EXPECT_DOUBLE_EQ(form.LensRef, 1.0);
  for (int32_t tenths = 0; tenths <= 300; ++tenths) {
    typeInto(form.Edit31, std::to_string(tenths));
    form.StoreParams();
    form.InitPage(true);
    ASSERT_EQ(form.Edit31->Text(), std::to_string(tenths));
  }
}

// A click on the result moves the light (bump map) or the lens to the
// image point under it; only the left and top edits change, and the
// preview and OK use the new place.
TEST_F(Previews, ClickOnTheResultMovesTheLightAndTheLens) {
  bool seen = false;
  std::string opened;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        EXPECT_EQ(form.ActivePageNumber(), ppgBumpMap);
        TVarnexaView* source = form.Varnexa1;
        auto expected = [source](int32_t X, int32_t Y) {
          return std::pair{int32_t((X - source->OffsetX()) * (100 / source->Zoom())) + source->ViewX(),
                           int32_t((Y - source->OffsetY()) * (100 / source->Zoom())) + source->ViewY()};
        };
        const int32_t x = form.Varnexa2->Width() / 3, y = form.Varnexa2->Height() / 2 + 7;
        clickAt(form.Varnexa2, x, y);
        const auto [left, top] = expected(x, y);
        EXPECT_NE(left, 60);
        EXPECT_EQ(form.BumpLeft, left);
        EXPECT_EQ(form.BumpTop, top);
        EXPECT_EQ(form.Edit22->Text(), std::to_string(left));
        EXPECT_EQ(form.Edit23->Text(), std::to_string(top));
        EXPECT_EQ(form.Edit24->Text(), "60");
        EXPECT_EQ(form.BumpWidth, 60);
        form.PreviewButton->Click();
        TVXBitmap result(form.Varnexa2->GetVXBitmap());
        form.Varnexa2->Proc()->Undo(false);
        TVXBitmap clean(form.Varnexa2->GetVXBitmap());
        const double s = source->Zoom() / 100;
        TProgressRec progress{};
        VXBumpMapping(&clean, int32_t(left * s - source->ViewX()), int32_t(top * s - source->ViewY()),
                      int32_t(60 * s), int32_t(60 * s), 0, TRGB{255, 255, 255}, 0, 0, clean.Width(),
                      clean.Height(), progress);
        EXPECT_TRUE(samePixels(result, clean));

        showPage(form, ppgLens);
        clickAt(form.Varnexa2, x + 9, y - 11);
        const auto [lensLeft, lensTop] = expected(x + 9, y - 11);
        EXPECT_EQ(form.Edit27->Text(), std::to_string(lensLeft));
        EXPECT_EQ(form.Edit28->Text(), std::to_string(lensTop));
        EXPECT_EQ(form.Edit29->Text(), "60");
        opened = "Lens " + std::to_string(lensLeft) + " " + std::to_string(lensTop) + " 60 60 1.7";
        form.OkButton->Click();
      },
      seen);
  ASSERT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{peBumpMap, peLens}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  ASSERT_EQ(view.Proc()->PreviewsLog()->Count(), 1);
  EXPECT_EQ(view.Proc()->PreviewsLog()->Strings(0), opened);
  TIPDialogParams* params = view.Proc()->IPDialogParams();
  EXPECT_EQ("Lens " + std::to_string(params->LENS_Left) + " " + std::to_string(params->LENS_Top) + " 60 60 1.7",
            opened);
  // The bump page was visited: its moved light is stored, not applied.
  EXPECT_NE(params->BUMPMAP_Left, 0);
  TVXBitmap expected(original.get());
  TProgressRec progress{};
  VXLens(&expected, params->LENS_Left, params->LENS_Top, 60, 60, 1.7, progress);
  EXPECT_TRUE(samePixels(*view.GetVXBitmap(), expected));
}

// The zone chosen in the spectrum: the log line names the transform's kind
// and the zone's box; the zone is stored and shows again at the next opening.
TEST_F(Previews, FourierZoneIsLoggedStoredAndRestored) {
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        form.vxnFFT->Select(10, 20, 31, 41, vxspReplace);  // the end exclusive
        form.ClearClick();
        EXPECT_EQ(form.CurrentOp, "FFT  GRAYSCALE  (10,20,30,40)");
        EXPECT_FALSE(form.pbrFFT->Visible());
        form.OkButton->Click();
      },
      seen);
  ASSERT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{peFFT}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  ASSERT_EQ(view.Proc()->PreviewsLog()->Count(), 1);
  EXPECT_EQ(view.Proc()->PreviewsLog()->Strings(0), "FFT  GRAYSCALE  (10,20,30,40)");
  TIPDialogParams* params = view.Proc()->IPDialogParams();
  EXPECT_EQ(params->FFT_Left(), 10);
  EXPECT_EQ(params->FFT_Bottom(), 40);
  EXPECT_GT(params->FFT_Selection->Size(), 0);
  EXPECT_TRUE(params->FFT_GrayScale);

  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        EXPECT_TRUE(form.vxnFFT->Selected());
        EXPECT_EQ(form.vxnFFT->SelX1(), 10);
        EXPECT_EQ(form.vxnFFT->SelY2(), 40);
        // Reset drops the zone; the preview is the whole spectrum again.
        form.Button7->Click();
        EXPECT_FALSE(form.vxnFFT->Selected());
        EXPECT_EQ(form.CurrentOp, "FFT  GRAYSCALE  (0,0,0,0)");
        form.CancelButton->Click();
      },
      seen);
  EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peFFT}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  // Cancel kept the stored zone.
  EXPECT_EQ(params->FFT_Left(), 10);
}

// Cancel after moving every control of the relief pages changes neither
// the image nor their stored values.
TEST_F(Previews, CancelOnTheReliefPagesChangesNothing) {
  TIPDialogParams* params = view.Proc()->IPDialogParams();
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        for (TPreviewsPage page : {ppgBumpMap, ppgLens, ppgFFT}) {
          showPage(form, page);
        }
        form.vxnFFT->Select(5, 5, 40, 40, vxspReplace);
        form.CheckBox1->SetChecked(false);
        showPage(form, ppgLens);
        typeInto(form.Edit31, "3");
        typeInto(form.Edit29, "20");
        showPage(form, ppgBumpMap);
        typeInto(form.Edit26, "50");
        form.PreviewButton->Click();
        form.CancelButton->Click();
      },
      seen);
  EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peAll}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  expectUnchanged();
  EXPECT_EQ(params->BUMPMAP_Src, 0);
  EXPECT_EQ(params->BUMPMAP_Width, 150);
  EXPECT_DOUBLE_EQ(params->LENS_Ref, 1.7);
  EXPECT_EQ(params->LENS_Width, 150);
  EXPECT_EQ(params->FFT_Left(), -1);
  EXPECT_TRUE(params->FFT_GrayScale);
}

// Reset: with HardReset the parameter object takes its defaults first;
// with ResetAllTabs every page reloads on its next visit, without it only
// the current page does. Without HardReset the page returns to the values
// it was opened with.
TEST_F(Previews, ResetReloadsFromTheParameters) {
  struct Case {
    const char* name;
    bool hard, allTabs;
    int32_t contrastAfter, rgbAfter;
    int32_t storedContrast;
  };
  for (const Case& c : {Case{"hard, all tabs", true, true, 0, 0, 0}, Case{"hard, this tab", true, false, 0, 30, 0},
                        Case{"soft, all tabs", false, true, 40, 30, 40}}) {
    SCOPED_TRACE(c.name);
    TfPreviews form(nullptr);
    TIPDialogParams params;
    params.CONTRAST_Contrast = 40;
    params.RGB_R = 30;
    form.fIPDialogParams = &params;
    form.HardReset = c.hard;
    form.ResetAllTabs = c.allTabs;
    form.Varnexa1->GetVXBitmap()->Assign(original.get());
    form.Varnexa1->Update();
    form.PageControl1->SetActivePage(form.Pages[ppgRGB]);
    form.InitPage(true);
    EXPECT_EQ(form.TrackBar6->Position(), 30);
    form.PageControl1->SetActivePage(form.Pages[ppgContrast]);
    form.InitPage(false);
    EXPECT_EQ(form.TrackBar1->Position(), 40);
    form.TrackBar1->SetPosition(70);
    EXPECT_EQ(form.Contrast, 70);
    form.ResetButton->Click();
    EXPECT_EQ(form.TrackBar1->Position(), c.contrastAfter);
    EXPECT_EQ(form.Contrast, c.contrastAfter);
    EXPECT_EQ(params.CONTRAST_Contrast, c.storedContrast);
    form.PageControl1->SetActivePage(form.Pages[ppgRGB]);
    form.InitPage(false);
    EXPECT_EQ(form.TrackBar6->Position(), c.rgbAfter);
  }
}

// Every page's captions show whole, in English and in German, at the size
// the dialog opens with.
TEST_F(Previews, NoCaptionIsCutOff) {
  testing::Restorer restorer;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  restorer.keep([settings] { return settings->MsgLanguage(); },
                [settings](TMsgLanguage Value) { settings->SetMsgLanguage(Value); });
  for (const auto& [language, tag] : {std::pair{msEnglish, "en"}, std::pair{msGerman, "de"}}) {
    SCOPED_TRACE(tag);
    settings->SetMsgLanguage(language);
    bool seen = false;
    whenPreviewsShown(
        view.Proc(),
        [&, tag = std::string(tag)](TfPreviews& form) {
          EXPECT_EQ(form.Pages[ppgBumpMap]->Caption(), VXGetMsgWord(VXMSG_BUMPMAP));
          EXPECT_EQ(form.Label31->Caption(), VXGetMsgWord(VXMSG_REFRACTION) + ":");
          EXPECT_EQ(form.GroupBox8->Caption(), " " + VXGetMsgWord(VXMSG_SELECTTHEREGIONTOCLEAR) + " ");
          // Every page is measured, shown or not.
          for (const std::string& clipped : testing::clippedCaptions(form)) ADD_FAILURE() << clipped;
          for (TTabSheet* page : form.Pages) {
            form.PageControl1->SetActivePage(page);
            form.PageControl1Change();
            grabPreviews(form, tag + "-" + page->Name());
          }
          form.CancelButton->Click();
        },
        seen);
    (void)view.Proc()->DoPreviews(TPreviewEffects{peAll}, true, -1, -1, -1, -1);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

// The viewer's ready-made actions open the dialog on their pages.
TEST_F(Previews, ViewActionsOpenTheirPages) {
  struct Case {
    std::unique_ptr<TBaseVarnexaViewAction> action;
    std::vector<TPreviewsPage> shown;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TVarnexaViewDoAdjustPreviews>(nullptr),
                   {ppgContrast, ppgHSV, ppgHSL, ppgRGB, ppgEqualization, ppgFFT, ppgGamma, ppgAutoEnhance,
                    ppgColorCurve, ppgLevels}});
  cases.push_back({std::make_unique<TVarnexaViewDoEditPreviews>(nullptr), {ppgRotate, ppgResize, ppgCrop}});
  for (Case& c : cases) {
    bool seen = false;
    whenPreviewsShown(
        view.Proc(),
        [&](TfPreviews& form) {
          for (int32_t page = 0; page < kPreviewsPageCount; ++page)
            EXPECT_EQ(form.Pages[size_t(page)]->TabVisible(),
                      std::find(c.shown.begin(), c.shown.end(), page) != c.shown.end())
                << page;
          EXPECT_EQ(form.ActivePageNumber(), form.PageControl1->FindNextPage(nullptr, true, true)->Tag());
          form.CancelButton->Click();
        },
        seen);
    c.action->ExecuteTarget(&view);
    EXPECT_TRUE(seen);
  }
  EXPECT_TRUE(samePixels(*view.GetVXBitmap(), *original));
}

}  // namespace
}  // namespace varnexa
