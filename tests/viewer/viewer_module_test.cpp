/*
 * Checks that starting the viewer module makes the global grid pen and registers the view's style
 * hook, that shutting it down takes both away, and that the pack start-up reaches the same code
 * once the module is registered. Pen, hook, module entry and cursors are kept for the whole
 * process, so a case's start-up is paired with a shutdown before the next one runs.
 */
#include <gtest/gtest.h>

#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/cursors.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/style_hooks.h"
#include "viewer/varnexa_style_hook.h"
#include "viewer/view_cursors.h"
#include "viewer/viewer_module.h"

namespace varnexa {
namespace {

TEST(ViewerModule, StartupSetsTheGridPenAndRegistersTheStyleHook) {
  viewerStartup();
  TPen* pen = VXGetGlobalSettings()->GridPen();
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->Mode(), pmNot);
  EXPECT_EQ(pen->Style(), psSolid);
  EXPECT_EQ(pen->Width(), 1);
  EXPECT_TRUE(StyleHookRegistered(kVXViewStyleHookKey));
  auto hook = CreateStyleHook(kVXViewStyleHookKey, nullptr);
  ASSERT_NE(dynamic_cast<TVarnexaStyleHook*>(hook.get()), nullptr);
  EXPECT_TRUE(hook->OverridePaintNC());
  EXPECT_TRUE(hook->OverrideEraseBkgnd());

  viewerShutdown();
  EXPECT_EQ(VXGetGlobalSettings()->GridPen(), nullptr);
  EXPECT_FALSE(StyleHookRegistered(kVXViewStyleHookKey));
  EXPECT_EQ(CreateStyleHook(kVXViewStyleHookKey, nullptr), nullptr);

  // A second start-up in the same process makes the pen again.
  viewerStartup();
  ASSERT_NE(VXGetGlobalSettings()->GridPen(), nullptr);
  EXPECT_EQ(VXGetGlobalSettings()->GridPen()->Mode(), pmNot);
  viewerShutdown();
}

TEST(ViewerModule, PackStartupRunsTheViewerPlace) {
  registerViewerModule();
  VXPackInitialize();
  EXPECT_TRUE(StyleHookRegistered(kVXViewStyleHookKey));
  ASSERT_NE(VXGetGlobalSettings()->GridPen(), nullptr);
  EXPECT_EQ(VXGetGlobalSettings()->GridPen()->Mode(), pmNot);
  VXPackFinalize();
  EXPECT_FALSE(StyleHookRegistered(kVXViewStyleHookKey));
  // Overwrites the viewer's entry with null functions, so that the registration made above does
  // not outlast this case.
  registerModule(PackModule::Viewer, nullptr, nullptr);
}

TEST(ViewerCursors, EveryIdIsRegisteredOnce) {
  loadViewerCursors();
  for (int32_t id = kVXFirstViewerCursor; id <= kVXLastViewerCursor; ++id)
    EXPECT_TRUE(CursorRegistered(TCursor(id))) << id;
  EXPECT_FALSE(CursorRegistered(TCursor(kVXFirstViewerCursor - 1)));
  EXPECT_FALSE(CursorRegistered(TCursor(kVXLastViewerCursor + 1)));
  // A second call changes nothing (and registers nothing new).
  RegisterCursor(TCursor(kVXViewerCrossCursor), nullptr, 0, 0);
  // The cross cursor has just been registered with a null bitmap, which counts as not registered.
  // If this call loaded the cursors again, the cross would be back and the next check would fail.
  loadViewerCursors();
  EXPECT_FALSE(CursorRegistered(TCursor(kVXViewerCrossCursor)));
  // The cases that run later in this program find every viewer cursor.
  TBitmap standIn;
  // A repeated load does nothing, so the cross cursor has to be put back by hand. Its pixels are
  // never set, because only the registration is checked.
  standIn.SetPixelFormat(pf32bit);
  standIn.SetSize(16, 16);
  RegisterCursor(TCursor(kVXViewerCrossCursor), &standIn, 8, 8);
  EXPECT_TRUE(CursorRegistered(TCursor(kVXViewerCrossCursor)));
}

}  // namespace
}  // namespace varnexa
