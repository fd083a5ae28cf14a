// The printer object over the system's printers: the list the widget half's
// backend gives (none on a machine without a print server), and a stand-in
// backend that records what a job hands to the output device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/printer.h"
#include "platform/widgets/application.h"

namespace varnexa {
namespace {

// What the stand-in backend saw of its one job.
struct RecordedJob {
  bool opened = false;
  PrintJobSettings settings;
  std::vector<std::pair<int32_t, int32_t>> pages;  // width x height of each page
  bool finished = false;
  bool cancelled = false;
};

RecordedJob& recorded() {
  static RecordedJob job;
  return job;
}

class RecordingOutput : public PrinterOutput {
public:
  void AddPage(const uint8_t*, int32_t Width, int32_t Height, int64_t) override {
    recorded().pages.emplace_back(Width, Height);
  }
  bool Finish() override {
    recorded().finished = true;
    return true;
  }
  void Cancel() override { recorded().cancelled = true; }
};

// Two printers, the second the default; "Letter printer" has US letter
// paper, the other none known. Jobs on "Offline" cannot start.
const PrinterBackendHooks& standInBackend() {
  static const PrinterBackendHooks hooks = [] {
    PrinterBackendHooks h;
    h.PrinterNames = [] { return std::vector<std::string>{"Offline", "Letter printer"}; };
    h.DefaultPrinterName = [] { return std::string("Letter printer"); };
    h.DefaultPaper = [](const std::string& Name, double& W, double& H) {
      if (Name != "Letter printer") return false;
      W = 8.5;
      H = 11;
      return true;
    };
    h.OpenJob = [](const PrintJobSettings& Settings) -> std::unique_ptr<PrinterOutput> {
      if (Settings.PrinterName == "Offline") return nullptr;
      recorded() = RecordedJob{};
      recorded().opened = true;
      recorded().settings = Settings;
      return std::make_unique<RecordingOutput>();
    };
    return h;
  }();
  return hooks;
}

class PrinterBackend : public ::testing::Test {
protected:
  void SetUp() override {
    Application()->Initialize();
    fInstalled = printerBackend();
  }
  void TearDown() override { installPrinterBackend(fInstalled); }
  PrinterBackendHooks fInstalled;
};

// The widget half's backend is installed with it; asking a machine without
// a print server for its printers gives the PDF-file printer alone (or the
// real ones after it), never a failure.
TEST_F(PrinterBackend, SystemPrintersAfterThePdfFilePrinter) {
  ASSERT_NE(printerBackend().PrinterNames, nullptr);
  TPrinter printer;
  const std::vector<std::string> names = printer.Printers();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "PDF file");
  const int32_t def = printer.DefaultPrinterIndex();
  EXPECT_GE(def, 0);
  EXPECT_LT(def, int32_t(names.size()));
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterIndex(), def);
  EXPECT_NO_THROW(printer.ResetDevice());
}

TEST_F(PrinterBackend, ChoosingAPrinterTakesItsPaperAndTheJobGetsTheSettings) {
  installPrinterBackend(standInBackend());
  TPrinter printer;
  EXPECT_EQ(printer.Printers(), (std::vector<std::string>{"PDF file", "Offline", "Letter printer"}));
  EXPECT_EQ(printer.DefaultPrinterIndex(), 2);
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterName(), "Letter printer");
  EXPECT_DOUBLE_EQ(printer.PaperWidth(), 8.5);
  EXPECT_DOUBLE_EQ(printer.PaperHeight(), 11);
  printer.SetResolution(20);
  printer.SetOrientation(poLandscape);
  printer.SetCopies(3);
  printer.Title = "job";
  printer.BeginDoc();
  printer.NewPage();
  printer.EndDoc();
  const RecordedJob& job = recorded();
  EXPECT_TRUE(job.opened);
  EXPECT_EQ(job.settings.PrinterName, "Letter printer");
  EXPECT_EQ(job.settings.Copies, 3);
  EXPECT_EQ(job.settings.Orientation, poLandscape);
  EXPECT_EQ(job.settings.Resolution, 20);
  EXPECT_EQ(job.settings.Title, "job");
  // Two landscape letter pages at 20 dots per inch.
  EXPECT_EQ(job.pages, (std::vector<std::pair<int32_t, int32_t>>{{220, 170}, {220, 170}}));
  EXPECT_TRUE(job.finished);
  EXPECT_FALSE(job.cancelled);
}

TEST_F(PrinterBackend, FailuresAreReportedNotSwallowed) {
  installPrinterBackend(standInBackend());
  TPrinter printer;
  // A printer whose job cannot start: BeginDoc fails and nothing prints.
  printer.SetPrinterIndex(1);
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_FALSE(printer.Printing());
  // Its paper is unknown: the previous paper stays.
  EXPECT_DOUBLE_EQ(printer.PaperWidth(), 8.27);
  EXPECT_THROW(printer.SetCopies(0), EPrinter);
  EXPECT_THROW(printer.SetPrinterIndex(3), EPrinter);
  // Aborting drops the job at the device.
  printer.SetPrinterIndex(2);
  printer.BeginDoc();
  EXPECT_THROW(printer.SetPrinterIndex(0), EPrinter);
  printer.Abort();
  EXPECT_TRUE(recorded().cancelled);
  EXPECT_FALSE(recorded().finished);
  // The chosen printer goes away: resetting it fails, as when no printer is
  // configured.
  installPrinterBackend(PrinterBackendHooks{});
  EXPECT_EQ(printer.Printers(), std::vector<std::string>{"PDF file"});
  EXPECT_THROW(printer.ResetDevice(), EPrinter);
}

}  // namespace
}  // namespace varnexa
