#pragma once
// The main window of Paginor Demo: a four-page wizard that assembles a PDF
// or PostScript document from page images. The pages: the output format;
// the file name, paper, compression and black-and-white choice; adding
// pages from files or a scanner, each shown in the preview; the end, with
// the finished file to open. The open document lives in the preview's
// input/output component; the wizard only sequences the work.

#include <cstdint>
#include <set>
#include <string>

#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/std_controls.h"

namespace varnexa {

class TVarnexaView;

class TMainForm : public TForm {
public:
  // Builds the window and its controls; FormCreate runs when the maker
  // calls DoCreate (TApplication::CreateForm does).
  explicit TMainForm(TComponent* AOwner);

  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TTabSheet* TabSheet2;
  TTabSheet* TabSheet3;
  TTabSheet* TabSheet4;

  TLabel* Label3;
  TRadioGroup* rgpFormat;
  TButton* Page1Next;

  TLabel* Label1;
  TEdit* edtFilename;
  TLabel* Label4;
  TComboBox* cmbPaperSize;
  TLabel* Label5;
  TComboBox* cmbCompression;
  TCheckBox* chkBandW;
  TButton* Page2Next;

  TLabel* Label2;
  TVarnexaView* VarnexaView1;
  TButton* btnNewFile;
  TButton* btnNewAcquire;
  TLabel* Label6;
  TButton* Page3Next;

  TLabel* lblCreated;
  TButton* btnOpen;
  TButton* btnRestart;

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void rgpFormatClick(TObject* Sender);
  void Page1NextClick(TObject* Sender);
  void Page2NextClick(TObject* Sender);
  void btnNewFileClick(TObject* Sender);
  void btnNewAcquireClick(TObject* Sender);
  void Page3NextClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);
  void btnRestartClick(TObject* Sender);

  // Adds the preview's image to the open document as its next page, with
  // the compression chosen on the parameters page.
  void AddPage();

protected:
  void VisibleChanged() override;

private:
  void buildControls();
  // Hides the tab of the page left, shows the tab of the page reached and
  // makes it current.
  void goToPage(TTabSheet* From, TTabSheet* To);
  // Whether a new document may be written under FileName: asks the user
  // first when it names a document this run wrote that is still there.
  [[nodiscard]] bool mayWriteDocument(const std::string& FileName);

  // The documents written in this run (full names), and the one open now.
  // The writers put a document in place only when it is closed, through a
  // file beside it, so the wizard itself never empties or deletes one.
  std::set<std::string> fWrittenDocuments;
  std::string fOpenDocument;

  // The start state is set at the first activation only: closing a message
  // box or a dialog of the program activates the window again, and that
  // must neither move the wizard back to its first page nor reset the
  // compression chosen.
  bool fActivated = false;
  bool fSized = false;
};

}  // namespace varnexa
