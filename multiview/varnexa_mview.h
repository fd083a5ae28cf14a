#pragma once
// The thumbnail grid: TVXCustomMView shows the images of a multi-image
// container (TVXMultiBitmap) as a scrollable grid of cells, each with up to
// three text rows; TVarnexaMView is its published form with the file-name
// interface and the MIO and Proc companions.
//
// The model (properties, per-image properties, scrolling, messages) lives in
// mview_model*.cpp, the layout and hit tests in mview_layout.cpp. The grid
// implements IVXMultiImageView so that a TVarnexaMIO and a TVXMultiBitmap
// attach to it.
//
// Per-image properties answer a neutral value (0, -1, empty, false) for an
// index outside the list and ignore a write there, except where a comment
// says that the container's own range handling applies.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_image_view.h"
#include "multiview/mview_snapshot.h"
#include "multiview/mview_sort_types.h"
#include "multiview/mview_types.h"
#include "platform/gui/colors.h"
#include "platform/gui/drawdib.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "procfront/proc_component.h"
#include "procfront/transition_types.h"
#include "viewer/varnexa_view_types.h"
#include "viewer/view_gestures.h"
#include "viewer/vx_view.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TCriticalSection;
class TFont;
class TStream;
class TStrings;
class TTimer;
class TVarnexaIO;
class TVarnexaMIO;
class TVarnexaProc;
class TVarnexaView;
class TVXBitmap;
class TVXTransitionEffects;
class TVXViewerGestures;
class TVXVirtualImageList;

// Owned by the grid: the background loading and the caches.
class MViewLoader;
class MViewGridLoaderHost;
class TVXCachedIconList;
class TVXMDiskCache;
class TVXAnimation;
class TEdit;
class MViewProcViewer;

// The touch gesture settings of the grid are the viewers' settings.
using TVXMViewerGestures = TVXViewerGestures;

class VARNEXA_API TVXCustomMView : public TVXView, public IVXMultiImageView {
public:
  explicit TVXCustomMView(TComponent* Owner);
  ~TVXCustomMView() override;
  TVXCustomMView(const TVXCustomMView&) = delete;
  TVXCustomMView& operator=(const TVXCustomMView&) = delete;

  // ---- inherited operations the grid overrides ----
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // Reason vxurImageEdited with the Proc companion present: that image's
  // display cache goes and the grid refreshes without cache update; reason
  // vxurComponentStuffChanged: a refresh without cache update; otherwise a
  // refresh with a cache update.
  void Update() override;
  // The background also becomes the image list's default background.
  void SetBackground(TColor Value) override;
  // The selected image lent by the image list at full resolution (loaded
  // first when needed), nullptr without a selected image. The grid keeps the
  // borrowing: the bitmap stays valid until the selection or the list
  // changes, when it goes back with its pixels. GetAlphaChannel creates an
  // alpha channel when the image has none.
  TBitmap* GetBitmap() override;
  TVXBitmap* GetVXBitmap() override;
  TVXBitmap* GetAlphaChannel() override;
  bool GetHasAlphaChannel() override;
  void DoMouseWheelScroll(int32_t Direction, int32_t X, int32_t Y) override;
  // Removes the alpha channel of every image the list holds (entries not
  // loaded yet are left alone); with Merge the pixels are blended over
  // their entry's background first.
  void RemoveAlphaChannel(bool Merge) override;
  void LockPaint() override;
  // Unlocks and refreshes (with a cache update) when the count reaches 0;
  // the count left.
  int32_t UnlockPaint() override;
  // Unlocks without refreshing.
  int32_t NPUnlockPaint() override;
  void WndProc(TMessage& Message) override;

  // ---- new virtual operations (slot order) ----
  virtual void SetOnFinishWork(TNotifyEvent Value);
  virtual TNotifyEvent GetOnFinishWork();
  virtual void SetOnAcquireBitmap(TVXAcquireBitmapEvent Value);
  virtual TVXAcquireBitmapEvent GetOnAcquireBitmap();
  virtual void SetOnPrintPage(TVXPrintPageEvent Value);
  virtual TVXPrintPageEvent GetOnPrintPage();
  // The view's cache reset: drops what depends on the thumbnail size (the
  // display cache, the shell icons).
  virtual void ResetThumbCache();
  // The default hint: the file name of image Idx, or nothing.
  virtual void GetThumbnailHint(TObject* Sender, TVXHintSource HintSource, int32_t Idx, int32_t ButtonIdx,
                                std::string& HintStr);
  virtual TVarnexaMIO* GetMIO();
  virtual TVarnexaProc* GetProc();
  // Fires OnViewChange only while the change comes from the user.
  virtual void DoViewChange(int32_t Change);
  virtual void SetMouseInteract(TVXMMouseInteract Value);
  virtual void SetKeyInteract(TVXMKeyInteract Value);
  virtual void SetOnProgress(TVXProgressEvent Value);
  virtual TVXProgressEvent GetOnProgress();
  // Empties the request and look-ahead lists and cancels every running
  // background load; waits up to about a second for them to end.
  virtual void CancelLoading();
  // The icon of entry idx that could not be loaded: from the icon cache,
  // the pack's own file icons, or a question mark.
  virtual void BuildItemIcon(TVXBitmap* bmp, int32_t idx, uint8_t& kind);
  virtual void DoImageSelect(int32_t idx);
  virtual void DoImageDeselect(int32_t idx);
  virtual void DoAfterEvent(TVXAfterEvent Event);
  // The hint of a thumbnail: labelled lines of the file's name, folder,
  // dimensions, type, size and dates (of a folder: its name and dates), or
  // without a file name the three shown texts; joined with CR LF.
  virtual std::string GetThumbnailHintText(int32_t idx);
  virtual void DoColumnHeaderClick(TVXMTextPos Col);
  virtual void DrawColumnHeaderExtra(TCanvas* Canvas, const TRect& Rect, TVXMTextPos Col);
  virtual void SetStyle(TVXMStyle Value);
  virtual void DoGetText(int32_t Index, TVXMTextPos Position, std::string& Text);
  virtual void DoGetTextEx(int32_t Index, TVXMTextPos Position, std::string& Text, TFont* Font,
                           TBrushStyle& BackgroundStyle, TColor& BackgroundColor, TVXMTruncSide& TruncSide);
  virtual void DoEditText(int32_t Index, TVXMTextPos Position, std::string& Text, bool& Allow);
  // PaintTo renders the grid into DestBitmap (PaintToEx over the client
  // area); PaintToCanvas renders into the back buffer and copies it out.
  virtual void PaintTo(TBitmap* DestBitmap);
  virtual void PaintToCanvas(TCanvas* DestCanvas, const TRect& PaintRect);
  virtual void LockUpdate();
  // The count left; at 0 the grid refreshes with a cache update.
  virtual int32_t UnlockUpdate();
  // The grid's own unlock, whatever a descendant's UnlockUpdate adds: the
  // folder grid ends its filling with it, so that its pending-refresh rule
  // does not fill again.
  int32_t UnlockUpdateEx();
  // The shown form of a stored text: a whole text macro expands to its
  // default text, "$VXM_IMAGEDICT$" and a key to the image's dictionary
  // value, and an empty result falls back to DefaultText. The row form
  // takes the row's stored text and default kind, then OnGetText (whose
  // answer is expanded again). FieldRenaming has no effect in this grid.
  // SetDisplayText stores NewText only in a row whose default kind is
  // vxdtCustom.
  virtual std::string GetDisplayText(const std::string& ws, int32_t idx, TVXVarnexaMViewDefaultText DefaultText);
  virtual std::string GetDisplayText(int32_t idx, TVXMTextPos Position, bool CallOnGetText = true,
                                     bool FieldRenaming = false);
  virtual bool SetDisplayText(int32_t idx, TVXMTextPos Position, const std::string& NewText);
  // The grid as a snapshot (its entries, their images and texts, the
  // display cache with SaveCache, the parameters with SaveParams, the
  // layout settings) under ClassID; GetExtraParams adds a descendant's data.
  // LoadSnapshotEx answers false, the grid unchanged, for a stream that
  // holds no whole snapshot of ClassID.
  void SaveSnapshotEx(TStream* Stream, int32_t ClassID, bool SaveCache, bool Compressed, bool SaveParams,
                      const TVXMViewSnapshotParamsEvent& GetExtraParams);
  bool LoadSnapshotEx(TStream* Stream, int32_t ClassID, const TVXMViewSnapshotParamsEvent& SetExtraParams);
  virtual void SaveSnapshot(TStream* Stream, bool SaveCache, bool Compressed, bool SaveParams);
  virtual void SaveSnapshot(const std::string& FileName, bool SaveCache, bool Compressed, bool SaveParams);
  virtual bool LoadSnapshot(TStream* Stream);
  virtual bool LoadSnapshot(const std::string& FileName);

  // ---- IVXMultiImageView ----
  void refresh() override;
  void obtainImageNow(int32_t idx) override;
  TComponent* ViewComponent() override { return this; }
  TVXCustomMultiBitmap* VXMBitmap() override { return fImageList; }
  int32_t SelectedImage() override { return fSelectedImage; }
  int32_t MultiSelectedImagesCount() override { return static_cast<int32_t>(fMultiSelectedImages.size()); }
  // -1 for k outside the list.
  int32_t MultiSelectedImages(int32_t k) override;
  bool IsSelected(int32_t idx) override;
  TVXMDisplayMode DisplayMode() override { return fDisplayMode; }
  int32_t VisibleFrame() override { return fVisibleFrame; }
  void InsertImageEx(int32_t idx, int32_t SelectMode) override;
  void DeleteImage(int32_t idx) override;
  void SetVXBitmapEx(int32_t idx, TVXBitmap* Bitmap) override;
  void CopyToVXBitmap(int32_t idx, TVXBitmap* Bitmap, bool FullResolution) override;
  bool SetImageFromFile(int32_t idx, const std::string& FileName, int32_t SourceImageIndex,
                        int32_t FileFormat) override;
  bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceImageIndex, int32_t FileFormat) override;
  void ImageLoaded(int32_t idx) override;
  void UpdateFromIO() override;
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent Event) override {
    return TVXView::RegisterBitmapChangeEvent(std::move(Event));
  }
  void RemoveBitmapChangeEvent(intptr_t Handle) override { TVXView::RemoveBitmapChangeEvent(Handle); }

  // ---- list operations ----
  // Recomputes the layout, the scroll limits and bars, keeps ViewX/ViewY in
  // range and invalidates; UpdateCache empties the display cache first.
  void UpdateEx(bool UpdateCache, bool RepositionSelection = false);

  // ---- filling, reordering, sorting and per-entry files (mview_fill_sort.cpp, mview_entry_files.cpp) ----
  // SetImageFromFile/SetImageFromStream (above) load image SourceImageIndex
  // (FileFormat 0: detected) through the grid's own front end with its
  // options and store it as SetVXBitmapEx does; false, the entry unchanged,
  // when nothing was loaded.
  // Hands the request to the image list's store.
  void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount);
  // The key, direction and case rule of the last sort (vxsbNone, true, false
  // before the first).
  void ProbeLastSort(TVXVarnexaMViewSortBy& OrderBy, bool& Ascending, bool& CaseSensitive) const noexcept;
  // The first entry whose file name is sFilename (exactly), or -1.
  int32_t FilenameToIndex(const std::string& sFilename);
  // Whether an entry's file name passes FilenameFilter: a list of patterns
  // separated by ";" or "," matched against the name without its folder,
  // ignoring case ("*" any run, "?" one character; a pattern without either
  // matches names that contain it). Empty or "*" passes everything.
  static bool FilenameMatchesFilter(const std::string& FileName, const std::string& Filter);

  // ---- loading of entries (mview_loading.cpp) ----
  // Loads entry idx at once in the calling thread; false when it fell back
  // to an icon.
  bool ObtainImageNow(int32_t idx, bool FullResolution);
  // The image of entry idx, loaded first when it has none (or, with
  // FullResolution, when the stored thumbnail is smaller than the original);
  // the bitmap is lent by the image list until ReleaseBitmap. nullptr when
  // the entry still has no image.
  TVXBitmap* GetTVXBitmap(int32_t idx, bool FullResolution);
  TBitmap* GetBitmap(int32_t idx, bool FullResolution);
  // Gives a lent bitmap back; with saveChanges its display cache goes.
  void ReleaseBitmap(int32_t idx, bool saveChanges);
  // Drops the image of an entry that can be loaded again (the next paint
  // reloads it) and refreshes.
  void ReloadImage(int32_t idx);
  void EnsureImageLoaded(int32_t idx);

  // ---- display texts, text macros, hints and the column header (mview_display_texts.cpp) ----
  // The default-text kind of a text row; EVXException "Invalid Pos" for
  // any other position.
  TVXVarnexaMViewDefaultText GetPositionDefaultText(TVXMTextPos Position);
  // The kind a whole text stands for ("$VXM_FILENAME$" ..., ASCII letter
  // case ignored), vxdtNone for anything else; TextMacroOf is its inverse
  // (empty for kinds without a macro).
  static TVXVarnexaMViewDefaultText ParseTextMacro(const std::string& Text);
  static std::string TextMacroOf(TVXVarnexaMViewDefaultText Kind);
  // The text of a default kind for image idx (empty for the layer kinds,
  // vxdtNone and vxdtCustom).
  std::string BuildDefaultText(int32_t idx, TVXVarnexaMViewDefaultText Kind);
  // The name a file is shown by: its last path element without a shortcut
  // extension, the desktop's name for folders, the computer's display name
  // for the drives folder; never empty unless Name is.
  std::string GetFileDisplayName(const std::string& Name, bool IsFolder);
  // Cuts a final ".lnk" (any case) when it is the first one in the name.
  static std::string StripShortcutExtension(const std::string& Name);
  // The UI word naming a default kind (the header caption of its column).
  static std::string VXGetDefaultTextCaption(TVXVarnexaMViewDefaultText Kind);
  // The vxmsColumns header, text side: the captions of the three columns
  // (OnGetText and OnGetTextEx receive the index -1), their positions and
  // widths, and the right edges the boundary hit tests use. Called by the
  // painting with the header's band; the caption of a column that is not
  // drawn is empty. PaintColumnHeader lays the columns out and draws the
  // header band (mview_paint.cpp).
  struct HeaderColumn {
    std::string Caption;
    TRect Rect{0, 0, 0, 0};  // x, 0, x + available width, header height
    bool Drawn = false;
  };
  void PaintColumnHeader(TBitmap* Bitmap);
  // The right edge of header column Position as last laid out (0: no caption).
  int32_t ColumnHeaderRight(TVXMTextPos Position) const noexcept;
  // The column whose boundary is under the mouse (-1: none), and whether a
  // boundary drag is under way.
  int32_t ColumnHeaderBoundary() const noexcept { return fHeaderBoundary; }
  bool ColumnHeaderDragging() const noexcept { return fHeaderDragStartX != -1; }

  // ---- list editing (mview_list_edit.cpp) ----
  // Appends an entry (selected) holding a copy of Bitmap; its index.
  int32_t AppendImageEx(TVXBitmap* Bitmap);
  // Store a copy of the source in entry idx (reduced to a thumbnail by
  // StoreType), then empty its display cache and refresh; a nil source does
  // nothing. SetImageEx wraps a platform bitmap and only stores it.
  void SetImage(int32_t idx, TVXBaseBitmap* srcImage);
  void SetImage(int32_t idx, int32_t width, int32_t height, TVXPixelFormat PixelFormat);
  void SetImageEx(int32_t idx, TBitmap* srcImage);
  void SetImage(int32_t idx, TBitmap* srcImage);
  // The inclusive rectangle of a platform bitmap is stored as it is (the
  // original size is the whole source's); of a TVXBitmap it is stored
  // through SetImage (reduced, the original size the rectangle's).
  void SetImageRect(int32_t idx, TBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetImageRect(int32_t idx, TVXBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The image list copies Source (a container, a grid, a bitmap, ...); with
  // CopyParams the parameters too. EVXException "Cannot assign to a
  // TVXDBMultiBitmap" for a database-bound container.
  void AssignEx(TPersistent* Source, bool CopyParams);
  // Every layer of Source as an entry (its name in the TextPos text); with
  // HighlightSel the selected layers' entries are selected, the current
  // layer's last.
  void AssignLayers(TVarnexaView* Source, bool HighlightSel, bool DoClear, TVXMTextPos TextPos, bool Reversed);
  // Appends the cells of cellWidth x cellHeight of SourceGrid, row by row
  // (the partial cells at the edges clipped), at most maxCount when above 0;
  // the number appended.
  int32_t AppendSplit(TVXBitmap* SourceGrid, int32_t cellWidth, int32_t cellHeight, int32_t maxCount);
  // The image list inserts the frames of a transition at Idx (EVXException
  // "Not available when attached to TVXDBMultiBitmap" for a database-bound
  // container).
  void InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect, const TRect& StartRect,
                              const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                              bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                              int32_t Smoothing, TVXTransitionTiming Timing);
  void InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect, int32_t iWidth,
                              int32_t iHeight, TColor BackgroundColor, TResampleFilter ResamplingFilter);
  void InsertTransitionFramesEx(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect, const TRect& StartRect,
                                const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                                int32_t Smoothing, TVXTransitionTiming Timing);
  void SetSelectedImage(int32_t Value);
  void SetVisibleFrame(int32_t Value);
  void SetDisplayMode(TVXMDisplayMode Value);
  void Clear();

  // ---- navigation, display cache, styles, playing, selection helpers (mview_view_ops.cpp) ----
  // Moves the selection (and the shown frame in mdSingle display) to the
  // first, previous, next or last image that the filter shows and brings it
  // into view; the new index, -1 for a grid that shows nothing.
  int32_t Seek(TVXIOSeekDestination Destination);
  // Scroll so that the selected image's cell, or the shown frame's, lies in
  // the middle of the client area (as far as the scroll limits allow).
  void CenterSelected();
  void CenterFrame();
  // Scrolls so that the cell of idx has its top-left corner at client point
  // (x, y), as far as the scroll limits allow.
  void DisplayImageAt(int32_t idx, int32_t x, int32_t y);
  // 0: the cell is not visible (or idx is not shown); 1: partly visible;
  // 2: wholly inside the client area.
  int32_t GetImageVisibility(int32_t idx);
  // Drops the display-cache image of idx and repaints its cell.
  void UpdateImage(int32_t idx);
  // Repaints the cell of idx.
  void InvalidateImage(int32_t idx);
  // Drops the display-cache image of entry idx.
  void ClearImageCache(int32_t idx);
  // A display-cache image that may stand for entry idx showing sFilename:
  // vxcrNone only the entry's own; vxcrLoose also another entry's image of
  // the same file name (letter case ignored); vxcrStrict only another
  // entry's of the same name, file size and edit date. nullptr when none or
  // while EnableImageCaching is off.
  void* FindImageInCache(int32_t idx, const std::string& sFilename);
  // The number of cells the client area can show: the display cache's
  // limit is raised to it while painting when ImageCacheSize is 100 or more.
  int32_t VisibleCellCount();
  void RaiseImageCacheLimit();
  // The style's spacing, other appearance properties, fonts and grid width
  // (see mview_view_ops.cpp for the values), each when its flag is set; one
  // refresh follows.
  void SetStyleEx(TVXMStyle aStyle, TVXVarnexaMViewDefaultText TopText, TVXVarnexaMViewDefaultText InfoText,
                  TVXVarnexaMViewDefaultText BottomText, double iThumbZoom, bool bAdjustSpacing, bool bAdjustStyle,
                  bool bAdjustFont, bool bAdjustGrid);
  void SetModernStyling(bool bAutoGridWidth, int32_t iThumbWidth, int32_t iThumbHeight, bool bSoftShadow,
                        bool DarkColors);
  // The widths of the three text columns of vxmsColumns; 0 or less stands
  // for the automatic width (the scaled thumbnail width).
  int32_t GetTextColumnWidths(TVXMTextPos Col);
  void SetTextColumnWidths(TVXMTextPos Col, int32_t Value);
  int32_t TextColumnWidths(TVXMTextPos Col) { return GetTextColumnWidths(Col); }
  // Start and end a drag of the selected images by the platform's drag
  // protocol (TControl::BeginDrag / EndDrag).
  void VXBeginDrag(bool Immediate, int32_t Threshold = -1);
  void VXEndDrag();
  // The selection of SourceMView, within the images this grid has.
  void CopySelection(TVXCustomMView* SourceMView);
  // With EnableMultiSelect, selects every image that the filter shows.
  void SelectAll();
  // A selection batch: the selection events wait for the last end.
  void BeginSelectImages();
  void EndSelectImages();
  // Sorts the multi-selection by image index and clears its unsorted mark.
  void MultiSelectSortList();
  // The image at position index of the multi-selection (sorted first when
  // marked unsorted, unless vxmoDontSortMultiSelection); -1 outside.
  int32_t GetMultiSelectedImages(int32_t index);
  std::vector<int32_t> MultiSelectedImagesList();
  // The window timer of playing.
  static constexpr uintptr_t kPlayTimerID = 0x1F62;

  // ---- painting (mview_paint.cpp) ----
  // The whole grid into DestBitmap (made 24-bit and client-sized when it is
  // not): background, the cells inside PaintRect (client coordinates,
  // inclusive) and the column header of vxmsColumns. The entries the paint
  // finds without an image are asked for from the loader.
  void PaintToEx(TBitmap* DestBitmap, const TRect& PaintRect);
  // The view's background and wallpaper; with UseClip only PaintRect.
  void PaintBackground(TBitmap* Dest, bool UseClip, const TRect& PaintRect);
  // One cell of entry idx, with the loader lock held.
  void DrawThumbnail(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, bool Selected);
  // Draws (or with Measure only measures) one text row of the cell being
  // painted; the text width.
  int32_t DrawThumbnailText(const std::string& Text, TFont* Font, TVXMTextPos Position, bool Measure);
  // The extra left indent of the image when a check box sits beside it.
  int32_t GetCheckboxIndent();
  // The rendering of entry idx's stored image for a box of BoxWidth x
  // BoxHeight (fitted, clipped, rounded, with its shadow), or nullptr when
  // the entry has no pixels; Width and Height its size. The caller owns it.
  TVXBitmap* MakeDisplayBitmap(int32_t idx, TVXImageInfo* Info, int32_t BoxWidth, int32_t BoxHeight, int32_t& Width,
                               int32_t& Height);
  // The back buffer PaintToCanvas renders into (empty before the first
  // paint).
  TVXBitmap* BackBuffer() const noexcept { return fBackBuffer.get(); }
  // The rectangle (client coordinates, right and bottom excluded) of the
  // text row Position drawn last; empty when the last cell drew none.
  TRect LastTextRect(TVXMTextPos Position) const noexcept;

  // ---- layout and hit tests (mview_layout.cpp) ----
  TPoint ThumbSizeInfo(TVXThumbSizeType Data);
  void SetThumbnailSize(int32_t Width, int32_t Height, bool SetImageSize);
  void UpdateThumbCoords();
  int32_t ImageAtPos(int32_t x, int32_t y, bool checkBounds = true);
  int32_t ImageAtGridPos(int32_t row, int32_t col);
  int32_t InsertingPoint(int32_t x, int32_t y);
  bool IsVisible(int32_t idx);
  bool IsVisibleInRect(int32_t idx, const TRect& Rect);
  int32_t CalcGridWidth();
  int32_t CalcGridHeight();
  double GetDPIZoomFactor();
  int32_t ResolveGap(int32_t Value, bool Horizontal) const noexcept;
  int32_t CalcTextBlockWidth();
  int32_t CalcHeaderHeight();
  TPoint CalcGridOrigin();
  int32_t ImageAtPosEx(int32_t x, int32_t y, bool ViewRelative, bool checkBounds);
  int32_t DoImageAtPos(int32_t x, int32_t y, bool ViewRelative, bool checkBounds);
  bool IsZoomed();
  bool IsRightToLeftLayout() const noexcept { return fRightToLeftLayout; }
  // Columns run from right to left while set.
  void SetRightToLeftLayout(bool Value);
  bool IsLookAheadPending(int32_t idx);
  int32_t ActualColumns() const noexcept { return fActualColumns; }

  // ---- selection, check boxes, thumbnail buttons and the mouse (mview_selection.cpp, mview_mouse.cpp) ----
  // Selection events, in order: OnImageDeselect for each image leaving the
  // selection, OnImageSelect for each image joining it, then
  // OnSelectionChanged once (a selection batch raises it at its end). Only
  // the user's selecting (mouse, keys) asks OnSelectionChanging first.
  // SetSelectedImage is SetSelectedImageEx (Value, false). Nothing while
  // playing; without MultiSelecting the selected image again is ignored.
  // The image becomes the selected one (replacing the selection, or with
  // EnableMultiSelect and MultiSelecting joining it, or leaving it when it
  // was listed) and the range anchor; outside a batch its cell is repainted
  // (Invalidate) or the view refreshed and scrolled to it
  // (SelectedImageAlwaysVisible). -1 deselects everything.
  void SetSelectedImageEx(int32_t idx, bool Invalidate);
  // Closes the text editor (applying its text), gives a lent image back and
  // empties the selection; Invalidate repaints the cells that were selected.
  void DeselectAll(bool Invalidate);
  // DeselectAll, a refresh and the notification.
  void Deselect();
  // Adds (or removes) one image without touching the rest of the selection;
  // SelectImage ignores a hidden, invalid or selected image, UnselectImage
  // one that is not selected.
  void SelectImage(int32_t idx);
  void UnselectImage(int32_t idx);
  void ToggleSelectImage(int32_t idx);
  // Clears Dest and adds the file name of every selected image (in
  // selection order); their number.
  int32_t SelectedFilenames(TStrings* Dest);
  // The keyboard navigation: moves the selection to the image left, right,
  // above, below, first, last, a page down or up, before or after the
  // selected one (the shown images only; no wrap-around at the ends), asking
  // OnSelectionChanging first. The letter form moves to the next image,
  // after the selected one and wrapping around, whose shown text starts with
  // C (letter case ignored). Whether the selection moved.
  bool SelectSeek(TVXSeek pos);
  bool SelectSeek(char16_t C);

  // Check boxes: the checked flag of an entry (false for a hidden one).
  // Setting a new value repaints its cell.
  bool GetChecked(int32_t index);
  void SetChecked(int32_t index, bool v);
  // The shown images that are checked.
  int32_t CheckedCount();
  // CheckAll checks every shown image; UncheckAll clears every image,
  // hidden ones too.
  void CheckAll();
  void UncheckAll();
  // The margins around a check box; a nullptr image goes back to the
  // default, another is copied.
  void SetCheckboxParams(int32_t iHorzMargin, int32_t iVertMargin, TBitmap* CustomCheckedImage,
                         TBitmap* CustomUncheckedImage);
  // The image whose check box holds the client point, or -1; clicking it
  // toggles the image's flag (OnCheckboxClick may change the new state).
  int32_t CheckboxAtPos(int32_t x, int32_t y);
  void ClickCheckbox(int32_t x, int32_t y);

  // Thumbnail buttons: Count buttons of Width x Height on every thumbnail
  // (0 when either event is missing), drawn through GetButtonEvent and
  // clicked through ButtonClickEvent, placed at Position (vxcpAutomatic: at
  // the centre right in the wide styles, else at the top right) in a row,
  // or a column with AlignVert.
  void AddThumbButtons(int32_t Count, int32_t Width, int32_t Height, TVXGetButtonEvent GetButtonEvent,
                       TVXButtonClickEvent ButtonClickEvent, TVXMCheckboxPos Position, bool AlignVert,
                       int32_t HMargin, int32_t VMargin, int32_t Spacing);
  // The image whose button holds the client point (ButtonIndex: which
  // button), or -1 (ButtonIndex -1); clicking calls ButtonClickEvent.
  int32_t ButtonAtPos(int32_t x, int32_t y, int32_t& ButtonIndex);
  void ClickButton(int32_t x, int32_t y);

  // What the cell painter draws. Cell is a cell's client rectangle (right
  // and bottom exclusive, as the painter passes it); the rectangles
  // answered are too. PlaceInCell puts a W x H box inside Cell with the
  // margins at Pos (vxcpAutomatic counts as vxcpTopLeft).
  static TRect PlaceInCell(const TRect& Cell, int32_t W, int32_t H, int32_t HMargin, int32_t VMargin,
                           TVXMCheckboxPos Pos);
  // The check box of a cell, sized by the picture of the state Checked
  // (empty with Checkboxes vxcbNone), and the check-box pictures (the
  // defaults made on first use).
  TBitmap* CheckboxImage(bool Checked);
  bool CheckboxImagesMade() const noexcept { return fCheckedImage != nullptr || fUncheckedImage != nullptr; }
  TRect CheckboxRect(const TRect& Cell, bool Checked);
  int32_t CheckboxHorzMargin() const noexcept { return fCheckboxHorzMargin; }
  int32_t CheckboxVertMargin() const noexcept { return fCheckboxVertMargin; }
  // The buttons: whether a cell of this size has room for them (they are
  // neither drawn nor hit otherwise), the rectangle of one, and the event
  // that draws them.
  int32_t ThumbButtonCount() const noexcept { return fThumbButtonCount; }
  bool ThumbButtonsShown(const TRect& Cell);
  TRect ThumbButtonRect(const TRect& Cell, int32_t ButtonIndex);
  const TVXGetButtonEvent& ThumbButtonGetEvent() const noexcept { return fGetButtonEvent; }
  // The cell under the mouse (-1: none) and the rubber band of a region
  // selection (client coordinates, right and bottom exclusive).
  int32_t HoverIndex() const noexcept { return fHoverIndex; }
  bool RubberBandVisible() const noexcept { return fRubberBandVisible; }
  TRect RubberBandRect() const noexcept { return fRubberBand; }

  // ---- companions, external list, attached viewer (mview_companions.cpp) ----
  // With a container the grid shows its images instead of its own list and
  // sets the external-list flag; nullptr (or the grid's own list) goes back
  // to the grid's own list. The container stays the caller's: the grid
  // attaches itself to it as its view while it shows it (one grid at a time)
  // and detaches on release. Loading is cancelled, a lent image given back
  // and the selection cleared first.
  void SetExternalMBitmap(TVXCustomMultiBitmap* Value);
  bool ExternalMBitmapSet() const noexcept { return fExternalList; }
  // The attached viewer's question about its navigation buttons: previous
  // and next are enabled while there is an image before or after the
  // selected one; the zoom buttons are left as the viewer has them.
  void VarnexaViewButtonState(TObject* Sender, TVXVButton Button, bool& Visible, bool& Enabled);
  // DefaultTopText, DefaultInfoText and DefaultBottomText in one step.
  void SetAllText(TVXVarnexaMViewDefaultText TopText, TVXVarnexaMViewDefaultText InfoText,
                  TVXVarnexaMViewDefaultText BottomText);

  // ---- in-place text editor (mview_text_editor.cpp) ----
  // Opens an edit box over the text row Position of entry idx (closing an
  // open one with its changes first). Nothing while ReadOnly, without a
  // window, with ShowText off, for an entry outside the list or hidden by
  // the filter, or for a row that shows nothing (its default text vxdtNone).
  void ShowTextEditor(int32_t idx, TVXMTextPos Position);
  // AtCursor: the row under the mouse cursor of the image there; otherwise
  // the selected image's first shown row (bottom, top, info). Whether an
  // editor opened.
  bool ShowTextEditor(bool AtCursor);
  // Closes the editor; with EnactChanges its text goes through OnEditText
  // and is stored (SetDisplayText) when allowed and the entry still exists.
  void HideTextEditor(bool EnactChanges);
  // The client rectangle (inclusive) of the text row Position of entry idx;
  // right < left for an entry outside the list or hidden by the filter.
  TRect GetTextRect(int32_t idx, TVXMTextPos Position);
  bool TextEditorShowing() const noexcept { return fTextEditor != nullptr; }
  // The open edit box, nullptr while closed.
  TEdit* TextEditor() const noexcept { return fTextEditor.get(); }
  // Posted by the edit box when Enter (WParam 1) or Escape (WParam 0) was
  // pressed or it lost the focus (WParam 1).
  static constexpr uint32_t kMsgTextEditorDone = 0x1F6A;

  // ---- scrolling ----
  int32_t ViewX() const noexcept { return fViewX; }
  int32_t ViewY() const noexcept { return fViewY; }
  void SetViewX(int32_t Value);
  void SetViewY(int32_t Value);
  void SetViewXY(int32_t x, int32_t y);
  int32_t MaximumViewX();
  int32_t MaximumViewY();

  // ---- published properties ----
  TVXStoreType StoreType() const noexcept { return fStoreType; }
  void SetStoreType(TVXStoreType Value) noexcept { fStoreType = Value; }
  int32_t ThumbWidth() const noexcept { return fThumbWidth; }
  void SetThumbWidth(int32_t Value);
  int32_t ThumbHeight() const noexcept { return fThumbHeight; }
  void SetThumbHeight(int32_t Value);
  double Zoom() const noexcept { return fZoom; }
  void SetZoom(double Value);
  int32_t HorizBorder() const noexcept { return fHorizBorder; }
  void SetHorizBorder(int32_t Value);
  int32_t VertBorder() const noexcept { return fVertBorder; }
  void SetVertBorder(int32_t Value);
  int32_t UpperGap() const noexcept { return fUpperGap; }
  void SetUpperGap(int32_t Value);
  int32_t BottomGap() const noexcept { return fBottomGap; }
  void SetBottomGap(int32_t Value);
  int32_t LeftGap() const noexcept { return fLeftGap; }
  void SetLeftGap(int32_t Value);
  int32_t RightGap() const noexcept { return fRightGap; }
  void SetRightGap(int32_t Value);
  int32_t SideGap() const noexcept { return (fLeftGap + fRightGap) / 2; }
  void SetSideGap(int32_t Value);
  int32_t TextMargin() const noexcept { return fTextMargin; }
  void SetTextMargin(int32_t Value);
  int32_t GridWidth() const noexcept { return fGridWidth; }
  void SetGridWidth(int32_t Value);
  TVXMThumbnailOptionsEx ThumbnailOptionsEx() const noexcept { return fThumbnailOptionsEx; }
  void SetThumbnailOptionsEx(TVXMThumbnailOptionsEx Value);
  TVXMPopupModes PopupMenus() const noexcept { return fPopupMenus; }
  void SetPopupMenus(TVXMPopupModes Value) noexcept { fPopupMenus = Value; }
  TVarnexaView* AttachedVarnexaView() const noexcept { return fAttachedVarnexaView; }
  // A single-image viewer linked to the grid: the grid registers a
  // bitmap-change callback with it and answers its navigation buttons
  // (OnButtonState2, OnButtonClick2): previous and next move the selection
  // and show the selected image in the viewer. nullptr detaches.
  void SetAttachedVarnexaView(TVarnexaView* Value);
  TVXMCheckboxType Checkboxes() const noexcept { return fCheckboxes; }
  void SetCheckboxes(TVXMCheckboxType Value);
  bool VisibleSelection() const noexcept { return fVisibleSelection; }
  void SetVisibleSelection(bool Value);
  TVXMMouseInteract MouseInteract() const noexcept { return fMouseInteract; }
  TVXMKeyInteract KeyInteract() const noexcept { return fKeyInteract; }
  int32_t SelectionWidth() const noexcept { return fSelectionWidth; }
  void SetSelectionWidth(int32_t Value);
  TColor SelectionColor() const noexcept { return fSelectionColor; }
  void SetSelectionColor(TColor Value);
  int32_t ImageCacheSize() const noexcept;
  void SetImageCacheSize(int32_t Value);
  TVXMStyle Style() const noexcept { return fStyle; }
  bool AutoAdjustStyle() const noexcept { return fAutoAdjustStyle; }
  void SetAutoAdjustStyle(bool Value) noexcept { fAutoAdjustStyle = Value; }
  TColor ThumbnailsBackground() const noexcept { return fThumbnailsBackground; }
  void SetThumbnailsBackground(TColor Value);
  TColor ThumbnailsBackgroundSelected() const noexcept { return fThumbnailsBackgroundSelected; }
  void SetThumbnailsBackgroundSelected(TColor Value);
  TColor ThumbnailsBackgroundHover() const noexcept { return fThumbnailsBackgroundHover; }
  void SetThumbnailsBackgroundHover(TColor Value);
  int32_t ThumbnailsBorderWidth() const noexcept { return fThumbnailsBorderWidth; }
  void SetThumbnailsBorderWidth(int32_t Value);
  TColor ThumbnailsBorderColor() const noexcept { return fThumbnailsBorderColor; }
  void SetThumbnailsBorderColor(TColor Value);
  bool ThumbnailsInternalBorder() const noexcept { return fThumbnailsInternalBorder; }
  void SetThumbnailsInternalBorder(bool Value);
  TColor ThumbnailsInternalBorderColor() const noexcept { return fThumbnailsInternalBorderColor; }
  void SetThumbnailsInternalBorderColor(TColor Value);
  TVXMultiSelectionOptions MultiSelectionOptions() const noexcept { return fMultiSelectionOptions; }
  void SetMultiSelectionOptions(TVXMultiSelectionOptions Value) noexcept { fMultiSelectionOptions = Value; }
  TVXBackgroundStyle ThumbnailsBackgroundStyle() const noexcept { return fThumbnailsBackgroundStyle; }
  void SetThumbnailsBackgroundStyle(TVXBackgroundStyle Value);
  TVXVarnexaMViewDefaultText DefaultTopText() const noexcept { return fDefaultTopText; }
  void SetDefaultTopText(TVXVarnexaMViewDefaultText Value);
  TVXVarnexaMViewDefaultText DefaultInfoText() const noexcept { return fDefaultInfoText; }
  void SetDefaultInfoText(TVXVarnexaMViewDefaultText Value);
  TVXVarnexaMViewDefaultText DefaultBottomText() const noexcept { return fDefaultBottomText; }
  void SetDefaultBottomText(TVXVarnexaMViewDefaultText Value);
  std::string VarnexaVersion() const;
  bool ShowThumbnailHint() const noexcept { return fShowThumbnailHint; }
  // The control's hints are shown while set.
  void SetShowThumbnailHint(bool Value);
  TResampleFilter ThumbnailResampleFilter() const noexcept { return fThumbnailResampleFilter; }
  void SetThumbnailResampleFilter(TResampleFilter Value) noexcept { fThumbnailResampleFilter = Value; }
  TResampleFilter ThumbnailDisplayFilter() const noexcept { return fThumbnailDisplayFilter; }
  void SetThumbnailDisplayFilter(TResampleFilter Value);
  TColor SelectedFontColor() const noexcept { return fSelectedFontColor; }
  void SetSelectedFontColor(TColor Value);
  bool ReadOnly() const noexcept { return fReadOnly; }
  void SetReadOnly(bool Value) noexcept { fReadOnly = Value; }
  TFont* BottomTextFont() const noexcept { return fBottomTextFont.get(); }
  TFont* TopTextFont() const noexcept { return fTopTextFont.get(); }
  TFont* InfoTextFont() const noexcept { return fInfoTextFont.get(); }
  // Copy the given font's attributes.
  void SetBottomTextFont(TFont* Value);
  void SetTopTextFont(TFont* Value);
  void SetInfoTextFont(TFont* Value);
  // Whether the three text fonts follow the parent's font.
  bool ParentFont() const noexcept { return fParentFont; }
  void SetParentFont(bool Value);

  // ---- public properties ----
  int32_t MouseDownThumbIndex() const noexcept { return fMouseDownThumbIndex; }
  TVXImageCacheReusage ImageCacheReusage() const noexcept { return fImageCacheReusage; }
  void SetImageCacheReusage(TVXImageCacheReusage Value) noexcept { fImageCacheReusage = Value; }
  bool OptimizePainting() const noexcept { return fOptimizePainting; }
  void SetOptimizePainting(bool Value) noexcept { fOptimizePainting = Value; }
  int32_t LockPaintCount() const noexcept { return fLockPaintCount; }
  int32_t LockUpdateCount() const noexcept { return fLockUpdateCount; }
  TVXVSoftShadow* SoftShadow() const noexcept { return fSoftShadow.get(); }
  bool FillThumbnail() const noexcept { return fFillThumbnail; }
  void SetFillThumbnail(bool Value);
  int32_t ThumbsRounded() const noexcept { return fThumbsRounded; }
  void SetThumbsRounded(int32_t Value);
  // Not owned.
  TVXBitmap* ThumbnailFrame() const noexcept { return fThumbnailFrame; }
  void SetThumbnailFrame(TVXBitmap* Value);
  TVXBitmap* ThumbnailFrameSelected() const noexcept { return fThumbnailFrameSelected; }
  void SetThumbnailFrameSelected(TVXBitmap* Value);
  TRect ThumbnailFrameRect() const noexcept { return fThumbnailFrameRect; }
  void SetThumbnailFrameRect(const TRect& Value);
  bool EnableImageCaching() const noexcept { return fEnableImageCaching; }
  void SetEnableImageCaching(bool Value) noexcept { fEnableImageCaching = Value; }
  TBrushStyle TextBackgroundStyle() const noexcept { return fTextBackgroundStyle; }
  void SetTextBackgroundStyle(TBrushStyle Value);
  TBrushStyle DefaultTextBackgroundStyle() const noexcept { return fTextBackgroundStyle; }
  void SetDefaultTextBackgroundStyle(TBrushStyle Value) { SetTextBackgroundStyle(Value); }
  TColor TextBackgroundColor() const noexcept { return fTextBackgroundColor; }
  void SetTextBackgroundColor(TColor Value);
  TVXMTruncSide TextTruncSide() const noexcept { return fTextTruncSide; }
  void SetTextTruncSide(TVXMTruncSide Value);
  bool ShowText() const noexcept { return fShowText; }
  void SetShowText(bool Value);
  int32_t ImageCount() { return GetImageCount(); }
  int32_t UnfilteredCount() { return GetUnfilteredCount(); }
  int32_t GetImageCount();
  int32_t GetUnfilteredCount();
  int32_t ThumbnailClipping() const noexcept { return fThumbnailClipping; }
  void SetThumbnailClipping(int32_t Value);
  TVXVarnexaMViewIconSize IconSize() const noexcept { return fIconSize; }
  void SetIconSize(TVXVarnexaMViewIconSize Value);
  bool ImageCacheUseDisk() const noexcept;
  void SetImageCacheUseDisk(bool Value);
  bool SelectedImageAlwaysVisible() const noexcept { return fSelectedImageAlwaysVisible; }
  void SetSelectedImageAlwaysVisible(bool Value) noexcept { fSelectedImageAlwaysVisible = Value; }
  bool CheckThumbBoundsOnSelect() const noexcept { return fCheckThumbBoundsOnSelect; }
  void SetCheckThumbBoundsOnSelect(bool Value) noexcept { fCheckThumbBoundsOnSelect = Value; }
  bool MultiSelecting() const noexcept { return fMultiSelecting; }
  void SetMultiSelecting(bool Value) noexcept { fMultiSelecting = Value; }
  TVXMCheckboxPos CheckboxPos() const noexcept { return fCheckboxPos; }
  void SetCheckboxPos(TVXMCheckboxPos Value);
  TVXMViewerGestures* Gestures() const noexcept { return fGestures.get(); }
  int32_t TextBlockWidth() const noexcept { return fTextBlockWidth; }
  void SetTextBlockWidth(int32_t Value);
  int32_t SelectionWidthNoFocus() const noexcept { return fSelectionWidthNoFocus; }
  void SetSelectionWidthNoFocus(int32_t Value);
  bool ThumbnailsBorderCurved() const noexcept { return fThumbnailsBorderCurved; }
  void SetThumbnailsBorderCurved(bool Value);
  bool SelectionAntialiased() const noexcept { return fThumbnailsBorderCurved; }
  void SetSelectionAntialiased(bool Value) { SetThumbnailsBorderCurved(Value); }
  TFont* DefaultBottomTextFont() const noexcept { return fBottomTextFont.get(); }
  TFont* DefaultTopTextFont() const noexcept { return fTopTextFont.get(); }
  TFont* DefaultInfoTextFont() const noexcept { return fInfoTextFont.get(); }
  bool EnableResamplingOnMinor() const noexcept { return fEnableResamplingOnMinor; }
  void SetEnableResamplingOnMinor(bool Value) noexcept { fEnableResamplingOnMinor = Value; }
  bool TrackMouseSelection() const noexcept { return fTrackMouseSelection; }
  void SetTrackMouseSelection(bool Value) noexcept { fTrackMouseSelection = Value; }
  bool DrawImageBackground() const noexcept { return fDrawImageBackground; }
  void SetDrawImageBackground(bool Value);
  bool MultiSelectedImagesAutoSort() const noexcept {
    return !fMultiSelectionOptions.Contains(vxmoDontSortMultiSelection);
  }
  void SetMultiSelectedImagesAutoSort(bool Value);

  // The text-row heights as the layout last measured them (-13: not yet).
  int32_t TopTextHeight() const noexcept { return fTopTextHeight; }
  int32_t InfoTextHeight() const noexcept { return fInfoTextHeight; }
  int32_t BottomTextHeight() const noexcept { return fBottomTextHeight; }
  // Whether the grid is being destroyed.
  bool Destroying() const noexcept { return fDestroying; }
  // False once the grid is destroyed: test it after a callback that may
  // free the grid.
  std::shared_ptr<bool> AliveToken() const noexcept { return fAlive; }

  // ---- per-image properties (forwarded to the image list's entries) ----
  // The container's range handling applies.
  int32_t ImageWidth(int32_t idx);
  int32_t ImageHeight(int32_t idx);
  // From the image handle, else from the display-cache handle; 0 without.
  int32_t ImageOriginalWidth(int32_t idx);
  int32_t ImageOriginalHeight(int32_t idx);
  void SetImageOriginalWidth(int32_t idx, int32_t Value);
  void SetImageOriginalHeight(int32_t idx, int32_t Value);
  int32_t ImageBitCount(int32_t idx);
  int32_t GetImageX(int32_t idx);
  int32_t GetImageY(int32_t idx);
  int32_t GetImageRow(int32_t idx);
  int32_t GetImageCol(int32_t idx);
  int32_t ImageX(int32_t idx) { return GetImageX(idx); }
  int32_t ImageY(int32_t idx) { return GetImageY(idx); }
  int32_t ImageRow(int32_t idx) { return GetImageRow(idx); }
  int32_t ImageCol(int32_t idx) { return GetImageCol(idx); }
  std::string ImageFileName(int32_t idx);
  void SetImageFileName(int32_t idx, const std::string& Value);
  int32_t ImageID(int32_t idx);
  // Unless the entry names a portable-device object, its file name is
  // cleared so that the ID becomes the source.
  void SetImageID(int32_t idx, int32_t Value);
  int32_t ImageTag(int32_t idx);
  void SetImageTag(int32_t idx, int32_t Value);
  void* ImageUserPointer(int32_t idx);
  void SetImageUserPointer(int32_t idx, void* Value);
  TColor ImageBackground(int32_t idx);
  void SetImageBackground(int32_t idx, TColor Value);
  double ImageDelayTime(int32_t idx);
  void SetImageDelayTime(int32_t idx, double Value);
  TDateTime ImageCreateDate(int32_t idx);
  void SetImageCreateDate(int32_t idx, TDateTime Value);
  TDateTime ImageEditDate(int32_t idx);
  void SetImageEditDate(int32_t idx, TDateTime Value);
  // -1 when the file cannot be found (asked once).
  int64_t ImageFileSize(int32_t idx);
  void SetImageFileSize(int32_t idx, int64_t Value);
  std::string ImageTopText(int32_t idx);
  std::string ImageBottomText(int32_t idx);
  std::string ImageInfoText(int32_t idx);
  void SetImageTopText(int32_t idx, const std::string& Value);
  void SetImageBottomText(int32_t idx, const std::string& Value);
  void SetImageInfoText(int32_t idx, const std::string& Value);
  std::string ImageFileType(int32_t idx);
  TVXFolderImageType ImageType(int32_t idx);
  bool GetImageFiltered(int32_t idx);
  bool ImageFiltered(int32_t idx) { return GetImageFiltered(idx); }

  // ---- events ----
  TViewChangeEvent OnViewChange;
  TVXImageAtPosEvent OnImageAtPos;
  TVXCreateImageEvent OnCreateImage;
  TVXDestroyImageEvent OnDestroyImage;
  TVXImageDrawEvent OnBeforeImageDraw;
  TVXImageDrawEvent OnImageDraw;
  TVXImageDrawEventEx OnBeforeImageDrawEx;
  TVXImageDraw2Event OnImageDraw2;
  TVXGetColorsEvent OnGetColors;
  TVXImageOutEvent OnImageOut;
  TVXImageSelectEvent OnImageSelect;
  TVXImageSelectEvent OnImageDeselect;
  TVXImageAddEvent OnImageAdd;
  TVXMViewImageNotifyEvent OnImageAdded;
  TVXMViewImageNotifyEvent OnImageLoaded;
  TVXGetTextEvent OnGetText;
  TVXGetTextExEvent OnGetTextEx;
  TVXEditTextEvent OnEditText;
  TVXSelectionChangingEvent OnSelectionChanging;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnAllDisplayed;
  TNotifyEvent OnChanged;
  TVXMProgressEvent OnDrawProgress;
  TVXGetHintEvent OnGetHint;
  TVXCheckboxClickEvent OnCheckboxClick;
  TVXAfterEventEvent OnAfterEvent;
  TVXVarnexaGestureEvent OnVarnexaGesture;
  // Published by TVarnexaMView: decides whether image Index is shown while
  // the list is filtered; while assigned, UnfilteredCount counts the shown
  // images.
  TVXShowFrameEvent OnFilter;

  // The private messages of the drag's automatic scrolling and of the click
  // on the image that was alone selected.
  static constexpr uint32_t kMsgDragScroll = 0x1F5F;
  static constexpr uint32_t kMsgDelayedEdit = 0x1F60;
  // Posted by a background load that finished: its cells are repainted.
  static constexpr uint32_t kMsgLoadedCells = 0x1F61;

protected:
  void Paint() override;
  void CreateWnd() override;
  // Marks the change as the user's while the returned guard lives.
  struct UserAction {
    explicit UserAction(TVXCustomMView& View) : view(View), was(View.fUserAction) { View.fUserAction = true; }
    ~UserAction() { view.fUserAction = was; }
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;
    TVXCustomMView& view;
    bool was;
  };
  bool validIndex(int32_t idx) const noexcept;
  TVXImageInfo* entry(int32_t idx) const noexcept;
  // Reads size and dates of the entry's file once (size -1 when it cannot be
  // found).
  void readFileInfo(TVXImageInfo& Info);
  // The text row of Position shows custom texts when it showed nothing.
  void ensureTextRowShown(TVXMTextPos Position);
  void setImageText(int32_t idx, TVXMTextPos Position, const std::string& Value);
  void handleScrollMessage(TMessage& Message, bool Horizontal);
  void handleSizeMessage();
  void takeParentFont(TFont* Carried);
  // The three fonts' change handling: the row heights are measured again.
  void fontChanged(TObject* Sender);
  void measureTextHeights();
  int32_t effectiveThumbWidth();
  int32_t effectiveThumbHeight();
  int32_t horizontalSpacing();
  void updateScrollBars();
  // Invalidates when painting is not locked.
  void repaintIfUnlocked();
  // Forgets every display-cache handle and starts an empty display cache.
  void emptyDisplayCache();
  // The layout settings a snapshot carries, and taking them (and the
  // stored display cache) from a loaded one.
  TVXMViewSnapshotSettings snapshotSettings() const;
  void applySnapshot(TVXMViewSnapshotContent& Loaded);
  // The list editing's shared steps: the closing notifications (an entry
  // added, the list changed), stopping the play, dropping one entry's
  // display-cache image, deleting one entry (Bulk: the selection is left to
  // the caller) and removing every entry.
  void listAdded(int32_t idx);
  void listChanged();
  void stopPlaying();
  void dropDisplayCache(int32_t idx);
  bool deleteEntry(int32_t idx, bool Bulk);
  void removeAllImages();
  // Whether the image list is a database-bound container (this system has
  // none).
  bool isDatabaseBound() const noexcept { return false; }
  // The anchor of range selection.
  int32_t fSelectionAnchor = 0;
  // ---- filling, sorting and filtering (mview_fill_sort.cpp) ----
  TVXVarnexaMViewSortBy fLastSortBy = vxsbNone;
  bool fLastSortAscending = true;
  bool fLastSortCaseSensitive = false;
  // Whether the last application of the filter found it active.
  bool fFilterWasActive = false;
  // Sets every entry's filtered flag by FilenameFilter and OnFilter (a name
  // filter never hides folders and drives); when the filter stops being
  // active the flags are cleared once, and otherwise left as they are.
  void applyFilenameFilter();
  // Whether FilenameFilter or OnFilter filters the list.
  bool filterActive() const;
  // The selected image, or when it is filtered out the nearest shown one.
  void reselectIfFiltered();
  // Puts the entries in the order NewOrder (NewOrder[k]: the index before
  // of the entry that goes to position k, a permutation); the selection,
  // the shown frame and the loader follow their entries.
  void rearrangeEntries(const std::vector<int32_t>& NewOrder);
  // Moves one entry; the same bookkeeping.
  void moveEntry(int32_t idx, int32_t destination);
  // Stable order of every entry by Compare (on indexes before the sort).
  void sortByComparison(const std::function<int32_t(int32_t, int32_t)>& Compare);
  // Loads from Stream (nullptr: from FileName) into entry idx.
  bool loadEntryImage(int32_t idx, TStream* Stream, const std::string& FileName, int32_t SourceImageIndex,
                      int32_t FileFormat);

  // The name filter, published by TVarnexaMView.
  std::string fFilenameFilter;

  // ---- the column header (mview_display_texts.cpp) ----
  // Right edge of each header column as last laid out (0: no caption), the
  // column whose boundary the mouse is on (-1: none), the X where a boundary
  // drag began (-1: none) and that column's width then.
  int32_t fHeaderColumnRight[3] = {0, 0, 0};
  int32_t fHeaderBoundary = -1;
  int32_t fHeaderDragStartX = -1;
  int32_t fHeaderDragStartWidth = 0;
  // Lays the header's columns out as a paint does (top, info, bottom),
  // keeping their right edges; Canvas (may be null) measures and shortens
  // the captions.
  std::vector<HeaderColumn> layoutColumnHeader(TCanvas* Canvas);
  void layoutHeaderColumn(TCanvas* Canvas, TVXVarnexaMViewDefaultText Kind, TVXMTextPos Position, bool First,
                          int32_t HeaderHeight, HeaderColumn& Column);
  // The effective width of a text column.
  int32_t headerColumnWidth(TVXMTextPos Position);
  // Stores a dragged column's width and the fixed and automatic widths of
  // its neighbours (-1: automatic).
  void storeHeaderColumnWidths(const int32_t (&Widths)[3]);
  // The widths a boundary drag to X gives the three columns.
  void headerDragWidths(int32_t X, int32_t (&Widths)[3]);
  // The steps the mouse handlers take first; true when the event was the
  // header's (nothing else is to be done with it).
  bool columnHeaderMouseMove(int32_t X, int32_t Y);
  bool columnHeaderMouseDown(int32_t X, int32_t Y);
  bool columnHeaderMouseUp(int32_t X, int32_t Y);

  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
  bool fDestroying = false;
  bool fExternalList = false;
  bool fUserAction = false;
  bool fAllDisplayed = false;
  int32_t fLockPaintCount = 0;
  int32_t fLockUpdateCount = 0;
  int32_t fHoverIndex = -1;
  int32_t fLastMouseIndex = -1;
  int32_t fMouseDownThumbIndex = -1;
  // The image selected when the mouse went down (the delayed text editor).
  int32_t fSelectedAtMouseDown = -1;
  intptr_t fAttachedViewCallback = 0;
  TVarnexaView* fAttachedVarnexaView = nullptr;

  // ---- selection, check boxes, buttons and the mouse (mview_selection.cpp, mview_mouse.cpp) ----
  // The core of selecting one image (no notification, no refresh).
  void SelectInternal(int32_t idx, bool Invalidate);
  // Selects what lies at client point (X, Y): a rubber-band region, a Shift
  // range, or the image there (with Ctrl or Shift joining the selection).
  void SelectAt(int32_t X, int32_t Y, TShiftState Shift);
  // Makes the shown images from From to To (in index order, or the
  // rectangle of rows and columns with vxmoRegionOnShift) the selection,
  // To the selected image; KeepOthers leaves the rest selected. Only the
  // images that leave or join raise their events; no notification.
  void selectRange(int32_t From, int32_t To, bool KeepOthers);
  // OnSelectionChanging's answer for idx (true without a handler).
  bool selectionChangingAllowed(int32_t idx);
  // OnSelectionChanged (not inside a batch).
  void selectionChangedNotify();
  bool multiSelectEnabled();
  bool playing();
  bool listedAsSelected(int32_t idx) const noexcept;
  // The selection moves to idx as the keys move it: alone, as the range
  // from the anchor (Shift), or joining the selection (Ctrl).
  bool keyMoveSelection(int32_t idx, TShiftState Shift);
  // The keys of KeyInteract (called by KeyDown); true when the key moved
  // the selection.
  bool keyboardNavigation(uint16_t Key, TShiftState Shift);
  // Where a key move goes from the selected image (-1: nowhere).
  int32_t seekTarget(TVXSeek pos);
  // The text the letter navigation matches.
  std::string navigationText(int32_t idx);
  // The resolved positions and the scaled sizes.
  TVXMCheckboxPos checkboxPosition() const noexcept;
  TVXMCheckboxPos thumbButtonPosition() const noexcept;
  // The client cell rectangle of idx (right and bottom exclusive).
  bool cellRectOf(int32_t idx, TRect& Cell);
  // The hint source at client point (x, y) over image idx (vxhsControl: no
  // image), the button there and the client area the hint holds for.
  TVXHintSource hintSourceAt(int32_t x, int32_t y, int32_t idx, int32_t& ButtonIdx, TRect& Area);
  // The default check-box pictures go (made again at the next use).
  void dropDefaultCheckboxImages();
  void setHoverIndex(int32_t idx);
  void invalidateRubberBand();
  // The mouse while an animation is attached: a press picks the image or
  // works the animation's scroll bar; a move shows and drags its slider.
  void animationMousePress(int32_t X, int32_t Y);
  void animationMouseMove(int32_t X, int32_t Y);
  // The attached animation paints the whole back buffer.
  void paintAnimation(TVXBitmap* Dest);
  // The thumbnail buttons of cell idx, drawn by GetButtonEvent.
  void paintThumbButtons(TBitmap* Dest, int32_t idx, const TRect& Cell);
  // DoViewChange as the user's change.
  void userViewChange(int32_t Change);
  // The view position that follows a drag to client point (X, Y) (mmiScroll).
  void dragViewTo(int32_t X, int32_t Y);
  // OnSelectionChanging's answer for the image under the mouse (the press's
  // answer for the pressed image).
  bool mouseSelectionAllowed(int32_t idx);
  // The steps of the mouse handlers between the platform's handler and the
  // after-event.
  void handleMousePress(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void handleMouseMotion(TShiftState Shift, int32_t X, int32_t Y);
  void handleMouseRelease(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void autoScrollDuringDrag(int32_t X, int32_t Y);
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyPress(char16_t& Key) override;

  // A selection change happened since the flag was cleared.
  bool fSelectionChangedFlag = false;
  // A toggle that removes an image selects it again (Shift ranges).
  bool fKeepSelectedOnToggle = false;
  // The mouse-down record: point, view position, the image there without
  // the bounds test, whether the image there was selected, the image to
  // select alone at the release, and the flags.
  TPoint fMouseDownPoint{0, 0};
  int32_t fMouseDownViewX = 0;
  int32_t fMouseDownViewY = 0;
  int32_t fMouseDownImageNoBounds = -1;
  bool fMouseDownWasSelected = false;
  // OnSelectionChanging's answer for MouseDownThumbIndex, once asked.
  bool fMouseDownAllowed = true;
  bool fMouseDownAsked = false;
  int32_t fPendingSingleSelect = -1;
  TMouseButton fMouseDownButton = mbLeft;
  bool fMouseIsDown = false;
  bool fInsideMouseHandler = false;
  bool fClickHandled = false;
  // The press landed on a check box or a thumbnail button.
  bool fMouseDownOnControl = false;
  // The image under the mouse during a selection drag.
  int32_t fDragLastIndex = -1;
  uint32_t fLastAutoScrollTick = 0;
  TRect fRubberBand{0, 0, 0, 0};
  bool fRubberBandVisible = false;
  // Check boxes.
  int32_t fCheckboxHorzMargin = 4;
  int32_t fCheckboxVertMargin = 4;
  std::unique_ptr<TBitmap> fCheckedImage;
  std::unique_ptr<TBitmap> fUncheckedImage;
  bool fCheckedImageCustom = false;
  bool fUncheckedImageCustom = false;
  // Thumbnail buttons.
  int32_t fThumbButtonCount = 0;
  int32_t fThumbButtonWidth = 0;
  int32_t fThumbButtonHeight = 0;
  TVXGetButtonEvent fGetButtonEvent;
  TVXButtonClickEvent fButtonClickEvent;
  TVXMCheckboxPos fThumbButtonPos = vxcpAutomatic;
  bool fThumbButtonAlignVert = false;
  int32_t fThumbButtonHMargin = 4;
  int32_t fThumbButtonVMargin = 4;
  int32_t fThumbButtonSpacing = 4;

  // ---- owned objects, in construction order ----
  std::unique_ptr<TVXBitmap> fBackBuffer;
  std::vector<int32_t> fMultiSelectedImages;
  // The image list: fOwnImageList unless an external list is set.
  std::unique_ptr<TVXMultiBitmap> fOwnImageList;
  TVXCustomMultiBitmap* fImageList = nullptr;
  HDRAWDIB fDrawDib = nullptr;
  std::unique_ptr<TVarnexaIO> fIO;
  std::unique_ptr<TVXVirtualImageList> fDisplayCache;

  // ---- objects of the background loader and the caches ----
  // Held by shared_ptr so that this header needs only their names.
  std::shared_ptr<TVXCachedIconList> fIconCache;  // shell icons, room for 50
  std::unique_ptr<TVXTransitionEffects> fTransitionEffects;
  std::unique_ptr<TVXVSoftShadow> fSoftShadow;
  std::unique_ptr<TFont> fBottomTextFont;
  std::unique_ptr<TFont> fTopTextFont;
  std::unique_ptr<TFont> fInfoTextFont;
  std::unique_ptr<TTimer> fAnimationTimer;
  std::shared_ptr<TVXMDiskCache> fDiskCache;
  std::unique_ptr<TVXMViewerGestures> fGestures;

  // The background and on-demand loading: the loader lock, the request and
  // look-ahead lists, the loader pool, the starter thread and the
  // media-frame list live in it; the host is the grid as the loader sees
  // it. Cells loaded in other threads wait in fLoadedCells for the
  // user-interface thread to repaint them.
  // Shared: its deleter is bound where the host is made, the only file
  // that knows the type.
  std::shared_ptr<MViewGridLoaderHost> fLoaderHost;
  std::shared_ptr<MViewLoader> fLoader;
  std::mutex fLoadedCellsMutex;
  std::vector<TRect> fLoadedCells;
  bool fLoadedCellsPosted = false;
  // The loader lock: taken around every change of the list and every
  // reading of an entry's pixels.
  TCriticalSection& loaderLock();
  void startLoader();
  // Stops the loading for good: first thing in the destructor.
  void stopLoader();
  // The walk of the painter over the cells it draws: each one is asked for.
  void requestPaintedImages(const TRect& PaintRect);
  // Repaints the cells loaded in other threads.
  void repaintLoadedCells();
  friend class MViewGridLoaderHost;

  std::unique_ptr<TVarnexaMIO> fMIO;
  std::unique_ptr<TVarnexaProc> fProc;
  TVXAnimation* fAnimation = nullptr;
  bool fAnimationSliderDragging = false;

  // ---- companions, the attached viewer and the text editor ----
  // The selected image as lent by the image list (GetVXBitmap, GetBitmap):
  // the bitmap, its entry's serial and image handle; nullptr while nothing
  // is lent. The grid holds one borrowing and gives it back (writing the
  // pixels back) when the selection or the list changes.
  TVXBitmap* fLentBitmap = nullptr;
  uint64_t fLentSerial = 0;
  void* fLentHandle = nullptr;
  // The Proc companion's view of the grid (created with the companion).
  std::shared_ptr<MViewProcViewer> fProcViewer;
  friend class MViewProcViewer;
  // The index of the lent entry, -1 when the lending is gone.
  int32_t lentIndex();
  // Lends the selected image (giving back another lent one first).
  TVXBitmap* lendSelectedImage();
  // Writes the lent bitmap back into its entry and ends the lending.
  void giveBackLentImage();
  // Writes the lent bitmap back into its entry and keeps lending it.
  void commitLentImage();
  // Detaches the attached viewer (its callback and button events).
  void detachAttachedView();
  void attachedViewButtonClick(TVXVButton Button, TMouseButton MouseButton, TShiftState Shift, bool& Handled);
  // The open edit box, the entry (by serial) and the row it edits.
  std::shared_ptr<TEdit> fTextEditor;
  uint64_t fEditSerial = 0;
  TVXMTextPos fEditPosition = vxmtpBottom;
  int32_t fEditIndexHint = -1;
  // Counts the editors opened: a posted closing message names its editor.
  uint32_t fEditGeneration = 0;

private:
  friend class TVarnexaMView;

  TVXStoreType fStoreType = vxtNormal;
  int32_t fThumbWidth = 100;
  int32_t fThumbHeight = 100;
  double fZoom = 100.0;
  int32_t fHorizBorder = 4;
  int32_t fVertBorder = 4;
  int32_t fUpperGap = 0;
  int32_t fBottomGap = 0;
  int32_t fLeftGap = 0;
  int32_t fRightGap = -1;
  int32_t fTextMargin = 0;
  int32_t fGridWidth = -1;
  TVXMThumbnailOptionsEx fThumbnailOptionsEx{vxtxShowIconForUnknownFormat, vxtxShowIconWhileLoading,
                                             vxtxEnableInternalIcons,      vxtxStretchSmallImages,
                                             vxtxAutoPadThumbnailColumns,  vxtxCenterSingleFrame};
  TVXMPopupModes fPopupMenus;
  TVXMCheckboxType fCheckboxes = vxcbNone;
  bool fVisibleSelection = true;
  TVXMMouseInteract fMouseInteract{mmiSelect};
  TVXMKeyInteract fKeyInteract{mkiMoveSelected};
  int32_t fSelectionWidth = 1;
  TColor fSelectionColor = static_cast<TColor>(0xCEA27D);
  TVXMStyle fStyle = vxmsFlat;
  bool fAutoAdjustStyle = false;
  TColor fThumbnailsBackground = clNone;
  TColor fThumbnailsBackgroundSelected = static_cast<TColor>(0xFCEADA);
  TColor fThumbnailsBackgroundHover = static_cast<TColor>(0xFFF3E5);
  int32_t fThumbnailsBorderWidth = 1;
  TColor fThumbnailsBorderColor = clBtnFace;
  bool fThumbnailsInternalBorder = false;
  TColor fThumbnailsInternalBorderColor = 0;
  TVXMultiSelectionOptions fMultiSelectionOptions;
  TVXBackgroundStyle fThumbnailsBackgroundStyle = vxbsSolid;
  TVXVarnexaMViewDefaultText fDefaultTopText = vxdtNone;
  TVXVarnexaMViewDefaultText fDefaultInfoText = vxdtNone;
  TVXVarnexaMViewDefaultText fDefaultBottomText = vxdtNone;
  bool fShowThumbnailHint = false;
  TResampleFilter fThumbnailResampleFilter = rfFastLinear;
  TResampleFilter fThumbnailDisplayFilter = rfNone;
  TColor fSelectedFontColor = clNone;
  bool fReadOnly = false;
  bool fParentFont = true;

  TVXImageCacheReusage fImageCacheReusage = vxcrNone;
  bool fOptimizePainting = true;
  bool fFillThumbnail = true;
  int32_t fThumbsRounded = 0;
  TVXBitmap* fThumbnailFrame = nullptr;
  TVXBitmap* fThumbnailFrameSelected = nullptr;
  TRect fThumbnailFrameRect{0, 0, 0, 0};
  bool fEnableImageCaching = true;
  TBrushStyle fTextBackgroundStyle = bsClear;
  TColor fTextBackgroundColor = clBtnFace;
  TVXMTruncSide fTextTruncSide = vxmtsLeft;
  bool fShowText = true;
  int32_t fThumbnailClipping = 0;
  TVXVarnexaMViewIconSize fIconSize = vxicStretchHD;
  int32_t fSelectedImage = -1;
  bool fSelectedImageAlwaysVisible = true;
  bool fCheckThumbBoundsOnSelect = false;
  bool fMultiSelecting = false;
  TVXMCheckboxPos fCheckboxPos = vxcpAutomatic;
  int32_t fTextBlockWidth = -1;
  int32_t fSelectionWidthNoFocus = -1;
  bool fThumbnailsBorderCurved = true;
  bool fEnableResamplingOnMinor = true;
  bool fTrackMouseSelection = false;
  bool fDrawImageBackground = false;
  bool fImageCacheUseDisk = true;
  TVXMDisplayMode fDisplayMode = mdGrid;
  int32_t fVisibleFrame = 0;
  bool fRightToLeftLayout = false;

  // ---- navigation, styles, playing and gestures (mview_view_ops.cpp) ----
  // The widths of the text columns (vxmsColumns), by TVXMTextPos.
  int32_t fTextColumnWidths[3] = {-1, -1, -1};
  // The multi-selection was appended out of index order.
  bool fMultiSelectUnsorted = false;
  int32_t fSelectBatchCount = 0;
  // The display mode to take when playing stops (the mode before playing,
  // or one set meanwhile).
  TVXMDisplayMode fPlayRecordedMode = mdGrid;
  bool fPlayTimerRunning = false;
  // Where the current touch gesture began.
  int32_t fGestureStartX = 0;
  int32_t fGestureStartY = 0;
  int32_t fGestureStartViewX = 0;
  int32_t fGestureStartViewY = 0;
  int32_t fGestureStartDistance = 0;
  double fGestureStartZoom = 100.0;
  // The thumbnail-size step: the index into the step sizes nearest to the
  // thumbnail width; writing it sets the thumbnail size.
  int32_t getThumbSizeStep();
  void setThumbSizeStep(int32_t Value);
  // Playing: the timer for the shown frame's delay, the next frame.
  void startPlayTimer();
  void stopPlayTimer();
  void playNextFrame();
  // The style's settings (AutoAdjustStyle and SetStyleEx).
  void applyStyleSpacing(TVXMStyle Value);
  void applyStyleAppearance(TVXMStyle Value);
  void applyStyleFonts(TVXMStyle Value);
  void applyStyleGrid(TVXMStyle Value);
  // The window messages of this half; true when the message was answered.
  bool handleViewOpsMessage(TMessage& Message);
  void handleHintShow(TMessage& Message);
  void handleMouseLeave();
  void handleGestureNotify();
  void handleGesture(TMessage& Message);
  bool applyGesture(uint32_t ID, uint32_t Flags, int32_t X, int32_t Y, uint64_t Arguments);
  // The cell of idx in client coordinates (inclusive), false when idx is
  // not laid out.
  bool cellClientRect(int32_t idx, TRect& Rect);

protected:
  // The key handlers end with DoAfterEvent; enabling repaints.
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void EnabledChanged() override;

private:
  // ---- painting (mview_paint.cpp) ----
  // The painter's working state (the cell being drawn, its text rows, the
  // image rectangles of rendered thumbnails, the check-box images), made on
  // first use.
  struct PaintState;
  std::shared_ptr<PaintState> fPaintState;
  PaintState& paintState();
  // Image drawing of one cell (steps of DrawThumbnail), the icon of an entry
  // without pixels, the check box, the border and the header's drawing.
  void paintCellImage(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, TRect& ImageRect);
  bool paintCellIcon(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, TRect& ImageRect);
  void paintCheckbox(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, const TRect& Cell, bool Selected);
  void paintCellBorder(TBitmap* Dest, TColor Color, int32_t BorderWidth, int32_t BackWidth);
  void paintHeaderColumns(TBitmap* Bitmap, const std::vector<HeaderColumn>& Columns);

  // ---- scrolling and layout state ----
  int32_t fViewX = 0;
  int32_t fViewY = 0;
  double fScrollFactorX = 1.0;
  double fScrollFactorY = 1.0;
  int32_t fActualColumns = -1;
  int32_t fExtentX = 0;
  int32_t fExtentY = 0;
  int32_t fLaidOutCount = 0;
  int32_t fTopTextHeight = -13;
  int32_t fInfoTextHeight = 0;
  int32_t fBottomTextHeight = -13;
  double fLastDPIZoom = 0;
  bool fInsideUpdate = false;
  bool fInsidePaint = false;
};

class VARNEXA_API TVarnexaMView : public TVXCustomMView {
public:
  explicit TVarnexaMView(TComponent* Owner);
  ~TVarnexaMView() override;

  // AssignEx without the parameters: the images of another grid, a
  // container, a bitmap or an image list.
  void Assign(TPersistent* Source) override;
  void RefreshDesignTimeView() override;
  void ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) override;

  // ---- published properties ----
  const std::string& FilenameFilter() const noexcept { return fFilenameFilter; }
  // Hides the entries whose file names do not pass the filter
  // (FilenameMatchesFilter; OnFilter has the last word) and refreshes.
  void SetFilenameFilter(const std::string& Value);
  TVXMIOOptionsEx IOOptionsEx() const noexcept { return fIOOptionsEx; }
  void SetIOOptionsEx(TVXMIOOptionsEx Value) noexcept { fIOOptionsEx = Value; }
  TVXMDiskCache* DiskCache() const noexcept { return fDiskCache.get(); }
  TVXTransitionType TransitionEffect() const noexcept { return fTransitionEffect; }
  void SetTransitionEffect(TVXTransitionType Value) noexcept { fTransitionEffect = Value; }
  int32_t TransitionDuration() const noexcept { return fTransitionDuration; }
  void SetTransitionDuration(int32_t Value) noexcept { fTransitionDuration = Value; }
  int32_t ThreadPoolSize() const noexcept { return fThreadPoolSize; }
  void SetThreadPoolSize(int32_t Value) noexcept { fThreadPoolSize = Value; }
  bool EnableAlphaChannel() const noexcept { return fEnableAlphaChannel; }
  void SetEnableAlphaChannel(bool Value);
  bool EnableMultiSelect() const noexcept { return fEnableMultiSelect; }
  void SetEnableMultiSelect(bool Value) noexcept { fEnableMultiSelect = Value; }
  TVXProgressEvent OnProgress() { return GetOnProgress(); }
  void SetOnProgressEvent(TVXProgressEvent Value) { SetOnProgress(std::move(Value)); }

  // ---- list editing (mview_list_edit.cpp) ----
  // A new entry at Idx, selected, then: nothing more; loaded from the stream
  // or the file (a video frame reference "file::n" is only recorded);
  // holding a copy of the bitmap; a new image of that size and format
  // filled with 0. The long form records the file name, loads it unless
  // LoadOnDemand and sets the three texts to their default kinds.
  void InsertImage(int32_t Idx);
  void InsertImage(int32_t Idx, TStream* Stream, int32_t FileFormat);
  void InsertImage(int32_t Idx, TVXBitmap* Bitmap);
  void InsertImage(int32_t Idx, TBitmap* Bitmap);
  void InsertImage(int32_t Idx, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat);
  void InsertImage(int32_t Idx, const std::string& FileName);
  void InsertImage(int32_t Idx, const std::string& FileName, bool LoadOnDemand,
                   TVXVarnexaMViewDefaultText DefaultTopText, TVXVarnexaMViewDefaultText DefaultInfoText,
                   TVXVarnexaMViewDefaultText DefaultBottomText, bool bSelectIt);
  // The same at the end; the new index.
  int32_t AppendImage();
  int32_t AppendImage(TStream* Stream, int32_t FileFormat);
  int32_t AppendImage(TVXBitmap* Bitmap);
  int32_t AppendImage(TBitmap* Bitmap);
  int32_t AppendImage(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat);
  int32_t AppendImage(const std::string& FileName);
  int32_t AppendImage(const std::string& FileName, bool LoadOnDemand, TVXVarnexaMViewDefaultText DefaultTopText,
                      TVXVarnexaMViewDefaultText DefaultInfoText, TVXVarnexaMViewDefaultText DefaultBottomText,
                      bool bSelectIt);
  int32_t AppendImage2(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat);
  void SetVXBitmap(int32_t idx, TVXBaseBitmap* srcImage);
  // The shown frame (mdSingle), the selected image, or with EnableMultiSelect
  // every selected image.
  void DeleteSelectedImages();

  // ---- filling, reordering, sorting and per-entry files (mview_fill_sort.cpp, mview_entry_files.cpp) ----
  // Appends an entry for each file of Directory chosen by FileTypes
  // (vxfAllImages, vxfAllImagesAndVideos, vxfAllFiles, or vxfCustom with
  // FilterMask: extensions such as "jpg;png" or "*.jpg,*.png"), for each
  // folder (kind 2) with bShowFolders, hidden ones with bShowHiddenFiles.
  // Folders come first, then files, each in the order the folder lists
  // them. OnImageAdd sees each candidate first and may refuse it.
  void FillFromDirectory(const std::string& Directory, TVXFolderFileTypes FileTypes, const std::string& FilterMask,
                         bool LoadOnDemand, TVXVarnexaMViewDefaultText DefaultTopText,
                         TVXVarnexaMViewDefaultText DefaultInfoText, TVXVarnexaMViewDefaultText DefaultBottomText,
                         bool bShowHiddenFiles, bool bShowFolders);
  // The general form: at most Limit files when Limit is above -1; files of
  // an unknown format with AllowUnknownFormats, or when DetectFileFormat
  // finds a format in their content; videos with IncludeVideoFiles; never
  // the extensions of ExcludeExtensions; with a FilterMask only its
  // extensions; with a FilenameFilter only the names it passes.
  void FillFromDirectory(const std::string& Directory, int32_t Limit, bool AllowUnknownFormats,
                         const std::string& ExcludeExtensions, bool DetectFileFormat, const std::string& FilterMask,
                         bool IncludeVideoFiles, bool LoadOnDemand, TVXVarnexaMViewDefaultText DefaultTopText,
                         TVXVarnexaMViewDefaultText DefaultInfoText, TVXVarnexaMViewDefaultText DefaultBottomText,
                         bool bShowHiddenFiles, bool bShowFolders, const std::string& FilenameFilter);
  // One entry per name of ssFiles inside Directory (a name with a leading
  // "/" stands as it is); GetFileInfo reads each file's size and dates.
  void FillFromList(TStrings* ssFiles, const std::string& Directory, bool LoadOnDemand,
                    TVXVarnexaMViewDefaultText DefaultTopText, TVXVarnexaMViewDefaultText DefaultInfoText,
                    TVXVarnexaMViewDefaultText DefaultBottomText, bool GetFileInfo);
  // One drive entry (kind 3) per mounted volume (the root, device-backed and
  // network file systems); whether any was added.
  bool FillWithDrives();
  // The pages or frames of a multi-image file as entries loaded on demand
  // ("file::n"); without Append the grid is cleared first.
  void LoadFromFileOnDemand(const std::string& FileName, bool Append);
  // Removes the image entries whose most frequent colour covers at least
  // 1 - Tolerance of the image: every such entry with Complete, else only
  // the run at the start (at the end with LeftToRight false). The number
  // removed.
  int32_t RemoveBlankPages(double Tolerance, bool Complete, bool LeftToRight);
  // Removes the later image entries with the same stored pixels as an
  // earlier one; the number removed.
  int32_t RemoveDuplicates();
  // Appends FramesCount frames that turn the image of Source into that of
  // Target: size and position glide from one to the other while the
  // pictures cross-dissolve; the first frame is Source's image, the last
  // Target's (one frame: halfway).
  void CreateMorphingSequence(TVarnexaView* Source, TVarnexaView* Target, int32_t FramesCount);
  // Moves entry idx with all its data to index destination (the end when
  // destination is past it).
  void MoveImage(int32_t idx, int32_t destination);
  // Moves the selected entries in front of entry beforeImage (to the end for
  // -1 or past the end), in index order with UseDisplayOrder, else in the
  // order they were selected; they stay selected.
  void MoveSelectedImagesTo(int32_t beforeImage, bool UseDisplayOrder);
  // Orders the entries by one key (vxsbCustom and vxsbNone keep the order);
  // folders and drives come before files. Equal keys keep their order. The
  // selection stays on its images.
  void Sort(TVXVarnexaMViewSortBy OrderBy, TVXMSortOptions SortOptions);
  void Sort(TVXVarnexaMViewSortBy OrderBy, bool Ascending, bool CaseSensitive);
  // By the caller's comparison of entry indexes (as they were before).
  void Sort(TVXVarnexaMViewSortCompare Compare);
  void Sort(TVXVarnexaMViewSortCompareEx CompareEx);
  // Saves the image of entry idx (full resolution when its source can be
  // loaded): to the file (its format from the extension) with the entry's
  // parameters, written so that a failed save leaves an existing file as it
  // was, or to the stream in ImageFormat. False when there is no image or
  // the save failed.
  bool GetImageToFile(int32_t idx, const std::string& FileName);
  bool GetImageToStream(int32_t idx, TStream* Stream, int32_t ImageFormat);

  // ---- public properties ----
  bool AnnotationsVisible() const noexcept { return fAnnotationsVisible; }
  void SetAnnotationsVisible(bool Value);
  bool EnableAdjustOrientation() const noexcept { return fEnableAdjustOrientation; }
  void SetEnableAdjustOrientation(bool Value) noexcept { fEnableAdjustOrientation = Value; }
  int32_t MaintainInvisibleImages() const noexcept { return fMaintainInvisibleImages; }
  void SetMaintainInvisibleImages(int32_t Value) noexcept { fMaintainInvisibleImages = Value; }
  bool EnableLoadEXIFThumbnails() const noexcept { return fEnableLoadEXIFThumbnails; }
  void SetEnableLoadEXIFThumbnails(bool Value) noexcept { fEnableLoadEXIFThumbnails = Value; }
  bool EnableLoadExplorerThumbnails() const noexcept { return fEnableLoadExplorerThumbnails; }
  void SetEnableLoadExplorerThumbnails(bool Value) noexcept { fEnableLoadExplorerThumbnails = Value; }
  bool WicFastLoading() const noexcept { return fWicFastLoading; }
  void SetWicFastLoading(bool Value) noexcept { fWicFastLoading = Value; }
  int32_t JobsRunning();
  int32_t JobsWaiting();
  int32_t LookAhead() const noexcept { return fLookAhead; }
  void SetLookAhead(int32_t Value) noexcept { fLookAhead = Value; }
  // The file name of the shown image (mdSingle) or of the selected one.
  std::string SelectedFilename();
  void SetSelectedFilename(const std::string& Value);
  bool Playing() const noexcept { return fPlaying; }
  // True shows the images one after another in mdSingle display from
  // VisibleFrame, each for its delay divided by PlaySpeed; False stops and
  // takes the display mode recorded while playing.
  void SetPlaying(bool Value);
  bool PlayLoop() const noexcept { return fPlayLoop; }
  void SetPlayLoop(bool Value) noexcept { fPlayLoop = Value; }
  double PlaySpeed() const noexcept { return fPlaySpeed; }
  void SetPlaySpeed(double Value) noexcept { fPlaySpeed = Value; }
  bool TransitionRunning() const noexcept;
  TVarnexaMIO* MIO() { return GetMIO(); }
  TVarnexaProc* Proc() { return GetProc(); }
  TVXAnimation* Animation() const noexcept { return fAnimation; }
  // An animated presentation of the images (not owned; nullptr: none). The
  // grid supplies its images, tells it of inserted and deleted images, the
  // image count and the view size, hands it the hit tests and repaints
  // while it asks for it. Detach it before freeing it.
  void SetAnimation(TVXAnimation* Value);
  // The pack's icons of a file whose format is unknown and of a missing
  // file, made on first use.
  TVXBitmap* MissingFileIcon();
  TVXBitmap* DefaultFileIcon();

  // ---- events ----
  TVXCreateParamsEvent OnCreateParams;
  TVXImageIDRequestEvent OnImageIDRequest;
  TVXImageIDRequestExEvent OnImageIDRequestEx;
  TVXGetLoadFilenameEvent OnGetLoadFilename;
  TVXProgressEvent OnIOProgress;
  TVXWrongImageEvent OnWrongImage;
  UndoRedoHook OnUndoRedo;
  TVXPlayFrameEvent OnPlayFrame;
  TVXAnimationTextEvent OnAnimationText;

private:
  TVXMIOOptionsEx fIOOptionsEx;
  TVXTransitionType fTransitionEffect = vxttNone;
  int32_t fTransitionDuration = 1000;
  int32_t fThreadPoolSize = 10;
  bool fEnableAlphaChannel = true;
  bool fEnableMultiSelect = false;
  bool fAnnotationsVisible = false;
  bool fEnableAdjustOrientation = false;
  int32_t fMaintainInvisibleImages = 15;
  bool fEnableLoadEXIFThumbnails = false;
  bool fEnableLoadExplorerThumbnails = false;
  bool fWicFastLoading = false;
  int32_t fLookAhead = 0;
  bool fPlaying = false;
  bool fPlayLoop = true;
  double fPlaySpeed = 1.0;
  std::unique_ptr<TVXBitmap> fMissingFileIcon;
  std::unique_ptr<TVXBitmap> fDefaultFileIcon;
};

}  // namespace varnexa
