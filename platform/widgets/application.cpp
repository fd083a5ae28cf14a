// The application object over QApplication, and the hooks through which the
// drawing layer below reaches the widget half.

#include "platform/widgets/application.h"

#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/gui/pointer_input.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/prompts_p.h"
#include "platform/widgets/folder_dialog_p.h"
#include "platform/widgets/printing_p.h"

namespace varnexa {

namespace {

// Reads the link Linux keeps to the running binary. readlink writes no terminating zero, so the
// string is built from the returned count; a failure gives an empty string, and a path longer than
// 4095 bytes comes back cut.
std::string executablePath() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// Strips the directory, then the last extension: "/opt/tools/edit.v2.bin" becomes "edit.v2". A dot
// at position 0 is kept, so ".edit" doesn't turn into an empty title.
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

// QApplication registers itself as the global instance, so the pointer isn't kept here. It holds
// on to the argc reference, so the caller's argc and argv must outlive it.
void createWidgetApplication(int& argc, char** argv) { new QApplication(argc, argv); }

TComponent* applicationRoot() { return Application(); }

int32_t styleScrollBarExtent() {
  // The cast fails without an application and also for one that isn't a widget application, which
  // has no style to ask; both report 0.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QStyle* style = QApplication::style();
  return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
}

// Installed when the program or library holding this file is loaded, before
// anything can ask the drawing layer for a toolkit application: a program
// with the widget half gets a widget application from the start.
struct WidgetHalfInstallation {
  WidgetHalfInstallation() {
    WidgetHalfHooks hooks;
    hooks.CreateApplication = createWidgetApplication;
    hooks.ApplicationRoot = applicationRoot;
    hooks.ScrollBarExtent = styleScrollBarExtent;
    hooks.PromptForColor = detail::promptForColor;
    hooks.PromptForFiles = detail::promptForFiles;
    hooks.PromptForFont = detail::promptForFont;
    hooks.BrowseForFolder = detail::browseForFolder;
    hooks.ShowMessageBox = detail::messageBox;
    hooks.InputQuery = detail::inputBox;
    hooks.ActiveForm = detail::activeFormHook;
    hooks.FormCount = detail::formCountHook;
    hooks.FormAt = detail::formAtHook;
    installWidgetHalfHooks(hooks);
    detail::installWindowCapture();
    detail::setGestureSourcePresent(true);
    detail::installSystemPrinters();
  }
};

// Its constructor does the work during static initialization; nothing refers to the object by
// name.
const WidgetHalfInstallation installation;

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), fTitle(defaultTitle()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  detail::ensureGuiApplication();
  fInitialized = true;
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(fTitle));
}

// Before a GUI application exists the title is only stored; Initialize hands it to Qt later.
void TApplication::SetTitle(const std::string& Value) {
  fTitle = Value;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(fTitle));
}

void TApplication::MessageBox(const std::string& Text, const std::string& Caption, bool Error) {
  detail::ensureGuiApplication();
  detail::messageBox(Text, Caption.empty() ? fTitle : Caption, Error);
}

bool TApplication::Confirm(const std::string& Text, const std::string& Caption) {
  detail::ensureGuiApplication();
  return detail::confirmBox(Text, Caption.empty() ? fTitle : Caption);
}

void TApplication::ShowException(const std::exception& E) { MessageBox(E.what(), fTitle, true); }

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Run() {
  if (!fInitialized) Initialize();
  // A Terminate that came before Run, for example during startup, ends it here without entering
  // the event loop. As the flag stays set after the loop ends, a second Run returns at once too.
  if (fTerminated) return;
  QCoreApplication::exec();
  fTerminated = true;
}

void TApplication::Terminate() {
  // The flag is needed besides quit, which has no effect while no event loop is running.
  fTerminated = true;
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

void TApplication::SetMainForm(TComponent* Value) {
  if (Value == fMainForm) return;
  fMainForm = Value;
  // Asks for a notice when the form is freed, so that Notification can clear the pointer before it
  // dangles.
  if (Value) Value->FreeNotification(this);
}

std::string TApplication::ExeName() const { return executablePath(); }

// Must be called from within a catch block: it picks up the exception being handled, and returns
// quietly when there is none. Rethrowing it locally recovers its type.
void TApplication::HandleException(TObject* Sender) {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    if (OnException) OnException(Sender, e);
    else qWarning("%s: %s", fTitle.c_str(), e.what());
  } catch (...) {
    const std::runtime_error unknown("unknown exception");
    if (OnException) OnException(Sender, unknown);
    else qWarning("%s: %s", fTitle.c_str(), unknown.what());
  }
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The comparison matters because a former main form can still send its notice after another has
  // taken its place.
  if (Operation == opRemove && AComponent == fMainForm) fMainForm = nullptr;
}

// Created on first use, so callers get a valid pointer; a call after DoneApplication creates a new
// object with the default title.
TApplication* Application() {
  std::unique_ptr<TApplication>& slot = applicationSlot();
  if (!slot) slot = std::make_unique<TApplication>(nullptr);
  return slot.get();
}

void DoneApplication() { applicationSlot().reset(); }

bool MessageBeep(uint32_t uType) {
  (void)uType;
  if (QApplication::instance() == nullptr) return false;
  QApplication::beep();
  return true;
}

bool TApplication::Active() const {
  return QGuiApplication::instance() != nullptr && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace varnexa
