#pragma once
// The EXIF and GPS group of the I/O parameter set: the camera metadata of an
// image (main, EXIF, GPS and interoperability directories), the list of EXIF
// tags that are set, the thumbnail, and the text and date forms of the
// fields. TIOParams derives from EXIFGroup; a few operations reach into the
// rest of the set through the pure virtual hooks at the end of the class.
//
// Numeric fields carry no presence flag: each has an unset value (-1, -1000
// or 0, see the field list) and a field at its unset value is not written to
// a file. Texts are unset when empty. All texts are UTF-8 in memory, the
// fields the EXIF standard keeps as UTF-16 (user comment, the XP texts) too.
//
// Plain fields are public data members. Fields whose writing moves something
// else go through a setter:
//   - the tagged numbers (exposure, aperture, flash, ...) keep EXIF_Tags in
//     step: a value other than the field's unset value adds the tag number to
//     the list (once), the unset value removes it;
//   - EXIF_Orientation also sets TIFF_Orientation;
//   - EXIF_XResolution / EXIF_YResolution first set DpiX / DpiY to the value
//     truncated toward zero, then store the exact value;
//   - the small arrays are read and written element by element. An index
//     outside the array reads 0 and is ignored when written.
//
// Text forms follow the process-wide number format (FormatSettings): a
// decimal separator other than "." is written and expected back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/enumerations.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TVXIntegerList;
class TVXMarkerList;

// "yyyy:mm:dd hh:mm:ss" (surrounding blanks allowed) to a date-time, read by
// fixed character positions; the separators are not looked at. An empty
// text, "0000:00:00 00:00:00", a non-digit or an impossible date or time
// gives 0.
VARNEXA_API TDateTime VXEXIFTextToDateTime(const std::string& Text);
// A date-time as "yyyy:mm:dd hh:mm:ss" whatever the locale's separators; 0
// gives the empty text.
VARNEXA_API std::string VXDateTimeToEXIFText(TDateTime DateTime);

namespace detail {

// The plain EXIF and GPS fields with their unset values. Kept apart so that
// resetting and copying them cannot miss one.
struct EXIFPlainFields {
  bool EXIF_HasEXIFData = false;
  std::string EXIF_ImageDescription;
  std::string EXIF_Make;
  std::string EXIF_Model;
  int32_t EXIF_ResolutionUnit = 0;
  std::string EXIF_Software;
  std::string EXIF_Artist;
  // Dates as "yyyy:mm:dd hh:mm:ss".
  std::string EXIF_DateTime;
  int32_t EXIF_YCbCrPositioning = -1;
  std::string EXIF_Copyright;
  std::string EXIF_ExifVersion;
  std::string EXIF_DateTimeOriginal;
  std::string EXIF_DateTimeDigitized;
  std::string EXIF_SubsecTime;
  std::string EXIF_SubsecTimeOriginal;
  std::string EXIF_SubsecTimeDigitized;
  std::string EXIF_FlashPixVersion;
  std::string EXIF_RelatedSoundFile;
  std::string EXIF_UserComment;
  // Character code of the user comment.
  std::string EXIF_UserCommentCode;
  int32_t EXIF_XPRating = -1;
  std::string EXIF_XPTitle;
  std::string EXIF_XPComment;
  std::string EXIF_XPAuthor;
  std::string EXIF_XPKeywords;
  std::string EXIF_XPSubject;
  int32_t EXIF_ExposureMode = -1;
  int32_t EXIF_WhiteBalance = -1;
  double EXIF_DigitalZoomRatio = -1;
  int32_t EXIF_FocalLengthIn35mmFilm = -1;
  int32_t EXIF_SceneCaptureType = -1;
  int32_t EXIF_GainControl = -1;
  int32_t EXIF_Contrast = -1;
  int32_t EXIF_Saturation = -1;
  int32_t EXIF_Sharpness = -1;
  int32_t EXIF_SubjectDistanceRange = -1;
  std::string EXIF_ImageUniqueID;

  // GPS directory. Coordinates are degrees, minutes and seconds with a
  // reference letter (N or S, E or W).
  std::string EXIF_GPSVersionID;
  std::string EXIF_GPSLatitudeRef;
  double EXIF_GPSLatitudeDegrees = 0;
  double EXIF_GPSLatitudeMinutes = 0;
  double EXIF_GPSLatitudeSeconds = 0;
  std::string EXIF_GPSLongitudeRef;
  double EXIF_GPSLongitudeDegrees = 0;
  double EXIF_GPSLongitudeMinutes = 0;
  double EXIF_GPSLongitudeSeconds = 0;
  std::string EXIF_GPSAltitudeRef;
  double EXIF_GPSAltitude = 0;
  double EXIF_GPSTimeStampHour = 0;
  double EXIF_GPSTimeStampMinute = 0;
  double EXIF_GPSTimeStampSecond = 0;
  std::string EXIF_GPSSatellites;
  std::string EXIF_GPSStatus;
  std::string EXIF_GPSMeasureMode;
  double EXIF_GPSDOP = 0;
  std::string EXIF_GPSSpeedRef;
  double EXIF_GPSSpeed = 0;
  std::string EXIF_GPSTrackRef;
  double EXIF_GPSTrack = 0;
  std::string EXIF_GPSImgDirectionRef;
  double EXIF_GPSImgDirection = 0;
  std::string EXIF_GPSMapDatum;
  std::string EXIF_GPSDestLatitudeRef;
  double EXIF_GPSDestLatitudeDegrees = 0;
  double EXIF_GPSDestLatitudeMinutes = 0;
  double EXIF_GPSDestLatitudeSeconds = 0;
  std::string EXIF_GPSDestLongitudeRef;
  double EXIF_GPSDestLongitudeDegrees = 0;
  double EXIF_GPSDestLongitudeMinutes = 0;
  double EXIF_GPSDestLongitudeSeconds = 0;
  std::string EXIF_GPSDestBearingRef;
  double EXIF_GPSDestBearing = 0;
  std::string EXIF_GPSDestDistanceRef;
  double EXIF_GPSDestDistance = 0;
  std::string EXIF_GPSDateStamp;

  // Interoperability directory.
  std::string EXIF_InteropIndex;
  std::string EXIF_InteropVersion;

  std::string EXIF_CameraOwnerName;
  std::string EXIF_BodySerialNumber;
  std::string EXIF_LensMake;
  std::string EXIF_LensModel;
  std::string EXIF_LensSerialNumber;
  double EXIF_Gamma = -1;
  int32_t EXIF_SubjectLocationX = -1;
  int32_t EXIF_SubjectLocationY = -1;
};

// The fields behind setters, with their unset values.
struct EXIFSetterFields {
  int32_t Orientation = 0;
  double XResolution = 0;
  double YResolution = 0;
  std::array<double, 2> WhitePoint{-1, -1};
  std::array<double, 6> PrimaryChromaticities{-1, -1, -1, -1, -1, -1};
  std::array<double, 3> YCbCrCoefficients{-1, -1, -1};
  std::array<double, 6> ReferenceBlackWhite{-1, -1, -1, -1, -1, -1};
  std::array<int32_t, 2> ISOSpeedRatings{0, 0};
  std::array<int32_t, 4> SubjectArea{-1, -1, -1, -1};
  double ExposureTime = -1;
  double FNumber = -1;
  int32_t ExposureProgram = -1;
  double CompressedBitsPerPixel = 0;
  double ShutterSpeedValue = -1;
  double ApertureValue = -1;
  double BrightnessValue = -1000;
  double ExposureBiasValue = -1000;
  double MaxApertureValue = -1000;
  double SubjectDistance = -1;
  int32_t MeteringMode = -1;
  int32_t LightSource = -1;
  int32_t Flash = -1;
  double FocalLength = -1;
  int32_t ColorSpace = -1;
  int32_t ExifImageWidth = 0;
  int32_t ExifImageHeight = 0;
  double FocalPlaneXResolution = -1;
  double FocalPlaneYResolution = -1;
  int32_t FocalPlaneResolutionUnit = -1;
  double ExposureIndex = -1;
  int32_t SensingMethod = -1;
  int32_t FileSource = -1;
  int32_t SceneType = -1;
};

}  // namespace detail

class VARNEXA_API EXIFGroup : public detail::EXIFPlainFields {
public:
  EXIFGroup(const EXIFGroup&) = delete;
  EXIFGroup& operator=(const EXIFGroup&) = delete;
  virtual ~EXIFGroup();

  // ---- defaults, reset, copy ----

  // Every field to its unset value directly (no setter runs, so DpiX, DpiY
  // and TIFF_Orientation keep theirs); EXIF_Tags emptied, EXIF_Bitmap freed,
  // the maker note cleared.
  void SetEXIFDefaults();
  // SetEXIFDefaults, then deletes the first APP1 marker of JPEG_MarkerList
  // that holds an EXIF block; further ones stay.
  void ResetEXIF();
  // Copies the whole group: the tag list, every field, the maker note and,
  // with CopyBitmap, the thumbnail (a deep copy; freed here when Source has
  // none). Without CopyBitmap this group's thumbnail stays as it is.
  // Orientation and resolutions go through their setters, so
  // TIFF_Orientation, DpiX and DpiY follow the copy, and the tagged numbers
  // book their tags by the copied values. Copying from itself changes
  // nothing.
  void AssignEXIF(const EXIFGroup& Source, bool CopyBitmap = true);

  // Sets EXIF_HasEXIFData when at least five of the identifying items are
  // filled (maker, model, software, lens, date, artist, focal lengths,
  // metering mode, GPS position, aperture texts); never clears it.
  void CheckHasEXIFData();
  // Rewrites each of the four coordinates (position and destination) as
  // whole degrees, whole minutes and fractional seconds with the matching
  // reference letter.
  void AdjustGPSCoordinates();
  // Makes EXIF_Bitmap a Width x Height copy of the image the set is attached
  // to, resampled with ResampleFilter (keeping the aspect ratio when asked).
  // EXIF_Bitmap is created in any case; without an image nothing more
  // happens. Needs the resampling services of the processing module.
  void UpdateEXIFThumbnail(int32_t Width, int32_t Height, TResampleFilter ResampleFilter = rfFastLinear,
                           bool bMaintainAspectRatio = true);

  // ---- owned objects ----

  // Tag numbers of the tagged numbers that are set.
  TVXIntegerList* EXIF_Tags() const noexcept { return fEXIF_Tags.get(); }
  // The thumbnail, or nullptr; readers create it when they need it.
  TVXBitmap* EXIF_Bitmap() const noexcept { return fEXIF_Bitmap.get(); }
  // Takes Value over (nullptr frees the thumbnail).
  void SetEXIF_Bitmap(std::unique_ptr<TVXBitmap> Value) noexcept;

  // ---- coupled fields ----

  int32_t EXIF_Orientation() const noexcept { return fSet.Orientation; }
  void SetEXIF_Orientation(int32_t Value);
  double EXIF_XResolution() const noexcept { return fSet.XResolution; }
  void SetEXIF_XResolution(double Value);
  double EXIF_YResolution() const noexcept { return fSet.YResolution; }
  void SetEXIF_YResolution(double Value);

  // ---- arrays: WhitePoint 0..1, PrimaryChromaticities 0..5,
  //      YCbCrCoefficients 0..2, ReferenceBlackWhite 0..5,
  //      ISOSpeedRatings 0..1, SubjectArea 0..3 ----

  double EXIF_WhitePoint(int32_t idx) const noexcept { return element(fSet.WhitePoint, idx); }
  void SetEXIF_WhitePoint(int32_t idx, double Value) noexcept { setElement(fSet.WhitePoint, idx, Value); }
  double EXIF_PrimaryChromaticities(int32_t idx) const noexcept { return element(fSet.PrimaryChromaticities, idx); }
  void SetEXIF_PrimaryChromaticities(int32_t idx, double Value) noexcept {
    setElement(fSet.PrimaryChromaticities, idx, Value);
  }
  double EXIF_YCbCrCoefficients(int32_t idx) const noexcept { return element(fSet.YCbCrCoefficients, idx); }
  void SetEXIF_YCbCrCoefficients(int32_t idx, double Value) noexcept {
    setElement(fSet.YCbCrCoefficients, idx, Value);
  }
  double EXIF_ReferenceBlackWhite(int32_t idx) const noexcept { return element(fSet.ReferenceBlackWhite, idx); }
  void SetEXIF_ReferenceBlackWhite(int32_t idx, double Value) noexcept {
    setElement(fSet.ReferenceBlackWhite, idx, Value);
  }
  int32_t EXIF_ISOSpeedRatings(int32_t idx) const noexcept { return element(fSet.ISOSpeedRatings, idx); }
  void SetEXIF_ISOSpeedRatings(int32_t idx, int32_t Value) noexcept { setElement(fSet.ISOSpeedRatings, idx, Value); }
  int32_t EXIF_SubjectArea(int32_t idx) const noexcept { return element(fSet.SubjectArea, idx); }
  void SetEXIF_SubjectArea(int32_t idx, int32_t Value) noexcept { setElement(fSet.SubjectArea, idx, Value); }

  // ---- tagged numbers (tag number; unset value) ----

  double EXIF_ExposureTime() const noexcept { return fSet.ExposureTime; }  // 0x829A; -1; seconds
  void SetEXIF_ExposureTime(double Value);
  double EXIF_FNumber() const noexcept { return fSet.FNumber; }  // 0x829D; -1
  void SetEXIF_FNumber(double Value);
  int32_t EXIF_ExposureProgram() const noexcept { return fSet.ExposureProgram; }  // 0x8822; -1
  void SetEXIF_ExposureProgram(int32_t Value);
  double EXIF_CompressedBitsPerPixel() const noexcept { return fSet.CompressedBitsPerPixel; }  // 0x9102; 0
  void SetEXIF_CompressedBitsPerPixel(double Value);
  // APEX values from here to MaxApertureValue.
  double EXIF_ShutterSpeedValue() const noexcept { return fSet.ShutterSpeedValue; }  // 0x9201; -1
  void SetEXIF_ShutterSpeedValue(double Value);
  double EXIF_ApertureValue() const noexcept { return fSet.ApertureValue; }  // 0x9202; -1
  void SetEXIF_ApertureValue(double Value);
  double EXIF_BrightnessValue() const noexcept { return fSet.BrightnessValue; }  // 0x9203; -1000
  void SetEXIF_BrightnessValue(double Value);
  double EXIF_ExposureBiasValue() const noexcept { return fSet.ExposureBiasValue; }  // 0x9204; -1000
  void SetEXIF_ExposureBiasValue(double Value);
  double EXIF_MaxApertureValue() const noexcept { return fSet.MaxApertureValue; }  // 0x9205; -1000
  void SetEXIF_MaxApertureValue(double Value);
  double EXIF_SubjectDistance() const noexcept { return fSet.SubjectDistance; }  // 0x9206; -1
  void SetEXIF_SubjectDistance(double Value);
  int32_t EXIF_MeteringMode() const noexcept { return fSet.MeteringMode; }  // 0x9207; -1
  void SetEXIF_MeteringMode(int32_t Value);
  int32_t EXIF_LightSource() const noexcept { return fSet.LightSource; }  // 0x9208; -1
  void SetEXIF_LightSource(int32_t Value);
  int32_t EXIF_Flash() const noexcept { return fSet.Flash; }  // 0x9209; -1
  void SetEXIF_Flash(int32_t Value);
  double EXIF_FocalLength() const noexcept { return fSet.FocalLength; }  // 0x920A; -1
  void SetEXIF_FocalLength(double Value);
  int32_t EXIF_ColorSpace() const noexcept { return fSet.ColorSpace; }  // 0xA001; -1
  void SetEXIF_ColorSpace(int32_t Value);
  int32_t EXIF_ExifImageWidth() const noexcept { return fSet.ExifImageWidth; }  // 0xA002; 0
  void SetEXIF_ExifImageWidth(int32_t Value);
  int32_t EXIF_ExifImageHeight() const noexcept { return fSet.ExifImageHeight; }  // 0xA003; 0
  void SetEXIF_ExifImageHeight(int32_t Value);
  double EXIF_FocalPlaneXResolution() const noexcept { return fSet.FocalPlaneXResolution; }  // 0xA20E; -1
  void SetEXIF_FocalPlaneXResolution(double Value);
  double EXIF_FocalPlaneYResolution() const noexcept { return fSet.FocalPlaneYResolution; }  // 0xA20F; -1
  void SetEXIF_FocalPlaneYResolution(double Value);
  int32_t EXIF_FocalPlaneResolutionUnit() const noexcept { return fSet.FocalPlaneResolutionUnit; }  // 0xA210; -1
  void SetEXIF_FocalPlaneResolutionUnit(int32_t Value);
  double EXIF_ExposureIndex() const noexcept { return fSet.ExposureIndex; }  // 0xA215; -1
  void SetEXIF_ExposureIndex(double Value);
  int32_t EXIF_SensingMethod() const noexcept { return fSet.SensingMethod; }  // 0xA217; -1
  void SetEXIF_SensingMethod(int32_t Value);
  int32_t EXIF_FileSource() const noexcept { return fSet.FileSource; }  // 0xA300; -1
  void SetEXIF_FileSource(int32_t Value);
  int32_t EXIF_SceneType() const noexcept { return fSet.SceneType; }  // 0xA301; -1
  void SetEXIF_SceneType(int32_t Value);

  // ---- dates as date-times (0: no date) ----

  TDateTime EXIF_DateTime2() const { return VXEXIFTextToDateTime(EXIF_DateTime); }
  void SetEXIF_DateTime2(TDateTime Value) { EXIF_DateTime = VXDateTimeToEXIFText(Value); }
  TDateTime EXIF_DateTimeOriginal2() const { return VXEXIFTextToDateTime(EXIF_DateTimeOriginal); }
  void SetEXIF_DateTimeOriginal2(TDateTime Value) { EXIF_DateTimeOriginal = VXDateTimeToEXIFText(Value); }
  TDateTime EXIF_DateTimeDigitized2() const { return VXEXIFTextToDateTime(EXIF_DateTimeDigitized); }
  void SetEXIF_DateTimeDigitized2(TDateTime Value) { EXIF_DateTimeDigitized = VXDateTimeToEXIFText(Value); }

  // ---- text forms ----
  // Each reads empty for an unset value. Writing goes through the field's
  // setter; a text that is not of the form raises EConvertError and changes
  // nothing.

  // "1/300"; written as "1/300" with an optional " inch" (any case), else
  // EConvertError "Not a fraction".
  std::string EXIF_XResolution2() const;
  void SetEXIF_XResolution2(const std::string& Value);
  std::string EXIF_YResolution2() const;
  void SetEXIF_YResolution2(const std::string& Value);
  // "1/250" below a second, whole seconds ("2") above; written as "1/n" or
  // a whole number, with an optional " second" or " seconds".
  std::string EXIF_ExposureTime2() const;
  void SetEXIF_ExposureTime2(const std::string& Value);
  // "f/2.8"; written with or without "f/" or "f".
  std::string EXIF_FNumber2() const;
  void SetEXIF_FNumber2(const std::string& Value);
  // The APEX shutter speed as an exposure with one decimal: "1/125" below a
  // second, the seconds themselves ("2", "1.5") from one second on; written
  // in either form, with an optional " second" or " seconds".
  std::string EXIF_ShutterSpeedValue2() const;
  void SetEXIF_ShutterSpeedValue2(const std::string& Value);
  // The APEX apertures as f-numbers with one decimal ("f/4"); written with
  // or without "f/".
  std::string EXIF_ApertureValue2() const;
  void SetEXIF_ApertureValue2(const std::string& Value);
  std::string EXIF_MaxApertureValue2() const;
  void SetEXIF_MaxApertureValue2(const std::string& Value);

  // ---- GPS position as signed decimal degrees ----

  // Negative for the reference "S" / "W". Writing sets the reference, whole
  // degrees, whole minutes and fractional seconds, and a non-zero value sets
  // EXIF_GPSVersionID to "2.2.0.0" when it is empty.
  double EXIF_GPSLatitude() const;
  void SetEXIF_GPSLatitude(double Value);
  double EXIF_GPSLongitude() const;
  void SetEXIF_GPSLongitude(double Value);
  // As "33° 30' 12.5\" S"; empty when the degrees are 0 and there is no
  // reference letter.
  std::string EXIF_GPSLatitude_Str() const;
  std::string EXIF_GPSLongitude_Str() const;

protected:
  // The fields start at their unset values; nothing of the derived set is
  // touched here (its hooks are not callable yet).
  EXIFGroup();

  // For the DpiX / DpiY / TIFF_Orientation setters of the derived set: store
  // the EXIF partner without calling back.
  void storeEXIF_XResolution(double Value) noexcept { fSet.XResolution = Value; }
  void storeEXIF_YResolution(double Value) noexcept { fSet.YResolution = Value; }
  void storeEXIF_Orientation(int32_t Value) noexcept { fSet.Orientation = Value; }

  // ---- what the derived set provides ----

  // Its DpiX / DpiY setter (which stores the value as the EXIF resolution
  // through storeEXIF_XResolution / storeEXIF_YResolution; the EXIF setter
  // writes the exact value afterwards).
  virtual void exifSetDpiX(int32_t Value) = 0;
  virtual void exifSetDpiY(int32_t Value) = 0;
  // Stores TIFF_Orientation without calling back into the EXIF group.
  virtual void exifSetTIFFOrientation(int32_t Value) = 0;
  // JPEG_MarkerList, or nullptr.
  virtual TVXMarkerList* exifMarkerList() = 0;
  // The current image of the attached front end, or the attached bitmap;
  // nullptr when there is neither.
  virtual TVXBitmap* exifThumbnailSource() = 0;
  // EXIF_MakerNote: empty it; copy Source's (Source is a set of the same
  // kind).
  virtual void exifClearMakerNote() = 0;
  virtual void exifAssignMakerNote(const EXIFGroup& Source) = 0;

private:
  template <typename T, std::size_t N>
  static T element(const std::array<T, N>& a, int32_t idx) noexcept {
    return idx >= 0 && static_cast<std::size_t>(idx) < N ? a[static_cast<std::size_t>(idx)] : T{};
  }
  template <typename T, std::size_t N>
  static void setElement(std::array<T, N>& a, int32_t idx, T Value) noexcept {
    if (idx >= 0 && static_cast<std::size_t>(idx) < N) a[static_cast<std::size_t>(idx)] = Value;
  }
  // Adds Tag to EXIF_Tags (once) when Set, else removes it.
  void bookTag(int32_t Tag, bool Set);
  // Books every tagged number by its current value.
  void bookAllTags();
  // Stores a tagged number and books its tag.
  void setTagged(double detail::EXIFSetterFields::*Field, double Value);
  void setTagged(int32_t detail::EXIFSetterFields::*Field, int32_t Value);

  std::unique_ptr<TVXIntegerList> fEXIF_Tags;
  std::unique_ptr<TVXBitmap> fEXIF_Bitmap;
  detail::EXIFSetterFields fSet;
};

}  // namespace varnexa
