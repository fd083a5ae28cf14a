// The acquisition front end: the raw device string, choosing a source (by
// text, by name, through the source list), the scan settings mapped onto WIA
// and one acquisition into an image or page by page, with SANE's virtual
// scanners behind WIA.

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "acquisition/acquisition_module.h"
#include "acquisition/vxtwain.h"
#include "acquisition/vxwia.h"
#include "acquisition/vxxAcquire.h"
#include "acquisition/vxxAcquireForm.h"
#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/devices/sane_device.h"
#include "platform/devices/wia_devices_p.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/std_controls.h"
#include "tests/acquire_frontend/front_end_fixture.h"
#include "tests/acquire_frontend/sane_environment.h"
#include "tests/support/acquire_form.h"
#include "tests/support/event_loop.h"
#include "tests/support/sane_test_devices.h"

namespace varnexa {
namespace {

TEST(RawDeviceString, TextFormRoundTripsAndRejectsMalformedTexts) {
  struct Case {
    TVXAcquireSource source;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{
           {{vxaTwain, 0, "Office Flatbed", vxadScanner}, "Office Flatbed||0||TWN||SCN"},
           {{vxaWIA, 2, "Pocket Camera", vxadCamera}, "Pocket Camera||2||WIA||CAM"},
           {{vxaDCIM, 1, "Removable Disk (E:)", vxadDrive}, "Removable Disk (E:)||1||DCM||DRV"},
           {{vxaWIA, -3, "", vxadDevice}, "||-3||WIA||DEV"},
           {{vxaNone, -1, "", vxadUnknown}, "||-1||---||---"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AcquireSourceToStr(c.source), c.text);
    EXPECT_TRUE(IsAcquireSourceStr(c.text));
    // The empty source's API tag is no API: parsing gives the empty source.
    EXPECT_EQ(StrToAcquireSource(c.text), c.source);
  }
  // Tags are read without regard to case.
  EXPECT_EQ(StrToAcquireSource("Flat||4||twn||scn"), (TVXAcquireSource{vxaTwain, 4, "Flat", vxadScanner}));
  EXPECT_EQ(StrToAcquireSource(""), TVXAcquireSource{});
  for (const char* bad : {"A||B||x||WIA||SCN", "Name||x1||WIA||SCN", "NoSeparator||WIA||SCN", "WIA||SCN"}) {
    SCOPED_TRACE(bad);
    try {
      (void)StrToAcquireSource(bad);
      ADD_FAILURE() << "accepted";
    } catch (const EVXException& e) {
      EXPECT_STREQ(e.what(), "Invalid Raw Device String");
    }
  }
  EXPECT_FALSE(IsAcquireSourceStr("x||0||WIA|SCN"));
  EXPECT_FALSE(IsAcquireSourceStr("a||WIA||SCN"));  // 11 characters
  EXPECT_TRUE(IsAcquireSourceStr("ab||WIA||SCN"));
}

// A front end made the way the input/output front end makes it.
class FrontEnd : public testing::FrontEndTest<> {
protected:
  void SetUp() override {
    testing::FrontEndTest<>::SetUp();
    io = std::make_unique<TVarnexaIO>(nullptr);
    params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams());
    ASSERT_NE(params, nullptr);
  }
  std::unique_ptr<TVarnexaIO> io;
  TVXAcquireParams* params = nullptr;
};

// The index of the item that ends with Tail, -1 for none.
int32_t indexEndingWith(TStrings* Items, const std::string& Tail) {
  for (int32_t i = 0; i < Items->Count(); ++i)
    if (Items->Strings(i).ends_with(Tail)) return i;
  return -1;
}

// No one holds the device: another program could open it now.
bool nobodyHolds(const char* Device) {
  SaneDevice other;
  return other.open(Device);
}

TEST_F(FrontEnd, ListsFindsAndSelectsSourcesOfBothInterfaces) {
  TStringList wiaNames;
  params->FillListWithSources(&wiaNames, TVXAcquireApis{vxaWIA}, true);
  ASSERT_EQ(wiaNames.Count(), 2);
  EXPECT_TRUE(wiaNames.Strings(1).ends_with("(test:1)"));
  TStringList twainNames;
  params->FillListWithSources(&twainNames, TVXAcquireApis{vxaTwain}, true);
  ASSERT_EQ(twainNames.Count(), 2);
  EXPECT_EQ(twainNames.Strings(1), "test:1");

  // Both interfaces: sorted raw strings.
  TStringList raw;
  params->FillListWithSources(&raw, {}, false);
  ASSERT_EQ(raw.Count(), 4);
  EXPECT_EQ(raw.Strings(0), wiaNames.Strings(0) + "||0||WIA||SCN");
  EXPECT_EQ(raw.Strings(1), wiaNames.Strings(1) + "||1||WIA||SCN");
  EXPECT_EQ(raw.Strings(3), "test:1||1||TWN||---");

  // Before any selection the TWAIN default source stands in: asking for the
  // interface stores nothing, asking for the source selects it.
  EXPECT_EQ(params->SelectedSourceApi(), vxaTwain);
  EXPECT_EQ(params->SelectedSource(), (TVXAcquireSource{vxaTwain, 0, "test:0", vxadUnknown}));

  // A raw string selects by its index, whatever the name in it says.
  ASSERT_TRUE(params->SetSourceByStr("Another name||1||WIA||SCN"));
  EXPECT_EQ(params->SelectedSource(), (TVXAcquireSource{vxaWIA, 1, wiaNames.Strings(1), vxadScanner}));
  // A plain name is looked up, TWAIN first.
  ASSERT_TRUE(params->SetSourceByStr(wiaNames.Strings(0)));
  EXPECT_EQ(params->SelectedSource().Location, 0);
  EXPECT_EQ(io->SelectedAcquireSource(), (TVXAcquireSource{vxaWIA, 0, wiaNames.Strings(0), vxadScanner}));
  EXPECT_EQ(params->FindSourceByName("test:1"), (TVXAcquireSource{vxaTwain, 1, "test:1", vxadUnknown}));
  EXPECT_EQ(params->FindSourceByName("no such device"), TVXAcquireSource{});
  EXPECT_THROW((void)params->FindSourceByName("A||B||x||WIA||SCN"), EVXException);
  ASSERT_TRUE(params->SetSource(vxaTwain, AcquireLocation{std::string("test:1")}));
  EXPECT_EQ(params->SelectedSource(), (TVXAcquireSource{vxaTwain, 1, "test:1", vxadUnknown}));

  // Neither index nor name: WIA device 0.
  ASSERT_TRUE(params->SetSource(vxaWIA, AcquireLocation{}));
  EXPECT_EQ(params->SelectedSource().Location, 0);
  EXPECT_FALSE(io->SetAcquireSource(vxaWIA, AcquireLocation{int32_t{5}}));
  EXPECT_EQ(params->SelectedSourceApi(), vxaWIA);
  // No camera folder is known: selecting one fails and keeps the API.
  EXPECT_FALSE(params->SetSource(vxaDCIM, AcquireLocation{std::string("Card")}));
  EXPECT_EQ(params->SelectedSourceApi(), vxaWIA);
  EXPECT_FALSE(params->SetSourceByStr(""));
}

TEST_F(FrontEnd, SettingsWithoutAnApiAreFixed) {
  // A front end with no back end attached has no interface to map onto.
  TVXAcquireParams alone(nullptr);
  ASSERT_EQ(alone.SelectedSourceApi(), vxaNone);
  alone.SetPixelType(vxapMonochrome);
  alone.SetXResolution(300);
  alone.SetAcquireFrameEnabled(false);
  EXPECT_EQ(alone.PixelType(), vxapFullColor);
  EXPECT_EQ(alone.BitDepth(), 8);
  EXPECT_EQ(alone.XResolution(), 0);
  EXPECT_TRUE(alone.AcquireFrameEnabled());
  EXPECT_FALSE(alone.VisibleDialog());
  EXPECT_EQ(alone.Rotation(), vxarNone);
  EXPECT_EQ(alone.Orientation(), vxaoPortrait);
  EXPECT_TRUE(alone.IsPixelTypeSupported(vxapOther));
  EXPECT_FALSE(alone.IsPixelTypeSupported(vxapFullColor));
  TVXBitmap bitmap;
  EXPECT_FALSE(alone.Acquire(&bitmap, nullptr, nullptr, false));
}

TEST_F(FrontEnd, SettingsMapOntoWiaProperties) {
  ASSERT_TRUE(params->SetSource(vxaWIA, AcquireLocation{int32_t{0}}));
  TVXWia* wia = params->AttachedWIAParams();
  ASSERT_NE(wia, nullptr);
  auto deviceInt = [&](uint32_t Id) { return std::get<int32_t>(wia->GetDeviceProperty(Id)); };

  // Reals are cut toward zero. The virtual scanner has one resolution for
  // both directions.
  params->SetXResolution(299.9);
  EXPECT_EQ(params->XResolution(), 299);
  params->SetYResolution(150);
  EXPECT_EQ(params->XResolution(), 150);

  for (TVXAcquirePixelType type : {vxapMonochrome, vxap8BitGrayScale, vxap16BitGrayScale, vxapFullColor,
                                   vxapFullColor16}) {
    SCOPED_TRACE(int(type));
    EXPECT_TRUE(params->IsPixelTypeSupported(type));
    params->SetPixelType(type);
    EXPECT_EQ(params->PixelType(), type);
  }
  EXPECT_EQ(params->BitDepth(), 48);

  // The feeder replaces the flatbed and back; duplex is not offered.
  params->SetFeederEnabled(true);
  EXPECT_TRUE(params->FeederEnabled());
  EXPECT_EQ(deviceInt(3088) & 3, 1);
  params->SetAutoFeed(true);
  EXPECT_TRUE(params->AutoFeed());
  EXPECT_EQ(deviceInt(3088) & 3, 1);
  params->SetFeederEnabled(false);
  EXPECT_EQ(deviceInt(3088) & 3, 2);
  EXPECT_TRUE(params->AutoFeed());
  EXPECT_FALSE(params->DuplexSupported());
  EXPECT_FALSE(params->PaperDetectable());

  // The frame in inches from the bed's edges: at 254 dpi a whole millimetre
  // is 10 pixels, which the device keeps exactly.
  params->SetXResolution(254);
  params->SetYResolution(254);
  EXPECT_NEAR(params->PhysicalWidth(), 7.874, 1e-9);
  EXPECT_EQ(params->PhysicalWidthPixels(), 1999);
  params->SetAcquireFrameLeft(1.0);  // 254 px: 25.4 mm
  params->SetAcquireFrameTop(0.5);
  params->SetAcquireFrameRight(0);   // to the right edge of the bed
  EXPECT_NEAR(params->AcquireFrameLeft(), 1.0, 0.02);
  EXPECT_NEAR(params->AcquireFrameTop(), 0.5, 0.02);
  EXPECT_NEAR(params->AcquireFrameRight(), 0, 0.02);
  EXPECT_TRUE(params->AcquireFrameEnabled());

  // Settings the scanner does not have read as their neutral values.
  params->SetRotation(vxar180CW);
  EXPECT_EQ(params->Rotation(), vxarNone);
  params->SetOrientation(vxaoLandscape);
  EXPECT_EQ(params->Orientation(), vxaoPortrait);

  // The visible-dialog setting of WIA is the front end's own.
  EXPECT_TRUE(params->VisibleDialog());
  params->SetVisibleDialog(false);
  EXPECT_FALSE(params->VisibleDialog());
}

TEST_F(FrontEnd, SettingsMapOntoTwainParameters) {
  ASSERT_TRUE(params->SetSource(vxaTwain, AcquireLocation{int32_t{0}}));
  auto* twain = dynamic_cast<TVXTwainParams*>(io->TwainParams());
  ASSERT_NE(twain, nullptr);
  params->SetXResolution(150);
  EXPECT_EQ(twain->XResolution()->CurrentValue(), 150);
  EXPECT_EQ(params->XResolution(), 150);
  // The virtual scanner states its depth per channel (1, 8, 16).
  for (auto [type, pixelType, depth] : std::vector<std::tuple<TVXAcquirePixelType, int32_t, int32_t>>{
           {vxap8BitGrayScale, 1, 8}, {vxapFullColor, 2, 8}, {vxapFullColor16, 2, 16}, {vxap16BitGrayScale, 1, 16}}) {
    SCOPED_TRACE(int(type));
    EXPECT_TRUE(params->IsPixelTypeSupported(type));
    params->SetPixelType(type);
    EXPECT_EQ(twain->PixelType()->CurrentValue(), pixelType);
    EXPECT_EQ(twain->BitDepth()->CurrentValue(), depth);
    EXPECT_EQ(params->PixelType(), type);
  }
  // Rotation in degrees, either way round.
  twain->Rotation()->SetCurrentValue(-90);
  EXPECT_EQ(params->Rotation(), vxar270CW);
  params->SetRotation(vxar180CW);
  EXPECT_EQ(twain->Rotation()->CurrentValue(), 180);
  EXPECT_EQ(params->Rotation(), vxar180CW);
  params->SetOrientation(vxaoLandscape);
  EXPECT_EQ(twain->Orientation()->CurrentValue(), 3);
  EXPECT_EQ(params->Orientation(), vxaoLandscape);
  params->SetFeederEnabled(true);
  EXPECT_TRUE(twain->FeederEnabled());
  params->SetDuplexEnabled(true);
  EXPECT_TRUE(twain->DuplexEnabled());
  params->SetAcquireFrameRight(1.25);
  EXPECT_EQ(twain->AcquireFrameRight(), 1.25);
  EXPECT_EQ(params->AcquireFrameRight(), 1.25);
  params->SetVisibleDialog(false);
  EXPECT_FALSE(twain->VisibleDialog());
}

TEST_F(FrontEnd, AcquiresOneImageThroughTwain) {
  ASSERT_TRUE(params->SetSource(vxaTwain, AcquireLocation{int32_t{1}}));
  params->SetVisibleDialog(false);
  params->SetPixelType(vxapFullColor);
  params->SetXResolution(30);
  params->SetYResolution(30);
  ASSERT_TRUE(io->Acquire(true));
  EXPECT_NEAR(io->VXBitmap()->Width(), 80 / 25.4 * 30, 1.0);
  EXPECT_EQ(io->VXBitmap()->PixelFormat(), vx24RGB);
  EXPECT_EQ(io->Params()->DpiX(), 30);
}

TEST_F(FrontEnd, AcquiresOneImageIntoTheFrontEnd) {
  ASSERT_TRUE(io->SetAcquireSource(vxaWIA, AcquireLocation{int32_t{1}}));
  params->SetPixelType(vxapFullColor);
  params->SetXResolution(30);
  params->SetYResolution(30);
  int events = 0;
  io->OnAcquireBitmap = [&](TObject* Sender, TVXBitmap* Bitmap, int32_t DpiX, int32_t, bool&) {
    ++events;
    EXPECT_EQ(Sender, io.get());
    EXPECT_EQ(Bitmap, io->VXBitmap());
    EXPECT_EQ(DpiX, 30);
  };
  ASSERT_TRUE(io->Acquire(true));
  EXPECT_EQ(events, 1);
  EXPECT_GT(io->VXBitmap()->Width(), 0);
  EXPECT_EQ(io->VXBitmap()->PixelFormat(), vx24RGB);
  EXPECT_EQ(io->Params()->DpiX(), 30);
  EXPECT_EQ(io->Params()->DpiY(), 30);
  EXPECT_EQ(io->Params()->Width, io->VXBitmap()->Width());
}

TEST_F(FrontEnd, AcquiresPageByPageFromTheFeederOnly) {
  ASSERT_TRUE(params->SetSource(vxaWIA, AcquireLocation{int32_t{0}}));
  params->SetVisibleDialog(false);
  int pages = 0;
  auto count = [&](TVXBitmap* Bitmap, TObject*&, int32_t, int32_t) {
    ++pages;
    EXPECT_GT(Bitmap->Width(), 0);
  };
  // The flatbed gives one page.
  params->SetFeederEnabled(false);
  ASSERT_TRUE(params->Acquire(count, nullptr, false));
  EXPECT_EQ(pages, 1);
  // The feeder gives the pages it holds; the front end asks for them all.
  params->SetFeederEnabled(true);
  pages = 0;
  ASSERT_TRUE(params->Acquire(count, nullptr, false));
  EXPECT_GE(pages, 1);
  EXPECT_EQ(std::get<int32_t>(params->AttachedWIAParams()->GetDeviceProperty(3096)), 0);
  // Nothing the front end lent the WIA object is left with it.
  EXPECT_EQ(params->AttachedWIAParams()->ProcessingBitmap, nullptr);
}

// One acquisition, from the choice of the device to its last page, opens
// the device at most once and leaves it free for others however it ends.
TEST_F(FrontEnd, AnAcquisitionOpensTheDeviceOnceAndFreesItOnEveryWayOut) {
  ASSERT_TRUE(params->SetSource(vxaWIA, AcquireLocation{int32_t{0}}));
  params->SetFeederEnabled(true);
  // Empties the virtual feeder, which then holds its 10 sheets again.
  ASSERT_TRUE(params->Acquire([](TVXBitmap*, TObject*&, int32_t, int32_t) {}, nullptr, false));
  enum Ending : uint8_t { everyPage, heldElsewhere, deviceFails, callbackRaises };
  struct Case {
    const char* name;
    Ending ending;
    int pages;
    uint64_t openings;
  };
  for (const Case& c : std::vector<Case>{{"every page of the feeder", everyPage, 10, 1},
                                         {"a device held elsewhere", heldElsewhere, 0, 0},
                                         {"a device failing mid-page", deviceFails, 0, 1},
                                         {"a page callback that raises", callbackRaises, 2, 1}}) {
    SCOPED_TRACE(c.name);
    std::optional<testing::SaneTestDevices> failing;
    if (c.ending == deviceFails)
      failing.emplace(std::vector<std::pair<std::string, std::string>>{
          {"resolution", "25"}, {"read-return-value", "SANE_STATUS_IO_ERROR"}});
    SaneDevice elsewhere;
    if (c.ending == heldElsewhere) {
      ASSERT_TRUE(elsewhere.open("test:0"));
    }
    int pages = 0;
    bool freeDuringPages = false;
    auto onPage = [&](TVXBitmap*, TObject*&, int32_t, int32_t) {
      ++pages;
      freeDuringPages = freeDuringPages || nobodyHolds("test:0");
      if (c.ending == callbackRaises && pages == 2) throw std::runtime_error("page refused");
    };
    const uint64_t before = detail::wiaDeviceOpenings();
    if (c.ending == callbackRaises) {
      EXPECT_THROW((void)params->Acquire(onPage, nullptr, false), std::runtime_error);
    } else {
      EXPECT_EQ(params->Acquire(onPage, nullptr, false), c.ending == everyPage);
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_FALSE(freeDuringPages);
    EXPECT_EQ(detail::wiaDeviceOpenings() - before, c.openings);
    if (c.ending == heldElsewhere) {
      EXPECT_TRUE(params->LastSourceError().ends_with("Device busy")) << params->LastSourceError();
      elsewhere.close();
    }
    EXPECT_TRUE(nobodyHolds("test:0"));
    if (failing) {
      failing.reset();
      testing::useSaneTestScanners();
    }
  }
  // The device that failed and the one that was busy scan again.
  int pages = 0;
  ASSERT_TRUE(params->Acquire([&](TVXBitmap*, TObject*&, int32_t, int32_t) { ++pages; }, nullptr, false));
  EXPECT_GE(pages, 1);
}

// A dialog that fills its controls from the settings and applies them in one
// span opens the device once, and the device is free when the span ends,
// also when the dialog raises. Outside a span each setting opens it once,
// even one made of several properties.
TEST_F(FrontEnd, ADialogsSettingsShareOneOpeningOfTheDevice) {
  ASSERT_TRUE(params->SetSource(vxaWIA, AcquireLocation{int32_t{0}}));
  uint64_t before = detail::wiaDeviceOpenings();
  {
    const WiaDeviceSpan span = params->HoldWiaDevice();
    EXPECT_GT(params->XResolution(), 0);
    EXPECT_GT(params->YResolution(), 0);
    EXPECT_NE(params->PixelType(), vxapOther);
    EXPECT_GT(params->BitDepth(), 0);
    EXPECT_FALSE(params->DuplexSupported());
    EXPECT_NEAR(params->PhysicalWidth(), 7.874, 1e-9);
    EXPECT_GT(params->PhysicalHeightPixels(), 0);
    EXPECT_GE(params->AcquireFrameRight(), 0);
    params->SetXResolution(100);
    params->SetPixelType(vxap8BitGrayScale);
    params->SetFeederEnabled(false);
    params->SetAcquireFrameLeft(0.5);
    EXPECT_FALSE(nobodyHolds("test:0"));
  }
  EXPECT_EQ(detail::wiaDeviceOpenings() - before, 1u);
  EXPECT_TRUE(nobodyHolds("test:0"));

  before = detail::wiaDeviceOpenings();
  EXPECT_EQ(params->XResolution(), 100);
  EXPECT_EQ(params->PixelType(), vxap8BitGrayScale);
  EXPECT_NEAR(params->AcquireFrameLeft(), 0.5, 0.02);
  EXPECT_EQ(detail::wiaDeviceOpenings() - before, 3u);
  EXPECT_TRUE(nobodyHolds("test:0"));

  auto raisingDialog = [&] {
    const WiaDeviceSpan span = params->HoldWiaDevice();
    params->SetYResolution(120);
    throw std::runtime_error("dialog failed");
  };
  EXPECT_THROW(raisingDialog(), std::runtime_error);
  EXPECT_TRUE(nobodyHolds("test:0"));
  EXPECT_EQ(params->YResolution(), 120);
}

TEST_F(FrontEnd, SourceListOffersTheScannersAndSelectsThePickedOne) {
  // The list box keeps the sources' own order, TWAIN first (only a
  // TStringList is sorted).
  TStringList twain, wia;
  params->FillListWithSources(&twain, TVXAcquireApis{vxaTwain}, false);
  params->FillListWithSources(&wia, TVXAcquireApis{vxaWIA}, false);
  std::vector<std::string> all;
  for (TStringList* part : {&twain, &wia})
    for (int32_t i = 0; i < part->Count(); ++i) all.push_back(part->Strings(i));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], "test:0||0||TWN||---");
  EXPECT_TRUE(all[3].ends_with("(test:1)||1||WIA||SCN"));
  std::vector<std::string> offered;
  std::string picked;
  bool seen = false;
  testing::answerAcquireFormSoon(
      [&](TVXAcquireForm& Form) {
        TStrings* items = Form.lbxSources()->Items();
        for (int32_t i = 0; i < items->Count(); ++i) offered.push_back(items->Strings(i));
        EXPECT_EQ(Form.Caption(), "Select Acquire Device");
        // The TWAIN default source is preselected; choosing nothing leaves
        // OK disabled, and Enter then keeps the list open.
        EXPECT_EQ(Form.SelectedSource(), "test:0||0||TWN||---");
        Form.lbxSources()->SetItemIndex(-1);
        Form.lbxSourcesClick(&Form);
        EXPECT_FALSE(Form.btnOK()->Enabled());
        testing::pressButton(Form.btnOK());
        EXPECT_TRUE(Form.Visible());
        // A click on a row chooses it.
        auto* list = dynamic_cast<QWidget*>(Form.lbxSources()->Handle());
        ASSERT_NE(list, nullptr);
        const TRect row = Form.lbxSources()->ItemRect(indexEndingWith(items, "(test:1)||1||WIA||SCN"));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(row.Left + 5, row.Top + 5),
                          list->mapToGlobal(QPointF(row.Left + 5, row.Top + 5)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        picked = Form.SelectedSource();
        EXPECT_TRUE(Form.btnOK()->Enabled());
        testing::pressButton(Form.btnOK());
      },
      &seen);
  ASSERT_TRUE(io->SelectAcquireSource(TVXAcquireApis{vxaTwain, vxaWIA}));
  EXPECT_TRUE(seen);
  EXPECT_EQ(offered, all);
  EXPECT_TRUE(picked.ends_with("(test:1)||1||WIA||SCN"));
  EXPECT_EQ(params->SelectedSource(), StrToAcquireSource(picked));

  // Opened again, the current source is preselected; Cancel keeps it.
  testing::answerAcquireFormSoon(
      [&](TVXAcquireForm& Form) {
        EXPECT_EQ(Form.SelectedSource(), picked);
        EXPECT_TRUE(Form.btnOK()->Enabled());
        testing::pressButton(Form.btnCancel());
      },
      &seen);
  EXPECT_FALSE(io->SelectAcquireSource({}));
  EXPECT_TRUE(seen);
  EXPECT_EQ(params->SelectedSource(), StrToAcquireSource(picked));
}

TEST_F(FrontEnd, SourceListKeepsItsButtonsAtTheBottomRight) {
  TVXAcquireForm form(nullptr);
  form.FormActivate(&form);
  form.SetClientSize(500, 400);
  EXPECT_EQ(form.pnlButtons()->Left(), 500 - form.pnlButtons()->Width());
  EXPECT_EQ(form.pnlButtons()->Top(), 400 - form.pnlButtons()->Height());
  EXPECT_EQ(form.lbxSources()->Width(), 500 - 2 * 12);
  EXPECT_EQ(form.lbxSources()->Height(), form.pnlButtons()->Top() - 31 - 5);
  // A row that is not a raw device string draws without failing; a control
  // that is not a list is refused.
  form.lbxSources()->Items()->Add("plain text");
  TButton button(nullptr);
  EXPECT_THROW(DrawAcquireSourceItem(&button, TRect(0, 0, 10, 10), "x||0||WIA||SCN", nullptr, 0, 1, 2, 3, 0),
               EVXException);
  // An owner-drawn drop-down list takes the rows as the list box does.
  TComboBox combo(nullptr);
  combo.SetStyle(csOwnerDrawFixed);
  EXPECT_NO_THROW(DrawAcquireSourceItem(&combo, TRect(0, 0, 120, 18), "x||0||WIA||SCN", nullptr, 0, 1, 2, 3, 0));
}

}  // namespace
}  // namespace varnexa
