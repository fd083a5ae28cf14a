// Every fixed-size caption of the wizard and of the pack's forms shows whole
// in the fonts of this desktop: each form is opened the way a program opens
// it, and once it is on screen every control on it (every page, shown or
// not) is measured.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vxxAcquireForm.h"
#include "foundation/pack_startup.h"
#include "foundation/ui/palette_dialog.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/printer.h"
#include "platform/widgets/application.h"
#include "tests/support/caption_fit_check.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "uikit/print_forms.h"
#include "wizard/umain.h"

namespace varnexa {
namespace {

using testing::clippedCaptions;

std::string walkJoined(const std::vector<std::string>& Lines) {
  std::string all;
  for (const std::string& line : Lines) all += "  " + line + "\n";
  return all;
}

// Opens a modal form with Open; once it is on screen its captions are
// measured and it is cancelled. Seen tells the form appeared.
void walkModal(const std::function<void()>& Open, bool& Seen) {
  Seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TCustomForm* form = activeCustomForm();
    if (form == nullptr || !form->Modal() || !form->Visible()) return;
    poll.stop();
    Seen = true;
    // What the window system does to a new window (fitting it to the
    // screen, the resize that follows) lands before the measuring.
    QCoreApplication::processEvents();
    EXPECT_EQ(walkJoined(clippedCaptions(*form)), "") << form->Name() << ", client area " << form->ClientWidth() << " x " << form->ClientHeight();
    form->SetModalResult(mrCancel);
  });
  poll.start();
  Open();
  poll.stop();
}

class CaptionWalk : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    VXPackInitialize();
    Application()->Initialize();
  }
  static void TearDownTestSuite() { VXPackFinalize(); }

  void SetUp() override {
    ASSERT_TRUE(io.VXBitmap()->Allocate(60, 40, 0x3050F0, 255));
    io.SetResetPrinter(false);
    printer.SetPaperSize(4, 6);
    printer.SetResolution(50);
    printer.SetOutputFileName(folder.path("out.pdf"));
    previous = SetPrinter(&printer);
  }
  void TearDown() override { SetPrinter(previous == &printer ? nullptr : previous); }

  void expectModalFits(const char* What, const std::function<void()>& Open) {
    SCOPED_TRACE(What);
    bool seen = false;
    walkModal(Open, seen);
    EXPECT_TRUE(seen);
  }

  testing::TempFolder folder{"vxcaptions"};
  TVarnexaIO io{nullptr};
  TPrinter printer;
  TPrinter* previous = nullptr;
};

// The wizard's four pages, as the program shows them.
TEST_F(CaptionWalk, Wizard) {
  TMainForm form(nullptr);
  form.DoCreate();
  form.Show();
  EXPECT_EQ(walkJoined(clippedCaptions(form)), "");
}

// The single-image front end's dialogs: both print forms, the printer
// set-up and the save-parameters preview in its full and simplified forms.
TEST_F(CaptionWalk, SingleImageDialogs) {
  expectModalFits("print dialog", [&] { (void)io.DoPrintPreviewDialog(vxdtDialog); });
  expectModalFits("full-size print form", [&] { (void)io.DoPrintPreviewDialog(vxdtMaxi); });
  expectModalFits("printer set-up", [&] { (void)TPrinterSetupDialog(nullptr).Execute(); });
  io.Params()->FileType = ioJPEG;
  io.SetSimplifiedParamsDialogs(false);
  expectModalFits("save parameters", [&] { (void)io.DoPreviews(TPreviewParams{ppALL}); });
  io.SetSimplifiedParamsDialogs(true);
  expectModalFits("simplified save parameters", [&] { (void)io.DoPreviews(TPreviewParams{ppALL}); });
}

TEST_F(CaptionWalk, FileDialogs) {
  expectModalFits("open dialog", [&] { (void)io.ExecuteOpenDialog(); });
  expectModalFits("save dialog", [&] { (void)io.ExecuteSaveDialog(); });
}

// The multi-image front end's print form and contact sheets.
TEST_F(CaptionWalk, MultiImageDialogs) {
  TVXMultiBitmap list;
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(60, 40, 0x30F030, 255));
  list.AppendImage(&image);
  std::unique_ptr<TVarnexaMIO> mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  expectModalFits("multi-image print form", [&] { (void)mio->DoPrintPreviewDialog(); });
  expectModalFits("contact sheets", [&] { (void)mio->DoSavePreviewDialog(); });
}

TEST_F(CaptionWalk, SourceListAndPalette) {
  {
    TVXAcquireForm form(nullptr);
    form.DoCreate();
    form.Show();
    EXPECT_EQ(walkJoined(clippedCaptions(form)), "");
  }
  TRGB palette[16] = {};
  TVarnexaPaletteDialog dialog(nullptr);
  dialog.SetPalette(palette[0], 16);
  expectModalFits("palette", [&] { (void)dialog.Execute(); });
}

}  // namespace
}  // namespace varnexa
