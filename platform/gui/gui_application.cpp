// The toolkit application the drawing layer needs for fonts and text, and
// the hooks through which the widget half takes part: a widget application
// when the widget half is in the program, a plain GUI one otherwise.

#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gui/key_state_p.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// The command line Qt keeps pointers into for the application's lifetime.
struct CommandLine {
  std::vector<std::string> args;
  std::vector<char*> argv;
  int argc = 0;
};

CommandLine& commandLine() {
  static CommandLine* line = [] {
    auto* l = new CommandLine;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
      const size_t end = all.find('\0', start);
      l->args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (l->args.empty()) l->args.push_back("varnexa");
    for (std::string& a : l->args) l->argv.push_back(a.data());
    l->argv.push_back(nullptr);
    l->argc = int(l->args.size());
    return l;
  }();
  return *line;
}

// Installed from static initialisers of the widget half, so a function-local
// static: ready whatever order the libraries' initialisers run in.
WidgetHalfHooks& hookTable() {
  static WidgetHalfHooks hooks;
  return hooks;
}

}  // namespace

void installWidgetHalfHooks(const WidgetHalfHooks& Hooks) noexcept { hookTable() = Hooks; }

const WidgetHalfHooks& widgetHalfHooks() noexcept { return hookTable(); }

namespace detail {

void ensureGuiApplication() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    watchKeyStates();
    return;
  }
  if (QCoreApplication::instance())
    throw EInvalidOperation("A non-GUI Qt application is running; fonts and windows need a GUI one");
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  CommandLine& line = commandLine();
  // Kept for the life of the process: Qt objects made later depend on it,
  // and destroying it during static destruction is not safe.
  if (const auto create = widgetHalfHooks().CreateApplication)
    create(line.argc, line.argv.data());
  else
    new QGuiApplication(line.argc, line.argv.data());
  watchKeyStates();
}

void showMessageBox(const std::string& Text, const std::string& Caption, bool Error) {
  if (const auto show = widgetHalfHooks().ShowMessageBox) {
    show(Text, Caption, Error);
    return;
  }
  std::fprintf(stderr, "%s\n", Text.c_str());
}

bool inputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  const auto ask = widgetHalfHooks().InputQuery;
  return ask && ask(Caption, Prompt, Value);
}

}  // namespace detail

}  // namespace varnexa
