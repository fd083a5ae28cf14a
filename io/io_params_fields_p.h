#pragma once
// The field table of TIOParams: one row per property, in the order the
// parameter stream stores them. A row tells everything the set does with the
// field generically: its default, which copies take it, its key for access
// by name, and its place and form in the stream from the version that first
// stored it. SetDefaultParams, Assign, AssignCompressionInfo, GetProperty,
// SetProperty, SaveToStream and LoadFromStream are loops over the rows; what
// they do beyond the rows is written next to the loop.

#include <cstdint>
#include <span>
#include <string>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "io/io_params.h"

namespace varnexa {

class TStream;
class TStrings;
class TVXICC;
class TIOParamDefaults;
class TVXVarnexaGlobalSettings;

namespace detail {

// The stream's own version: a stream written by this system stores every row.
constexpr int32_t kIOParamsStreamVersion = 91;

// IOParamsField::Since of a field the stream does not hold, and of one that
// travels inside the stream's metadata directory (the EXIF group, XMP).
constexpr int16_t kNotStored = -1;
constexpr int16_t kInMetadataDirectory = -2;

// The encodings of the stream: i32, f64, u8 (Booleans and enumeration
// ordinals), rgb (blue, green, red), astr (i32 byte count and the bytes in
// code page 1252), wstr (i32 count of UTF-16 units and the units), list (i32
// line count and each line as astr), bytes (i32 length and the bytes).
class ParamsWriter {
public:
  ParamsWriter(TStream& Stream, int32_t Version) : fS(Stream), fVersion(Version) {}

  int32_t version() const noexcept { return fVersion; }
  void i32(int32_t v);
  void f64(double v);
  void u8(uint8_t v);
  void flag(bool v) { u8(v ? 1 : 0); }
  void rgb(const TRGB& c);
  void astr(const std::string& Text);
  void wstr(const std::string& Text);
  void list(TStrings* Lines);
  void bytes(const TVXArrayOfByte& Bytes);
  TStream& stream() noexcept { return fS; }

private:
  TStream& fS;
  int32_t fVersion;
};

// Reads what ParamsWriter writes; every count and length is checked against
// the stream before it sizes anything, every enumeration ordinal against its
// type. A failure raises EVXException "Parameter stream: <reason>".
class ParamsReader {
public:
  ParamsReader(TStream& Stream, int32_t Version) : fS(Stream), fVersion(Version) {}

  int32_t version() const noexcept { return fVersion; }
  bool has(int32_t MinVersion) const noexcept { return fVersion >= MinVersion; }

  int32_t i32();
  double f64();
  uint8_t u8();
  bool flag() { return u8() != 0; }
  // An enumeration ordinal up to Last.
  uint8_t ordinal(uint8_t Last, const char* What);
  TRGB rgb();
  std::string astr();
  std::string wstr();
  void list(TStrings* Lines);
  TVXArrayOfByte bytes();
  // Count raw bytes, checked against the stream before they are allocated.
  TVXArrayOfByte block(int32_t Count, const char* What);
  // A colour profile as TVXICC::SaveToStream stores it (i32 length, the
  // bytes), read here so that a stream of unknown size serves as well.
  void profile(TVXICC& Profile);
  TStream& stream() noexcept { return fS; }

private:
  void readExactly(void* Dest, int64_t Count, const char* What);

  TStream& fS;
  int32_t fVersion;
};

[[noreturn]] void paramsStreamMalformed(const std::string& Reason);

// Which copies take a field. Assign takes every field of kFull and
// kWithCompression; AssignCompressionInfo (the saving options) only those of
// kWithCompression.
enum class CopyGroup : uint8_t { kNone, kFull, kWithCompression };

// Where the settings-dependent defaults come from.
struct DefaultsSource {
  const TVXVarnexaGlobalSettings& Settings;
  const TIOParamDefaults& Defaults;
};

struct IOParamsField {
  // The property's name.
  const char* Name;
  // Its key for GetProperty and SetProperty; nullptr when it has none.
  const char* Key;
  // The first stream version that stores it among the fields, or
  // kNotStored, or kInMetadataDirectory.
  int16_t Since;
  CopyGroup Copy;
  // The value a text that does not parse writes through the key.
  double ParseDefault;
  // Each nullptr when the row takes no part in that operation. CopyFrom is
  // there for every row; Copy says which copies call it.
  void (*SetDefault)(TIOParams& P, const DefaultsSource& From);
  void (*CopyFrom)(TIOParams& Dest, const TIOParams& Source);
  std::string (*GetText)(TIOParams& P);
  void (*SetText)(TIOParams& P, const std::string& Text, double ParseDefault);
  void (*Write)(ParamsWriter& W, TIOParams& P);
  // Stores the value read as it is (no coupled setter runs) unless the
  // table says otherwise for the row.
  void (*Read)(ParamsReader& R, TIOParams& P, const char* Name);
};

// The rows in stored order, the fields that are not stored among their
// group, then the keys of the EXIF group.
std::span<const IOParamsField> ioParamsFields() noexcept;

// Reaches the private fields for the table.
struct IOParamsFieldTable {
  static std::span<const IOParamsField> rows() noexcept;
};

// The fields of the parameter stream after its header, as version Version
// stores them (older versions store fewer fields and a few in older forms).
void writeParamsFields(TIOParams& P, TStream& Stream, int32_t Version);

}  // namespace detail
}  // namespace varnexa
