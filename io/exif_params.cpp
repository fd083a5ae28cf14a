// The EXIF and GPS group of the I/O parameter set: tag bookkeeping, reset
// and copy, the date, text and GPS forms of the fields, and the thumbnail.

#include "io/exif_params.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "foundation/number_texts.h"
#include "foundation/text_conversions.h"
#include "foundation/typed_lists.h"
#include "io/marker_list.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

using Fields = detail::EXIFSetterFields;

// The numbers whose setters keep EXIF_Tags in step: tag number, field and
// the unset value that takes the tag out of the list.
template <typename T>
struct TaggedField {
  int32_t Tag;
  T Fields::*Field;
  // Compared with plain inequality in setTagged and bookAllTags, so only this exact value takes
  // the tag out; one merely close to it, such as -0.99 for -1, counts as set.
  T Unset;
};

// Each unset value here has to match the default of the same field in EXIFSetterFields. If they
// differed, bookAllTags would list a tag for a field nobody wrote, because SetEXIFDefaults empties
// the list without consulting this table.
constexpr TaggedField<double> kTaggedDoubles[] = {
    {0x829A, &Fields::ExposureTime, -1},
    {0x829D, &Fields::FNumber, -1},
    {0x9102, &Fields::CompressedBitsPerPixel, 0},
    {0x9201, &Fields::ShutterSpeedValue, -1},
    {0x9202, &Fields::ApertureValue, -1},
    {0x9203, &Fields::BrightnessValue, -1000},
    {0x9204, &Fields::ExposureBiasValue, -1000},
    {0x9205, &Fields::MaxApertureValue, -1000},
    {0x9206, &Fields::SubjectDistance, -1},
    {0x920A, &Fields::FocalLength, -1},
    {0xA20E, &Fields::FocalPlaneXResolution, -1},
    {0xA20F, &Fields::FocalPlaneYResolution, -1},
    {0xA215, &Fields::ExposureIndex, -1},
};

// Separate from the doubles because a pointer to member carries the field's type, which also
// selects the setTagged overload. Width and height use 0 as unset, the others -1, in step with
// EXIFSetterFields.
constexpr TaggedField<int32_t> kTaggedIntegers[] = {
    {0x8822, &Fields::ExposureProgram, -1},
    {0x9207, &Fields::MeteringMode, -1},
    {0x9208, &Fields::LightSource, -1},
    {0x9209, &Fields::Flash, -1},
    {0xA001, &Fields::ColorSpace, -1},
    {0xA002, &Fields::ExifImageWidth, 0},
    {0xA003, &Fields::ExifImageHeight, 0},
    {0xA210, &Fields::FocalPlaneResolutionUnit, -1},
    {0xA217, &Fields::SensingMethod, -1},
    {0xA300, &Fields::FileSource, -1},
    {0xA301, &Fields::SceneType, -1},
};

template <typename T, std::size_t N>
const TaggedField<T>& taggedEntry(const TaggedField<T> (&Table)[N], T Fields::*Field) {
  // A linear search by member pointer is enough, as the tables hold 13 and 11 entries.
  for (const auto& entry : Table)
    if (entry.Field == Field) return entry;
  // Reached when a field is handed to setTagged without a row in the table of its type. setTagged
  // looks the row up before it stores, so neither the field nor the tag list has changed by then.
  throw EVXException("EXIF field without a tag");
}

// The APP1 payload of an EXIF block starts with the zero-terminated "Exif".
bool isEXIFPayload(const uint8_t* Data, int32_t Length) {
  // The length test comes first because the next line reads four bytes without checking.
  if (Data == nullptr || Length < 4) return false;
  if (std::string_view(reinterpret_cast<const char*>(Data), 4) != "Exif") return false;
  // A payload of exactly "Exif" is accepted; the length comparison also keeps Data[4] from being
  // read when there is no fifth byte.
  return Length == 4 || Data[4] == 0;
}

// Brings a truncated resolution into the range of the DPI hooks: 3000000000 becomes 2147483647
// instead of wrapping to a negative number.
int32_t clampToInt32(int64_t Value) {
  if (Value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (Value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Value);
}

// ---- text forms ----

[[noreturn]] void notAFraction() { throw EConvertError("Not a fraction"); }

[[noreturn]] void invalidValue(const std::string& Text) {
  throw EConvertError(Format("'%s' is not a valid value", {Text}));
}

// Case is ignored, so "F/4" matches the prefix "f/". A text shorter than the prefix never matches.
bool startsWithText(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

// Cuts Suffix off when its first occurrence (any case) ends the text.
void removeSuffix(std::string& Text, std::string_view Suffix) {
  // The search runs on an upper-case copy while the cut is made in the original, so the remaining
  // text keeps its case. For "1/250 Second" the suffix " SECOND" is found at 5, and 5 + 7 is the
  // full length of 12, which leaves "1/250".
  const std::size_t at = UpperCase(Text).find(UpperCase(Suffix));
  if (at != std::string::npos && at + Suffix.size() == Text.size()) Text.resize(at);
}

// A number in the process-wide format; EConvertError otherwise.
double readNumber(std::string_view Text) { return static_cast<double>(StrToFloat(Text)); }

// One decimal, trailing zeros dropped and no thousand separators, so that
// the text reads back as a number.
std::string oneDecimal(double Value) {
  std::string text = VXFloatToStrDecimals(1, true, Value);
  const char thousands = FormatSettings.ThousandSeparator;
  // Skipped when both separators are the same character, since erasing it would then remove the
  // decimal mark too and turn "1.5" into "15".
  if (thousands != FormatSettings.DecimalSeparator) std::erase(text, thousands);
  return text;
}

// Prefix followed by Base^v with one decimal; empty for the unset -1 or an
// arithmetic failure. For the exposure prefix "1/" a power of at most 1
// (an exposure of a second or more) shows the bare seconds instead, which
// apexValue reads back to the same value.
std::string apexText(std::string_view Prefix, double Base, double Value) {
  // -1 is tested before the power is taken because it would give an ordinary finite result. The
  // other unset value, -1000, is not caught here; apertureText deals with it.
  if (Value == -1) return {};
  const double x = std::pow(Base, Value);
  // A very large exponent overflows to infinity and a very negative one underflows to 0; both give
  // the empty text.
  if (!std::isfinite(x) || x <= 0) return {};
  // With base 2 a value of -2 gives 0.25, whose reciprocal is shown as "4".
  if (Prefix == "1/" && x <= 1) {
    const double seconds = 1 / x;
    return std::isfinite(seconds) ? oneDecimal(seconds) : std::string();
  }
  // With prefix "1/" and base 2 a value of 7 gives "1/128".
  return std::string(Prefix) + oneDecimal(x);
}

// The APEX value of a text in either form of apexText.
double apexValue(std::string_view Prefix, double Base, const std::string& Text) {
  double y;
  // An exposure without "1/" is in seconds and is inverted first: "4" gives y = 0.25 and the
  // result -2, while "1/128" gives y = 128 and the result 7. Aperture texts never take this
  // branch, because their prefix is "f/".
  if (Prefix == "1/" && Text.find("1/") == std::string::npos)
    y = 1 / readNumber(Text);
  else if (startsWithText(Text, Prefix))
    y = readNumber(std::string_view(Text).substr(Prefix.size()));
  else
    y = readNumber(Text);
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  // The finite test catches an exposure of "0", whose reciprocal is infinite.
  if (!(y > 0) || !std::isfinite(y)) invalidValue(Text);
  const double v = std::log(y) / std::log(Base);
  if (!std::isfinite(v)) invalidValue(Text);
  return v;
}

// Value is the denominator itself, so 300 gives "1/300"; no reciprocal is taken here or in
// resolutionValue. Both 0, the default, and -1 read as unset.
std::string resolutionText(double Value) {
  if (Value == 0 || Value == -1) return {};
  return "1/" + FloatToStr(Value);
}

// Works on a copy and throws before its callers reach a setter. "1/300 inch" loses its suffix and
// its "1/" and returns 300.
double resolutionValue(const std::string& Text) {
  std::string t = Text;
  removeSuffix(t, " INCH");
  if (!startsWithText(t, "1/")) notAFraction();
  return readNumber(std::string_view(t).substr(2));
}

// ---- GPS ----

std::string gpsText(const std::string& Ref, double Degrees, double Minutes, double Seconds) {
  // The reference may still carry a terminating zero from its stored form. One such byte is
  // dropped, and the second Trim removes blanks that stood in front of it.
  std::string ref = Trim(Ref);
  if (!ref.empty() && ref.back() == '\0') ref.pop_back();
  ref = Trim(ref);
  // A zero coordinate with a reference letter is still shown; it takes both zero degrees and a
  // missing letter to make the text empty.
  if (Degrees == 0 && ref.empty()) return {};
  // Positions written as decimal minutes keep their seconds in the minutes.
  const double seconds = Seconds == 0 ? Frac(Minutes) * 60 : Seconds;
  // Degrees and minutes are cut to whole numbers, not rounded. With 30.5 minutes and 0 seconds the
  // fraction moves into the seconds, so the text shows 30 minutes and 30 seconds.
  return IntToStr(Trunc(Degrees)) + "\u00B0 " + IntToStr(Trunc(Minutes)) + "' " +
         VXFloatToStrAnsi(2, true, seconds) + "\" " + UpperCase(ref);
}

// Normalizes a coordinate by a round trip through signed decimal degrees. In RefPair the letter
// for negative values stands first, as in "SN" and "WE".
void adjustCoordinate(std::string_view RefPair, std::string& Ref, double& Degrees, double& Minutes,
                      double& Seconds) {
  // The signed value has to be complete before the next call, which overwrites the parts and the
  // reference it was computed from.
  const double value = VXGPSToDegrees(Ref, Degrees, Minutes, Seconds);
  VXDegreesToGPS(RefPair, value, Degrees, Minutes, Seconds, Ref);
}

// ---- dates ----

// Digits of Text at the 0-based Start, at most Count of them; false when the
// piece is empty or holds anything else.
bool readDigits(const std::string& Text, std::size_t Start, std::size_t Count, int32_t& Value) {
  // Tested before substr, which throws for a start beyond the end of the text.
  if (Start >= Text.size()) return false;
  const std::string_view piece = std::string_view(Text).substr(Start, Count);
  Value = 0;
  // A piece cut short by the end of the text is accepted, so a final "5" reads as 5. Callers ask
  // for at most four digits, which keeps the value at or below 9999. On failure Value may hold a
  // partial number and must not be used.
  for (const char c : piece) {
    if (c < '0' || c > '9') return false;
    Value = Value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

TDateTime VXEXIFTextToDateTime(const std::string& Text) {
  const std::string text = Trim(Text);
  if (text.empty() || text == "0000:00:00 00:00:00") return 0;
  int32_t year, month, day, hour, minute, second;
  // For "2024:03:15 14:05:09" the pieces start at 0, 5, 8, 11, 14 and 17. A text that ends before
  // position 17 gives 0, and whatever follows position 18 is ignored.
  if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) || !readDigits(text, 8, 2, day) ||
      !readDigits(text, 11, 2, hour) || !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second))
    return 0;
  TDateTime date;
  TDateTime time;
  // The digits alone do not make a date: month 13 or hour 25 passes readDigits and is refused
  // here.
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time)) return 0;
  // Before 1899-12-30 the day counts back while the fraction still counts
  // the time of day forward.
  return date < 0 ? date - time : date + time;
}

std::string VXDateTimeToEXIFText(TDateTime DateTime) {
  // 0 stands for "no date" in both directions, so midnight of 1899-12-30 itself has no text form.
  if (DateTime == 0) return {};
  uint16_t year, month, day, hour, minute, second, msec;
  DecodeDate(DateTime, year, month, day);
  DecodeTime(DateTime, hour, minute, second, msec);
  // The zero padding keeps every part at the fixed position VXEXIFTextToDateTime reads from.
  // Milliseconds are dropped, so a round trip is exact only to the second.
  return Format("%.4d:%.2d:%.2d %.2d:%.2d:%.2d", {int32_t{year}, int32_t{month}, int32_t{day}, int32_t{hour},
                                                  int32_t{minute}, int32_t{second}});
}

// ---- life cycle ----

EXIFGroup::EXIFGroup() : fEXIF_Tags(std::make_unique<TVXIntegerList>()) {}

// Defined here rather than in the header because the header only forward-declares the list and
// bitmap classes, and unique_ptr needs the complete types to delete them.
EXIFGroup::~EXIFGroup() = default;

// Assigns freshly constructed structs, so a field added to either one is reset without a change
// here. It ends in a virtual hook and therefore cannot be called from the EXIFGroup constructor.
void EXIFGroup::SetEXIFDefaults() {
  fEXIF_Tags->Clear();
  fEXIF_Bitmap.reset();
  static_cast<detail::EXIFPlainFields&>(*this) = detail::EXIFPlainFields{};
  fSet = detail::EXIFSetterFields{};
  exifClearMakerNote();
}

void EXIFGroup::ResetEXIF() {
  SetEXIFDefaults();
  TVXMarkerList* markers = exifMarkerList();
  if (markers == nullptr) return;
  for (int32_t i = 0; i < markers->Count(); ++i) {
    // APP1 markers also carry other data, such as XMP, so the payload is checked as well as the
    // marker type.
    if (markers->MarkerType(i) == 0xE1 && isEXIFPayload(markers->MarkerData(i), markers->MarkerLength(i))) {
      markers->DeleteMarker(i);
      // Leaving at once also avoids going on with an index that no longer fits the shortened list.
      return;
    }
  }
}

void EXIFGroup::AssignEXIF(const EXIFGroup& Source, bool CopyBitmap) {
  if (&Source == this) return;
  // The thumbnail copy is the step that can fail for want of memory: made
  // first, it leaves this group as it was when it does.
  std::unique_ptr<TVXBitmap> thumbnail;
  if (CopyBitmap && Source.fEXIF_Bitmap) {
    thumbnail = std::make_unique<TVXBitmap>();
    thumbnail->Assign(Source.fEXIF_Bitmap.get());
  }
  fEXIF_Tags->Assign(Source.fEXIF_Tags.get());
  // When Source has no thumbnail the local pointer is still null, and this move frees the old one.
  if (CopyBitmap) fEXIF_Bitmap = std::move(thumbnail);
  // The casts limit the assignment to the plain base part; assignment of EXIFGroup itself is
  // deleted.
  static_cast<detail::EXIFPlainFields&>(*this) = static_cast<const detail::EXIFPlainFields&>(Source);
  fSet = Source.fSet;
  // The coupled fields again through their setters, so that the derived
  // set's partners and the tag list follow.
  SetEXIF_Orientation(Source.fSet.Orientation);
  // The DPI hook overwrites fSet.XResolution with the truncated value on the way, so the exact
  // number is passed from Source and stored again by the setter.
  SetEXIF_XResolution(Source.fSet.XResolution);
  SetEXIF_YResolution(Source.fSet.YResolution);
  // Brings the copied list into line with the copied values. Only the tag numbers in the two
  // tables are touched; any other number in Source's list stays.
  bookAllTags();
  exifAssignMakerNote(Source);
}

// The previous thumbnail is destroyed here, so a pointer obtained earlier from EXIF_Bitmap() must
// not be used afterwards.
void EXIFGroup::SetEXIF_Bitmap(std::unique_ptr<TVXBitmap> Value) noexcept { fEXIF_Bitmap = std::move(Value); }

// ---- coupled fields ----

void EXIFGroup::SetEXIF_Orientation(int32_t Value) {
  fSet.Orientation = Value;
  exifSetTIFFOrientation(Value);
}

void EXIFGroup::SetEXIF_XResolution(double Value) {
  // Has to run before the store below. For 299.97 the hook sets the DPI to 299 and writes 299 back
  // as the EXIF resolution; the next line then restores 299.97. In the reverse order the fraction
  // would be lost.
  exifSetDpiX(clampToInt32(Trunc(Value)));
  fSet.XResolution = Value;
}

void EXIFGroup::SetEXIF_YResolution(double Value) {
  exifSetDpiY(clampToInt32(Trunc(Value)));
  fSet.YResolution = Value;
}

// ---- tag bookkeeping ----

void EXIFGroup::bookTag(int32_t Tag, bool Set) {
  // Looking the tag up first makes the call repeatable: setting a listed tag adds no duplicate,
  // and clearing an absent one does nothing.
  const int32_t at = fEXIF_Tags->IndexOf(Tag);
  if (Set && at < 0)
    fEXIF_Tags->Add(Tag);
  else if (!Set && at >= 0)
    fEXIF_Tags->Delete(at);
}

void EXIFGroup::bookAllTags() {
  for (const auto& entry : kTaggedDoubles) bookTag(entry.Tag, fSet.*entry.Field != entry.Unset);
  for (const auto& entry : kTaggedIntegers) bookTag(entry.Tag, fSet.*entry.Field != entry.Unset);
}

void EXIFGroup::setTagged(double detail::EXIFSetterFields::*Field, double Value) {
  const auto& entry = taggedEntry(kTaggedDoubles, Field);
  fSet.*Field = Value;
  bookTag(entry.Tag, Value != entry.Unset);
}

void EXIFGroup::setTagged(int32_t detail::EXIFSetterFields::*Field, int32_t Value) {
  const auto& entry = taggedEntry(kTaggedIntegers, Field);
  fSet.*Field = Value;
  bookTag(entry.Tag, Value != entry.Unset);
}

// The setters from here on only name their field; the tag number and unset value come from the
// tables above, where a new tagged field also needs its row.
void EXIFGroup::SetEXIF_ExposureTime(double Value) { setTagged(&Fields::ExposureTime, Value); }
void EXIFGroup::SetEXIF_FNumber(double Value) { setTagged(&Fields::FNumber, Value); }
void EXIFGroup::SetEXIF_ExposureProgram(int32_t Value) { setTagged(&Fields::ExposureProgram, Value); }
void EXIFGroup::SetEXIF_CompressedBitsPerPixel(double Value) { setTagged(&Fields::CompressedBitsPerPixel, Value); }
void EXIFGroup::SetEXIF_ShutterSpeedValue(double Value) { setTagged(&Fields::ShutterSpeedValue, Value); }
void EXIFGroup::SetEXIF_ApertureValue(double Value) { setTagged(&Fields::ApertureValue, Value); }
void EXIFGroup::SetEXIF_BrightnessValue(double Value) { setTagged(&Fields::BrightnessValue, Value); }
void EXIFGroup::SetEXIF_ExposureBiasValue(double Value) { setTagged(&Fields::ExposureBiasValue, Value); }
void EXIFGroup::SetEXIF_MaxApertureValue(double Value) { setTagged(&Fields::MaxApertureValue, Value); }
void EXIFGroup::SetEXIF_SubjectDistance(double Value) { setTagged(&Fields::SubjectDistance, Value); }
void EXIFGroup::SetEXIF_MeteringMode(int32_t Value) { setTagged(&Fields::MeteringMode, Value); }
void EXIFGroup::SetEXIF_LightSource(int32_t Value) { setTagged(&Fields::LightSource, Value); }
void EXIFGroup::SetEXIF_Flash(int32_t Value) { setTagged(&Fields::Flash, Value); }
void EXIFGroup::SetEXIF_FocalLength(double Value) { setTagged(&Fields::FocalLength, Value); }
void EXIFGroup::SetEXIF_ColorSpace(int32_t Value) { setTagged(&Fields::ColorSpace, Value); }
void EXIFGroup::SetEXIF_ExifImageWidth(int32_t Value) { setTagged(&Fields::ExifImageWidth, Value); }
void EXIFGroup::SetEXIF_ExifImageHeight(int32_t Value) { setTagged(&Fields::ExifImageHeight, Value); }
void EXIFGroup::SetEXIF_FocalPlaneXResolution(double Value) { setTagged(&Fields::FocalPlaneXResolution, Value); }
void EXIFGroup::SetEXIF_FocalPlaneYResolution(double Value) { setTagged(&Fields::FocalPlaneYResolution, Value); }
void EXIFGroup::SetEXIF_FocalPlaneResolutionUnit(int32_t Value) {
  setTagged(&Fields::FocalPlaneResolutionUnit, Value);
}
void EXIFGroup::SetEXIF_ExposureIndex(double Value) { setTagged(&Fields::ExposureIndex, Value); }
void EXIFGroup::SetEXIF_SensingMethod(int32_t Value) { setTagged(&Fields::SensingMethod, Value); }
void EXIFGroup::SetEXIF_FileSource(int32_t Value) { setTagged(&Fields::FileSource, Value); }
void EXIFGroup::SetEXIF_SceneType(int32_t Value) { setTagged(&Fields::SceneType, Value); }

// ---- presence, GPS adjustment, thumbnail ----

void EXIFGroup::CheckHasEXIFData() {
  // Once the flag is true it is kept, whatever the fields hold.
  if (EXIF_HasEXIFData) return;
  int32_t filled = 0;
  for (const std::string* text : {&EXIF_Make, &EXIF_Model, &EXIF_Software, &EXIF_LensMake, &EXIF_LensModel,
                                  &EXIF_LensSerialNumber, &EXIF_DateTime, &EXIF_Artist})
    if (!text->empty()) ++filled;
  // Unset numbers show up here as 0 or -1, so neither counts. Rounding comes first: a focal length
  // of 0.4 becomes 0 and is not counted.
  for (const int64_t number : {int64_t{EXIF_FocalLengthIn35mmFilm}, int64_t{fSet.MeteringMode},
                               Round(fSet.FocalLength), Trunc(EXIF_GPSLatitude()), Trunc(EXIF_GPSLongitude())})
    if (number != 0 && number != -1) ++filled;
  // The text form is tested instead of the number because the two apertures have different unset
  // values, -1000 and -1, and both read as empty text.
  if (!EXIF_MaxApertureValue2().empty()) ++filled;
  if (!EXIF_ApertureValue2().empty()) ++filled;
  if (filled >= 5) EXIF_HasEXIFData = true;
}

// Only the coordinate parts and references are rewritten; unlike SetEXIF_GPSLatitude and
// SetEXIF_GPSLongitude, this leaves EXIF_GPSVersionID alone.
void EXIFGroup::AdjustGPSCoordinates() {
  adjustCoordinate("SN", EXIF_GPSLatitudeRef, EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes,
                   EXIF_GPSLatitudeSeconds);
  adjustCoordinate("WE", EXIF_GPSLongitudeRef, EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes,
                   EXIF_GPSLongitudeSeconds);
  adjustCoordinate("SN", EXIF_GPSDestLatitudeRef, EXIF_GPSDestLatitudeDegrees, EXIF_GPSDestLatitudeMinutes,
                   EXIF_GPSDestLatitudeSeconds);
  adjustCoordinate("WE", EXIF_GPSDestLongitudeRef, EXIF_GPSDestLongitudeDegrees, EXIF_GPSDestLongitudeMinutes,
                   EXIF_GPSDestLongitudeSeconds);
}

void EXIFGroup::UpdateEXIFThumbnail(int32_t Width, int32_t Height, TResampleFilter ResampleFilter,
                                       bool bMaintainAspectRatio) {
  if (!fEXIF_Bitmap) fEXIF_Bitmap = std::make_unique<TVXBitmap>();
  TVXBitmap* source = exifThumbnailSource();
  // The attached image may be the thumbnail itself, which would otherwise be resampled from itself
  // and replaced.
  if (source == nullptr || source == fEXIF_Bitmap.get()) return;
  const int32_t sourceWidth = source->Width();
  const int32_t sourceHeight = source->Height();
  if (sourceWidth == 0 || sourceHeight == 0) return;

  const GeometryServices& geometry = geometryServices();
  const ConversionServices& conversion = conversionServices();
  // The services are function pointers filled in elsewhere, so they are checked before use.
  if (geometry.CalcResampleSize == nullptr || conversion.ResampleInto == nullptr)
    throw EVXException("UpdateEXIFThumbnail: no resampling service installed");
  int32_t width = Width;
  int32_t height = Height;
  // Works on local copies, which are checked again below because the computed size may differ from
  // the requested one.
  geometry.CalcResampleSize(width, height, sourceWidth, sourceHeight, bMaintainAspectRatio);
  if (width < 1 || height < 1) return;

  // The result is built in a separate bitmap and moved in last, so a failed allocation or
  // resampling leaves the current thumbnail in place.
  auto thumbnail = std::make_unique<TVXBitmap>();
  if (!thumbnail->Allocate(width, height, source->PixelFormat()))
    throw EVXException(Format("Not enough memory for a thumbnail of %d x %d", {width, height}));
  conversion.ResampleInto(*source, *thumbnail, ResampleFilter);
  fEXIF_Bitmap = std::move(thumbnail);
}

// ---- text forms ----

std::string EXIFGroup::EXIF_XResolution2() const { return resolutionText(fSet.XResolution); }
// The text is converted before the setter runs, so a malformed one raises without touching the
// resolution or the DPI.
void EXIFGroup::SetEXIF_XResolution2(const std::string& Value) { SetEXIF_XResolution(resolutionValue(Value)); }
std::string EXIFGroup::EXIF_YResolution2() const { return resolutionText(fSet.YResolution); }
void EXIFGroup::SetEXIF_YResolution2(const std::string& Value) { SetEXIF_YResolution(resolutionValue(Value)); }

std::string EXIFGroup::EXIF_ExposureTime2() const {
  const double v = fSet.ExposureTime;
  // Rounds to whole seconds, so 3.7 shows as "4". Exactly 1 falls through to the next line and
  // gives "1/1", which reads back as 1.
  if (v > 1) return IntToStr(Round(v));
  if (v > 0) return "1/" + IntToStr(Round(1 / v));
  return {};
}

void EXIFGroup::SetEXIF_ExposureTime2(const std::string& Value) {
  std::string t = Value;
  removeSuffix(t, " SECONDS");
  removeSuffix(t, " SECOND");
  double seconds;
  if (t.find("1/") != std::string::npos) {
    // "1/" further inside the text, as in "11/2", is refused instead of being read as a fraction.
    if (!startsWithText(t, "1/")) notAFraction();
    const double denominator = readNumber(std::string_view(t).substr(2));
    // Checked before the division so that "1/0" raises instead of storing infinity.
    if (denominator == 0) invalidValue(Value);
    seconds = 1 / denominator;
  } else {
    // Without "1/" only whole seconds are accepted, whereas the denominator above may have
    // decimals.
    seconds = StrToInt(t);
  }
  SetEXIF_ExposureTime(seconds);
}

std::string EXIFGroup::EXIF_FNumber2() const {
  const double v = fSet.FNumber;
  if (v == 0 || v == -1) return {};
  return "f/" + FloatToStr(v);
}

void EXIFGroup::SetEXIF_FNumber2(const std::string& Value) {
  std::string_view t = Value;
  // "f/2.8", "F2.8" and "2.8" all leave "2.8". A slash is removed only after the letter, so "/2.8"
  // reaches readNumber unchanged.
  if (!t.empty() && (t.front() == 'f' || t.front() == 'F')) {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '/') t.remove_prefix(1);
  }
  SetEXIF_FNumber(readNumber(t));
}

std::string EXIFGroup::EXIF_ShutterSpeedValue2() const { return apexText("1/", 2, fSet.ShutterSpeedValue); }

void EXIFGroup::SetEXIF_ShutterSpeedValue2(const std::string& Value) {
  std::string t = Value;
  removeSuffix(t, " SECONDS");
  removeSuffix(t, " SECOND");
  SetEXIF_ShutterSpeedValue(apexValue("1/", 2, t));
}

namespace {

std::string apertureText(double Value) {
  std::string text = apexText("f/", std::sqrt(2.0), Value);
  // The unset -1000 of MaxApertureValue gives a tiny positive power that prints as "f/0"; it is
  // turned into the empty text here.
  return text == "f/0" ? std::string() : text;
}

}  // namespace

std::string EXIFGroup::EXIF_ApertureValue2() const { return apertureText(fSet.ApertureValue); }
void EXIFGroup::SetEXIF_ApertureValue2(const std::string& Value) {
  // The base is the square root of 2 because an APEX aperture step multiplies the f-number by that
  // factor: "f/4" gives 4, and apertureText turns 4 back into "f/4".
  SetEXIF_ApertureValue(apexValue("f/", std::sqrt(2.0), Value));
}
std::string EXIFGroup::EXIF_MaxApertureValue2() const { return apertureText(fSet.MaxApertureValue); }
void EXIFGroup::SetEXIF_MaxApertureValue2(const std::string& Value) {
  SetEXIF_MaxApertureValue(apexValue("f/", std::sqrt(2.0), Value));
}

// ---- GPS ----

double EXIFGroup::EXIF_GPSLatitude() const {
  return VXGPSToDegrees(EXIF_GPSLatitudeRef, EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes,
                        EXIF_GPSLatitudeSeconds);
}

void EXIFGroup::SetEXIF_GPSLatitude(double Value) {
  VXDegreesToGPS("SN", Value, EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds,
                 EXIF_GPSLatitudeRef);
  // A zero value leaves the version alone, so clearing a position does not make an empty GPS group
  // look filled. A version that is already there is kept.
  if (Value != 0 && EXIF_GPSVersionID.empty()) EXIF_GPSVersionID = "2.2.0.0";
}

double EXIFGroup::EXIF_GPSLongitude() const {
  return VXGPSToDegrees(EXIF_GPSLongitudeRef, EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes,
                        EXIF_GPSLongitudeSeconds);
}

void EXIFGroup::SetEXIF_GPSLongitude(double Value) {
  VXDegreesToGPS("WE", Value, EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds,
                 EXIF_GPSLongitudeRef);
  if (Value != 0 && EXIF_GPSVersionID.empty()) EXIF_GPSVersionID = "2.2.0.0";
}

std::string EXIFGroup::EXIF_GPSLatitude_Str() const {
  // Formats the stored parts as they are, without normalizing them first; AdjustGPSCoordinates
  // does that.
  return gpsText(EXIF_GPSLatitudeRef, EXIF_GPSLatitudeDegrees, EXIF_GPSLatitudeMinutes, EXIF_GPSLatitudeSeconds);
}

std::string EXIFGroup::EXIF_GPSLongitude_Str() const {
  return gpsText(EXIF_GPSLongitudeRef, EXIF_GPSLongitudeDegrees, EXIF_GPSLongitudeMinutes, EXIF_GPSLongitudeSeconds);
}

}  // namespace varnexa
