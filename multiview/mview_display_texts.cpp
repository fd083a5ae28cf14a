// The texts a grid cell shows: the stored texts with their text macros and
// dictionary references, the default texts of the rows, the thumbnail hint,
// and the text side of the vxmsColumns header (captions, column positions,
// the boundary hit tests and dragging a boundary).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "foundation/dictionary.h"
#include "foundation/number_texts.h"
#include "foundation/shell_routines.h"
#include "foundation/text_measure.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "multiview/varnexa_folder_mview.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/cursors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// The macros of kinds 1 to 14, in the order of TVXVarnexaMViewDefaultText.
constexpr std::array<std::string_view, 14> kMdtMacros = {
    "$VXM_FILENAME$",           "$VXM_FILENAMENOEXT$",      "$VXM_FILEPATH$",
    "$VXM_IMAGE_DIMENSIONS$",   "$VXM_IMAGE_DIM_AND_SIZE$", "$VXM_FILESIZE$",
    "$VXM_FILECREATEDATE$",     "$VXM_FILECREATEDATETIME$", "$VXM_FILECREATEDATE_AND_SIZE$",
    "$VXM_FILEEDITDATE$",       "$VXM_FILEEDITDATETIME$",   "$VXM_FILEEDITDATE_AND_SIZE$",
    "$VXM_FILETYPE$",           "$VXM_FILEEXT$"};

// What follows the prefix is the dictionary key, with or without double quotes:
// $VXM_IMAGEDICT$"Title" and $VXM_IMAGEDICT$Title both look up Title.
constexpr std::string_view kMdtDictPrefix = "$VXM_IMAGEDICT$";

// Upper case of the ASCII letters only: the macros are ASCII, and bytes of
// other characters must not change.
std::string mdtUpperAscii(std::string_view Text) {
  std::string result(Text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// A and B joined with ", ", or whichever is not empty.
std::string mdtJoin(const std::string& A, const std::string& B) {
  if (A.empty()) return B;
  if (B.empty()) return A;
  return A + ", " + B;
}

// The short date (WithTime: date and time) in the global format settings;
// empty for a missing date (below 1.0).
std::string mdtDateText(TDateTime Date, bool WithTime) {
  // The test is negated so that a NaN date also counts as missing, which Date < 1.0 would let
  // through.
  if (!(Date >= 1.0)) return {};
  return FormatDateTime(WithTime ? "c" : "ddddd", Date);
}

// The column positions from left to right.
constexpr std::array<TVXMTextPos, 3> kMdtHitOrder = {vxmtpTop, vxmtpBottom, vxmtpInfo};

}  // namespace

// ---- kinds and macros -----------------------------------------------------------------------------

TVXVarnexaMViewDefaultText TVXCustomMView::GetPositionDefaultText(TVXMTextPos Position) {
  switch (Position) {
    case vxmtpTop: return fDefaultTopText;
    case vxmtpBottom: return fDefaultBottomText;
    case vxmtpInfo: return fDefaultInfoText;
  }
  // Reached only by a value outside the three positions. Callers such as SetDisplayText therefore
  // raise here before they look at the entry.
  throw EVXException("Invalid Pos");
}

// Finds the kind whose macro is the whole text, in any letter case: "$vxm_filesize$" is at index 5
// and gives kind 6. A macro with other text around it gives vxdtNone and stays literal. The result
// depends on the order of kMdtMacros, so a new macro must be added at the place its kind has in
// the enumeration.
TVXVarnexaMViewDefaultText TVXCustomMView::ParseTextMacro(const std::string& Text) {
  // Ordinary texts leave here without the upper-case copy and the table search.
  if (Text.empty() || Text[0] != '$') return vxdtNone;
  const std::string upper = mdtUpperAscii(Text);
  for (size_t i = 0; i < kMdtMacros.size(); ++i)
    if (upper == kMdtMacros[i]) return static_cast<TVXVarnexaMViewDefaultText>(i + 1);
  return vxdtNone;
}

std::string TVXCustomMView::TextMacroOf(TVXVarnexaMViewDefaultText Kind) {
  const size_t k = Kind;
  // Kinds outside 1 to 14 have no macro and give an empty text. The check also keeps k - 1 inside
  // the table.
  if (k < 1 || k > kMdtMacros.size()) return {};
  return std::string(kMdtMacros[k - 1]);
}

std::string TVXCustomMView::VXGetDefaultTextCaption(TVXVarnexaMViewDefaultText Kind) {
  TMsgLanguageWords word = VXMsg_Caption;
  // Kinds that differ by 128 share a caption: 134 % 128 is 6, which gives the word for the file
  // size.
  switch (static_cast<TVXVarnexaMViewDefaultText>(Kind % 128)) {
    case vxdtFilename:
    case vxdtFilenameNoExt: word = VXMsg_Filename; break;
    case vxdtFilePath: word = VXMSG_Folder; break;
    case vxdtImageDimensions: word = VXMSG_Dimensions; break;
    case vxdtImageDimAndSize: word = VXMsg_Properties; break;
    case vxdtFileSize:
    case vxdtLayerSize: word = VXMSG_SIZE; break;
    case vxdtFileCreateDate:
    case vxdtFileCreateDateTime:
    case vxdtFileCreateDateAndSize: word = VXMSG_DateCreated; break;
    case vxdtFileEditDate:
    case vxdtFileEditDateTime:
    case vxdtFileEditDateAndSize: word = VXMSG_DateModified; break;
    case vxdtFileType:
    case vxdtFileExt:
    case vxdtLayerKind: word = VXMSG_Type; break;
    case vxdtLayerName:
    case vxdtLayerNameKind:
    case vxdtLayerNameInfo: word = VXMSG_NAME; break;
    case vxdtLayerDescription: word = VXMSG_DESCRIPTION; break;
    case vxdtLayerPosition:
    case vxdtLayerSizeAndPos: word = VXMSG_POSITION; break;
    // Kinds without a word of their own, such as vxdtNone, keep VXMsg_Caption.
    default: break;
  }
  return VXGetMsgWord(word);
}

// ---- file names -----------------------------------------------------------------------------------

std::string TVXCustomMView::StripShortcutExtension(const std::string& Name) {
  // The upper-case copy has the same length as Name, so a position found in it is valid in Name
  // too. For "Report.lnk" the match is at 6, 6 + 4 is the length 10, and "Report" is returned.
  const std::string upper = mdtUpperAscii(Name);
  const size_t at = upper.find(".LNK");
  if (at != std::string::npos && at + 4 == upper.size()) return Name.substr(0, at);
  return Name;
}

// Picks the name by the sort of path: device path, drives folder, other folder, file. The device
// test comes first, so that such a path goes neither to the shell nor to ExtractFileName while the
// browser exists. IsFolder matters only when the first two tests fail.
std::string TVXCustomMView::GetFileDisplayName(const std::string& Name, bool IsFolder) {
  std::string result;
  // A portable-device path, while the folder grid holds its device
  // browser, shows its last element.
  const auto* folderGrid = dynamic_cast<const TVarnexaFolderMView*>(this);
  if (VXIsPortableDevicePath(Name) && folderGrid != nullptr && folderGrid->ExistingPortableDevices() != nullptr) {
    const size_t cut = Name.find_last_of('\\');
    result = StripShortcutExtension(cut == std::string::npos ? Name : Name.substr(cut + 1));
  } else if (mdtUpperAscii(Name) == "VXF_DRIVES_FOLDER") {
    VXGetThisPCDisplayName(result);
  } else if (IsFolder) {
    VXGetShellDisplayName(Name, result);
  } else {
    result = StripShortcutExtension(ExtractFileName(Name));
  }
  // A path with no last element, or a lookup that filled in nothing, shows the whole name instead
  // of an empty text.
  return result.empty() ? Name : result;
}

// ---- default texts ---------------------------------------------------------------------------------

std::string TVXCustomMView::BuildDefaultText(int32_t idx, TVXVarnexaMViewDefaultText Kind) {
  const bool folder = ImageType(idx) == vxftFolder;
  // The size text: empty for folders and for an unknown or missing file.
  auto sizeText = [&]() -> std::string {
    if (folder) return {};
    const int64_t size = ImageFileSize(idx);
    return size > 0 ? VXFileSizeToText(size) : std::string();
  };
  auto dimensionsText = [&]() -> std::string {
    const int32_t w = ImageOriginalWidth(idx);
    // A width of zero or less means the dimensions are not known, and then no "0 x 0" is shown.
    if (w <= 0) return {};
    return std::to_string(w) + " x " + std::to_string(ImageOriginalHeight(idx));
  };

  switch (Kind) {
    case vxdtFilename: return GetFileDisplayName(ImageFileName(idx), folder);
    case vxdtFilenameNoExt: {
      // Passing false for the folder flag keeps to the plain file name even for folders. The
      // shortcut extension goes first and then the real one: "pic.jpg.lnk" becomes "pic.jpg" and
      // then "pic".
      const std::string name = ExtractFileName(GetFileDisplayName(ImageFileName(idx), false));
      return name.substr(0, name.size() - ExtractFileExt(name).size());
    }
    case vxdtFilePath: return ExtractFilePath(ImageFileName(idx));
    case vxdtImageDimensions: return dimensionsText();
    case vxdtImageDimAndSize: return folder ? std::string() : mdtJoin(dimensionsText(), sizeText());
    case vxdtFileSize: return sizeText();
    case vxdtFileCreateDate: return mdtDateText(ImageCreateDate(idx), false);
    case vxdtFileCreateDateTime: return mdtDateText(ImageCreateDate(idx), true);
    // For a folder sizeText is empty, so mdtJoin returns the date alone with no trailing comma.
    case vxdtFileCreateDateAndSize: return mdtJoin(mdtDateText(ImageCreateDate(idx), false), sizeText());
    case vxdtFileEditDate: return mdtDateText(ImageEditDate(idx), false);
    case vxdtFileEditDateTime: return mdtDateText(ImageEditDate(idx), true);
    case vxdtFileEditDateAndSize: return mdtJoin(mdtDateText(ImageEditDate(idx), false), sizeText());
    case vxdtFileType: return ImageFileType(idx);
    case vxdtFileExt: {
      // The extension is taken after the shortcut extension was stripped, so "pic.jpg.lnk" gives
      // JPG, not LNK. The dot is cut off only when there is an extension, because substr(1) on an
      // empty string would throw.
      const std::string ext = ExtractFileExt(GetFileDisplayName(ImageFileName(idx), false));
      return mdtUpperAscii(ext.empty() ? ext : ext.substr(1));
    }
    // Kinds with no value for a file entry, vxdtNone and vxdtCustom among them, give an empty text
    // and raise nothing.
    default: return {};
  }
}

// ---- shown texts -----------------------------------------------------------------------------------

std::string TVXCustomMView::GetDisplayText(const std::string& ws, int32_t idx,
                                           TVXVarnexaMViewDefaultText DefaultText) {
  // A text that is neither a macro nor a dictionary reference is returned as it stands. The other
  // two forms are replaced by their value, which is not searched for macros again.
  std::string result = ws;
  if (!ws.empty()) {
    const TVXVarnexaMViewDefaultText kind = ParseTextMacro(ws);
    if (kind != vxdtNone) {
      result = BuildDefaultText(idx, kind);
    } else if (mdtUpperAscii(ws.substr(0, kMdtDictPrefix.size())) == kMdtDictPrefix) {
      std::string key = ws.substr(kMdtDictPrefix.size());
      // Each quote is removed on its own. A key of a single quote is empty after the first step,
      // which is why the second one tests for empty again before it calls back().
      if (!key.empty() && key.front() == '"') key.erase(0, 1);
      if (!key.empty() && key.back() == '"') key.pop_back();
      // Cleared before the lookup, so that a bad index or an entry without a dictionary shows
      // nothing and not the raw reference.
      result.clear();
      if (validIndex(idx)) {
        // The dictionary belongs to the entry, which a background load may
        // be replacing.
        TCriticalSectionLock lock(loaderLock());
        // The pointer is used only while the lock is held; it must not be kept beyond this block.
        if (TVXDictionary* dict = fImageList->GetImageDictionary(idx)) {
          try {
            result = dict->GetString(key, true);
          } catch (const Exception&) {
            // A key the dictionary does not hold (or holds as a list) shows
            // nothing.
            result.clear();
          }
        }
      }
    }
  }
  // The default steps in for an empty result as well as an empty stored text: a folder whose
  // stored text is $VXM_FILESIZE$ yields nothing there and falls back to DefaultText. Pass
  // vxdtNone to keep an empty result empty.
  if (result.empty() && DefaultText != vxdtNone) result = BuildDefaultText(idx, DefaultText);
  return result;
}

std::string TVXCustomMView::GetDisplayText(int32_t idx, TVXMTextPos Position, bool CallOnGetText, bool) {
  const TVXVarnexaMViewDefaultText kind = GetPositionDefaultText(Position);
  std::string stored;
  switch (Position) {
    case vxmtpTop: stored = ImageTopText(idx); break;
    case vxmtpBottom: stored = ImageBottomText(idx); break;
    case vxmtpInfo: stored = ImageInfoText(idx); break;
    default: throw EVXException("Invalid Pos");
  }
  std::string result = GetDisplayText(stored, idx, kind);
  // The handler gets the finished text and may replace it, even with a macro or a dictionary
  // reference, which the second pass resolves. That pass uses vxdtNone, so a text the handler
  // emptied stays empty and does not turn back into the default.
  if (CallOnGetText && OnGetText) {
    DoGetText(idx, Position, result);
    result = GetDisplayText(result, idx, vxdtNone);
  }
  return result;
}

bool TVXCustomMView::SetDisplayText(int32_t idx, TVXMTextPos Position, const std::string& NewText) {
  // Only a position whose default kind is vxdtCustom takes new text; for the other kinds the call
  // changes nothing and returns false.
  if (GetPositionDefaultText(Position) != vxdtCustom || !validIndex(idx)) return false;
  setImageText(idx, Position, NewText);
  return true;
}

// ---- the thumbnail hint ----------------------------------------------------------------------------

std::string TVXCustomMView::GetThumbnailHintText(int32_t idx) {
  std::string hint;
  auto addLine = [&hint](const std::string& Line) {
    // Empty lines are skipped before the separator is added, so the hint has no blank lines and no
    // line break at either end.
    if (Line.empty()) return;
    if (!hint.empty()) hint += "\r\n";
    hint += Line;
  };
  auto addLabelled = [&](TMsgLanguageWords Label, const std::string& Value) {
    // Value may be plain text or a macro, as GetDisplayText resolves both. With no default to fall
    // back on, an unknown value drops its whole line, label included: a file of unknown size has
    // no size line.
    const std::string shown = GetDisplayText(Value, idx, vxdtNone);
    if (!shown.empty()) addLine(VXGetMsgWord(Label) + ": " + shown);
  };

  const std::string fileName = ImageFileName(idx);
  // An entry without a file name has no file properties to list, so the hint repeats the three
  // cell texts, including what the OnGetText handler makes of them.
  if (fileName.empty()) {
    addLine(GetDisplayText(idx, vxmtpTop, true));
    addLine(GetDisplayText(idx, vxmtpInfo, true));
    addLine(GetDisplayText(idx, vxmtpBottom, true));
  } else if (ImageType(idx) == vxftFolder) {
    addLabelled(VXMSG_Folder, fileName);
    addLabelled(VXMSG_DateCreated, TextMacroOf(vxdtFileCreateDate));
    addLabelled(VXMSG_DateModified, TextMacroOf(vxdtFileEditDate));
  } else {
    addLabelled(VXMSG_FILE, GetFileDisplayName(fileName, false));
    addLabelled(VXMSG_Folder, TextMacroOf(vxdtFilePath));
    addLabelled(VXMSG_Dimensions, TextMacroOf(vxdtImageDimensions));
    addLabelled(VXMSG_Type, TextMacroOf(vxdtFileType));
    addLabelled(VXMSG_SIZE, TextMacroOf(vxdtFileSize));
    addLabelled(VXMSG_DateCreated, TextMacroOf(vxdtFileCreateDate));
    addLabelled(VXMSG_DateModified, TextMacroOf(vxdtFileEditDate));
  }
  return hint;
}

// ---- the column header -----------------------------------------------------------------------------

int32_t TVXCustomMView::ColumnHeaderRight(TVXMTextPos Position) const noexcept {
  // A result of 0 means that the column has no boundary, either because it is not shown or because
  // Position is out of range.
  return Position <= vxmtpInfo ? fHeaderColumnRight[Position] : 0;
}

int32_t TVXCustomMView::headerColumnWidth(TVXMTextPos Position) {
  return GetTextColumnWidths(Position);
}

void TVXCustomMView::storeHeaderColumnWidths(const int32_t (&Widths)[3]) {
  // The dragged column's new width, its left neighbours fixed, its right
  // neighbours automatic (-1), as headerDragWidths worked them out; the
  // cells move with the text block.
  bool changed = false;
  for (int32_t c = vxmtpTop; c <= vxmtpInfo; ++c) {
    // Every negative width is stored as -1, so two ways of saying automatic do not count as a
    // change.
    const int32_t value = Widths[c] < 0 ? -1 : Widths[c];
    if (fTextColumnWidths[c] != value) {
      fTextColumnWidths[c] = value;
      changed = true;
    }
  }
  // A drag calls this on each mouse move; the grid is refreshed only when a width really differs.
  if (changed) UpdateEx(false, false);
}

// Returns the columns indexed by TVXMTextPos and, as a side effect, renews fHeaderColumnRight,
// which the mouse methods below test against. A change to the layout therefore moves the hit areas
// too.
std::vector<TVXCustomMView::HeaderColumn> TVXCustomMView::layoutColumnHeader(TCanvas* Canvas) {
  std::vector<HeaderColumn> columns(3);
  const int32_t height = CalcHeaderHeight();
  if (height == 0 || !fShowText) {
    // No header is shown: no boundary can be under the mouse either.
    std::fill(std::begin(fHeaderColumnRight), std::end(fHeaderColumnRight), 0);
    return columns;
  }
  bool first = true;
  for (TVXMTextPos position : {vxmtpTop, vxmtpInfo, vxmtpBottom}) {
    layoutHeaderColumn(Canvas, GetPositionDefaultText(position), position, first, height, columns[position]);
    if (fHeaderColumnRight[position] != 0) first = false;
  }
  return columns;
}

void TVXCustomMView::layoutHeaderColumn(TCanvas* Canvas, TVXVarnexaMViewDefaultText Kind, TVXMTextPos Position,
                                        bool First, int32_t HeaderHeight, HeaderColumn& Column) {
  Column = HeaderColumn{};
  std::string caption = VXGetDefaultTextCaption(Kind);
  // The index -1 tells the handler that the text is for the header and not for an entry. A caption
  // it empties hides the column, and the boundary of 0 then keeps the mouse from finding it.
  DoGetText(-1, Position, caption);
  if (caption.empty()) {
    fHeaderColumnRight[Position] = 0;
    return;
  }

  // The handler gets local copies, so what it changes holds for this caption only and leaves the
  // grid's own settings alone.
  TFont font;
  font.Assign(fInfoTextFont.get());
  TBrushStyle backgroundStyle = fTextBackgroundStyle;
  TColor backgroundColor = fTextBackgroundColor;
  TVXMTruncSide truncSide = fTextTruncSide;
  DoGetTextEx(-1, Position, caption, &font, backgroundStyle, backgroundColor, truncSide);

  const int32_t indent = GetCheckboxIndent();
  // The text block ends at the right edge of the cell, so its start is counted back from there.
  // With an indent of 20, a cell width of 400 and a block of 250, x is 170; a top column of 100
  // then puts the bottom column at 270.
  int32_t x = indent + ThumbSizeInfo(itsCell).X - CalcTextBlockWidth();
  // The columns lie left to right as top, bottom, info.
  if (Position == vxmtpBottom) x += headerColumnWidth(vxmtpTop);
  if (Position == vxmtpInfo) x += headerColumnWidth(vxmtpTop) + headerColumnWidth(vxmtpBottom);

  // Each column gives up one margin on its right, and the first one another on its left. With a
  // width of 100 and a margin of 4 that leaves 92 for the first column and 96 for others. As the
  // first also starts 4 further right, the boundary is at 96 from the column's start in both
  // cases.
  const int32_t available = headerColumnWidth(Position) - fTextMargin - (First ? fTextMargin : 0);
  if (available <= 0) {
    // A column with no room keeps its boundary where it lies, so that it
    // can be dragged open again.
    fHeaderColumnRight[Position] = x;
    return;
  }
  if (First) x += fTextMargin;

  // Without a canvas the caption cannot be measured and stays at full length, but the rectangle
  // and the boundary are still worked out.
  if (Canvas != nullptr && !caption.empty()) {
    Canvas->Font()->Assign(&font);
    std::string shortened;
    VXShortenTextToWidth(caption, truncSide == vxmtsRight ? 1 : 0, Canvas, available, shortened);
    caption = shortened;
  }
  Column.Caption = caption;
  Column.Rect = TRect{x, 0, x + available, HeaderHeight};
  // A caption that shortening reduced to nothing is not drawn, yet its boundary is stored below
  // and can still be dragged.
  Column.Drawn = !caption.empty();
  fHeaderColumnRight[Position] = x + available;
}

// The layout runs even for a null bitmap, so the boundaries are brought up to date in that case
// too.
void TVXCustomMView::PaintColumnHeader(TBitmap* Bitmap) {
  const std::vector<HeaderColumn> columns = layoutColumnHeader(Bitmap != nullptr ? Bitmap->Canvas() : nullptr);
  // The band, DrawColumnHeaderExtra and the captions (mview_paint.cpp).
  paintHeaderColumns(Bitmap, columns);
}

// Works out all three widths for the mouse at X. fHeaderBoundary must be a valid position, since
// it indexes Widths; columnHeaderMouseMove checks that it is not negative before the call.
void TVXCustomMView::headerDragWidths(int32_t X, int32_t (&Widths)[3]) {
  const int32_t c = fHeaderBoundary;
  Widths[vxmtpTop] = Widths[vxmtpBottom] = Widths[vxmtpInfo] = -1;
  int32_t leftOf = 0;
  // The columns left of the dragged one are pinned at their present widths, so that its left edge
  // stays put while its right edge follows the mouse.
  if (c == vxmtpBottom || c == vxmtpInfo) {
    Widths[vxmtpTop] = headerColumnWidth(vxmtpTop);
    leftOf += Widths[vxmtpTop];
  }
  if (c == vxmtpInfo) {
    Widths[vxmtpBottom] = headerColumnWidth(vxmtpBottom);
    leftOf += Widths[vxmtpBottom];
  }
  const double scaled = static_cast<double>(effectiveThumbWidth()) * fZoom * GetDPIZoomFactor() / 100.0;
  // The cap of 2^30 is applied before the cast, because a larger value might not fit into 32 bits.
  const int32_t box = scaled > 0 ? static_cast<int32_t>(std::min(Trunc(scaled), int64_t{1} << 30)) : 0;
  // The widest the column may get: with a client width of 1000, a box of 200, a spacing of 5 and
  // 100 taken on the left, the limit is 690. It is negative when the window is too narrow.
  const int64_t limit = int64_t{ClientWidth()} - box - 2 * int64_t{horizontalSpacing()} - leftOf;
  // Counted from the width and mouse position at the press, not from the last move, so errors do
  // not add up. A start width of 120, pressed at 300 and now at 350, gives 170.
  int64_t width = int64_t{fHeaderDragStartWidth} + (int64_t{X} - fHeaderDragStartX);
  width = std::min(width, limit);
  // The limit was applied before this clamp, so a negative limit ends as width 0 and never serves
  // as the upper bound of std::clamp, which must not lie below the lower one.
  Widths[c] = static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
}

// During a drag it resizes and returns true. Otherwise it only looks for the boundary under the
// mouse, leaves it in fHeaderBoundary for the next press, and returns false even when it found
// one.
bool TVXCustomMView::columnHeaderMouseMove(int32_t X, int32_t Y) {
  if (fHeaderDragStartX != -1 && fHeaderBoundary >= 0) {
    int32_t widths[3];
    headerDragWidths(X, widths);
    storeHeaderColumnWidths(widths);
    return true;
  }
  fHeaderBoundary = -1;
  if (Y < CalcHeaderHeight()) {
    const int32_t cellWidth = ThumbSizeInfo(itsCell).X;
    for (TVXMTextPos position : kMdtHitOrder) {
      const int32_t edge = fHeaderColumnRight[position];
      // A boundary is caught within 4 pixels on either side: one at 270 answers to X from 266 to
      // 274. Where several are in reach, the first in kMdtHitOrder wins.
      if (edge <= 0 || std::abs(X - edge) >= 5) continue;
      // From the cell width rightwards a boundary can be taken only when the text block has a set
      // width or the info column has none.
      if (X >= cellWidth && !(fTextBlockWidth > -1 || headerColumnWidth(vxmtpInfo) == 0)) continue;
      fHeaderBoundary = position;
      break;
    }
  }
  // The cursor is reset only if it is the split cursor, so that any other cursor stays as it is.
  if (fHeaderBoundary >= 0)
    SetCursor(crHSplit);
  else if (Cursor() == crHSplit)
    SetCursor(crDefault);
  return false;
}

bool TVXCustomMView::columnHeaderMouseDown(int32_t X, int32_t) {
  // Relies on an earlier mouse move having set fHeaderBoundary; the position of the press itself
  // is not tested.
  if (fHeaderBoundary < 0) return false;
  fHeaderDragStartX = X;
  fHeaderDragStartWidth = headerColumnWidth(static_cast<TVXMTextPos>(fHeaderBoundary));
  return true;
}

bool TVXCustomMView::columnHeaderMouseUp(int32_t X, int32_t Y) {
  // On a boundary the release only ends the drag and never counts as a header click. The widths
  // need no storing here, as each move has already done it.
  if (fHeaderBoundary >= 0) {
    fHeaderDragStartX = -1;
    return true;
  }
  if (Y < CalcHeaderHeight()) {
    for (TVXMTextPos position : kMdtHitOrder) {
      // The first column from the left that ends beyond X is the one clicked: with right edges at
      // 100, 180 and 250, an X of 150 means the bottom column. A hidden column has 0 and is passed
      // over for any X from 0 up.
      if (fHeaderColumnRight[position] > X) {
        DoColumnHeaderClick(position);
        return true;
      }
    }
  }
  // The mouse was below the header or to the right of the last column, so the event is left to the
  // caller.
  return false;
}

}  // namespace varnexa
