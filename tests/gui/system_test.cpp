// Screen facts, system metrics, key states and the application object.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gui/keyboard.h"
#include "platform/gui/screen.h"
#include "platform/gui/system_metrics.h"
#include "platform/widgets/application.h"

namespace varnexa {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentScope {
public:
  // Remembers the old value before changing it, and copies it into a string because the pointer
  // from getenv may not survive the next setenv. A null value removes the variable.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    fSaved.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentScope() {
    // Undoes the changes last first, so a name set twice ends with the value it had before the
    // first call.
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

private:
  struct Saved {
    std::string name, value;
    // Tells a variable that was unset from one that was set but empty, since both are saved with
    // an empty value.
    bool had;
  };
  std::vector<Saved> fSaved;
};

// The fixed values hold only while no application runs in the process, so the outcome depends on
// test order and the test skips itself rather than fail after another one has started it.
TEST(GuiScreen, FixedFactsWithoutApplication) {
  if (GuiApplicationRunning()) GTEST_SKIP() << "an earlier test started the application";
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  EXPECT_EQ(Screen()->ColorDepth(), 24);
  EXPECT_EQ(Screen()->Width(), 1920);
  EXPECT_EQ(Screen()->Height(), 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

TEST(GuiScreen, FactsOfTheRunningApplicationsScreen) {
  Application()->Initialize();
  EXPECT_GT(Screen()->Width(), 0);
  EXPECT_GT(Screen()->Height(), 0);
  EXPECT_GT(Screen()->PixelsPerInch(), 0);
  EXPECT_GT(Screen()->ColorDepth(), 0);
  EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
}

TEST(GuiSystemMetrics, ClassicValuesWithoutApplication) {
  if (GuiApplicationRunning()) GTEST_SKIP() << "an earlier test started the application";
  struct Case {
    int32_t index;
    int32_t value;
  };
  // The last entry is an index with no metric behind it, which must answer 0.
  const Case cases[] = {{SM_CXEDGE, 2},    {SM_CYEDGE, 2},         {SM_CXBORDER, 1},
                        {SM_CYBORDER, 1},  {SM_CXVSCROLL, 17},     {SM_CYHSCROLL, 17},
                        {SM_SWAPBUTTON, 0}, {SM_CXMENUCHECK, 13}, {12345, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
}

TEST(GuiSystemMetrics, RemoteSessionMeansAForwardedDisplay) {
  struct Case {
    const char* ssh;
    const char* display;
    int32_t remote;
  };
  // Both signs are needed: an SSH connection and a display with a host before the colon. With the
  // same connection, "localhost:10.0" gives 1 but ":0" gives 0.
  const Case cases[] = {{"10.0.0.1 5000 10.0.0.2 22", "localhost:10.0", 1},
                        {"10.0.0.1 5000 10.0.0.2 22", ":0", 0},
                        {nullptr, "localhost:10.0", 0},
                        {nullptr, nullptr, 0}};
  for (const Case& c : cases) {
    // Constructed inside the loop, so each case's variables are put back before the next case sets
    // its own.
    EnvironmentScope env;
    env.set("SSH_CONNECTION", c.ssh);
    // Cleared in each case so that a value inherited from the shell running the tests cannot
    // affect the answer.
    env.set("SSH_CLIENT", nullptr);
    env.set("DISPLAY", c.display);
    EXPECT_EQ(GetSystemMetrics(SM_REMOTESESSION), c.remote)
        << (c.ssh ? c.ssh : "-") << " / " << (c.display ? c.display : "-");
  }
}

TEST(GuiKeyboard, KeysReadUpWithoutApplication) {
  if (GuiApplicationRunning()) GTEST_SKIP() << "an earlier test started the application";
  for (int32_t key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_F1}) {
    EXPECT_EQ(GetKeyState(key), 0) << key;
    EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
  }
}

class OwnedComponent : public TComponent {
public:
  OwnedComponent(TComponent* owner, bool* destroyed) : TComponent(owner), fDestroyed(destroyed) {}
  // Reports the destruction through the caller's flag, which therefore has to outlive the
  // component.
  ~OwnedComponent() override { *fDestroyed = true; }

private:
  bool* fDestroyed;
};

TEST(GuiApplication, OwnsComponentsAndFreesThemWhenDone) {
  TApplication* app = Application();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(Application(), app);
  bool destroyed = false;
  // Not deleted here: the application is its owner and frees it in DoneApplication, after which
  // probe and app must not be used.
  auto* probe = new OwnedComponent(app, &destroyed);
  probe->SetName("Settings");
  // The name was set with a capital, so this also checks that the lookup ignores case.
  EXPECT_EQ(app->FindComponent("settings"), probe);
  app->SetMainForm(probe);
  EXPECT_EQ(app->MainForm(), probe);
  DoneApplication();
  EXPECT_TRUE(destroyed);
  EXPECT_NE(Application(), nullptr) << "a fresh one on demand";
  EXPECT_EQ(Application()->ComponentCount(), 0);
}

TEST(GuiApplication, TitleExeNameAndLoop) {
  TApplication* app = Application();
  EXPECT_NE(app->ExeName().find("test_gui"), std::string::npos) << app->ExeName();
  EXPECT_EQ(app->Title(), "test_gui");
  app->Initialize();
  EXPECT_TRUE(app->Initialized());
  app->SetTitle("Sample Title");
  EXPECT_EQ(app->Title(), "Sample Title");
  app->ProcessMessages();
  // Terminate has to come before Run, otherwise the loop would wait for events that never arrive
  // and the test would hang.
  app->Terminate();
  EXPECT_TRUE(app->Terminated());
  app->Run();  // returns at once after Terminate
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0) << "nothing pressed on the offscreen platform";
}

}  // namespace
}  // namespace varnexa
