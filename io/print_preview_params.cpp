/*
 * Keeps print preview settings in a binary record and also offers them as text by property name.
 * The record is a tag and version followed by the fields in a fixed order without names or
 * separators, so SaveToStream and LoadFromStream must list the same fields with the same widths in
 * the same order. Loading also accepts a record without the tag, which holds fewer fields. The
 * file routines wrap the stream routines. GetProperty and SetProperty work on the same fields and
 * do not touch the record, so a new setting has to be added in all four places.
 */
#include "io/print_preview_params.h"

#include <bit>
#include <cstring>
#include <vector>

#include "foundation/text_conversions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {
namespace {

constexpr char Tag[] = "VXPP";
// Written into new records. LoadFromStream compares the stored number with its own literal 81 to
// decide whether the last group of fields is present.
constexpr int32_t Version = 81;

static_assert(std::endian::native == std::endian::little, "the record is written in the machine's byte order");

// Copies a value's bytes as they lie in memory, so the type T alone sets the width in the record.
// Enumerations and flags are put as uint8_t to take one byte whatever their declared type.
class Writer {
public:
  explicit Writer(TStream* S) : fS(S) {}
  template <typename T>
  void put(T Value) {
    fS->WriteBuffer(&Value, sizeof(T));
  }

private:
  TStream* fS;
};

// The counterpart of Writer. T must be named at each call and have the width that was written, or
// all later fields are read from the wrong place.
class Reader {
public:
  explicit Reader(TStream* S) : fS(S) {}
  template <typename T>
  T get() {
    T value{};
    fS->ReadBuffer(&value, sizeof(T));
    return value;
  }
  bool flag() { return get<uint8_t>() != 0; }

private:
  TStream* fS;
};

// Text that is no number gives 0 here and in floatOf, so SetProperty stores 0 for it and does not
// raise.
int32_t intOf(const std::string& Text) { return StrToIntDef(Text, 0); }
double floatOf(const std::string& Text) { return double(VXStrToFloatDef(Text, 0)); }
std::string floatText(double Value) { return VXFloatToStrInvariant(Value); }

}  // namespace

// By the widths LoadFromStream reads, the record is 132 bytes: 12 for length, tag and version, 86
// up to PrintSelected and 34 for the rest.
void TIOPrintPreviewParams::SaveToStream(TStream* Stream) const {
  Writer w(Stream);
  // The length of the tag, which is then written without its terminating zero.
  w.put<int32_t>(4);
  Stream->WriteBuffer(Tag, 4);
  w.put<int32_t>(Version);
  // With no type named, the width follows the field's declaration. The loader reads a double, so
  // changing the declared type would shift everything after it.
  w.put(MarginTop);
  w.put(MarginLeft);
  w.put(MarginRight);
  w.put(MarginBottom);
  w.put<uint8_t>(Position);
  w.put<uint8_t>(Size);
  w.put(Width);
  w.put(Height);
  w.put(Gamma);
  w.put<uint8_t>(PrintThumbnails);
  w.put(ThumbnailColumns);
  w.put(ThumbnailRows);
  w.put(ThumbnailSpacing);
  w.put<uint8_t>(ThumbnailStyle);
  w.put<uint8_t>(ThumbnailShowText);
  w.put(DlgWidth);
  w.put(DlgHeight);
  w.put<uint8_t>(PrintSelected);
  // From here on the fields are read only from version 81 up. A further field belongs at the end,
  // under a higher version, so that existing records stay readable.
  w.put(ContactSheetWidth);
  w.put(ContactSheetHeight);
  w.put(ContactSheetMargins);
  w.put(ContactSheetSpacing);
  w.put(HeadingSize);
  w.put<int32_t>(HeadingColor);
  w.put<uint8_t>(DlgMaximized);
  w.put(MaxiDlgWidth);
  w.put(MaxiDlgHeight);
  w.put<uint8_t>(MaxiDlgMaximized);
}

void TIOPrintPreviewParams::LoadFromStream(TStream* Stream) {
  Reader r(Stream);
  const int64_t start = Stream->Position();
  // Stays 0 for a record without the tag, which makes the version test further down fail.
  int32_t version = 0;
  // The tag is a length-prefixed string; only a length of 4 can hold it, so
  // an older record's first margin is never taken for a huge length.
  const int32_t length = r.get<int32_t>();
  char tag[4] = {};
  if (length == 4) Stream->ReadBuffer(tag, 4);
  // An untagged record starts directly with MarginTop. A margin of 1.0, for example, has four zero
  // bytes first, so length is 0, no tag is read, and the stream goes back to start to read those
  // bytes again as part of the double.
  if (length == 4 && std::memcmp(tag, Tag, 4) == 0) {
    version = r.get<int32_t>();
  } else {
    Stream->SetPosition(start);
  }
  // Both branches leave the stream at this field: after the version number, or back at the start.
  MarginTop = r.get<double>();
  MarginLeft = r.get<double>();
  MarginRight = r.get<double>();
  MarginBottom = r.get<double>();
  Position = TIOPrintPreviewPosition(r.get<uint8_t>());
  Size = TIOPrintPreviewSize(r.get<uint8_t>());
  Width = r.get<double>();
  Height = r.get<double>();
  Gamma = r.get<double>();
  PrintThumbnails = r.flag();
  ThumbnailColumns = r.get<int32_t>();
  ThumbnailRows = r.get<int32_t>();
  ThumbnailSpacing = r.get<double>();
  ThumbnailStyle = TIOPrintPreviewThumbnailStyle(r.get<uint8_t>());
  ThumbnailShowText = r.flag();
  DlgWidth = r.get<int32_t>();
  DlgHeight = r.get<int32_t>();
  PrintSelected = r.flag();
  // For an older record these ten fields keep the values they had before the call; they are not
  // reset.
  if (version >= 81) {
    ContactSheetWidth = r.get<int32_t>();
    ContactSheetHeight = r.get<int32_t>();
    ContactSheetMargins = r.get<int32_t>();
    ContactSheetSpacing = r.get<int32_t>();
    HeadingSize = r.get<int32_t>();
    HeadingColor = r.get<int32_t>();
    DlgMaximized = r.flag();
    MaxiDlgWidth = r.get<int32_t>();
    MaxiDlgHeight = r.get<int32_t>();
    MaxiDlgMaximized = r.flag();
  }
}

// Replaces FileName only once everything is written.
void TIOPrintPreviewParams::SaveToFile(const std::string& FileName) const {
  TSaveFileStream file(FileName);
  SaveToStream(&file);
  // Reached only if SaveToStream did not raise.
  file.Commit();
}

void TIOPrintPreviewParams::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

// The name is stripped of control characters and put in upper case first, so "MarginTop" finds its
// field, and the names compared here must be written in capitals. Enumerations are returned as
// their numbers, such as "0". An unknown name gives an empty string.
std::string TIOPrintPreviewParams::GetProperty(const std::string& Prop) const {
  const std::string key = UpperCase(VXRemoveControlChars(Prop));
  if (key == "MARGINTOP") return floatText(MarginTop);
  if (key == "MARGINLEFT") return floatText(MarginLeft);
  if (key == "MARGINRIGHT") return floatText(MarginRight);
  if (key == "MARGINBOTTOM") return floatText(MarginBottom);
  if (key == "POSITION") return std::to_string(int(Position));
  if (key == "SIZE") return std::to_string(int(Size));
  if (key == "WIDTH") return floatText(Width);
  if (key == "HEIGHT") return floatText(Height);
  if (key == "GAMMA") return floatText(Gamma);
  if (key == "PRINTTHUMBNAILS") return VXBoolToStr(PrintThumbnails);
  if (key == "THUMBNAILCOLUMNS") return std::to_string(ThumbnailColumns);
  if (key == "THUMBNAILROWS") return std::to_string(ThumbnailRows);
  if (key == "THUMBNAILSPACING") return floatText(ThumbnailSpacing);
  if (key == "THUMBNAILSTYLE") return std::to_string(int(ThumbnailStyle));
  if (key == "THUMBNAILSHOWTEXT") return VXBoolToStr(ThumbnailShowText);
  if (key == "DLGWIDTH") return std::to_string(DlgWidth);
  if (key == "DLGHEIGHT") return std::to_string(DlgHeight);
  if (key == "DLGMAXIMIZED") return VXBoolToStr(DlgMaximized);
  if (key == "MAXIDLGWIDTH") return std::to_string(MaxiDlgWidth);
  if (key == "MAXIDLGHEIGHT") return std::to_string(MaxiDlgHeight);
  if (key == "MAXIDLGMAXIMIZED") return VXBoolToStr(MaxiDlgMaximized);
  if (key == "PRINTSELECTED") return VXBoolToStr(PrintSelected);
  if (key == "CONTACTSHEETWIDTH") return std::to_string(ContactSheetWidth);
  if (key == "CONTACTSHEETHEIGHT") return std::to_string(ContactSheetHeight);
  if (key == "CONTACTSHEETSPACING") return std::to_string(ContactSheetSpacing);
  if (key == "CONTACTSHEETMARGINS") return std::to_string(ContactSheetMargins);
  if (key == "HEADINGSIZE") return std::to_string(HeadingSize);
  // Colours have their own text form, which SetProperty reads back with StringToColor.
  if (key == "HEADINGCOLOR") return ColorToString(HeadingColor);
  return {};
}

// Names are matched as in GetProperty. The chain has no final else, so an unknown name changes
// nothing and raises nothing.
void TIOPrintPreviewParams::SetProperty(const std::string& Prop, const std::string& RawValue) {
  const std::string key = UpperCase(VXRemoveControlChars(Prop));
  const std::string v = VXRemoveControlChars(RawValue);
  if (key == "MARGINTOP") MarginTop = floatOf(v);
  else if (key == "MARGINLEFT") MarginLeft = floatOf(v);
  else if (key == "MARGINRIGHT") MarginRight = floatOf(v);
  else if (key == "MARGINBOTTOM") MarginBottom = floatOf(v);
  else if (key == "POSITION") Position = TIOPrintPreviewPosition(intOf(v));
  else if (key == "SIZE") Size = TIOPrintPreviewSize(intOf(v));
  else if (key == "WIDTH") Width = floatOf(v);
  else if (key == "HEIGHT") Height = floatOf(v);
  else if (key == "GAMMA") Gamma = floatOf(v);
  else if (key == "PRINTTHUMBNAILS") PrintThumbnails = VXStrToBool(v);
  else if (key == "THUMBNAILCOLUMNS") ThumbnailColumns = intOf(v);
  else if (key == "THUMBNAILROWS") ThumbnailRows = intOf(v);
  else if (key == "THUMBNAILSPACING") ThumbnailSpacing = floatOf(v);
  else if (key == "THUMBNAILSTYLE") ThumbnailStyle = TIOPrintPreviewThumbnailStyle(intOf(v));
  else if (key == "THUMBNAILSHOWTEXT") ThumbnailShowText = VXStrToBool(v);
  else if (key == "DLGWIDTH") DlgWidth = intOf(v);
  else if (key == "DLGHEIGHT") DlgHeight = intOf(v);
  else if (key == "DLGMAXIMIZED") DlgMaximized = VXStrToBool(v);
  else if (key == "MAXIDLGWIDTH") MaxiDlgWidth = intOf(v);
  else if (key == "MAXIDLGHEIGHT") MaxiDlgHeight = intOf(v);
  else if (key == "MAXIDLGMAXIMIZED") MaxiDlgMaximized = VXStrToBool(v);
  else if (key == "PRINTSELECTED") PrintSelected = VXStrToBool(v);
  else if (key == "CONTACTSHEETWIDTH") ContactSheetWidth = intOf(v);
  else if (key == "CONTACTSHEETHEIGHT") ContactSheetHeight = intOf(v);
  else if (key == "CONTACTSHEETSPACING") ContactSheetSpacing = intOf(v);
  else if (key == "CONTACTSHEETMARGINS") ContactSheetMargins = intOf(v);
  else if (key == "HEADINGSIZE") HeadingSize = intOf(v);
  else if (key == "HEADINGCOLOR") {
    // Text that is no colour gives 0, in line with the numeric fields. Only the conversion error
    // is caught; other exceptions pass on to the caller.
    try {
      HeadingColor = StringToColor(v);
    } catch (const EConvertError&) {
      HeadingColor = 0;
    }
  }
}

}  // namespace varnexa
