#pragma once
// The modal layer property dialog: the layer property panel with OK and
// Cancel. Edits reach the layer as they are made; Cancel writes back what
// the layer held when the dialog opened.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TButton;
class TPanel;
class TVarnexaView;
class TVXLayerProps;

class VARNEXA_API TVXLayerPropertiesDlg : public TForm {
public:
  explicit TVXLayerPropertiesDlg(TComponent* AOwner);
  ~TVXLayerPropertiesDlg() override;

  // Shows the dialog for View's layer LayerIdx; true unless the user
  // cancelled (the layer is then as it was).
  static bool ShowProperties(TVarnexaView* View, int32_t LayerIdx);
  // The dialog for View's layer LayerIdx, captioned Caption (also the
  // panel's heading when not empty), ready to be shown modally.
  static TVXLayerPropertiesDlg* CreateForLayer(TComponent* Owner, TVarnexaView* View, int32_t LayerIdx,
                                               const std::string& Caption);
  // The page the next dialog opens on (when that page exists and shows its
  // tab); each dialog that closes leaves its active page for the next.
  static void SetStartPage(int32_t PageIndex) noexcept;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void UpdateLanguage();

  TPanel* pnlMain;
  TVXLayerProps* VXLayerProps;
  TPanel* pnlButtons;
  TButton* btnOK;
  TButton* btnCancel;

private:
  void layoutButtons();
  void attach(TVarnexaView* View, int32_t LayerIdx);
};

}  // namespace varnexa
