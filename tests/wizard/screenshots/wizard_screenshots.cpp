// Takes the pictures of the wizard's four pages that the README shows:
// wizard_screenshots <output folder> <page image>. The wizard is walked
// through its pages by its own buttons, one page image is added, and each
// page's window is saved as a PNG file. Run by scripts/screenshots.sh under
// a virtual X server.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <string>

#include "foundation/pack_startup.h"
#include "io/varnexa_io.h"
#include "platform/widgets/application.h"
#include "viewer/varnexa_view.h"
#include "wizard/umain.h"

namespace {

void settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 400) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

bool save(varnexa::TMainForm* Form, const std::string& File) {
  settle();
  auto* window = dynamic_cast<QWidget*>(Form->Handle());
  if (window == nullptr || !window->grab().save(QString::fromStdString(File), "PNG")) {
    std::fprintf(stderr, "wizard_screenshots: cannot write %s\n", File.c_str());
    return false;
  }
  std::printf("%s\n", File.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnexa;
  if (argc != 4) {
    std::fprintf(stderr, "usage: wizard_screenshots <output folder> <page image> <document file>\n");
    return 2;
  }
  const std::string folder = argv[1];
  VXPackInitialize();
  Application()->Initialize();
  Application()->SetTitle("Paginor Demo");
  TMainForm* form = nullptr;
  Application()->CreateForm(form);
  form->Show();
  bool ok = save(form, folder + "/wizard-1-format.png");
  form->Page1Next->Click();
  form->edtFilename->SetText(argv[3]);
  ok = save(form, folder + "/wizard-2-parameters.png") && ok;
  form->Page2Next->Click();
  if (form->VarnexaView1->IO()->LoadFromFile(argv[2], true)) form->AddPage();
  else ok = false;
  ok = save(form, folder + "/wizard-3-pages.png") && ok;
  form->Page3Next->Click();
  ok = save(form, folder + "/wizard-4-end.png") && ok;
  DoneApplication();
  VXPackFinalize();
  return ok ? 0 : 1;
}
