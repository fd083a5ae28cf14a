// "New Page from Scanner..." end to end with SANE's virtual scanner: the
// source list offers it under both interfaces, the chosen scanner's page
// joins the document (checked with qpdf and pdfimages), and cancelling adds
// nothing.


#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "platform/widgets/application.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/acquire_form.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "wizard/umain.h"
#include "wizard_test_support.h"

namespace varnexa::testing {
namespace {

class WizardScannerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    VXPackInitialize();
    Application()->Initialize();
  }
  static void TearDownTestSuite() { VXPackFinalize(); }

  // Count virtual scanners alone, with a colour pattern at 25 dpi; no
  // scanner is no backend (the test backend cannot start without a device).
  static void useScanners(int Count) {
    if (Count == 0) configureSane("");
    else
      configureSane("test\n", "number_of_devices " + std::to_string(Count) +
                                  "\ntest-picture \"Color pattern\"\nresolution 25\n");
  }

  void SetUp() override {
    Application()->OnException = [this](TObject*, const std::exception& E) { errors.push_back(E.what()); };
  }

  void startWizard(const std::string& Pdf) {
    form = std::make_unique<TMainForm>(nullptr);
    form->DoCreate();
    form->Show();
    activate(form.get());
    ASSERT_TRUE(processEventsUntil([&] { return !form->TabSheet2->TabVisible(); }));
    click(form->Page1Next);
    typeInto(form->edtFilename, Pdf);
    click(form->Page2Next);
  }

  void TearDown() override {
    form.reset();
    Application()->OnException = nullptr;
  }

  TempFolder folder{"vxwizscan"};
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> errors;
};

TEST_F(WizardScannerTest, CancelledSourceListAddsNoPage) {
  useScanners(1);
  const std::string pdf = folder.path("cancelled.pdf");
  startWizard(pdf);
  bool seen = false;
  answerAcquireFormSoon([](TVXAcquireForm& Form) { pressButton(Form.btnCancel()); }, &seen);
  click(form->btnNewAcquire);
  EXPECT_TRUE(seen);
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(qpdfAccepts(pdf));
  EXPECT_EQ(qpdfPageCount(pdf), 0);
}

TEST_F(WizardScannerTest, WithoutScannersTheUserIsToldSo) {
  useScanners(0);
  const std::string pdf = folder.path("none.pdf");
  startWizard(pdf);
  std::string shownText;
  closeMessageBoxSoon(&shownText);
  click(form->btnNewAcquire);
  EXPECT_EQ(shownText, "No acquisition devices could be located on your computer.");
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(qpdfPageCount(pdf), 0);
}

TEST_F(WizardScannerTest, ScannedPageJoinsTheDocument) {
  useScanners(2);
  const std::string pdf = folder.path("scanned.pdf");
  startWizard(pdf);
  std::vector<std::string> offered;
  bool seen = false;
  answerAcquireFormSoon(
      [&](TVXAcquireForm& Form) {
        TStrings* items = Form.lbxSources()->Items();
        for (int32_t i = 0; i < items->Count(); ++i) offered.push_back(items->Strings(i));
        // The second scanner as WIA offers it.
        int32_t wia = -1;
        for (int32_t i = 0; i < items->Count(); ++i)
          if (items->Strings(i).ends_with("(test:1)||1||WIA||SCN")) wia = i;
        Form.lbxSources()->SetItemIndex(wia);
        Form.lbxSourcesClick(&Form);
        pressButton(Form.btnOK());
      },
      &seen);
  click(form->btnNewAcquire);
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_TRUE(seen);
  // Each virtual scanner once through TWAIN and once through WIA.
  int twain = 0, wia = 0;
  for (const std::string& s : offered) {
    if (s.ends_with("||TWN||SCN") || s.ends_with("||TWN||---")) ++twain;
    if (s.ends_with("||WIA||SCN")) ++wia;
  }
  EXPECT_EQ(twain, 2);
  EXPECT_EQ(wia, 2);

  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(qpdfAccepts(pdf));
  EXPECT_EQ(qpdfPageCount(pdf), 1);
  // 80 by 100 mm at 25 dpi, in colour.
  const std::vector<std::string> width = pdfImageColumn(pdf, 3), height = pdfImageColumn(pdf, 4);
  ASSERT_EQ(width.size(), 1u);
  ASSERT_EQ(height.size(), 1u);
  EXPECT_NEAR(std::stoi(width[0]), 80 / 25.4 * 25, 1.0);
  EXPECT_NEAR(std::stoi(height[0]), 100 / 25.4 * 25, 1.0);
  EXPECT_EQ(pdfImageColumn(pdf, 5), (std::vector<std::string>{"rgb"}));
}

}  // namespace
}  // namespace varnexa::testing
