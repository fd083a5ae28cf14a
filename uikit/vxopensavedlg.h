#pragma once
// The pack's open and save dialogs for images: a file browser with a panel
// beside it that previews the selected file, shows its properties, plays
// animated files and lists the frames of multi-frame files. The front ends'
// ExecuteOpenDialog and ExecuteSaveDialog make one per call.
//
// The platform has no system dialog that takes a child template, so the
// dialog is a form of ours holding the toolkit's own (non-native) file
// browser and the panel; the window exists only while Execute runs. The
// browser is the window's child object named "FileBrowser" (its name box is
// the toolkit's "fileNameEdit"): typing a name there and accepting the
// browser confirms the dialog, as a user does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/gui/file_dialog_options.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TCheckBox;
class TLabel;
class TPanel;
class TVarnexaIO;
class TVarnexaView;

enum TVXCommonDialogView : uint8_t {
  vxdvDefault, vxdvSmallIcons, vxdvMediumIcons, vxdvLargeIcons, vxdvExtraLargeIcons, vxdvTiles, vxdvList,
  vxdvDetails
};
enum TVXPreviewSize : uint8_t { vxspDefault, vxspTall, vxspLarge };
enum TVXDBorderStyle : uint8_t { vxpsDefault, vxpsCropped, vxpsCropShadow, vxpsSoftShadow };
enum TVXSaveDlgOptItem : uint8_t { sdShowPreview, sdShowAdvanced };
using TVXSaveDlgOpt = TSet<TVXSaveDlgOptItem, 8>;
using TVXFileDlgPreviewEvent =
    std::function<void(TObject* Sender, TObject* Viewer, const std::string& FileName, bool ParamsOnly)>;

class VARNEXA_API TVXCommonDialog : public TComponent {
public:
  explicit TVXCommonDialog(TComponent* AOwner);
  ~TVXCommonDialog() override;

  bool Ctl3D() const noexcept { return fCtl3D; }
  void SetCtl3D(bool Value) noexcept { fCtl3D = Value; }
  int32_t HelpContext() const noexcept { return fHelpContext; }
  void SetHelpContext(int32_t Value) noexcept { fHelpContext = Value; }
  bool ShowPlacesBar() const noexcept { return fShowPlacesBar; }
  void SetShowPlacesBar(bool Value) noexcept { fShowPlacesBar = Value; }
  // The browser's list shows icons (the icon modes) or a list or details.
  TVXCommonDialogView FileView() const noexcept { return fFileView; }
  void SetFileView(TVXCommonDialogView Value) noexcept { fFileView = Value; }
  // False: the plain browser without the panel.
  bool ExtendedDialog() const noexcept { return fExtendedDialog; }
  void SetExtendedDialog(bool Value) noexcept { fExtendedDialog = Value; }

  // The dialog's form while Execute runs, else nullptr.
  TForm* DialogForm() const noexcept { return fForm; }

  TNotifyEvent OnClose;
  TNotifyEvent OnShow;

protected:
  TForm* fForm = nullptr;

private:
  bool fCtl3D = false;
  int32_t fHelpContext = 0;
  bool fShowPlacesBar = true;
  TVXCommonDialogView fFileView = vxdvDefault;
  bool fExtendedDialog = true;
};

class VARNEXA_API TOpenVarnexaDialog : public TVXCommonDialog {
public:
  explicit TOpenVarnexaDialog(TComponent* AOwner);
  ~TOpenVarnexaDialog() override;

  // Runs the dialog modally: true when the user chose a file.
  virtual bool Execute();
  // The filter of ShowFormats, AutoSetFilterFileType and ExtendedFilters.
  virtual std::string DefaultFilter();

  std::string DefaultExt() const { return fDefaultExt; }
  void SetDefaultExt(const std::string& Value) { fDefaultExt = Value; }
  std::string FileName() const { return fFileName; }
  void SetFileName(const std::string& Value) { fFileName = Value; }
  std::string FileNameW() const { return fFileName; }
  const std::vector<std::string>& Files() const noexcept { return fFiles; }
  const std::vector<std::string>& FilesW() const noexcept { return fFiles; }
  std::string Filter() const { return fFilter; }
  void SetFilter(const std::string& Value) { fFilter = Value; }
  int32_t FilterIndex() const noexcept { return fFilterIndex; }
  void SetFilterIndex(int32_t Value) noexcept { fFilterIndex = Value; }
  int32_t FilterDefault() const noexcept { return fFilterDefault; }
  void SetFilterDefault(int32_t Value) noexcept { fFilterDefault = Value; }
  std::string InitialDir() const { return fInitialDir; }
  void SetInitialDir(const std::string& Value) { fInitialDir = Value; }
  TOpenOptions Options() const noexcept { return fOptions; }
  void SetOptions(TOpenOptions Value) noexcept { fOptions = Value; }
  // Empty: the word table's caption of an open (or save) dialog.
  std::string Title() const { return fTitle; }
  void SetTitle(const std::string& Value) { fTitle = Value; }
  // fsComboBox: the name box drops down HistoryList, and choosing an entry
  // puts it into the box (a full name or one relative to the folder shown).
  TFileEditStyle FileEditStyle() const noexcept { return fFileEditStyle; }
  void SetFileEditStyle(TFileEditStyle Value) noexcept { fFileEditStyle = Value; }
  TStrings* HistoryList() const noexcept { return fHistoryList.get(); }
  // Copies the list.
  void SetHistoryList(TStrings* Value);

  bool AutoSetFilter() const noexcept { return fAutoSetFilter; }
  void SetAutoSetFilter(bool Value) noexcept { fAutoSetFilter = Value; }
  int32_t AutoSetFilterFileType() const noexcept { return fAutoSetFilterFileType; }
  void SetAutoSetFilterFileType(int32_t Value);
  TVXShowFormats ShowFormats() const noexcept { return fShowFormats; }
  void SetShowFormats(TVXShowFormats Value);
  std::string ExtendedFilters() const { return fExtendedFilters; }
  void SetExtendedFilters(const std::string& Value);
  bool AlwaysAnimate() const noexcept { return fAlwaysAnimate; }
  // True also sets ShowAllFrames.
  void SetAlwaysAnimate(bool Value) noexcept;
  bool ShowAllFrames() const noexcept { return fShowAllFrames; }
  void SetShowAllFrames(bool Value) noexcept { fShowAllFrames = Value; }
  int32_t SelectedFrame() const noexcept { return fSelectedFrame; }
  void SetSelectedFrame(int32_t Value) noexcept { fSelectedFrame = Value; }
  TVXDBorderStyle PreviewBorderStyle() const noexcept { return fPreviewBorderStyle; }
  void SetPreviewBorderStyle(TVXDBorderStyle Value);
  TVXPreviewSize PreviewSize() const noexcept { return fPreviewSize; }
  void SetPreviewSize(TVXPreviewSize Value);
  TResampleFilter ZoomFilter() const;
  void SetZoomFilter(TResampleFilter Value);
  bool AutoAdjustDPI() const noexcept { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool Value) noexcept { fAutoAdjustDPI = Value; }
  bool FilteredAdjustDPI() const noexcept { return fFilteredAdjustDPI; }
  void SetFilteredAdjustDPI(bool Value) noexcept { fFilteredAdjustDPI = Value; }
  // The preview of a file that embeds an EXIF thumbnail shows the thumbnail.
  bool GetExifThumbnail() const noexcept { return fGetExifThumbnail; }
  void SetGetExifThumbnail(bool Value) noexcept { fGetExifThumbnail = Value; }
  // True: the platform's plain file dialog without the panel.
  bool ModernDialog() const noexcept { return fModernDialog; }
  void SetModernDialog(bool Value) noexcept { fModernDialog = Value; }

  // The panel's controls, made with the dialog and placed on its window while
  // Execute runs. PicturePanel frames the preview viewer and holds the
  // picture labels PicLabel1..3; InfoPanel holds InfoLabel1 and InfoLabel2;
  // PreviewCheckBox switches the preview on and off.
  TPanel* PicturePanel() const noexcept { return fPicturePanel.get(); }
  TPanel* InfoPanel() const noexcept { return fInfoPanel.get(); }
  TCheckBox* PreviewCheckBox() const noexcept { return fPreviewCheck.get(); }
  // The preview viewer (made with the dialog, shown while Execute runs).
  TVarnexaView* PreviewViewer() const noexcept { return fPreview.get(); }
  // Shows the preview of FileName as a selection in the browser does; the
  // browser calls it itself. A name that is not an existing file, or a file
  // that cannot be loaded, leaves the preview blank; with the preview
  // switched off the name is only remembered. The loading is limited to the
  // screen's size (a large JPEG loads reduced).
  void PreviewFile(const std::string& FileName);
  // The properties of the previewed file as the panel's labels show them.
  std::string PictureInfo() const;
  std::string FileInfo() const;
  // The frames listed for a multi-frame file (empty for a single image).
  int32_t ListedFrames() const;

  TCloseQueryEvent OnCanClose;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;
  TNotifyEvent OnCreateCustomControls;
  TNotifyEvent OnDestroyCustomControls;
  TVXFileDlgPreviewEvent OnPreviewFile;

protected:
  // The save dialog's run differs in the browser's mode and its button.
  virtual bool IsSaveDialog() const { return false; }
  virtual bool ShowsPreview() const { return true; }
  virtual bool ShowsAdvanced() const { return false; }
  virtual void AdvancedClick() {}
  void refilter();
  // The chosen names, the filter entry in use and the can-close step, as on
  // the user's confirmation; true when the dialog may close.
  bool acceptChosen(const std::vector<std::string>& Chosen);

  struct Panel;
  std::unique_ptr<Panel> fPanel;

private:
  bool runPlain();
  bool runOwn();
  // The preview button: the selected image in a window of its own.
  void showFullPreview();
  void previewSwitched();
  void clearInfo();
  void layoutPanel(int32_t Left, int32_t Top);

  std::string fDefaultExt;
  std::string fFileName;
  std::vector<std::string> fFiles;
  std::string fFilter;
  int32_t fFilterIndex = 1;
  int32_t fFilterDefault = -1;
  std::string fInitialDir;
  TOpenOptions fOptions{ofHideReadOnly, ofEnableSizing};
  std::string fTitle;
  TFileEditStyle fFileEditStyle = fsEdit;
  std::unique_ptr<TStringList> fHistoryList;
  bool fAutoSetFilter = true;
  int32_t fAutoSetFilterFileType = -1;
  TVXShowFormats fShowFormats = vxsfImagesAndVideos;
  std::string fExtendedFilters;
  bool fAlwaysAnimate = false;
  bool fShowAllFrames = true;
  int32_t fSelectedFrame = 0;
  TVXDBorderStyle fPreviewBorderStyle = vxpsDefault;
  TVXPreviewSize fPreviewSize = vxspDefault;
  bool fAutoAdjustDPI = false;
  bool fFilteredAdjustDPI = false;
  bool fGetExifThumbnail = false;
  bool fModernDialog = false;
  std::unique_ptr<TPanel> fInfoPanel;
  std::unique_ptr<TLabel> fInfoLabels[2];
  std::unique_ptr<TCheckBox> fPreviewCheck;
  std::unique_ptr<TPanel> fPicturePanel;
  std::unique_ptr<TLabel> fPicLabels[3];
  std::unique_ptr<TVarnexaView> fPreview;
  // The name selected last, previewed or not.
  std::string fSelected;
  std::string fPreviewed;
  std::string fPictureInfo;
  std::string fFileInfo;
  int32_t fFrameCount = 0;
  bool fInSelectionChange = false;
};

class VARNEXA_API TSaveVarnexaDialog : public TOpenVarnexaDialog {
public:
  explicit TSaveVarnexaDialog(TComponent* AOwner);
  ~TSaveVarnexaDialog() override;

  // Cancelling puts back the attached front end's parameters as they were
  // before, so that changes made through the advanced button do not stay.
  bool Execute() override;
  std::string DefaultFilter() override;

  TVXSaveDlgOpt ExOptions() const noexcept { return fExOptions; }
  void SetExOptions(TVXSaveDlgOpt Value) noexcept { fExOptions = Value; }
  // With a multi-image front end attached, the generated filter offers only
  // the formats that hold several images.
  bool AutoMultiOnly() const noexcept { return fAutoMultiOnly; }
  void SetAutoMultiOnly(bool Value);
  // The component whose parameters the advanced button edits: a
  // single-image front end (TVarnexaIO), a multi-image front end
  // (TVarnexaMIO) or a viewer (TVarnexaView, through its front end); other
  // components count as none.
  TComponent* AttachedVarnexaIO() const noexcept { return fAttached; }
  void SetAttachedVarnexaIO(TComponent* Value);
  // The advanced button: the save-parameters form of the format of the
  // typed name's extension, else of the selected filter entry. Nothing
  // without an attached front end.
  void AdvancedClick() override;

protected:
  bool IsSaveDialog() const override { return true; }
  bool ShowsPreview() const override { return fExOptions.Contains(sdShowPreview); }
  bool ShowsAdvanced() const override { return fExOptions.Contains(sdShowAdvanced); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TVXSaveDlgOpt fExOptions{sdShowPreview, sdShowAdvanced};
  // The single-image front end of the attached component (nullptr for a
  // multi-image front end).
  TVarnexaIO* attachedIO() const;
  bool attachedIsMulti() const;

  bool fAutoMultiOnly = true;
  TComponent* fAttached = nullptr;
};

}  // namespace varnexa
