// Paginor Demo: assembles a PDF or PostScript document from page images
// taken from files or a scanner, page by page, in a four-page wizard.

#include <exception>

#include "foundation/pack_startup.h"
#include "platform/widgets/application.h"
#include "wizard/umain.h"

int main() {
  using namespace varnexa;
  VXPackInitialize();
  TApplication* application = Application();
  application->Initialize();
  application->SetTitle("Paginor Demo");
  // A handler that fails ends there; the user sees why in a message box and
  // the wizard stays where it was.
  application->OnException = [application](TObject*, const std::exception& E) { application->ShowException(E); };
  TMainForm* mainForm = nullptr;
  application->CreateForm(mainForm);
  mainForm->Show();
  application->Run();
  // The window and its controls go with the application object; the
  // preview's input/output component completes a document still open.
  DoneApplication();
  VXPackFinalize();
  return 0;
}
