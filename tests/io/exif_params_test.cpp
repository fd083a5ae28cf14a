/*
 * Checks the EXIF parameter group through a small subclass that records what the group hands to
 * its partners: the resolution, the orientation, the markers, the thumbnail source and the maker
 * note. One table of fields, each with an unset value, a change and a reader, drives the tests of
 * defaults and copying, so a field added to the group belongs in that table too. The later tests
 * take one subject each: tag bookkeeping, marker removal, the presence check, dates, text forms,
 * GPS positions and the thumbnail. Number separators and resampling services are process-wide
 * state, so the tests that change them do so through scope objects that put the old values back.
 */
#include "io/exif_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "foundation/typed_lists.h"
#include "io/marker_list.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_text.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

// The group with the partners a parameter set gives it, recorded.
class EXIFSet final : public EXIFGroup {
public:
  // The starting values 300, 300 and 1 differ from the 299, 150 and 6 that the field table
  // produces, so a partner that was not updated shows up in the comparisons.
  int32_t DpiX = 300;
  int32_t DpiY = 300;
  int32_t TIFFOrientation = 1;
  TVXMarkerList Markers;
  // Borrowed pointer: the test owns the bitmap. Null stands for a group with no image attached.
  TVXBitmap* Image = nullptr;
  int32_t MakerNoteClears = 0;
  const EXIFGroup* MakerNoteSource = nullptr;

protected:
  // Stores the whole number back into the group, as a partner that owns the resolution would. A
  // test sets 299.7 and expects to read 299.7 while DpiX is 299, so this echo of 299 must not be
  // the last value stored.
  void exifSetDpiX(int32_t Value) override {
    DpiX = Value;
    storeEXIF_XResolution(Value);
  }
  void exifSetDpiY(int32_t Value) override {
    DpiY = Value;
    storeEXIF_YResolution(Value);
  }
  void exifSetTIFFOrientation(int32_t Value) override { TIFFOrientation = Value; }
  TVXMarkerList* exifMarkerList() override { return &Markers; }
  TVXBitmap* exifThumbnailSource() override { return Image; }
  void exifClearMakerNote() override { ++MakerNoteClears; }
  // Keeps just the address, so a test can tell which group the maker note was asked from; nothing
  // is copied.
  void exifAssignMakerNote(const EXIFGroup& Source) override { MakerNoteSource = &Source; }
};

// Copies the tags in list order, so comparing two results checks order and duplicates as well as
// membership.
std::vector<int32_t> tagsOf(const EXIFGroup& g) {
  std::vector<int32_t> tags;
  for (int32_t i = 0; i < g.EXIF_Tags()->Count(); ++i) tags.push_back(g.EXIF_Tags()->GetItem(i));
  return tags;
}

// Process-wide number and date separators for one test.
class SeparatorScope {
public:
  // fSaved takes its copy in the initialiser, before the body overwrites anything. The date and
  // time separators are deliberately not colons: a date text that followed the settings would come
  // out visibly different from the EXIF form.
  SeparatorScope(char Decimal, char Thousands) : fSaved(FormatSettings) {
    FormatSettings.DecimalSeparator = Decimal;
    FormatSettings.ThousandSeparator = Thousands;
    FormatSettings.DateSeparator = '-';
    FormatSettings.TimeSeparator = '.';
  }
  ~SeparatorScope() { FormatSettings = fSaved; }

private:
  TFormatSettings fSaved;
};

// ---- every field: unset value, a change, and its text ----------------------------------

struct FieldCase {
  std::string Name;
  // Both the unset value and the value read are held as text made by str, which lets fields of
  // different types share one table and one comparison.
  std::string Unset;
  std::function<void(EXIFSet&)> Change;
  std::function<std::string(const EXIFSet&)> Read;
};

std::string str(double v) { return FloatToStr(v); }
std::string str(int32_t v) { return IntToStr(v); }
// A string literal passed straight to str would land here, since pointer to bool is a better match
// than a conversion to std::string. Text therefore has to arrive as a std::string, which text()
// ensures by naming the template argument.
std::string str(bool v) { return v ? "true" : "false"; }
std::string str(const std::string& v) { return v; }

// Describes a public data member reached by member pointer. T is deduced from the pointer and from
// both values, so they must agree exactly: a double field needs 0.0 or -1.0, and a plain 0 would
// not compile.
template <typename T>
FieldCase plain(const char* Name, T detail::EXIFPlainFields::*Field, T Unset, T Changed) {
  // The lambdas capture by value because the cases outlive this call and its parameters.
  return {Name, str(Unset), [=](EXIFSet& g) { g.*Field = Changed; }, [=](const EXIFSet& g) { return str(g.*Field); }};
}

// The changed text is built from the field's own name, for example "Make" followed by a space and
// an accented letter in two UTF-8 bytes. As the names differ, a copy that mixes up two text fields
// is caught, and the non-ASCII bytes must survive too.
FieldCase text(const char* Name, std::string detail::EXIFPlainFields::*Field) {
  return plain<std::string>(Name, Field, "", std::string(Name) + " \xC3\xA9");
}

// The counterpart of plain for values behind a getter and setter, so that the setter's side
// effects, such as tags and partner updates, happen when the table is applied.
template <typename T, typename Get, typename Set>
FieldCase coupled(const char* Name, T Unset, Get Getter, Set Setter, T Changed) {
  return {Name, str(Unset), [=](EXIFSet& g) { (g.*Setter)(Changed); },
          [=](const EXIFSet& g) { return str((g.*Getter)()); }};
}

// Adds one case per array element. T is named by the caller, which lets a plain -1 serve as the
// unset value of a double array. Element i is set to 10 + i, so three elements become 10, 11 and
// 12 and a mix-up between neighbours is visible.
template <typename T, typename Get, typename Set>
void indexed(std::vector<FieldCase>& Cases, const char* Name, int32_t Count, T Unset, Get Getter, Set Setter) {
  for (int32_t i = 0; i < Count; ++i)
    Cases.push_back({std::string(Name) + "[" + IntToStr(i) + "]", str(Unset),
                     [=](EXIFSet& g) { (g.*Setter)(i, static_cast<T>(10 + i)); },
                     [=](const EXIFSet& g) { return str((g.*Getter)(i)); }});
}

// Builds the table anew on each call and holds no state. Each changed value must differ from the
// unset one, otherwise a copy test would pass for a field that was never copied; the assign test
// asserts this for the whole table.
std::vector<FieldCase> everyField() {
  using P = detail::EXIFPlainFields;
  using G = EXIFGroup;
  // The unset value varies by field: empty text, false, 0, -1 or -1000. That is why 0 can serve as
  // a real change for LightSource, ExposureBiasValue and Saturation, and -1.0 for BrightnessValue.
  std::vector<FieldCase> c = {
      plain("HasEXIFData", &P::EXIF_HasEXIFData, false, true),
      coupled("Orientation", 0, &G::EXIF_Orientation, &G::SetEXIF_Orientation, 6),
      text("ImageDescription", &P::EXIF_ImageDescription),
      text("Make", &P::EXIF_Make),
      text("Model", &P::EXIF_Model),
      coupled("XResolution", 0.0, &G::EXIF_XResolution, &G::SetEXIF_XResolution, 299.7),
      coupled("YResolution", 0.0, &G::EXIF_YResolution, &G::SetEXIF_YResolution, 150.2),
      plain("ResolutionUnit", &P::EXIF_ResolutionUnit, 0, 2),
      text("Software", &P::EXIF_Software),
      text("Artist", &P::EXIF_Artist),
      text("DateTime", &P::EXIF_DateTime),
      plain("YCbCrPositioning", &P::EXIF_YCbCrPositioning, -1, 2),
      text("Copyright", &P::EXIF_Copyright),
      coupled("ExposureTime", -1.0, &G::EXIF_ExposureTime, &G::SetEXIF_ExposureTime, 0.004),
      coupled("FNumber", -1.0, &G::EXIF_FNumber, &G::SetEXIF_FNumber, 2.8),
      coupled("ExposureProgram", -1, &G::EXIF_ExposureProgram, &G::SetEXIF_ExposureProgram, 3),
      text("ExifVersion", &P::EXIF_ExifVersion),
      text("DateTimeOriginal", &P::EXIF_DateTimeOriginal),
      text("DateTimeDigitized", &P::EXIF_DateTimeDigitized),
      coupled("CompressedBitsPerPixel", 0.0, &G::EXIF_CompressedBitsPerPixel, &G::SetEXIF_CompressedBitsPerPixel,
              4.0),
      coupled("ShutterSpeedValue", -1.0, &G::EXIF_ShutterSpeedValue, &G::SetEXIF_ShutterSpeedValue, 6.9),
      coupled("ApertureValue", -1.0, &G::EXIF_ApertureValue, &G::SetEXIF_ApertureValue, 4.0),
      coupled("BrightnessValue", -1000.0, &G::EXIF_BrightnessValue, &G::SetEXIF_BrightnessValue, -1.0),
      coupled("ExposureBiasValue", -1000.0, &G::EXIF_ExposureBiasValue, &G::SetEXIF_ExposureBiasValue, 0.0),
      coupled("MaxApertureValue", -1000.0, &G::EXIF_MaxApertureValue, &G::SetEXIF_MaxApertureValue, 3.0),
      coupled("SubjectDistance", -1.0, &G::EXIF_SubjectDistance, &G::SetEXIF_SubjectDistance, 2.5),
      coupled("MeteringMode", -1, &G::EXIF_MeteringMode, &G::SetEXIF_MeteringMode, 5),
      coupled("LightSource", -1, &G::EXIF_LightSource, &G::SetEXIF_LightSource, 0),
      coupled("Flash", -1, &G::EXIF_Flash, &G::SetEXIF_Flash, 16),
      coupled("FocalLength", -1.0, &G::EXIF_FocalLength, &G::SetEXIF_FocalLength, 35.0),
      text("SubsecTime", &P::EXIF_SubsecTime),
      text("SubsecTimeOriginal", &P::EXIF_SubsecTimeOriginal),
      text("SubsecTimeDigitized", &P::EXIF_SubsecTimeDigitized),
      text("FlashPixVersion", &P::EXIF_FlashPixVersion),
      coupled("ColorSpace", -1, &G::EXIF_ColorSpace, &G::SetEXIF_ColorSpace, 1),
      coupled("ExifImageWidth", 0, &G::EXIF_ExifImageWidth, &G::SetEXIF_ExifImageWidth, 640),
      coupled("ExifImageHeight", 0, &G::EXIF_ExifImageHeight, &G::SetEXIF_ExifImageHeight, 480),
      text("RelatedSoundFile", &P::EXIF_RelatedSoundFile),
      coupled("FocalPlaneXResolution", -1.0, &G::EXIF_FocalPlaneXResolution, &G::SetEXIF_FocalPlaneXResolution,
              1000.5),
      coupled("FocalPlaneYResolution", -1.0, &G::EXIF_FocalPlaneYResolution, &G::SetEXIF_FocalPlaneYResolution,
              999.5),
      coupled("FocalPlaneResolutionUnit", -1, &G::EXIF_FocalPlaneResolutionUnit,
              &G::SetEXIF_FocalPlaneResolutionUnit, 3),
      coupled("ExposureIndex", -1.0, &G::EXIF_ExposureIndex, &G::SetEXIF_ExposureIndex, 200.0),
      coupled("SensingMethod", -1, &G::EXIF_SensingMethod, &G::SetEXIF_SensingMethod, 2),
      coupled("FileSource", -1, &G::EXIF_FileSource, &G::SetEXIF_FileSource, 3),
      coupled("SceneType", -1, &G::EXIF_SceneType, &G::SetEXIF_SceneType, 1),
      text("UserComment", &P::EXIF_UserComment),
      text("UserCommentCode", &P::EXIF_UserCommentCode),
      plain("XPRating", &P::EXIF_XPRating, -1, 4),
      text("XPTitle", &P::EXIF_XPTitle),
      text("XPComment", &P::EXIF_XPComment),
      text("XPAuthor", &P::EXIF_XPAuthor),
      text("XPKeywords", &P::EXIF_XPKeywords),
      text("XPSubject", &P::EXIF_XPSubject),
      plain("ExposureMode", &P::EXIF_ExposureMode, -1, 1),
      plain("WhiteBalance", &P::EXIF_WhiteBalance, -1, 1),
      plain("DigitalZoomRatio", &P::EXIF_DigitalZoomRatio, -1.0, 2.0),
      plain("FocalLengthIn35mmFilm", &P::EXIF_FocalLengthIn35mmFilm, -1, 50),
      plain("SceneCaptureType", &P::EXIF_SceneCaptureType, -1, 2),
      plain("GainControl", &P::EXIF_GainControl, -1, 1),
      plain("Contrast", &P::EXIF_Contrast, -1, 2),
      plain("Saturation", &P::EXIF_Saturation, -1, 0),
      plain("Sharpness", &P::EXIF_Sharpness, -1, 1),
      plain("SubjectDistanceRange", &P::EXIF_SubjectDistanceRange, -1, 3),
      text("ImageUniqueID", &P::EXIF_ImageUniqueID),
      text("GPSVersionID", &P::EXIF_GPSVersionID),
      text("GPSLatitudeRef", &P::EXIF_GPSLatitudeRef),
      plain("GPSLatitudeDegrees", &P::EXIF_GPSLatitudeDegrees, 0.0, 1.5),
      plain("GPSLatitudeMinutes", &P::EXIF_GPSLatitudeMinutes, 0.0, 2.5),
      plain("GPSLatitudeSeconds", &P::EXIF_GPSLatitudeSeconds, 0.0, 3.5),
      text("GPSLongitudeRef", &P::EXIF_GPSLongitudeRef),
      plain("GPSLongitudeDegrees", &P::EXIF_GPSLongitudeDegrees, 0.0, 4.5),
      plain("GPSLongitudeMinutes", &P::EXIF_GPSLongitudeMinutes, 0.0, 5.5),
      plain("GPSLongitudeSeconds", &P::EXIF_GPSLongitudeSeconds, 0.0, 6.5),
      text("GPSAltitudeRef", &P::EXIF_GPSAltitudeRef),
      plain("GPSAltitude", &P::EXIF_GPSAltitude, 0.0, 7.5),
      plain("GPSTimeStampHour", &P::EXIF_GPSTimeStampHour, 0.0, 8.0),
      plain("GPSTimeStampMinute", &P::EXIF_GPSTimeStampMinute, 0.0, 9.0),
      plain("GPSTimeStampSecond", &P::EXIF_GPSTimeStampSecond, 0.0, 10.5),
      text("GPSSatellites", &P::EXIF_GPSSatellites),
      text("GPSStatus", &P::EXIF_GPSStatus),
      text("GPSMeasureMode", &P::EXIF_GPSMeasureMode),
      plain("GPSDOP", &P::EXIF_GPSDOP, 0.0, 11.5),
      text("GPSSpeedRef", &P::EXIF_GPSSpeedRef),
      plain("GPSSpeed", &P::EXIF_GPSSpeed, 0.0, 12.5),
      text("GPSTrackRef", &P::EXIF_GPSTrackRef),
      plain("GPSTrack", &P::EXIF_GPSTrack, 0.0, 13.5),
      text("GPSImgDirectionRef", &P::EXIF_GPSImgDirectionRef),
      plain("GPSImgDirection", &P::EXIF_GPSImgDirection, 0.0, 14.5),
      text("GPSMapDatum", &P::EXIF_GPSMapDatum),
      text("GPSDestLatitudeRef", &P::EXIF_GPSDestLatitudeRef),
      plain("GPSDestLatitudeDegrees", &P::EXIF_GPSDestLatitudeDegrees, 0.0, 15.5),
      plain("GPSDestLatitudeMinutes", &P::EXIF_GPSDestLatitudeMinutes, 0.0, 16.5),
      plain("GPSDestLatitudeSeconds", &P::EXIF_GPSDestLatitudeSeconds, 0.0, 17.5),
      text("GPSDestLongitudeRef", &P::EXIF_GPSDestLongitudeRef),
      plain("GPSDestLongitudeDegrees", &P::EXIF_GPSDestLongitudeDegrees, 0.0, 18.5),
      plain("GPSDestLongitudeMinutes", &P::EXIF_GPSDestLongitudeMinutes, 0.0, 19.5),
      plain("GPSDestLongitudeSeconds", &P::EXIF_GPSDestLongitudeSeconds, 0.0, 20.5),
      text("GPSDestBearingRef", &P::EXIF_GPSDestBearingRef),
      plain("GPSDestBearing", &P::EXIF_GPSDestBearing, 0.0, 21.5),
      text("GPSDestDistanceRef", &P::EXIF_GPSDestDistanceRef),
      plain("GPSDestDistance", &P::EXIF_GPSDestDistance, 0.0, 22.5),
      text("GPSDateStamp", &P::EXIF_GPSDateStamp),
      text("InteropIndex", &P::EXIF_InteropIndex),
      text("InteropVersion", &P::EXIF_InteropVersion),
      text("CameraOwnerName", &P::EXIF_CameraOwnerName),
      text("BodySerialNumber", &P::EXIF_BodySerialNumber),
      text("LensMake", &P::EXIF_LensMake),
      text("LensModel", &P::EXIF_LensModel),
      text("LensSerialNumber", &P::EXIF_LensSerialNumber),
      plain("Gamma", &P::EXIF_Gamma, -1.0, 2.2),
      plain("SubjectLocationX", &P::EXIF_SubjectLocationX, -1, 100),
      plain("SubjectLocationY", &P::EXIF_SubjectLocationY, -1, 200),
  };
  // The arrays add 2 + 6 + 3 + 6 + 2 + 4 = 23 cases. ISOSpeedRatings is the one whose elements are
  // unset at 0 instead of -1.
  indexed<double>(c, "WhitePoint", 2, -1, &G::EXIF_WhitePoint, &G::SetEXIF_WhitePoint);
  indexed<double>(c, "PrimaryChromaticities", 6, -1, &G::EXIF_PrimaryChromaticities,
                  &G::SetEXIF_PrimaryChromaticities);
  indexed<double>(c, "YCbCrCoefficients", 3, -1, &G::EXIF_YCbCrCoefficients, &G::SetEXIF_YCbCrCoefficients);
  indexed<double>(c, "ReferenceBlackWhite", 6, -1, &G::EXIF_ReferenceBlackWhite, &G::SetEXIF_ReferenceBlackWhite);
  indexed<int32_t>(c, "ISOSpeedRatings", 2, 0, &G::EXIF_ISOSpeedRatings, &G::SetEXIF_ISOSpeedRatings);
  indexed<int32_t>(c, "SubjectArea", 4, -1, &G::EXIF_SubjectArea, &G::SetEXIF_SubjectArea);
  return c;
}

// Applies the table in order. Besides filling the fields this books the tags of the 24 tagged
// setters and moves the resolution and orientation partners.
void changeAll(EXIFSet& g) {
  for (const auto& f : everyField()) f.Change(g);
}

// Compares two groups with the table: one never touched, and one filled completely and then reset.
// The first proves the initial values, the second that the reset reaches every listed field.
TEST(EXIFParamsFields, StartAtTheirUnsetValuesAndReturnThereOnDefaults) {
  EXIFSet fresh;
  EXIFSet changed;
  changeAll(changed);
  // A thumbnail is not part of the table, so it is attached here to give the reset something to
  // drop.
  changed.SetEXIF_Bitmap(std::make_unique<TVXBitmap>(4, 4, vx24RGB));
  changed.SetEXIFDefaults();
  for (const auto& f : everyField()) {
    EXPECT_EQ(f.Read(fresh), f.Unset) << f.Name;
    EXPECT_EQ(f.Read(changed), f.Unset) << f.Name;
  }
  EXPECT_TRUE(tagsOf(changed).empty());
  EXPECT_EQ(changed.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(changed.MakerNoteClears, 1);
  // Defaults are stored directly: the partners keep what the setters gave them.
  EXPECT_EQ(changed.DpiX, 299);
  // 150 is 150.2 cut to a whole number. Had the defaults gone through the setters, the resolutions
  // would have been pushed out as 0 and the orientation as 0.
  EXPECT_EQ(changed.DpiY, 150);
  EXPECT_EQ(changed.TIFFOrientation, 6);
}

TEST(EXIFParamsFields, AssignCopiesEveryFieldTheTagsTheThumbnailAndThePartners) {
  EXIFSet source;
  changeAll(source);
  // Guards the test itself: a field whose change equals its unset value would compare equal in the
  // copy below even if the assignment skipped it.
  for (const auto& f : everyField()) ASSERT_NE(f.Read(source), f.Unset) << f.Name << " is not changed by the table";
  source.SetEXIF_Bitmap(std::make_unique<TVXBitmap>(6, 4, vx24RGB));

  EXIFSet dest;
  dest.AssignEXIF(source);
  for (const auto& f : everyField()) EXPECT_EQ(f.Read(dest), f.Read(source)) << f.Name;
  EXPECT_EQ(tagsOf(dest), tagsOf(source));
  // One tag for each of the 24 tagged setters in the table; the other fields book none.
  EXPECT_EQ(dest.EXIF_Tags()->Count(), 24);
  ASSERT_NE(dest.EXIF_Bitmap(), nullptr);
  // Different pointers with equal sizes show that the destination owns a bitmap of its own and
  // does not share the source's.
  EXPECT_NE(dest.EXIF_Bitmap(), source.EXIF_Bitmap());
  EXPECT_EQ(dest.EXIF_Bitmap()->Width(), 6);
  EXPECT_EQ(dest.EXIF_Bitmap()->Height(), 4);
  // The destination began at 300, 300 and 1, so these values show that the assignment also reaches
  // its own partners, with the same truncation as the setters.
  EXPECT_EQ(dest.DpiX, 299);
  EXPECT_EQ(dest.DpiY, 150);
  EXPECT_EQ(dest.TIFFOrientation, 6);
  EXPECT_EQ(dest.MakerNoteSource, &source);

  // The copy is independent of its source.
  source.SetEXIF_FNumber(-1);
  source.EXIF_Make.clear();
  EXPECT_EQ(dest.EXIF_FNumber(), 2.8);
  // Setting the source's FNumber to -1 takes tag 0x829D out of the source's list; the destination
  // must still have it, so the tag lists are not shared either.
  EXPECT_NE(dest.EXIF_Tags()->IndexOf(0x829D), -1);
  EXPECT_FALSE(dest.EXIF_Make.empty());
}

// The second argument decides about the thumbnail. With false the destination keeps its own,
// whether or not the source has one; with true it takes over the source's state, including having
// none.
TEST(EXIFParamsFields, AssignThumbnailFollowsCopyBitmap) {
  EXIFSet withThumbnail;
  withThumbnail.SetEXIF_Bitmap(std::make_unique<TVXBitmap>(3, 2, vx24RGB));
  EXIFSet without;

  EXIFSet dest;
  dest.SetEXIF_Bitmap(std::make_unique<TVXBitmap>(5, 5, vx24RGB));
  // Borrowed address of a bitmap the group owns. It is used for comparison only, because the last
  // assignment removes the bitmap.
  TVXBitmap* own = dest.EXIF_Bitmap();
  dest.AssignEXIF(withThumbnail, false);
  EXPECT_EQ(dest.EXIF_Bitmap(), own);
  dest.AssignEXIF(without, false);
  EXPECT_EQ(dest.EXIF_Bitmap(), own);
  dest.AssignEXIF(without, true);
  EXPECT_EQ(dest.EXIF_Bitmap(), nullptr);

  // Copying a group onto itself keeps everything.
  withThumbnail.EXIF_Make = "maker";
  // An assignment that cleared the destination before reading the source would lose both the text
  // and the thumbnail here.
  withThumbnail.AssignEXIF(withThumbnail);
  EXPECT_EQ(withThumbnail.EXIF_Make, "maker");
  ASSERT_NE(withThumbnail.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(withThumbnail.EXIF_Bitmap()->Width(), 3);
}

// Writes outside the range are dropped and reads outside it give 0. For arrays whose unset value
// is -1, that 0 also tells an invalid index from an element not yet set.
TEST(EXIFParamsFields, ArraysIgnoreIndexesOutsideTheirRange) {
  EXIFSet g;
  // One below the range, one past the end of these two-element arrays, and far beyond it.
  for (const int32_t idx : {-1, 2, 1000}) {
    g.SetEXIF_WhitePoint(idx, 5);
    g.SetEXIF_ISOSpeedRatings(idx, 5);
    EXPECT_EQ(g.EXIF_WhitePoint(idx), 0) << idx;
    EXPECT_EQ(g.EXIF_ISOSpeedRatings(idx), 0) << idx;
  }
  EXPECT_EQ(g.EXIF_SubjectArea(4), 0);
  EXPECT_EQ(g.EXIF_PrimaryChromaticities(6), 0);
  // The last valid element still has its unset value, so the write of 5 to index 2 did not land on
  // its neighbour.
  EXPECT_EQ(g.EXIF_WhitePoint(1), -1);
  EXPECT_EQ(g.EXIF_ISOSpeedRatings(1), 0);
}

// ---- tag bookkeeping -----------------------------------------------------------------

struct TaggedCase {
  const char* Name;
  int32_t Tag;
  // Held as double for whole-number fields too, so that one table covers both kinds.
  double Unset;
  std::function<void(EXIFSet&, double)> Set;
};

// Hides whether a setter takes a double or an integer. The values used in the test are 3, -1, 0
// and -1000, all whole, so the cast loses nothing.
template <typename T>
std::function<void(EXIFSet&, double)> setterOf(void (EXIFGroup::*Setter)(T)) {
  return [=](EXIFSet& g, double v) { (g.*Setter)(static_cast<T>(v)); };
}

// The rule under test: a tag is in the list exactly while its field differs from its unset value.
// Each case uses a new group, so no tag carries over from the one before.
TEST(EXIFParamsTags, EachTaggedSetterBooksItsTagByTheUnsetValue) {
  using G = EXIFGroup;
  const TaggedCase cases[] = {
      {"ExposureTime", 0x829A, -1, setterOf(&G::SetEXIF_ExposureTime)},
      {"FNumber", 0x829D, -1, setterOf(&G::SetEXIF_FNumber)},
      {"ExposureProgram", 0x8822, -1, setterOf(&G::SetEXIF_ExposureProgram)},
      {"CompressedBitsPerPixel", 0x9102, 0, setterOf(&G::SetEXIF_CompressedBitsPerPixel)},
      {"ShutterSpeedValue", 0x9201, -1, setterOf(&G::SetEXIF_ShutterSpeedValue)},
      {"ApertureValue", 0x9202, -1, setterOf(&G::SetEXIF_ApertureValue)},
      {"BrightnessValue", 0x9203, -1000, setterOf(&G::SetEXIF_BrightnessValue)},
      {"ExposureBiasValue", 0x9204, -1000, setterOf(&G::SetEXIF_ExposureBiasValue)},
      {"MaxApertureValue", 0x9205, -1000, setterOf(&G::SetEXIF_MaxApertureValue)},
      {"SubjectDistance", 0x9206, -1, setterOf(&G::SetEXIF_SubjectDistance)},
      {"MeteringMode", 0x9207, -1, setterOf(&G::SetEXIF_MeteringMode)},
      {"LightSource", 0x9208, -1, setterOf(&G::SetEXIF_LightSource)},
      {"Flash", 0x9209, -1, setterOf(&G::SetEXIF_Flash)},
      {"FocalLength", 0x920A, -1, setterOf(&G::SetEXIF_FocalLength)},
      {"ColorSpace", 0xA001, -1, setterOf(&G::SetEXIF_ColorSpace)},
      {"ExifImageWidth", 0xA002, 0, setterOf(&G::SetEXIF_ExifImageWidth)},
      {"ExifImageHeight", 0xA003, 0, setterOf(&G::SetEXIF_ExifImageHeight)},
      {"FocalPlaneXResolution", 0xA20E, -1, setterOf(&G::SetEXIF_FocalPlaneXResolution)},
      {"FocalPlaneYResolution", 0xA20F, -1, setterOf(&G::SetEXIF_FocalPlaneYResolution)},
      {"FocalPlaneResolutionUnit", 0xA210, -1, setterOf(&G::SetEXIF_FocalPlaneResolutionUnit)},
      {"ExposureIndex", 0xA215, -1, setterOf(&G::SetEXIF_ExposureIndex)},
      {"SensingMethod", 0xA217, -1, setterOf(&G::SetEXIF_SensingMethod)},
      {"FileSource", 0xA300, -1, setterOf(&G::SetEXIF_FileSource)},
      {"SceneType", 0xA301, -1, setterOf(&G::SetEXIF_SceneType)},
  };
  for (const auto& c : cases) {
    EXIFSet g;
    g.EXIF_Tags()->Add(0x0001);  // a tag some reader added stays where it is
    c.Set(g, 3);
    // The second call must not book the tag twice; the exact list comparison that follows would
    // show a duplicate.
    c.Set(g, 3);
    EXPECT_EQ(tagsOf(g), (std::vector<int32_t>{0x0001, c.Tag})) << c.Name;
    // -1 is a value of its own where the unset value is another one.
    c.Set(g, -1);
    // For FNumber, -1 is the unset value and the tag goes. For ExifImageWidth, unset at 0, or
    // BrightnessValue, unset at -1000, -1 is an ordinary value and the tag stays.
    EXPECT_EQ(g.EXIF_Tags()->IndexOf(c.Tag) >= 0, c.Unset != -1) << c.Name;
    c.Set(g, c.Unset);
    // Returning to the unset value removes that field's tag alone. Where unset is -1 this is the
    // second removal in a row, so removing an absent tag must do no harm.
    EXPECT_EQ(tagsOf(g), (std::vector<int32_t>{0x0001})) << c.Name;
  }
}

// The resolution setters keep the exact value in the group and pass a whole number to the partner,
// while the orientation goes through unchanged.
TEST(EXIFParamsTags, CoupledSettersMoveTheirPartners) {
  EXIFSet g;
  g.SetEXIF_XResolution(299.7);
  EXPECT_EQ(g.DpiX, 299);
  EXPECT_EQ(g.EXIF_XResolution(), 299.7);
  // Negative values are cut toward zero: -72.9 gives -72, where rounding down would give -73.
  g.SetEXIF_YResolution(-72.9);
  EXPECT_EQ(g.DpiY, -72);
  // A value beyond the 32-bit range is limited to the largest integer instead of being converted
  // directly, which C++ leaves undefined.
  g.SetEXIF_XResolution(1e30);
  EXPECT_EQ(g.DpiX, 2147483647);
  g.SetEXIF_Orientation(8);
  EXPECT_EQ(g.TIFFOrientation, 8);
  // Resolution and orientation are not tagged fields, so none of these calls touched the list.
  EXPECT_TRUE(tagsOf(g).empty());
}

// ---- reset ---------------------------------------------------------------------------

TEST(EXIFParamsReset, DeletesOnlyTheFirstEXIFMarker) {
  // The lengths are given explicitly because the payloads contain zero bytes; built from the
  // literal alone, the string would end at the first of them.
  const std::string exif1("Exif\0\0II*\0", 10);
  const std::string exif2("Exif\0\0MM\0*", 10);
  // Starts with the same four letters but goes on with another character, so comparing only those
  // four would wrongly match it.
  const std::string notExif("Exifx", 5);
  const std::string xmp("http://ns.adobe.com/xap/1.0/\0<x/>", 33);
  auto add = [](EXIFSet& g, uint8_t type, const std::string& payload) {
    g.Markers.AddMarker(type, payload.data(), static_cast<uint16_t>(payload.size()));
  };
  EXIFSet g;
  // The order matters for the indexes checked later. The markers are 0 for XMP, 1 for the wrong
  // type, 2 for the near match, 3 for the first EXIF and 4 for the second. Removing number 3 moves
  // the second EXIF marker from 4 to 3.
  add(g, 0xE1, xmp);
  add(g, 0xE2, exif1);  // the right payload under the wrong marker
  add(g, 0xE1, notExif);
  add(g, 0xE1, exif1);
  add(g, 0xE1, exif2);
  g.EXIF_Make = "maker";
  g.ResetEXIF();
  EXPECT_TRUE(g.EXIF_Make.empty());
  // Asserted, not just expected, because the checks that follow read markers by index.
  ASSERT_EQ(g.Markers.Count(), 4);
  EXPECT_EQ(g.Markers.MarkerType(1), 0xE2);
  EXPECT_EQ(g.Markers.MarkerLength(2), 5);
  // The length of 10 is needed here too, as the data holds zero bytes. Finding the second payload
  // at index 3 proves that the first one was removed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.Markers.MarkerData(3)), 10), exif2);

  // A bare "Exif" of four bytes is an EXIF payload too.
  EXIFSet bare;
  add(bare, 0xE1, "Exif");
  bare.ResetEXIF();
  EXPECT_EQ(bare.Markers.Count(), 0);
}

// ---- presence -----------------------------------------------------------------------

TEST(EXIFParamsPresence, NeedsFiveFilledItems) {
  // Four filled texts stay below the threshold, and the artist as the fifth reaches it.
  EXIFSet g;
  g.EXIF_Make = "m";
  g.EXIF_Model = "m";
  g.EXIF_Software = "s";
  g.EXIF_DateTime = "2021:03:04 05:06:07";
  g.CheckHasEXIFData();
  EXPECT_FALSE(g.EXIF_HasEXIFData);
  g.EXIF_Artist = "a";
  g.CheckHasEXIFData();
  EXPECT_TRUE(g.EXIF_HasEXIFData);

  // Numbers count when neither 0 nor -1 after rounding or truncating; the
  // aperture texts when not empty.
  EXIFSet n;
  n.SetEXIF_FocalLength(-0.6);     // rounds to -1: not filled
  n.SetEXIF_GPSLatitude(0.9);      // truncates to 0: not filled
  n.SetEXIF_GPSLongitude(-1.5);    // truncates to -1: not filled
  n.EXIF_FocalLengthIn35mmFilm = 0;
  n.CheckHasEXIFData();
  EXPECT_FALSE(n.EXIF_HasEXIFData);
  n.SetEXIF_FocalLength(35);
  // 45.2 and -7.5 truncate to 45 and -7, so both now count. With the focal length and the aperture
  // that makes four. The position setters also fill the references and the GPS version, and those
  // must not lift the total to five.
  n.SetEXIF_GPSLatitude(45.2);
  n.SetEXIF_GPSLongitude(-7.5);
  n.SetEXIF_ApertureValue(4);
  n.CheckHasEXIFData();
  EXPECT_FALSE(n.EXIF_HasEXIFData);
  // The maximum aperture is the fifth item, counted through its text form.
  n.SetEXIF_MaxApertureValue(3);
  n.CheckHasEXIFData();
  EXPECT_TRUE(n.EXIF_HasEXIFData);

  // Never cleared by the check.
  EXIFSet set;
  // The group is otherwise empty, so a check that assigned its result would turn the flag off.
  set.EXIF_HasEXIFData = true;
  set.CheckHasEXIFData();
  EXPECT_TRUE(set.EXIF_HasEXIFData);
}

// ---- dates ---------------------------------------------------------------------------

TEST(EXIFParamsDates, TextToDateTime) {
  // A text that is not a complete, valid date and time gives 0. The rejected rows cover all zeros,
  // empty text, 30 February, hour 24, missing seconds, a letter among the digits and a sign. The
  // second row shows that outer spaces, dashes and a T between the parts are accepted.
  struct Case {
    const char* Text;
    int32_t Y, M, D, h, n, s;  // Y = 0: no date
  } const cases[] = {
      {"2021:03:04 05:06:07", 2021, 3, 4, 5, 6, 7},
      {"  2021-03-04T05:06:07 ", 2021, 3, 4, 5, 6, 7},
      {"1850:06:15 18:00:00", 1850, 6, 15, 18, 0, 0},
      {"0000:00:00 00:00:00", 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0},
      {"2021:02:30 00:00:00", 0, 0, 0, 0, 0, 0},
      {"2021:03:04 24:00:00", 0, 0, 0, 0, 0, 0},
      {"2021:03:04 05:06", 0, 0, 0, 0, 0, 0},
      {"2021:03:04 05:06:x7", 0, 0, 0, 0, 0, 0},
      {"2021:+3:04 05:06:07", 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TDateTime expected = c.Y == 0 ? 0 : EncodeDate(c.Y, c.M, c.D);
    const TDateTime got = VXEXIFTextToDateTime(c.Text);
    if (c.Y == 0) {
      EXPECT_EQ(got, 0) << c.Text;
      continue;
    }
    uint16_t y, m, d, h, n, s, ms;
    DecodeDate(got, y, m, d);
    DecodeTime(got, h, n, s, ms);
    // Dates before the end of 1899 are negative, with the time of day counted away from zero.
    // 18:00 on a day numbered -N is -N.75, and flooring that directly would give the day before.
    // Taking the absolute value first makes both sides N.
    EXPECT_EQ(std::floor(std::fabs(got)), std::fabs(expected)) << c.Text;
    EXPECT_EQ((std::vector<int32_t>{y, m, d, h, n, s}), (std::vector<int32_t>{c.Y, c.M, c.D, c.h, c.n, c.s}))
        << c.Text;
  }
}

TEST(EXIFParamsDates, DateTimeToTextIgnoresTheLocaleAndRoundTrips) {
  // The scope sets the date separator to a dash and the time separator to a dot, yet the texts
  // must keep their colons.
  SeparatorScope locale(',', '.');
  EXPECT_EQ(VXDateTimeToEXIFText(0), "");
  const TDateTime t = EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0);
  EXPECT_EQ(VXDateTimeToEXIFText(t), "2021:03:04 05:06:07");

  EXIFSet g;
  g.SetEXIF_DateTimeOriginal2(t);
  EXPECT_EQ(g.EXIF_DateTimeOriginal, "2021:03:04 05:06:07");
  // Compared exactly: reading the text back has to give the very same number, not just the same
  // second.
  EXPECT_EQ(g.EXIF_DateTimeOriginal2(), t);
  g.EXIF_DateTime = "1850:06:15 18:30:00";
  // Carries a date from before 1899 from text to number and back to text, where the negative day
  // numbers could go wrong.
  g.SetEXIF_DateTimeDigitized2(g.EXIF_DateTime2());
  EXPECT_EQ(g.EXIF_DateTimeDigitized, "1850:06:15 18:30:00");
  // 0 means no date, so it clears the text instead of writing a date for day 0.
  g.SetEXIF_DateTime2(0);
  EXPECT_EQ(g.EXIF_DateTime, "");
}

// ---- text forms ----------------------------------------------------------------------

TEST(EXIFParamsTexts, ExposureTime) {
  EXIFSet g;
  EXPECT_EQ(g.EXIF_ExposureTime2(), "");
  // The unit word is dropped and the fraction evaluated: 1/250 is 0.004. The singular in lower
  // case works as well.
  g.SetEXIF_ExposureTime2("1/250 SECONDS");
  EXPECT_DOUBLE_EQ(g.EXIF_ExposureTime(), 0.004);
  EXPECT_EQ(g.EXIF_ExposureTime2(), "1/250");
  EXPECT_NE(g.EXIF_Tags()->IndexOf(0x829A), -1);
  g.SetEXIF_ExposureTime2("2 second");
  EXPECT_EQ(g.EXIF_ExposureTime(), 2);
  EXPECT_EQ(g.EXIF_ExposureTime2(), "2");
  g.SetEXIF_ExposureTime(1);
  // Exactly one second is still shown as a fraction, 1/1, while two seconds are shown as a plain
  // 2.
  EXPECT_EQ(g.EXIF_ExposureTime2(), "1/1");

  // A decimal is not a valid exposure text here, and just one unit word is removed. The value
  // stays at 1 after each attempt, so nothing is stored before the whole text has been accepted.
  for (const char* bad : {"0.5", "x1/250", "1/0", "1/abc", "2 SECONDS SECONDS"}) {
    EXPECT_THROW(g.SetEXIF_ExposureTime2(bad), EConvertError) << bad;
    EXPECT_EQ(g.EXIF_ExposureTime(), 1) << bad;
  }
}

TEST(EXIFParamsTexts, Resolutions) {
  EXIFSet g;
  EXPECT_EQ(g.EXIF_XResolution2(), "");
  ASSERT_TRUE(raises<EConvertError>([&] { g.SetEXIF_XResolution2("300"); }, "Not a fraction"));
  // The number kept is the part below the fraction bar: "1/300 inch" stores 300, not 0.0033.
  g.SetEXIF_XResolution2("1/300 inch");
  EXPECT_EQ(g.EXIF_XResolution(), 300);
  EXPECT_EQ(g.DpiX, 300);
  EXPECT_EQ(g.EXIF_XResolution2(), "1/300");
  g.SetEXIF_YResolution2("1/72.5");
  EXPECT_EQ(g.DpiY, 72);
  // The partner got 72 and echoed it back, but the group still shows the exact 72.5.
  EXPECT_EQ(g.EXIF_YResolution2(), "1/72.5");
  // The unset value of a resolution is 0, yet -1 also reads as empty text.
  g.SetEXIF_YResolution(-1);
  EXPECT_EQ(g.EXIF_YResolution2(), "");
  EXPECT_THROW(g.SetEXIF_XResolution2("1/300 inch inch"), EConvertError);
}

TEST(EXIFParamsTexts, FNumber) {
  EXIFSet g;
  EXPECT_EQ(g.EXIF_FNumber2(), "");
  for (const char* t : {"f/2.8", "F2.8", "2.8"}) {
    // Cleared before each form, so a text that was silently ignored could not pass on the value
    // left by the previous round.
    g.SetEXIF_FNumber(-1);
    g.SetEXIF_FNumber2(t);
    EXPECT_EQ(g.EXIF_FNumber(), 2.8) << t;
  }
  EXPECT_EQ(g.EXIF_FNumber2(), "f/2.8");
  // A slash needs the letter before it, and a prefix needs a number after it.
  EXPECT_THROW(g.SetEXIF_FNumber2("/2.8"), EConvertError);
  EXPECT_THROW(g.SetEXIF_FNumber2("f/"), EConvertError);
}

// These fields hold base-2 logarithms while their texts show ordinary values. A shutter value v
// means 2^-v seconds, and an aperture value v means the f-number 2^(v/2).
TEST(EXIFParamsTexts, ApexValues) {
  EXIFSet g;
  EXPECT_EQ(g.EXIF_ShutterSpeedValue2(), "");
  EXPECT_EQ(g.EXIF_ApertureValue2(), "");
  EXPECT_EQ(g.EXIF_MaxApertureValue2(), "");  // -1000: a power too small to show

  g.SetEXIF_ShutterSpeedValue2("1/125");
  EXPECT_DOUBLE_EQ(g.EXIF_ShutterSpeedValue(), std::log2(125.0));
  EXPECT_EQ(g.EXIF_ShutterSpeedValue2(), "1/125");
  EXPECT_NE(g.EXIF_Tags()->IndexOf(0x9201), -1);

  // A second or longer reads as seconds and writes back to the same value.
  struct Case {
    double Apex;
    // The value -2 is 2^2 = 4 seconds and 0 is one second. By the formula -1 would be 2 seconds,
    // but it is the unset value and shows nothing.
    const char* Text;
  } const shutter[] = {{0, "1"}, {-1, ""}, {-2, "4"}, {-std::log2(1.5), "1.5"}, {std::log2(4000.0), "1/4000"}};
  for (const auto& c : shutter) {
    g.SetEXIF_ShutterSpeedValue(c.Apex);
    EXPECT_EQ(g.EXIF_ShutterSpeedValue2(), c.Text) << c.Apex;
  }
  // Pairs of the text written and the text read back. "1/1" is stored as 0 and reads "1"; "0.5" is
  // stored as 1 and reads "1/2", since times below a second are shown as fractions.
  const std::pair<const char*, const char*> written[] = {
      {"4", "4"}, {"4 seconds", "4"}, {"1.5", "1.5"}, {"1/4000", "1/4000"}, {"1/1", "1"}, {"0.5", "1/2"}};
  for (const auto& [t, shown] : written) {
    g.SetEXIF_ShutterSpeedValue2(t);
    EXPECT_EQ(g.EXIF_ShutterSpeedValue2(), shown) << t;
  }

  g.SetEXIF_ApertureValue(4);
  EXPECT_EQ(g.EXIF_ApertureValue2(), "f/4");
  g.SetEXIF_MaxApertureValue2("F/5.6");
  EXPECT_EQ(g.EXIF_MaxApertureValue2(), "f/5.6");
  g.SetEXIF_ApertureValue2("8");
  // An f-number of 8 is 2^3, and twice that exponent is 6.
  EXPECT_DOUBLE_EQ(g.EXIF_ApertureValue(), 6);
  g.SetEXIF_ApertureValue(-3000);  // 2^-1500 is 0
  EXPECT_EQ(g.EXIF_ApertureValue2(), "");

  // Zero and negative numbers have no logarithm, and the others are not numbers at all. Both
  // fields are set to 4 again in each round, so the last two checks show that a rejected text
  // changes nothing.
  for (const char* bad : {"0", "-2", "f/0", "f/abc", "1/0"}) {
    g.SetEXIF_ApertureValue(4);
    g.SetEXIF_ShutterSpeedValue(4);
    EXPECT_THROW(g.SetEXIF_ApertureValue2(bad), EConvertError) << bad;
    EXPECT_THROW(g.SetEXIF_ShutterSpeedValue2(bad), EConvertError) << bad;
    EXPECT_EQ(g.EXIF_ApertureValue(), 4) << bad;
    EXPECT_EQ(g.EXIF_ShutterSpeedValue(), 4) << bad;
  }
}

// Unlike the dates, these texts use the decimal separator in force, for reading as well as for
// writing.
TEST(EXIFParamsTexts, FollowTheLocaleAndReadBack) {
  SeparatorScope locale(',', '.');
  EXIFSet g;
  g.SetEXIF_FNumber(2.8);
  EXPECT_EQ(g.EXIF_FNumber2(), "f/2,8");
  g.SetEXIF_FNumber2("f/3,5");
  EXPECT_EQ(g.EXIF_FNumber(), 3.5);
  g.SetEXIF_ShutterSpeedValue(std::log2(4000.0));
  // With a dot as the thousands separator, grouping would give "1/4.000"; the number has to come
  // out ungrouped.
  EXPECT_EQ(g.EXIF_ShutterSpeedValue2(), "1/4000");
  g.SetEXIF_ShutterSpeedValue2("1,5");
  EXPECT_EQ(g.EXIF_ShutterSpeedValue2(), "1,5");
  g.SetEXIF_ApertureValue2("f/2,8");
  EXPECT_EQ(g.EXIF_ApertureValue2(), "f/2,8");
}

// ---- GPS ---------------------------------------------------------------------------

TEST(EXIFParamsGPS, DecimalDegreesToReferenceAndBack) {
  // The sign becomes the reference letter and the size is split into degrees, minutes and seconds.
  // For -122.4194 that is W and 122; 0.4194 * 60 = 25.164 gives 25 minutes, and 0.164 * 60 = 9.84
  // seconds.
  struct Case {
    double Value;
    bool Latitude;
    const char* Ref;
    double D, M, S;
    const char* Text;
  } const cases[] = {
      {-33.5, true, "S", 33, 30, 0, "33\u00B0 30' 0\" S"},
      {33.51, true, "N", 33, 30, 36, "33\u00B0 30' 36\" N"},
      {2.51, false, "E", 2, 30, 36, "2\u00B0 30' 36\" E"},
      {-122.4194, false, "W", 122, 25, 9.84, "122\u00B0 25' 9.84\" W"},
  };
  for (const auto& c : cases) {
    EXIFSet g;
    if (c.Latitude) {
      g.SetEXIF_GPSLatitude(c.Value);
      EXPECT_EQ(g.EXIF_GPSLatitudeRef, c.Ref);
      EXPECT_EQ(g.EXIF_GPSLatitudeDegrees, c.D);
      EXPECT_EQ(g.EXIF_GPSLatitudeMinutes, c.M);
      // Degrees and minutes are whole numbers and compared exactly. The seconds keep the rounding
      // error of the split, for 33.51 something very close to 36, so they get a tolerance while
      // the text must show a clean 36.
      EXPECT_NEAR(g.EXIF_GPSLatitudeSeconds, c.S, 1e-6);
      EXPECT_NEAR(g.EXIF_GPSLatitude(), c.Value, 1e-12);
      EXPECT_EQ(g.EXIF_GPSLatitude_Str(), c.Text);
    } else {
      g.SetEXIF_GPSLongitude(c.Value);
      EXPECT_EQ(g.EXIF_GPSLongitudeRef, c.Ref);
      EXPECT_EQ(g.EXIF_GPSLongitudeDegrees, c.D);
      EXPECT_EQ(g.EXIF_GPSLongitudeMinutes, c.M);
      EXPECT_NEAR(g.EXIF_GPSLongitudeSeconds, c.S, 1e-6);
      EXPECT_NEAR(g.EXIF_GPSLongitude(), c.Value, 1e-12);
      EXPECT_EQ(g.EXIF_GPSLongitude_Str(), c.Text);
    }
    EXPECT_EQ(g.EXIF_GPSVersionID, "2.2.0.0");
  }
}

TEST(EXIFParamsGPS, VersionIsSetOnlyForAPositionAndOnlyWhenMissing) {
  EXIFSet g;
  // Zero is stored and gets its reference N, but it does not count as a position, so no version is
  // filled in.
  g.SetEXIF_GPSLatitude(0);
  EXPECT_EQ(g.EXIF_GPSVersionID, "");
  EXPECT_EQ(g.EXIF_GPSLatitudeRef, "N");
  g.EXIF_GPSVersionID = "2.3.0.0";
  // A real position this time, yet the version already present is kept.
  g.SetEXIF_GPSLongitude(-1);
  EXPECT_EQ(g.EXIF_GPSVersionID, "2.3.0.0");
}

TEST(EXIFParamsGPS, PositionTexts) {
  EXIFSet g;
  EXPECT_EQ(g.EXIF_GPSLatitude_Str(), "");
  // Decimal minutes without seconds show their fraction as seconds.
  g.EXIF_GPSLatitudeDegrees = 10;
  g.EXIF_GPSLatitudeMinutes = 30.5;
  // The text form ignores the space, the letter case and the trailing zero byte and shows S. The
  // decimal value compares the reference as it stands, so the same data reads as a positive
  // latitude.
  g.EXIF_GPSLatitudeRef = std::string(" s\0", 3);
  EXPECT_EQ(g.EXIF_GPSLatitude_Str(), "10\u00B0 30' 30\" S");
  EXPECT_EQ(g.EXIF_GPSLatitude(), 10 + 30.5 / 60);  // only "S" exactly is south
  // A reference alone is enough to show the position.
  g.EXIF_GPSLongitudeRef = "W";
  EXPECT_EQ(g.EXIF_GPSLongitude_Str(), "0\u00B0 0' 0\" W");
  SeparatorScope locale(',', '.');
  // Once the seconds are not zero, the fraction in 30.5 minutes is no longer turned into seconds:
  // the text shows 30 minutes and the seconds rounded to two places.
  g.EXIF_GPSLatitudeSeconds = 1.256;
  EXPECT_EQ(g.EXIF_GPSLatitude_Str(), "10\u00B0 30' 1,26\" S");
}

// Each coordinate is brought into whole degrees, whole minutes and seconds, with its reference
// filled in. 10.5 degrees becomes 10 and 30 minutes, 1 degree and 90 minutes becomes 2 and 30
// minutes, and 1.25 becomes 1 and 15 minutes. S and W survive, and an empty reference becomes N or
// E.
TEST(EXIFParamsGPS, AdjustNormalisesAllFourCoordinates) {
  EXIFSet g;
  g.EXIF_GPSLatitudeRef = "S";
  g.EXIF_GPSLatitudeDegrees = 10.5;
  g.EXIF_GPSLongitudeDegrees = 1;
  g.EXIF_GPSLongitudeMinutes = 90;
  g.EXIF_GPSDestLatitudeDegrees = 0;
  g.EXIF_GPSDestLongitudeRef = "W";
  g.EXIF_GPSDestLongitudeDegrees = 1.25;
  g.AdjustGPSCoordinates();
  EXPECT_EQ(g.EXIF_GPSLatitudeRef, "S");
  EXPECT_EQ(g.EXIF_GPSLatitudeDegrees, 10);
  EXPECT_EQ(g.EXIF_GPSLatitudeMinutes, 30);
  EXPECT_EQ(g.EXIF_GPSLatitudeSeconds, 0);
  EXPECT_EQ(g.EXIF_GPSLongitudeRef, "E");
  EXPECT_EQ(g.EXIF_GPSLongitudeDegrees, 2);
  EXPECT_EQ(g.EXIF_GPSLongitudeMinutes, 30);
  EXPECT_EQ(g.EXIF_GPSDestLatitudeRef, "N");
  EXPECT_EQ(g.EXIF_GPSDestLongitudeRef, "W");
  EXPECT_EQ(g.EXIF_GPSDestLongitudeDegrees, 1);
  EXPECT_EQ(g.EXIF_GPSDestLongitudeMinutes, 15);
}

// ---- thumbnail -----------------------------------------------------------------------

// Stand-ins for the processing module's resampling services, recording how
// they were called.
struct ResampleRecord {
  bool Aspect = false;
  TResampleFilter Filter = rfNone;
  int32_t Calls = 0;
};
ResampleRecord gResample;

// Installs the stand-ins, or with Install false no services at all; puts the
// previous ones back at the end.
class ResampleServicesScope {
public:
  explicit ResampleServicesScope(bool Install)
      : fGeometry(geometryServices()), fConversion(conversionServices()) {
    gResample = {};
    if (!Install) {
      // Empty service tables stand for a program in which no resampling has been installed.
      installGeometryServices({});
      installConversionServices({});
      return;
    }
    // Starts from the services in force and replaces a single entry, so the others go on working
    // during the test.
    GeometryServices geometry = fGeometry;
    geometry.CalcResampleSize = [](int32_t& W, int32_t& H, int32_t SW, int32_t SH, bool Aspect) {
      gResample.Aspect = Aspect;
      // For a 40 by 20 image and a width of 16 the height becomes 16 * 20 / 40 = 8. The product is
      // formed in 64 bits so that large sizes cannot overflow.
      if (Aspect) H = static_cast<int32_t>(int64_t{W} * SH / SW);
    };
    ConversionServices conversion = fConversion;
    // Counts the call and leaves the pixels alone, so the thumbnail's size and format in the test
    // come from the code that prepared the bitmap.
    conversion.ResampleInto = [](TVXBitmap&, TVXBitmap&, TResampleFilter Filter) {
      gResample.Filter = Filter;
      ++gResample.Calls;
    };
    installGeometryServices(geometry);
    installConversionServices(conversion);
  }
  // Runs on every way out of the scope, so later tests find the services that were there before.
  ~ResampleServicesScope() {
    installGeometryServices(fGeometry);
    installConversionServices(fConversion);
  }

private:
  GeometryServices fGeometry;
  ConversionServices fConversion;
};

TEST(EXIFParamsThumbnail, ResamplesTheAttachedImage) {
  EXIFSet g;
  // With no image attached the group still gets a thumbnail object, but an empty one.
  g.UpdateEXIFThumbnail(16, 16);
  ASSERT_NE(g.EXIF_Bitmap(), nullptr);
  EXPECT_TRUE(g.EXIF_Bitmap()->IsEmpty());

  TVXBitmap image(40, 20, vx24RGB);
  g.Image = &image;
  {
    ResampleServicesScope services(true);
    g.UpdateEXIFThumbnail(16, 16, rfLanczos3, true);
    EXPECT_EQ(gResample.Calls, 1);
    EXPECT_EQ(gResample.Filter, rfLanczos3);
    EXPECT_TRUE(gResample.Aspect);
    EXPECT_EQ(g.EXIF_Bitmap()->Width(), 16);
    EXPECT_EQ(g.EXIF_Bitmap()->Height(), 8);
    EXPECT_EQ(g.EXIF_Bitmap()->PixelFormat(), vx24RGB);
    // The source keeps its size; only the thumbnail is scaled.
    EXPECT_EQ(image.Width(), 40);

    // A size that leaves nothing keeps the thumbnail as it was.
    g.UpdateEXIFThumbnail(0, 0, rfLanczos3, false);
    // The count is still 1, so a size of zero stops the update before any resampling, and before
    // the existing thumbnail is replaced.
    EXPECT_EQ(gResample.Calls, 1);
    EXPECT_EQ(g.EXIF_Bitmap()->Width(), 16);
  }
  ResampleServicesScope none(false);
  EXIFSet bare;
  bare.Image = &image;
  // An image to scale but no service to do it has to be reported as an exception, not passed over
  // in silence.
  EXPECT_THROW(bare.UpdateEXIFThumbnail(16, 16), EVXException);
}

}  // namespace
}  // namespace varnexa
