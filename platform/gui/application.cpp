// The application object over QApplication.

#include "platform/gui/application.h"

#include <QtCore/QEventLoop>
#include <QtWidgets/QApplication>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/gui/gdi_objects_p.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// The command line Qt keeps pointers into for the application's lifetime.
struct CommandLine {
  // The strings own the characters that argv points into, so args must not change once argv is
  // filled.
  std::vector<std::string> args;
  std::vector<char*> argv;
  int argc = 0;
};

// Splits the NUL-separated bytes of /proc/self/cmdline: "app\0-x\0" gives args "app" and "-x",
// argc 2 and an argv closed by a null pointer. The object is built on the first call and never
// freed, so the pointers handed to Qt stay valid until the process ends.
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
    // An unreadable or empty cmdline leaves no arguments, but QApplication needs argc to be at
    // least 1.
    if (l->args.empty()) l->args.push_back("varnexa");
    // Pointers are taken only after the last push_back, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (std::string& a : l->args) l->argv.push_back(a.data());
    l->argv.push_back(nullptr);
    l->argc = int(l->args.size());
    return l;
  }();
  return *line;
}

std::string executablePath() {
  std::vector<char> buffer(4096);
  // readlink writes no terminator, so the string is built from the returned length; a failure (-1)
  // gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// "/opt/app/scan.bin" becomes "scan". A dot in first position is kept, so ".tool" does not turn
// into an empty title.
std::string defaultTitle() {
  std::string name = executablePath();
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::unique_ptr<TApplication>& applicationSlot() {
  // Never destroyed by static destruction: Qt's own statics may be gone by
  // then. DoneApplication frees it in order.
  static auto* slot = new std::unique_ptr<TApplication>;
  return *slot;
}

}  // namespace

namespace detail {

// Can be called repeatedly: an existing GUI application is left as it is. A plain QCoreApplication
// cannot be upgraded, hence the exception.
void ensureGuiApplication() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (QCoreApplication::instance())
    throw EInvalidOperation("A non-GUI Qt application is running; fonts and windows need a GUI one");
  // Without a display to connect to, Qt's default platform plugin would abort the process; an
  // explicit QT_QPA_PLATFORM is respected.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  CommandLine& line = commandLine();
  // Kept for the life of the process: Qt objects made later depend on it,
  // and destroying it during static destruction is not safe.
  new QApplication(line.argc, line.argv.data());
}

}  // namespace detail

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), fTitle(defaultTitle()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  detail::ensureGuiApplication();
  fInitialized = true;
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(fTitle));
}

void TApplication::SetTitle(const std::string& Value) {
  fTitle = Value;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(fTitle));
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Run() {
  if (!fInitialized) Initialize();
  // A Terminate that came before Run is honoured here, since quit has no effect on an event loop
  // that has not started.
  if (fTerminated) return;
  QCoreApplication::exec();
  fTerminated = true;
}

void TApplication::Terminate() {
  fTerminated = true;
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

void TApplication::SetMainForm(TComponent* Value) {
  if (Value == fMainForm) return;
  fMainForm = Value;
  // Asks the form to report its destruction, so that Notification can clear fMainForm before it
  // dangles.
  if (Value) Value->FreeNotification(this);
}

std::string TApplication::ExeName() const { return executablePath(); }

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fMainForm) fMainForm = nullptr;
}

// Creates the object on first use, and again if called after DoneApplication; a pointer obtained
// earlier is invalid by then.
TApplication* Application() {
  std::unique_ptr<TApplication>& slot = applicationSlot();
  if (!slot) slot = std::make_unique<TApplication>(nullptr);
  return slot.get();
}

void DoneApplication() { applicationSlot().reset(); }

}  // namespace varnexa
