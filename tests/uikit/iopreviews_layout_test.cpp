// The save-parameters preview form's pages as a user sees them: every page
// of the full and the simplified set, with the platform's dialog font and
// with a large one, shown through the front end's DoPreviews.

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionGroupBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <set>
#include <sstream>

#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/dialog_controls.h"
#include "tests/support/restorer.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/iopreviews.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

QWidget* iopLayoutWidget(TControl* Control) {
  return static_cast<QWidget*>(detail::controlWidget(static_cast<TWinControl*>(Control)));
}

std::string iopLayoutName(const QWidget* W) {
  std::ostringstream out;
  out << W->metaObject()->className() << " '" << W->objectName().toStdString() << "'";
  if (auto* label = qobject_cast<const QLabel*>(W)) out << " \"" << label->text().toStdString() << "\"";
  if (auto* box = qobject_cast<const QAbstractButton*>(W)) out << " \"" << box->text().toStdString() << "\"";
  return out.str();
}

std::string iopLayoutRect(const QRect& R) {
  std::ostringstream out;
  out << R.x() << "," << R.y() << " " << R.width() << "x" << R.height();
  return out.str();
}

// The visible windows placed directly on Container.
std::vector<QWidget*> iopLayoutChildren(QWidget* Container) {
  std::vector<QWidget*> children;
  for (QWidget* w : Container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isWindow() && w->isVisibleTo(Container)) children.push_back(w);
  return children;
}

// The part of Container its children may use: below a group box's title.
QRect iopLayoutInside(QWidget* Container) {
  QRect inside = Container->rect();
  if (auto* group = qobject_cast<QGroupBox*>(Container)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    inside.setTop(title.bottom() + 1);
  }
  return inside;
}

// Every visible control of Container lies inside it, overlaps none of its
// siblings and is at least as large as its font asks; the same for what
// group boxes and panels hold.
void iopLayoutCheckContainer(QWidget* Container, const std::string& Where) {
  const QRect inside = iopLayoutInside(Container);
  const std::vector<QWidget*> children = iopLayoutChildren(Container);
  for (size_t i = 0; i < children.size(); ++i) {
    QWidget* w = children[i];
    const QRect r = w->geometry();
    EXPECT_TRUE(inside.contains(r)) << Where << ": " << iopLayoutName(w) << " at " << iopLayoutRect(r)
                                    << " outside " << iopLayoutRect(inside);
    const QSize least = qobject_cast<QLabel*>(w) != nullptr ? w->sizeHint() : w->minimumSizeHint();
    if (least.isValid()) {
      EXPECT_GE(r.height(), least.height()) << Where << ": " << iopLayoutName(w) << " too low";
      EXPECT_GE(r.width(), least.width()) << Where << ": " << iopLayoutName(w) << " too narrow";
    }
    for (size_t j = i + 1; j < children.size(); ++j)
      EXPECT_FALSE(r.intersects(children[j]->geometry()))
          << Where << ": " << iopLayoutName(w) << " at " << iopLayoutRect(r) << " overlaps "
          << iopLayoutName(children[j]) << " at " << iopLayoutRect(children[j]->geometry());
    const bool panel = w->metaObject() == &QWidget::staticMetaObject;
    if (qobject_cast<QGroupBox*>(w) != nullptr || panel)
      iopLayoutCheckContainer(w, Where + " > " + iopLayoutName(w));
  }
}

// Captions name the control they stand for: each caption on Page has one,
// and it is shown exactly when that control is.
void iopLayoutCheckCaptions(QWidget* Page, const std::string& Where) {
  for (QLabel* label : Page->findChildren<QLabel*>()) {
    if (label->objectName().endsWith(QLatin1String("SizeValue"))) continue;
    QWidget* control = label->buddy();
    EXPECT_NE(control, nullptr) << Where << ": " << iopLayoutName(label) << " names no control";
    if (control == nullptr) continue;
    EXPECT_EQ(label->isVisibleTo(Page), control->isVisibleTo(Page))
        << Where << ": " << iopLayoutName(label) << " for " << iopLayoutName(control);
  }
}

std::set<std::string> iopLayoutVisibleCaptions(QWidget* Page) {
  std::set<std::string> texts;
  for (QLabel* label : Page->findChildren<QLabel*>())
    if (label->isVisibleTo(Page) && !label->objectName().endsWith(QLatin1String("SizeValue")))
      texts.insert(label->text().toStdString());
  return texts;
}

std::string iopLayoutCaption(TMsgLanguageWords Id) { return VXGetMsgWord(Id) + ":"; }

struct IopLayoutCase {
  bool simplified;
  int32_t fontSize;  // 0: the platform's dialog font
};

void PrintTo(const IopLayoutCase& Case, std::ostream* Out) {
  *Out << (Case.simplified ? "simplified" : "full") << " pages, font size " << Case.fontSize;
}

class IOPreviewsLayout : public ::testing::TestWithParam<IopLayoutCase> {
protected:
  void SetUp() override {
    TVXBitmap* image = io.VXBitmap();
    ASSERT_TRUE(image->Allocate(96, 64, vx24RGB));
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 96; ++x)
        image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 2), uint8_t(y * 3), uint8_t((x ^ y) * 4)});
    io.Params()->FileType = ioPNG;
    io.SetSimplifiedParamsDialogs(GetParam().simplified);
    if (GetParam().fontSize > 0) {
      io.PreviewFont()->SetSize(GetParam().fontSize);
      io.SetPreviewFontEnabled(true);
    }
    // The form keeps the size it was left at; later tests start afresh.
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    restorer.keep(settings->IOPreviewsDialogWidth);
    restorer.keep(settings->IOPreviewsDialogHeight);
    settings->IOPreviewsDialogWidth = 0;
    settings->IOPreviewsDialogHeight = 0;
  }

  // Shows the form with every page and hands it, once on screen, to Check.
  void showAllPages(std::function<void(TfIOPreviews&, QTabWidget&)> Check) {
    bool seen = false;
    io.OnIOPreview = [&](TObject*, TObject* PreviewForm) {
      auto* form = dynamic_cast<TfIOPreviews*>(PreviewForm);
      ASSERT_NE(form, nullptr);
      auto* poll = new QTimer;
      poll->setInterval(10);
      QObject::connect(poll, &QTimer::timeout, [&, poll, form] {
        QWidget* window = iopLayoutWidget(form);
        if (!window->isVisible()) return;
        seen = true;
        poll->stop();
        poll->deleteLater();
        // The form settles its layout once its window is up.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        if (tabs != nullptr) Check(*form, *tabs);
        EXPECT_NE(tabs, nullptr);
        form->SetModalResult(mrCancel);
      });
      poll->start();
    };
    io.DoPreviews(TPreviewParams{ppALL});
    EXPECT_TRUE(seen);
  }

  testing::Restorer restorer;
  TVarnexaIO io{nullptr};
};

// Each page in turn: nothing overlaps or leaves its page or group, nothing
// is squeezed below its font's size, no caption outlives its control; the
// form around the page control likewise.
TEST_P(IOPreviewsLayout, EveryPageHasRoomForItsControls) {
  showAllPages([](TfIOPreviews& Form, QTabWidget& Tabs) {
    QWidget* window = iopLayoutWidget(&Form);
    ASSERT_EQ(Tabs.count(), 8);
    for (int i = 0; i < Tabs.count(); ++i) {
      Tabs.setCurrentIndex(i);
      QCoreApplication::processEvents();
      QWidget* page = Tabs.widget(i);
      const std::string where = page->objectName().toStdString();
      // The page fills the page control below its tabs.
      const QRect onTabs(page->mapTo(&Tabs, QPoint(0, 0)), page->size());
      EXPECT_TRUE(Tabs.rect().contains(onTabs)) << where << " at " << iopLayoutRect(onTabs);
      EXPECT_FALSE(onTabs.intersects(Tabs.tabBar()->geometry())) << where;
      iopLayoutCheckContainer(page, where);
      iopLayoutCheckCaptions(page, where);
    }
    // The form's own controls: viewers, captions, buttons, page control.
    iopLayoutCheckContainer(window, "form");
    EXPECT_TRUE(Tabs.isAncestorOf(window->findChild<QWidget*>(QStringLiteral("btnGIFBackground"))));
    EXPECT_TRUE(iopLayoutWidget(Form.vxnSource())->isVisible());
    // The page control has what its largest page asks for.
    EXPECT_GE(Tabs.width(), Tabs.sizeHint().width());
    EXPECT_GE(Tabs.height(), Tabs.sizeHint().height());
  });
}

// The group boxes of the full pages and what they hold.
TEST_P(IOPreviewsLayout, GroupBoxesHoldTheirControls) {
  if (GetParam().simplified) GTEST_SKIP() << "the group boxes belong to the full pages";
  struct Group {
    const char* page;
    const char* name;
    TMsgLanguageWords title;
    std::vector<const char*> members;
  };
  const Group groups[] = {
      {"TabSheetJPEG1",
       "grpJPEGAdvanced",
       VXMSG_ADVANCED,
       {"cmbJPEGDCTMethod", "edtJPEGSmooth", "cmbJPEGPhotometric", "chkJPEGOptimalHuffman", "chkJPEGProgressive"}},
      {"TabSheetTIFF1",
       "grpTIFFDocumentInfo",
       VXMSG_SCANNDEDDOCUMENTINFO,
       {"edtTIFFXPos", "edtTIFFYPos", "edtTIFFName", "edtTIFFDescription", "edtTIFFPageName", "edtTIFFPageNumber",
        "edtTIFFPageCount"}},
      {"TabSheetGIF1", "grpGIFAdvanced", VXMSG_ADVANCED, {"edtGIFDelayTime", "edtGIFXPos", "edtGIFYPos"}},
      {"TabSheetPNG1", "grpPNGAdvanced", VXMSG_ADVANCED, {"cmbPNGFilter", "cmbPNGCompression", "chkPNGInterlaced"}},
  };
  showAllPages([&](TfIOPreviews&, QTabWidget& Tabs) {
    for (const Group& g : groups) {
      auto* page = Tabs.findChild<QWidget*>(QLatin1String(g.page));
      ASSERT_NE(page, nullptr) << g.page;
      Tabs.setCurrentWidget(page);
      QCoreApplication::processEvents();
      auto* box = page->findChild<QGroupBox*>(QLatin1String(g.name));
      ASSERT_NE(box, nullptr) << g.name;
      EXPECT_TRUE(box->isVisible()) << g.name;
      EXPECT_EQ(box->title().toStdString(), " " + VXGetMsgWord(g.title) + " ") << g.name;
      for (const char* member : g.members) {
        auto* control = page->findChild<QWidget*>(QLatin1String(member));
        ASSERT_NE(control, nullptr) << member;
        EXPECT_TRUE(box->isAncestorOf(control)) << member << " outside " << g.name;
        EXPECT_TRUE(control->isVisible()) << member;
      }
    }
    // The captions with their own wording.
    auto* tiff = Tabs.findChild<QWidget*>(QStringLiteral("TabSheetTIFF1"));
    const std::set<std::string> captions = iopLayoutVisibleCaptions(tiff);
    const std::string inch = " (" + VXGetMsgWord(VXMSG_INCH) + "):";
    EXPECT_EQ(captions.count(VXGetMsgWord(VXMSG_HORIZPOSITION) + inch), 1u);
    EXPECT_EQ(captions.count(VXGetMsgWord(VXMSG_VERTPOSITION) + inch), 1u);
    EXPECT_EQ(captions.count(VXGetMsgWord(VXMSG_OF)), 1u);
    auto* gif = Tabs.findChild<QWidget*>(QStringLiteral("TabSheetGIF1"));
    EXPECT_EQ(iopLayoutVisibleCaptions(gif).count("1/100 s"), 1u);
  });
}

// Which pages each set shows, in order, and what the simplified set leaves
// out of the pages it shares with the full one: the controls and their
// captions go, the size captions stand where the simplified JPEG page has
// them.
TEST_P(IOPreviewsLayout, PageSetAndWhatSimplifiedPagesHide) {
  const bool simplified = GetParam().simplified;
  const std::vector<std::string> order =
      simplified ? std::vector<std::string>{"TabSheetJPEG2", "TabSheetTIFF2", "TabSheetGIF2", "TabSheetBMP1",
                                            "TabSheetPCX1", "TabSheetPNG1", "TabSheetTGA1", "TabSheetJ20001"}
                 : std::vector<std::string>{"TabSheetJPEG1", "TabSheetTIFF1", "TabSheetGIF1", "TabSheetBMP1",
                                            "TabSheetPCX1", "TabSheetPNG1", "TabSheetTGA1", "TabSheetJ20001"};
  struct Shared {
    const char* page;
    std::vector<const char*> leftOut;
    std::set<std::string> simplifiedCaptions;
  };
  const std::string sizes[] = {iopLayoutCaption(VXMSG_ORIGINALSIZE), iopLayoutCaption(VXMSG_COMPRESSEDSIZE)};
  const Shared shared[] = {
      {"TabSheetPNG1",
       {"btnPNGBackground", "grpPNGAdvanced", "cmbPNGFilter", "cmbPNGCompression", "chkPNGInterlaced"},
       {iopLayoutCaption(VXMSG_COLORS), sizes[0], sizes[1]}},
      {"TabSheetTGA1",
       {"btnTGABackground", "edtTGAName", "edtTGADescription"},
       {iopLayoutCaption(VXMSG_COLORS), sizes[0], sizes[1]}},
      {"TabSheetJ20001", {"cmbJ2000Photometric"}, {iopLayoutCaption(VXMSG_RATE), sizes[0], sizes[1]}},
      {"TabSheetBMP1", {}, {iopLayoutCaption(VXMSG_COMPRESSION), iopLayoutCaption(VXMSG_COLORS), sizes[0], sizes[1]}},
      {"TabSheetPCX1", {}, {iopLayoutCaption(VXMSG_COMPRESSION), iopLayoutCaption(VXMSG_COLORS), sizes[0], sizes[1]}},
  };
  showAllPages([&](TfIOPreviews& Form, QTabWidget& Tabs) {
    ASSERT_EQ(size_t(Tabs.count()), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(Tabs.widget(int(i))->objectName().toStdString(), order[i]);
    // The PNG front end's own page is the one shown first.
    EXPECT_EQ(Form.ActivePage(), pagePNG);
    auto sizesLeft = [&Tabs](QWidget* Page) {
      Tabs.setCurrentWidget(Page);
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      auto* value = Page->findChild<QLabel*>(QStringLiteral("lblOriginalSizeValue"));
      return value->mapTo(Page, QPoint(0, 0)).x();
    };
    // Every page once, so the form has taken the size all of them need.
    for (int i = 0; i < Tabs.count(); ++i) sizesLeft(Tabs.widget(i));
    auto* jpegSimple = Tabs.findChild<QWidget*>(QStringLiteral("TabSheetJPEG2"));
    for (const Shared& s : shared) {
      auto* page = Tabs.findChild<QWidget*>(QLatin1String(s.page));
      ASSERT_NE(page, nullptr) << s.page;
      for (const char* name : s.leftOut) {
        auto* control = page->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->isVisibleTo(page), !simplified) << s.page << ": " << name;
      }
      const std::set<std::string> captions = iopLayoutVisibleCaptions(page);
      if (simplified) {
        EXPECT_EQ(captions, s.simplifiedCaptions) << s.page;
        const int left = sizesLeft(page);
        EXPECT_EQ(left, sizesLeft(jpegSimple)) << s.page;
      } else if (s.leftOut.empty()) {
        EXPECT_EQ(captions, s.simplifiedCaptions) << s.page;
      } else {
        for (const std::string& caption : s.simplifiedCaptions) EXPECT_EQ(captions.count(caption), 1u) << s.page;
        EXPECT_GT(captions.size(), s.simplifiedCaptions.size()) << s.page;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Sets, IOPreviewsLayout,
                         ::testing::Values(IopLayoutCase{false, 0}, IopLayoutCase{true, 0}, IopLayoutCase{false, 16},
                                           IopLayoutCase{true, 16}),
                         [](const ::testing::TestParamInfo<IopLayoutCase>& Info) {
                           return std::string(Info.param.simplified ? "Simplified" : "Full") +
                                  (Info.param.fontSize > 0 ? "LargeFont" : "DialogFont");
                         });

}  // namespace
}  // namespace varnexa
