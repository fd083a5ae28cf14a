// "New Page from Scanner..." end to end with SANE's virtual scanner: the
// source list offers it under both interfaces, TWAIN first, without holding
// any device open; the chosen scanner's page joins the document (checked
// with qpdf and pdfimages, and pixel for pixel against scanimage); a scanner
// held elsewhere is reported; cancelling adds nothing.


#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "platform/devices/sane_device.h"
#include "platform/widgets/application.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/acquire_form.h"
#include "tests/support/files.h"
#include "tests/support/sane_test_devices.h"
#include "tests/support/tools.h"
#include "wizard/umain.h"
#include "wizard_test_support.h"

namespace varnexa::testing {
namespace {

// A binary PPM or PGM file: its size and samples (8 bits each).
struct Netpbm {
  int width = 0, height = 0, channels = 0;
  std::string samples;
};

Netpbm readNetpbm(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  Netpbm image;
  std::string magic;
  in >> magic;
  if (magic != "P6" && magic != "P5") {
    ADD_FAILURE() << File << " is not a binary PPM or PGM file";
    return {};
  }
  image.channels = magic == "P6" ? 3 : 1;
  int values[3] = {0, 0, 0};
  for (int& v : values) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> v;
  }
  in.get();
  image.width = values[0];
  image.height = values[1];
  EXPECT_EQ(values[2], 255) << File;
  image.samples.resize(size_t(image.width) * image.height * image.channels);
  in.read(image.samples.data(), std::streamsize(image.samples.size()));
  EXPECT_TRUE(in) << File << " is cut short";
  return image;
}

class WizardScannerTest : public PackSuite {
protected:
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

// One virtual scanner, offered under TWAIN first and then under WIA; the
// preselected entry (TWAIN's default source) is taken as it stands.
TEST_F(WizardScannerTest, PreselectedTwainEntryAddsThePageScanimageScans) {
  useScanners(1);
  const std::string pdf = folder.path("preselected.pdf");
  startWizard(pdf);
  std::vector<std::string> offered;
  std::string preselected;
  std::vector<std::string> stillOpen;
  bool seen = false;
  answerAcquireFormSoon(
      [&](TVXAcquireForm& Form) {
        TStrings* items = Form.lbxSources()->Items();
        for (int32_t i = 0; i < items->Count(); ++i) offered.push_back(items->Strings(i));
        preselected = Form.SelectedSource();
        // Listing the sources left the device closed: anyone can open it.
        SaneDevice other;
        if (!other.open("test:0")) stillOpen.push_back(other.lastError());
        pressButton(Form.btnOK());
      },
      &seen);
  click(form->btnNewAcquire);
  ASSERT_TRUE(seen);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(stillOpen.empty()) << stillOpen.front();
  // The sources' names and order: the TWAIN source under its product name,
  // then the WIA device under its device name.
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], "test:0||0||TWN||---");
  EXPECT_TRUE(offered[1].ends_with("(test:0)||0||WIA||SCN")) << offered[1];
  EXPECT_EQ(preselected, offered[0]);
  // The wizard has the focus back, still on its pages.
  EXPECT_EQ(activeCustomForm(), form.get());
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet3);

  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_TRUE(qpdfAccepts(pdf));
  ASSERT_EQ(qpdfPageCount(pdf), 1);
  ASSERT_TRUE(runProgram({"pdfimages", pdf, folder.path("page")}));
  const Netpbm page = readNetpbm(folder.path("page-000.ppm"));
  const std::string reference = folder.path("reference.pnm");
  std::string log;
  ASSERT_TRUE(runScanimage({"-d", "test:0", "--mode", "Gray", "--format=pnm", "-o", reference}, &log)) << log;
  Netpbm scanned = readNetpbm(reference);
  // The device scans grey, as it is configured; the document keeps pages
  // as 24-bit colour (AddPage).
  EXPECT_EQ(scanned.channels, 1);
  if (scanned.channels == 1) {
    std::string rgb;
    for (char v : scanned.samples) rgb.append(3, v);
    scanned.samples = rgb;
    scanned.channels = 3;
  }
  ASSERT_GT(scanned.width, 0);
  EXPECT_EQ(page.width, scanned.width);
  EXPECT_EQ(page.height, scanned.height);
  EXPECT_EQ(page.channels, scanned.channels);
  size_t differing = 0, first = page.samples.size();
  for (size_t i = 0; i < std::min(page.samples.size(), scanned.samples.size()); ++i)
    if (page.samples[i] != scanned.samples[i] && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << "the page's samples differ from scanimage's, from sample " << first << " on: "
                           << int(uint8_t(page.samples[first])) << " against "
                           << int(uint8_t(scanned.samples[first]));
}

// A scanner that another program holds cannot be opened: the wizard says
// so, adds nothing and stays on its pages.
TEST_F(WizardScannerTest, BusyScannerIsReportedAndAddsNoPage) {
  useScanners(1);
  const std::string pdf = folder.path("busy.pdf");
  startWizard(pdf);
  SaneDevice holder;
  ASSERT_TRUE(holder.open("test:0")) << holder.lastError();
  bool seen = false;
  answerAcquireFormSoon([](TVXAcquireForm& Form) { pressButton(Form.btnOK()); }, &seen);
  click(form->btnNewAcquire);
  ASSERT_TRUE(seen);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "The scanner \"test:0\" is busy or could not be opened: Source is connected to maximum "
                       "supported number of applications.");
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet3);
  holder.close();
  errors.clear();

  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(qpdfAccepts(pdf));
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
