// A program that shows windows links libvarnexa-widgets.so, which brings
// libvarnexa.so along. Loading it hooks the widget half into the core's own
// tables: the toolkit application the drawing layer makes is a widget
// application, and the language broadcast reaches the application's
// components.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "loaded_libraries.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/screen.h"
#include "platform/widgets/application.h"

namespace varnexa::testing {
namespace {

class LanguageProbe : public TComponent, public IVXLanguageUpdatable {
public:
  LanguageProbe(TComponent* AOwner, int32_t& Updates) : TComponent(AOwner), fUpdates(Updates) {}
  void UpdateLanguage() override { ++fUpdates; }

private:
  int32_t& fUpdates;
};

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
  delete probe;
  DestroySingletonInstance();
}

}  // namespace
}  // namespace varnexa::testing
