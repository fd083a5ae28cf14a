// A program that shows windows links libvarnexa-widgets.so, which brings
// libvarnexa.so along. Loading it hooks the widget half into the core's own
// tables: the toolkit application the drawing layer makes is a widget
// application, the language broadcast reaches the application's
// components, and they read the built-in translated words.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "loaded_libraries.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/screen.h"
#include "platform/widgets/application.h"

namespace varnexa::testing {
namespace {

// Re-reads one word at every language change, as the pack's components do.
class LanguageProbe : public TComponent, public IVXLanguageUpdatable {
public:
  LanguageProbe(TComponent* AOwner, int32_t& Updates) : TComponent(AOwner), fUpdates(Updates) {}
  void UpdateLanguage() override {
    ++fUpdates;
    Words.push_back(VXGetMsgWord(VXMSG_PREVIEW));
  }
  std::vector<std::string> Words;

private:
  int32_t& fUpdates;
};

// The German text of the preview word in the words file the pack was built
// from; English when it was built without one.
std::string germanPreviewWord() {
  std::ifstream in(std::string(VARNEXA_SOURCE_DIR) + "/vocabulary/words/de.txt");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VXMSG_PREVIEW\t", 0) == 0) return line.substr(line.find('\t') + 1);
  return "Preview";
}

TEST(PackWidgetsLibrary, TextDrawnBeforeTheApplicationStartsAWidgetApplication) {
  ASSERT_FALSE(GuiApplicationRunning());
  // Text needs the toolkit's application; the core makes it through the
  // widget half's hook, so the windows that come later can be made.
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  EXPECT_GT(bitmap.Canvas()->TextWidth("Wide"), 0);
  ASSERT_TRUE(GuiApplicationRunning());
  EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  Application()->Initialize();
  EXPECT_TRUE(Application()->Initialized());

  const auto loaded = loadedLibraries();
  EXPECT_FALSE(loadedLibrary(loaded, "libvarnexa-widgets.so").empty());
  EXPECT_FALSE(loadedLibrary(loaded, "libQt6Widgets.so").empty());
}

TEST(PackWidgetsLibrary, LanguageChangeReachesTheApplicationsComponents) {
  int32_t updates = 0;
  auto* probe = new LanguageProbe(Application(), updates);
  TVXVarnexaGlobalSettings& settings = *VXGetGlobalSettings();
  settings.SetMsgLanguage(msGerman);
  settings.SetMsgLanguage(msEnglish);
  EXPECT_EQ(updates, 2);
  // The library's built-in translations are in place from its load on.
  EXPECT_EQ(probe->Words, (std::vector<std::string>{germanPreviewWord(), "Preview"}));
  delete probe;
  DestroySingletonInstance();
}

}  // namespace
}  // namespace varnexa::testing
