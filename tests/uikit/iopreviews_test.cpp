// The save-parameters preview form, reached through the front end's
// DoPreviews as a program reaches it.

#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include "foundation/colour_spaces.h"
#include "io/io_params.h"
#include "platform/widgets/dialog_controls.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/tools.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/iopreviews.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

// Drives a modal form from inside its own event loop. Each test fills a small picture and save
// parameters in the fixture, arms a callback with whenShown, then calls DoPreviews, which does not
// return until the callback has closed the form. The callback finds child widgets by object name,
// works them as a user would and copies what it reads into locals. The checks on the parameters
// and those locals follow once DoPreviews is back, so whenShown has to come before the call.
QWidget* formWidget(TfIOPreviews& Form) { return static_cast<QWidget*>(detail::controlWidget(&Form)); }

// Searches the whole widget tree below the form and gives null when no child has both this name
// and the Qt type W.
template <class W>
W* control(TfIOPreviews& Form, const char* Name) {
  return formWidget(Form)->findChild<W*>(QLatin1String(Name));
}

// Once the form that OnIOPreview announced is on screen, hands it to Answer.
void whenShown(TVarnexaIO& IO, std::function<void(TfIOPreviews&)> Answer, bool& Seen) {
  // Seen is held by reference, so it has to outlive DoPreviews. It stays false when the form is
  // never announced or never becomes visible.
  Seen = false;
  IO.OnIOPreview = [Answer, &Seen](TObject*, TObject* PreviewForm) {
    auto* form = dynamic_cast<TfIOPreviews*>(PreviewForm);
    ASSERT_NE(form, nullptr);
    // OnIOPreview comes before the window is up, so a timer looks every 10 ms from within the
    // modal loop until the form is visible.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, form, Answer, &Seen] {
      if (!formWidget(*form)->isVisible()) return;
      Seen = true;
      // Stopping before Answer runs matters because Answer may open another dialog, whose event
      // loop would let the timer fire again. The timer is inside its own signal here, hence
      // deleteLater and not delete.
      poll->stop();
      poll->deleteLater();
      Answer(*form);
    });
    poll->start();
  };
}

class IOPreviews : public ::testing::Test {
protected:
  void SetUp() override {
    TVXBitmap* image = io.VXBitmap();
    ASSERT_TRUE(image->Allocate(64, 48, vx24RGB));
    // The channels vary at different rates, which gives the encoder detail to lose. The product is
    // cut to its low byte: 63 * 47 = 2961 becomes 145.
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x)
        image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 4), uint8_t((x * y) & 0xFF), uint8_t(y * 5)});
    io.Params()->FileType = ioJPEG;
    io.Params()->JPEG_Quality = 90;
    // The tests look up controls of the full pages, such as TabSheetBMP1.
    io.SetSimplifiedParamsDialogs(false);
  }
  TVarnexaIO io{nullptr};
};

// Lowering the quality shrinks the encoded result; OK writes the quality,
// which the next save uses (ImageMagick reads the quality back).
TEST_F(IOPreviews, JpegQualityChangesParamsAndTheCompressedSize) {
  bool seen = false;
  int64_t atStart = -1, atLow = -1;
  std::string sizeText, originalText;
  int32_t resultWidth = 0;
  whenShown(
      io,
      [&](TfIOPreviews& form) {
        EXPECT_EQ(form.ActivePage(), pageJPEG);
        atStart = form.CompressedSize();
        auto* quality = control<QSpinBox>(form, "edtJPEGQuality");
        ASSERT_NE(quality, nullptr);
        EXPECT_EQ(quality->value(), 90);
        quality->setValue(20);
        // The new size is read straight after the click, so the preview has to be encoded again
        // before click returns.
        control<QPushButton>(form, "btnPreview")->click();
        atLow = form.CompressedSize();
        sizeText = form.CompressedSizeText();
        originalText = form.OriginalSizeText();
        resultWidth = form.vxnPreview()->GetVXBitmap()->Width();
        control<QPushButton>(form, "btnOK")->click();
      },
      seen);
  // With ppAUTO the page follows Params()->FileType, here ioJPEG, which is why the callback
  // expects pageJPEG.
  ASSERT_TRUE(io.DoPreviews(TPreviewParams{ppAUTO}));
  EXPECT_TRUE(seen);
  EXPECT_GT(atStart, 0);
  EXPECT_GT(atLow, 0);
  // Both sizes start at -1, so the two checks above rule out a callback that left early before
  // this comparison counts.
  EXPECT_LT(atLow, atStart);
  // Below 10 MB the size shows in bytes up to 1023, then in whole KB.
  EXPECT_EQ(sizeText, atLow < 1024 ? std::to_string(atLow) + " bytes" : std::to_string(atLow / 1024) + " KB");
  // The uncompressed size is 64 * 48 pixels * 3 bytes = 9216.
  EXPECT_EQ(originalText, "9,216 bytes");
  EXPECT_EQ(resultWidth, 64);
  EXPECT_EQ(io.Params()->JPEG_Quality, 20);
  EXPECT_EQ(io.Params()->FileType, ioJPEG);

  testing::TempFolder folder("vxiop");
  const std::string file = folder.path("q.jpg");
  io.SaveToFile(file, ioJPEG);
  std::string quality;
  ASSERT_TRUE(testing::runProgram({testing::imageMagickConvert(), file, "-format", "%Q", "info:"}, &quality));
  EXPECT_EQ(quality, "20");
}

TEST_F(IOPreviews, CancelKeepsParamsAndApplyStays) {
  io.SetPreviewsParams(TIOPreviewsParams{ioppApplyButton});
  bool seen = false;
  // Each flag starts at the opposite of what is expected, so a callback that never ran fails the
  // test.
  bool applyShown = false, locked = true;
  whenShown(
      io,
      [&](TfIOPreviews& form) {
        auto* apply = control<QPushButton>(form, "btnApply");
        applyShown = apply->isVisible();
        locked = control<QCheckBox>(form, "chkLockPreview")->isChecked();
        control<QSpinBox>(form, "edtJPEGQuality")->setValue(50);
        EXPECT_TRUE(apply->isEnabled());
        apply->click();
        // This edit comes after Apply and is dropped by Cancel: 50 stays in the parameters, 30
        // never reaches them, and DoPreviews still returns false.
        control<QSpinBox>(form, "edtJPEGQuality")->setValue(30);
        control<QPushButton>(form, "btnCancel")->click();
      },
      seen);
  EXPECT_FALSE(io.DoPreviews(TPreviewParams{ppJPEG}));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(applyShown);
  EXPECT_FALSE(locked);
  EXPECT_EQ(io.Params()->JPEG_Quality, 50);
}

// Pages picked by the page set, and the choices that map list entries to
// bits and samples.
TEST_F(IOPreviews, PagesAndColourChoices) {
  bool seen = false;
  int pages = 0;
  whenShown(
      io,
      [&](TfIOPreviews& form) {
        pages = control<QTabWidget>(form, "PageControl1")->count();
        auto* tabs = control<QTabWidget>(form, "PageControl1");
        tabs->setCurrentWidget(formWidget(form)->findChild<QWidget*>(QStringLiteral("TabSheetBMP1")));
        EXPECT_EQ(form.ActivePage(), pageBMP);
        // Entry 4 stands for 24-bit colour, which OK writes as 8 bits for each of 3 samples.
        formWidget(form)->findChild<QComboBox*>(QStringLiteral("cmbBMPColors"))->setCurrentIndex(4);
        control<QPushButton>(form, "btnOK")->click();
      },
      seen);
  ASSERT_TRUE(io.DoPreviews(TPreviewParams{ppJPEG, ppBMP, ppPNG}));
  EXPECT_EQ(pages, 3);
  // The type began as ioJPEG; OK takes it from the page that is active at that moment.
  EXPECT_EQ(io.Params()->FileType, ioBMP);
  EXPECT_EQ(io.Params()->BitsPerSample, 8);
  EXPECT_EQ(io.Params()->SamplesPerPixel, 3);
}

// A click on the PNG background's colour button asks for a colour (a
// 24-bit result has no palette, so the colour dialog); OK writes it.
TEST_F(IOPreviews, ColourButtonWritesTheBackgroundOnOk) {
  io.Params()->FileType = ioPNG;
  io.Params()->BitsPerSample = 8;
  io.Params()->SamplesPerPixel = 3;
  io.Params()->PNG_Background = TRGB{0, 0, 0};
  bool seen = false, colourAsked = false;
  whenShown(
      io,
      [&](TfIOPreviews& form) {
        EXPECT_EQ(form.ActivePage(), pagePNG);
        auto* button = control<QWidget>(form, "btnPNGBackground");
        ASSERT_NE(button, nullptr);
        // The answer must be armed before the press is sent, because sendEvent handles the press
        // at once and the colour dialog opens within it.
        testing::answerModalDialog<QColorDialog>(
            [](QColorDialog& d) {
              d.setCurrentColor(QColor(0x12, 0x34, 0x56));
              d.accept();
            },
            colourAsked);
        const QPointF at(5, 5);
        // No release follows, so the press alone has to bring up the dialog.
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        control<QPushButton>(form, "btnOK")->click();
      },
      seen);
  ASSERT_TRUE(io.DoPreviews(TPreviewParams{ppPNG}));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(colourAsked);
  EXPECT_EQ(io.Params()->FileType, ioPNG);
  // The background started as black, so a match shows that the chosen colour went through the
  // button and OK into the parameters.
  EXPECT_EQ(io.Params()->PNG_Background, VXColorToRGB(VXMakeColor(0x12, 0x34, 0x56)));
}

TEST_F(IOPreviews, NoDialogCases) {
  // A file type without a page shows nothing; the image is 24-bit by then.
  TVXBitmap* image = io.VXBitmap();
  ASSERT_TRUE(image->Allocate(8, 8, vx8p));
  io.Params()->FileType = 0;
  bool seen = false;
  // Should the form appear after all, this cancels it, so the test fails on seen and does not hang
  // in the modal loop.
  whenShown(io, [](TfIOPreviews& form) { form.SetModalResult(mrCancel); }, seen);
  EXPECT_FALSE(io.DoPreviews(TPreviewParams{ppAUTO}));
  EXPECT_FALSE(seen);
  EXPECT_EQ(image->PixelFormat(), vx24RGB);

  // A handler that takes over answers for the dialog and leaves the image.
  ASSERT_TRUE(image->Allocate(8, 8, vx8p));
  // The image was made vx8p again just before, since the first call had turned it into vx24RGB.
  // With Handled set, DoPreviews returns true without that conversion.
  io.OnDoPreviews = [](TObject*, bool& Handled) { Handled = true; };
  EXPECT_TRUE(io.DoPreviews(TPreviewParams{ppALL}));
  EXPECT_EQ(image->PixelFormat(), vx8p);
}

}  // namespace
}  // namespace varnexa
