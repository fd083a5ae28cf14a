#pragma once
// The pack's own source list: a modal dialog in which the user picks one
// acquisition source among the sources of several APIs. Its list holds raw
// device strings; each row shows the source's icon and name only.

#include <memory>
#include <string>

#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TButton;
class TImageControl;
class TImageList;
class TLabel;
class TListBox;
class TPanel;
class TPaintBox;

class VARNEXA_API TVXAcquireForm : public TForm {
public:
  explicit TVXAcquireForm(TComponent* AOwner);
  ~TVXAcquireForm() override;

  TImageControl* Image1() const noexcept { return fImage1; }
  TImageList* imlDevices() const noexcept { return fImlDevices; }
  TPanel* pnlButtons() const noexcept { return fPnlButtons; }
  TButton* btnOK() const noexcept { return fBtnOK; }
  TButton* btnCancel() const noexcept { return fBtnCancel; }
  TLabel* lblCaption() const noexcept { return fLblCaption; }
  TListBox* lbxSources() const noexcept { return fLbxSources; }

  // The selected item's text, "" with none; writing selects the first equal
  // item, or none.
  std::string SelectedSource() const;
  void SetSelectedSource(const std::string& Value);

  void UpdateLanguage();

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormResize(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void lbxSourcesClick(TObject* Sender);

private:
  TImageControl* fImage1 = nullptr;
  TImageList* fImlDevices = nullptr;
  TPanel* fPnlButtons = nullptr;
  TButton* fBtnOK = nullptr;
  TButton* fBtnCancel = nullptr;
  TLabel* fLblCaption = nullptr;
  TListBox* fLbxSources = nullptr;
  bool fHaveActivated = false;

  void LayoutControls();
};

}  // namespace varnexa
