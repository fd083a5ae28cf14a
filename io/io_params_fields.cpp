// The field table of TIOParams (see io_params_fields_p.h) and the generic
// code each kind of row is made of.

#include "io/io_params_fields_p.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include "bitmap/color_profile.h"
#include "foundation/image_limits.h"
#include "foundation/number_texts.h"
#include "foundation/stream_records.h"
#include "foundation/string_routines.h"
#include "foundation/text_conversions.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/dicom_tags.h"
#include "io/exif_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {
namespace detail {

// ---- the stream's encodings ------------------------------------------------------------------

void paramsStreamMalformed(const std::string& Reason) { throw EVXException("Parameter stream: " + Reason); }

// ParamsReader::i32 takes this back as sizeof(int32_t) raw bytes in the byte order of the host.
// The rows write no names or lengths between fields, so a change of width here would shift the
// fields that follow it.
void ParamsWriter::i32(int32_t v) { fS.WriteValue<int32_t>(v); }
// The reading side expects the eight raw bytes of a double, so a value such as 0.95 comes back bit
// for bit and not through a text form.
void ParamsWriter::f64(double v) { fS.WriteValue<double>(v); }
// Besides plain bytes this carries enumerations, one byte each, and the file type in streams
// before version 2.
void ParamsWriter::u8(uint8_t v) { fS.WriteValue<uint8_t>(v); }
// Blue goes first. ParamsReader::rgb fills a TRGB by position from the same three bytes, so the
// round trip rests on TRGB declaring its members in the order b, g, r. The colour map reader
// relies on the same order.
void ParamsWriter::rgb(const TRGB& c) {
  const uint8_t bytes[3] = {c.b, c.g, c.r};
  fS.WriteBuffer(bytes, 3);
}
// Text is held as UTF-8 in memory and converted to the 8-bit code page on the way out.
// ParamsReader::astr has to name the same code page, and a character the code page lacks does not
// survive the trip; such fields take the kWide flag instead.
void ParamsWriter::astr(const std::string& Text) { VXWriteAnsiStringToStream(&fS, Utf8ToAnsi(Text, CP_ACP)); }
// The text is handed over as it is, with no code page step, which is why rows that must keep
// characters of other scripts are flagged kWide.
void ParamsWriter::wstr(const std::string& Text) { VXWriteWideStringToStream(&fS, Text); }
// The pointer is borrowed for the call; the list stays with the parameter set that holds it.
void ParamsWriter::list(TStrings* Lines) { VXWriteStringsToStream(&fS, Lines); }
// Uses the same string record as astr but skips the conversion, since these are raw bytes and a
// code page would alter them. Building the string from a range and not from a C string keeps zero
// bytes in it.
void ParamsWriter::bytes(const TVXArrayOfByte& Bytes) {
  VXWriteAnsiStringToStream(&fS, std::string(Bytes.begin(), Bytes.end()));
}

// Turns a short read into an exception, so a truncated stream does not pass for a field with
// leftover or zero bytes. What names the field's kind in the message. By the time it throws, part
// of Dest may be filled, which is why callers read into locals or a fresh buffer.
void ParamsReader::readExactly(void* Dest, int64_t Count, const char* What) {
  if (fS.Read(Dest, Count) != Count) paramsStreamMalformed(std::string("the stream ends inside ") + What);
}

// Counterpart of ParamsWriter::i32. It reads straight into the variable, so both sides must agree
// on four bytes and on byte order.
int32_t ParamsReader::i32() {
  int32_t v = 0;
  readExactly(&v, sizeof v, "a number");
  return v;
}

// Counterpart of ParamsWriter::f64. The bits are taken as they come, so an infinity or a NaN in
// the stream reaches the field unchecked by this method.
double ParamsReader::f64() {
  double v = 0;
  readExactly(&v, sizeof v, "a number");
  return v;
}

// The one-byte form shared by ordinal() and by the file type of streams before version 2.
uint8_t ParamsReader::u8() {
  uint8_t v = 0;
  readExactly(&v, sizeof v, "a number");
  return v;
}

// Reads an enumeration value and checks it before it is cast. Last is inclusive: with Last = 1 the
// bytes 0 and 1 pass and 2 throws. No lower check is needed because the byte is unsigned. The test
// sees the top end only, so it fits enumerations that run from 0 without gaps.
uint8_t ParamsReader::ordinal(uint8_t Last, const char* What) {
  const uint8_t v = u8();
  if (v > Last)
    paramsStreamMalformed(std::string(What) + " has the ordinal " + std::to_string(v) + ", which names no value");
  return v;
}

// The three bytes fill TRGB in declaration order, mirroring the b, g, r order that
// ParamsWriter::rgb puts out.
TRGB ParamsReader::rgb() {
  uint8_t bytes[3];
  readExactly(bytes, 3, "a colour");
  return TRGB{bytes[0], bytes[1], bytes[2]};
}

// The bytes are converted back with the code page that ParamsWriter::astr used; the rest of the
// program sees UTF-8.
std::string ParamsReader::astr() {
  std::string bytes;
  VXReadAnsiStringFromStream(&fS, bytes);
  return AnsiToUtf8(bytes, CP_ACP);
}

// Pairs with ParamsWriter::wstr. A row must not change between this form and astr without a new
// version branch, as the two records differ in the stream.
std::string ParamsReader::wstr() {
  std::string text;
  VXReadWideStringFromStream(&fS, text);
  return text;
}

// Fills the list the caller already owns instead of returning a new one, so pointers to that list
// stay valid.
void ParamsReader::list(TStrings* Lines) { VXReadStringsFromStream(&fS, Lines); }

// The string serves as a byte container here, with no code page conversion, to match
// ParamsWriter::bytes.
TVXArrayOfByte ParamsReader::bytes() {
  std::string raw;
  VXReadAnsiStringFromStream(&fS, raw);
  return TVXArrayOfByte(raw.begin(), raw.end());
}

// Reads Count raw bytes whose number came from the stream itself, so the number is tested before
// memory is reserved for it. A Count of 0 skips the loop and gives an empty array.
TVXArrayOfByte ParamsReader::block(int32_t Count, const char* What) {
  // The size is a signed 32-bit number in the stream. Without this test a negative one would end
  // the loop at once and look like an empty block.
  if (Count < 0) paramsStreamMalformed(std::string(What) + " has the negative size " + std::to_string(Count));
  // A negative result stands for a stream that cannot tell its size; both uses of left below
  // depend on that.
  const int64_t left = streamBytesLeft(fS);
  // With 100 bytes left and a Count of 5000 this throws before the buffer is enlarged, so a
  // damaged count cannot ask for up to 2 GB of memory.
  if (left >= 0 && Count > left)
    paramsStreamMalformed(std::string(What) + " needs " + std::to_string(Count) + " bytes but " +
                          std::to_string(left) + " are left");
  TVXArrayOfByte out;
  // A stream of unknown size proves it holds the bytes piece by piece.
  constexpr int64_t kPiece = int64_t{1} << 20;
  // Each pass either adds n bytes or throws in readExactly, so the loop ends. When the size is
  // known, a single pass reads the whole block.
  while (static_cast<int64_t>(out.size()) < Count) {
    const int64_t have = static_cast<int64_t>(out.size());
    // With an unknown size and a Count of 2500000 the passes take 1048576, 1048576 and 402848
    // bytes. If the stream stops early, at most one piece more than it really held has been added
    // to the buffer.
    const int64_t n = std::min<int64_t>(left >= 0 ? Count : kPiece, Count - have);
    // The buffer must grow before the read because readExactly writes to out.data() + have. The
    // data pointer is fetched again on the next line since resize may move the storage.
    out.resize(static_cast<std::size_t>(have + n));
    readExactly(out.data() + have, n, What);
  }
  return out;
}

// Loads a profile stored as a 32-bit size followed by that many bytes. It pairs with the profile's
// own SaveToStream, called in the profile rows with false as its second argument.
void ParamsReader::profile(TVXICC& Profile) {
  // The size is read first as the argument of block(), which then bounds it by what the stream has
  // left.
  const TVXArrayOfByte bytes = block(i32(), "a colour profile");
  // The profile is handed over only after the whole block has arrived, so a truncated stream
  // throws with the old profile still in place.
  Profile.LoadFromBuffer(bytes.data(), bytes.size());
}

namespace {

using P = TIOParams;

// ---- accessors: how a row reaches its value ----------------------------------------------------
// get reads the property; set writes it through its public setter (what a
// key writes); store writes the value alone, as the stream is read.

// A public or private data member.
template <auto M>
struct Member {
  using Type = std::remove_cvref_t<decltype(std::declval<P&>().*M)>;
  // Returns a reference and no copy. This also makes the accessor usable for the string lists,
  // which sit in a unique_ptr and cannot be copied.
  static const Type& get(const P& p) { return p.*M; }
  // Gives write access to the object itself. The string list rows need it to clear, assign or load
  // the list in place, so such rows have to use Member; the other accessors offer no ref.
  static Type& ref(P& p) { return p.*M; }
  // For a data member set and store do the same thing. In the string list rows neither is used, so
  // neither is instantiated there, and the assignment that a unique_ptr would reject does not get
  // compiled.
  static void set(P& p, const Type& v) { p.*M = v; }
  static void store(P& p, const Type& v) { p.*M = v; }
};

// A member of a member (the parts of WIC_CodecInfo).
template <auto Outer, auto Inner>
struct Nested {
  using Type = std::remove_cvref_t<decltype(std::declval<P&>().*Outer.*Inner)>;
  // The .* operators group from the left, so this takes the outer member of the parameter set
  // first and then the inner member of that.
  static const Type& get(const P& p) { return p.*Outer.*Inner; }
  static void set(P& p, const Type& v) { p.*Outer.*Inner = v; }
  // Same effect as set, since a plain nested member has no setter to bypass. Both names exist
  // because the row functions choose between them by flag.
  static void store(P& p, const Type& v) { p.*Outer.*Inner = v; }
};

// A property with a getter and a setter; Store is the field the stream
// writes directly (a data member) or, where the stored value must reach
// other state too, a setter.
template <auto Get, auto Set, auto Store = Set>
struct Prop {
  using Type = std::remove_cvref_t<decltype((std::declval<const P&>().*Get)())>;
  // Returns by value, as the getter may compute its result: DICOM_Compression, for one, looks the
  // value up in the tag tree. The getter must be const to be usable here.
  static Type get(const P& p) { return (p.*Get)(); }
  // The route for a key's text, and for defaults and copies of a row flagged kViaSetter.
  static void set(P& p, const Type& v) { (p.*Set)(v); }
  // The route for reading the stream, and for defaults and copies without kViaSetter. A row that
  // names a field as Store skips the setter's side effects; one that leaves Store out, as
  // DICOM_Compression does, goes through the setter here too.
  static void store(P& p, const Type& v) {
    // The branch is chosen at compile time because the two forms cannot both compile: a data
    // member takes an assignment and a member function takes a call.
    if constexpr (std::is_member_object_pointer_v<decltype(Store)>)
      p.*Store = v;
    else
      (p.*Store)(v);
  }
};

// One element of an indexed property.
template <auto Get, auto Set, int32_t I>
struct Indexed {
  using Type = std::remove_cvref_t<decltype((std::declval<const P&>().*Get)(0))>;
  // The index is part of the type, so each element of an indexed property has a row and a key of
  // its own, such as EXIF_WHITEPOINT0 and EXIF_WHITEPOINT1 for the indexes 0 and 1.
  static Type get(const P& p) { return (p.*Get)(I); }
  static void set(P& p, const Type& v) { (p.*Set)(I, v); }
  // An indexed property has no separate field to write to, so storing goes through the indexed
  // setter as well.
  static void store(P& p, const Type& v) { (p.*Set)(I, v); }
};

// ---- defaults --------------------------------------------------------------------------------

template <std::size_t N>
struct Literal {
  // Public so that the type may serve as a template argument, which the language allows only for
  // classes whose members are all public.
  char Text[N];
  // Left implicit on purpose of use: Str<"GIF89a"> converts the literal right in the template
  // argument. N counts the closing zero, so "GIF89a" gives N = 7 and Text can be read as a C
  // string.
  constexpr Literal(const char (&t)[N]) { std::copy_n(t, N, Text); }
};

template <auto V>
struct Const {
  // The source is not used, but the parameter keeps one signature for the default types that
  // setDefault calls.
  static auto value(const DefaultsSource&) { return V; }
};
// A fixed text default. Texts need this type because a string literal cannot itself be a template
// argument for Const.
template <Literal L>
struct Str {
  static std::string value(const DefaultsSource&) { return L.Text; }
};
// The type's empty value: an empty text, array or colour 0, 0, 0.
struct Empty {};
// A default taken from a member of the Defaults object. It is read when the defaults are applied
// and not when the table is built, so a change to that object shows in the next call.
template <auto M>
struct FromDefaults {
  static auto value(const DefaultsSource& d) { return d.Defaults.*M; }
};
// The same for a member of the global settings, such as the default resolution or the LZW function
// pointers.
template <auto M>
struct FromSettings {
  static auto value(const DefaultsSource& d) { return d.Settings.*M; }
};
// Today at 00:00.
struct Today {
  // The clock is asked at the time of the call. The date is therefore not a constant of the table,
  // and two calls on different days give different defaults.
  static TDateTime value(const DefaultsSource&) { return Date(); }
};
// The default icon image list: one 8-bit image.
struct OneEightBitIcon {
  static TIOICOBitCount value(const DefaultsSource&) {
    // The braces zero the other entries, so only the first one carries a bit count.
    TIOICOBitCount bits{};
    bits[0] = 8;
    return bits;
  }
};
// No default of its own: the field is another property's value, or set
// apart (see SetDefaultParams), or kept by SetDefaultParams.
struct NoDefault {};

// ---- per-type conversions --------------------------------------------------------------------

constexpr uint8_t lastOrdinal(TIOTIFFCompression) { return ioTIFF_UNKNOWN; }
// One overload for each enumeration; the argument picks the overload by its type and its value is
// ignored. The result has to be the enumerator with the highest number, so an enumerator added at
// the end must be named here, or ParamsReader::ordinal throws on it and setText ignores it. An
// enumeration without an overload does not compile in a stored or keyed row.
constexpr uint8_t lastOrdinal(TIOTIFFPhotometInterpret) { return ioTIFF_CIELAB; }
constexpr uint8_t lastOrdinal(TIOJPEGColorspace) { return ioJPEG_YCbCrK; }
constexpr uint8_t lastOrdinal(TIOByteOrder) { return ioLittleEndian; }
constexpr uint8_t lastOrdinal(TVXGIFAction) { return ioGIF_RestorePrev; }
constexpr uint8_t lastOrdinal(TIOJPEGDctMethod) { return ioJPEG_FLOAT; }
constexpr uint8_t lastOrdinal(TIOJPEGScale) { return ioJPEG_EIGHTH; }
constexpr uint8_t lastOrdinal(TIOJPEGCromaSubsampling) { return ioJPEG_NONE; }
constexpr uint8_t lastOrdinal(TIOJ2000ColorSpace) { return ioJ2000_YCbCr; }
constexpr uint8_t lastOrdinal(TIOJ2000ScalableBy) { return ioJ2000_Resolution; }
constexpr uint8_t lastOrdinal(TIOPCXCompression) { return ioPCX_RLE; }
constexpr uint8_t lastOrdinal(TIOBMPVersion) { return ioBMP_V5; }
constexpr uint8_t lastOrdinal(TIOBMPCompression) { return ioBMP_RLE; }
constexpr uint8_t lastOrdinal(TIOICOFormat) { return vxifPNG; }
constexpr uint8_t lastOrdinal(TIOPNGFilter) { return ioPNG_FILTER_ALL; }
constexpr uint8_t lastOrdinal(TVXDicomRange) { return vxdrSetBlackWhite; }
// The values of this enumeration also index the list of transfer syntax UIDs in
// io_params_dicom.cpp. A new value needs a place in both, as dicomCompressionUID gives an empty
// text for an index past the end of that list.
constexpr uint8_t lastOrdinal(TVXDicomCompression) { return vxdcMPEG; }
constexpr uint8_t lastOrdinal(TIOPSCompression) { return ioPS_JPEG; }
constexpr uint8_t lastOrdinal(TIOPDFCompression) { return ioPDF_LZW; }
constexpr uint8_t lastOrdinal(TVXRAWHighlight) { return vxRAWHighlightRebuild7; }
constexpr uint8_t lastOrdinal(TVXRAWInterpolation) { return vxRAWInterpolationDCB; }
constexpr uint8_t lastOrdinal(TVXRAWOutputColorSpace) { return vxrcsXYZ; }
constexpr uint8_t lastOrdinal(TVXRAWEmbeddedJpegLoading) { return vxrlWIC; }
constexpr uint8_t lastOrdinal(TIOBMPRAWChannelOrder) { return coBGR; }
constexpr uint8_t lastOrdinal(TIOBMPRAWPlanes) { return plPlanar; }
constexpr uint8_t lastOrdinal(TIOBMPRAWDataFormat) { return dfTextHex; }

// How a text field is stored: 8-bit (code page 1252) or UTF-16.
enum class TextForm : uint8_t { kAnsi, kWide };

// Tells std::array apart from other types so that writeValue and readValue can go through the
// elements. The general case says no and the specialisation after it says yes.
template <typename T>
struct IsArray : std::false_type {};
template <typename T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// The types for which writeValue has a branch. field() uses this to leave the stream functions out
// or to stop the build, so a type added to writeValue and readValue has to be added here as well.
template <typename T>
constexpr bool kStorable = std::is_same_v<T, bool> || std::is_enum_v<T> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, double> || std::is_same_v<T, TRGB> || std::is_same_v<T, std::string> ||
                           std::is_same_v<T, TVXArrayOfByte> || std::is_same_v<T, ICOSize> ||
                           std::is_same_v<T, std::unique_ptr<TStringList>> || IsArray<T>::value;

// Picks the stored form from the type at compile time. It and readValue are mirror images: a
// branch changed in one has to be changed in the other, or the stream goes out of step from that
// field on.
template <typename T, TextForm F>
void writeValue(ParamsWriter& w, const T& v) {
  // Bool is tested first and kept apart from the numbers, as it has its own flag form in the
  // stream.
  if constexpr (std::is_same_v<T, bool>)
    w.flag(v);
  else if constexpr (std::is_enum_v<T>)
    w.u8(static_cast<uint8_t>(v));
  else if constexpr (std::is_same_v<T, int32_t>)
    w.i32(v);
  else if constexpr (std::is_same_v<T, double>)
    w.f64(v);
  else if constexpr (std::is_same_v<T, TRGB>)
    w.rgb(v);
  else if constexpr (std::is_same_v<T, std::string>)
    F == TextForm::kWide ? w.wstr(v) : w.astr(v);
  else if constexpr (std::is_same_v<T, TVXArrayOfByte>)
    w.bytes(v);
  else if constexpr (std::is_same_v<T, ICOSize>) {
    // Width before height, as readValue expects. An array of sizes is therefore stored as width,
    // height, width, height and so on.
    w.i32(v.Width);
    w.i32(v.Height);
  } else if constexpr (std::is_same_v<T, std::unique_ptr<TStringList>>)
    w.list(v.get());
  else if constexpr (IsArray<T>::value)
    for (const auto& e : v) writeValue<std::remove_cvref_t<decltype(e)>, F>(w, e);
  else
    static_assert(!sizeof(T), "no stored form for this type");
}

// Reads one value in the form writeValue gave it. Name goes along for the message of an ordinal
// that is out of range. String lists have no branch here since they are filled in place; readField
// deals with them.
template <typename T, TextForm F>
T readValue(ParamsReader& r, const char* Name) {
  if constexpr (std::is_same_v<T, bool>)
    return r.flag();
  else if constexpr (std::is_enum_v<T>)
    return static_cast<T>(r.ordinal(lastOrdinal(T{}), Name));
  else if constexpr (std::is_same_v<T, int32_t>)
    return r.i32();
  else if constexpr (std::is_same_v<T, double>)
    return r.f64();
  else if constexpr (std::is_same_v<T, TRGB>)
    return r.rgb();
  else if constexpr (std::is_same_v<T, std::string>)
    return F == TextForm::kWide ? r.wstr() : r.astr();
  else if constexpr (std::is_same_v<T, TVXArrayOfByte>)
    return r.bytes();
  else if constexpr (std::is_same_v<T, ICOSize>) {
    // The two numbers are read in separate statements because their order matters. As arguments of
    // one function call they could be evaluated in either order.
    ICOSize s;
    s.Width = r.i32();
    s.Height = r.i32();
    return s;
  } else if constexpr (IsArray<T>::value) {
    T out{};
    // No element count is in the stream: the length comes from the array type alone. Changing the
    // N of a stored std::array thus changes the layout of the stream and needs a version branch.
    for (auto& e : out) e = readValue<std::remove_cvref_t<decltype(e)>, F>(r, Name);
    return out;
  } else
    static_assert(!sizeof(T), "no stored form for this type");
}

// A whole decimal number, else Default.
int32_t toInt(const std::string& Text, int32_t Default) {
  // Blanks around the number are accepted. The trimmed text is kept in a local because end points
  // into it in the checks that follow.
  const std::string t = Trim(Text);
  if (t.empty()) return Default;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by some
  // earlier call would make a good number look bad.
  errno = 0;
  // Base 10 is fixed: "010" gives 10 and not 8, and "0x10" stops at the x and so ends as Default.
  const long v = std::strtol(t.c_str(), &end, 10);
  // The tests refuse, in turn, a text without digits, trailing characters as in "12px", and values
  // out of range. The comparison with INT32_MIN and INT32_MAX matters where long has 64 bits:
  // there 3000000000 parses without an error and is caught only here.
  if (end == t.c_str() || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return Default;
  return static_cast<int32_t>(v);
}

// The types a key can show as text. For other types, such as arrays, string lists and sizes,
// field() leaves GetText and SetText null even if a key is given.
template <typename T>
constexpr bool kHasText = std::is_same_v<T, bool> || std::is_enum_v<T> || std::is_same_v<T, int32_t> ||
                          std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, TRGB>;

// Enumerations appear as their ordinal and not as a name, which is the form setText parses.
// Doubles use the invariant form, so the text does not depend on the regional settings.
template <typename T>
std::string toText(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return VXBoolToWideStr(v);
  else if constexpr (std::is_enum_v<T>)
    return std::to_string(static_cast<int32_t>(v));
  else if constexpr (std::is_same_v<T, int32_t>)
    return std::to_string(v);
  else if constexpr (std::is_same_v<T, double>)
    return VXFloatToWideStrInvariant(v);
  else if constexpr (std::is_same_v<T, std::string>)
    return v;
  else
    return VXRGBToWideStr(v);
}

// The inverse of toText for types other than enumerations, which setText handles itself because
// they need a range check. ParseDefault applies to numbers only; the bool, text and colour
// branches do not look at it.
template <typename T>
T fromText(const std::string& Text, double ParseDefault, const T& Current) {
  if constexpr (std::is_same_v<T, bool>)
    return VXWideStrToBool(Text);
  else if constexpr (std::is_same_v<T, int32_t>)
    return toInt(Text, static_cast<int32_t>(ParseDefault));
  else if constexpr (std::is_same_v<T, double>)
    return static_cast<double>(VXAnsiStrToFloatDef(Text, ParseDefault));
  else if constexpr (std::is_same_v<T, std::string>)
    return Text;
  else {
    // Starts from the present colour, so what VXWideStrToRGB does not overwrite keeps its value.
    T colour = Current;
    VXWideStrToRGB(Text, colour);
    return colour;
  }
}

// ---- rows ---------------------------------------------------------------------------------------

enum Flags : unsigned {
  // The flags are single bits that the row functions test with &, so they can be joined with | and
  // a new one takes the next free power of two, 16. They are template arguments: each combination
  // gives its own compiled functions and costs no test at run time.
  kPlain = 0,
  // Defaults and copies go through the public setter, so that what the
  // setter keeps in step (the EXIF twin, a viewer's resolution) follows.
  kViaSetter = 1,
  // Stored as UTF-16.
  kWide = 2,
  // The key reads only.
  kReadOnly = 4,
  // The key's text is a date ("yyyy:mm:dd hh:nn:ss"); one that does not
  // parse keeps the value.
  kDateText = 8,
};

// The function behind a row's SetDefault pointer. Rows with NoDefault do not get it, so for them
// the pointer stays null.
template <typename A, typename D, unsigned F>
void setDefault(P& p, const DefaultsSource& d) {
  using T = typename A::Type;
  // With Empty as the default this value is used unchanged: an empty text or array, or a colour of
  // zeros.
  T v{};
  // The cast brings a constant such as 5 or a settings value to the exact type of the field. Empty
  // has no value function, so the call must not be compiled for it.
  if constexpr (!std::is_same_v<D, Empty>) v = static_cast<T>(D::value(d));
  // A string list is emptied and not replaced. Storing v would put a null pointer where the other
  // functions expect a list object.
  if constexpr (std::is_same_v<T, std::unique_ptr<TStringList>>)
    A::ref(p)->Clear();
  else if constexpr ((F & kViaSetter) != 0)
    A::set(p, v);
  else
    A::store(p, v);
}

// Copies one field between two parameter sets. Which rows take part in a copy is decided by the
// row's Copy group and not here.
template <typename A, unsigned F>
void copyFrom(P& dst, const P& src) {
  using T = typename A::Type;
  // Copies the content into the destination's own list. Each parameter set keeps its own object,
  // so a later change to one does not show in the other.
  if constexpr (std::is_same_v<T, std::unique_ptr<TStringList>>)
    A::ref(dst)->Assign(A::get(src).get());
  else if constexpr ((F & kViaSetter) != 0)
    A::set(dst, A::get(src));
  else
    A::store(dst, A::get(src));
}

// Dates need the flag because a date value would otherwise be shown as the plain number it is
// stored as.
template <typename A, unsigned F>
std::string getText(P& p) {
  if constexpr ((F & kDateText) != 0)
    return VXDateTimeToEXIFText(A::get(p));
  else
    return toText(A::get(p));
}

// Writes through A::set with or without kViaSetter, so a key has the same side effects as
// assigning the property in code.
template <typename A, unsigned F>
void setText(P& p, const std::string& Text, double ParseDefault) {
  if constexpr ((F & kDateText) != 0) {
    // Uses the parser for the EXIF date form, the same form that getText puts out, so a text read
    // from the key can be written back.
    const TDateTime d = VXEXIFTextToDateTime(Trim(Text));
    // Zero is taken as the sign of a text that did not parse. The date whose value is 0 therefore
    // cannot be set through a key.
    if (d != 0) A::set(p, d);
  } else if constexpr (std::is_enum_v<typename A::Type>) {
    // An ordinal that names no value is refused: the stream would write it
    // and then refuse to read the whole set back.
    const int32_t ordinal = toInt(Text, static_cast<int32_t>(ParseDefault));
    // Two kinds of bad text end differently. One that is no number has already become ParseDefault
    // and is written if that names a value: "abc" for TIFF_BYTEORDER writes ordinal 1. A number
    // out of range, such as -1, returns here and leaves the field as it was.
    if (ordinal < 0 || ordinal > lastOrdinal(typename A::Type{})) return;
    A::set(p, static_cast<typename A::Type>(ordinal));
  } else {
    // The present value is copied before it is passed on, since fromText needs it as the start for
    // a colour while A::set changes the same field.
    A::set(p, fromText(Text, ParseDefault, typename A::Type(A::get(p))));
  }
}

// Reads the value through the accessor's get, so a property is stored as its getter reports it.
// For DICOM_Compression that is the transfer syntax found in the tags, when it is a known one.
template <typename A, unsigned F>
void writeField(ParamsWriter& w, P& p) {
  // The text form is settled at compile time from the row's flag. readField derives it from the
  // same flag, which keeps the two sides alike.
  constexpr TextForm form = (F & kWide) != 0 ? TextForm::kWide : TextForm::kAnsi;
  writeValue<typename A::Type, form>(w, A::get(p));
}

// Restores one field. Name is used for error texts only; the stream itself holds no names to
// compare it with.
template <typename A, unsigned F>
void readField(ParamsReader& r, P& p, const char* Name) {
  constexpr TextForm form = (F & kWide) != 0 ? TextForm::kWide : TextForm::kAnsi;
  using T = typename A::Type;
  // A list is loaded into the existing object, as a unique_ptr cannot be returned from readValue
  // and assigned through the copying store.
  if constexpr (std::is_same_v<T, std::unique_ptr<TStringList>>)
    r.list(A::ref(p).get());
  else
    A::store(p, readValue<T, form>(r, Name));
}

// Short names to keep the table readable. Rows that share a field with another row carry kNone:
// TIFF_ImageIndex, for example, writes the fImageIndex that the ImageIndex row already copies.
constexpr CopyGroup kNone = CopyGroup::kNone;
constexpr CopyGroup kFull = CopyGroup::kFull;
constexpr CopyGroup kCompression = CopyGroup::kWithCompression;

// A field: stored from version Since (kNotStored: not stored), copied by
// the copies of group Copy, set to D by SetDefaultParams, reachable through
// Key (nullptr: none) with ParseDefault for a text that does not parse.
template <typename A, typename D, unsigned F = kPlain>
constexpr IOParamsField field(const char* Name, const char* Key, int16_t Since, CopyGroup Copy,
                              double ParseDefault = 0) {
  using T = typename A::Type;
  // The initialiser goes by position: after ParseDefault come SetDefault, CopyFrom, GetText,
  // SetText, Write and Read. The rows written out by hand further down follow the same order, so a
  // member inserted in the struct has to be inserted in them too.
  IOParamsField f{Name, Key, Since, Copy, ParseDefault, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // A null pointer is how a row says that applying the defaults leaves it alone, so whoever walks
  // the table has to test for null first.
  if constexpr (!std::is_same_v<D, NoDefault>) f.SetDefault = &setDefault<A, D, F>;
  // Filled in for rows of group kNone as well. The pointer being set does not mean the field is
  // copied; the group decides that.
  f.CopyFrom = &copyFrom<A, F>;
  // Compile-time and run-time tests are nested on purpose: the type decides whether getText and
  // setText can be compiled, while the key is an ordinary argument and can only be tested inside.
  if constexpr (kHasText<T>) {
    if (Key != nullptr) {
      f.GetText = &getText<A, F>;
      // A read-only key has GetText but a null SetText, as with FILENAME and GIF_IMAGECOUNT.
      if ((F & kReadOnly) == 0) f.SetText = &setText<A, F>;
    }
  }
  if constexpr (kStorable<T>) {
    // A negative Since marks a row that the field stream leaves out, and Write and Read then stay
    // null. Version 0 is a real version, hence >= and not >.
    if (Since >= 0) {
      f.Write = &writeField<A, F>;
      f.Read = &readField<A, F>;
    }
  } else if (Since >= 0) {
    // The table is constexpr, so reaching this throw is a compile error and not an exception at
    // run time. It catches a row that is given a version although its type has no branch in
    // writeValue.
    throw "a stored field needs a stored form for its type";
  }
  // The finished row is a plain value of function pointers and constants, which lets the whole
  // table be built by the compiler.
  return f;
}

// A key of the EXIF group: the group keeps its own defaults and copies and
// travels in the metadata directory of the stream.
template <typename A>
constexpr IOParamsField keyed(const char* Name, const char* Key, double ParseDefault) {
  // ParseDefault has no default argument here, so each EXIF row states what a text that is no
  // number writes. It is 0 for many, -1 or -1000 for others.
  return field<A, NoDefault>(Name, Key, kInMetadataDirectory, kNone, ParseDefault);
}

// A row whose stream form is written out by hand.
constexpr IOParamsField storedAs(IOParamsField f, void (*Write)(ParamsWriter&, P&),
                                 void (*Read)(ParamsReader&, P&, const char*)) {
  // Replaces the two stream functions after field() has filled in the rest, so name, key, default
  // and copy group are still made the usual way. Both are replaced together because a custom
  // writer needs the matching reader.
  f.Write = Write;
  f.Read = Read;
  return f;
}

}  // namespace

// ---- the table ------------------------------------------------------------------------------------

std::span<const IOParamsField> IOParamsFieldTable::rows() noexcept {
  using S = TVXVarnexaGlobalSettings;
  using Def = TIOParamDefaults;
  // Constexpr so that it can be given to Const as a template argument. With three equal parts the
  // member order of TRGB makes no difference.
  constexpr TRGB kWhite{255, 255, 255};

  // The owned objects: each with its own stream form.
  constexpr IOParamsField kColorMap{
      "ColorMap", "COLORMAPCOUNT", 0, kFull, 0,
      [](P& p, const DefaultsSource&) { p.FreeColorMap(); },
      [](P& d, const P& s) { d.fColorMap = s.fColorMap; },
      [](P& p) { return std::to_string(p.ColorMapCount()); },
      nullptr,
      [](ParamsWriter& w, P& p) {
        // The count goes first because the reader needs it to know how many colours follow. It has
        // to equal the number of entries in fColorMap, which the loop writes out. The key of this
        // row shows the same count and, with a null SetText, cannot be written.
        w.i32(p.ColorMapCount());
        for (const TRGB& c : p.fColorMap) w.rgb(c);
      },
      [](ParamsReader& r, P& p, const char*) {
        // The count is checked by hand since it is multiplied before it reaches block().
        const int32_t colours = r.i32();
        // The upper limit also keeps the product with 3 small: 65536 colours need 196608 bytes,
        // far inside 32 bits. An unchecked count could overflow there.
        if (colours < 0 || colours > 65536)
          paramsStreamMalformed("the colour map count " + std::to_string(colours) + " is outside 0 to 65536");
        // The whole map is fetched before the old one is cleared, so a stream that ends early
        // throws and leaves the present colours in place.
        const TVXArrayOfByte map = r.block(colours * 3, "the colour map");
        p.fColorMap.clear();
        // Colour i takes the bytes 3i to 3i + 2; the third colour, i = 2, uses bytes 6, 7 and 8.
        // They fill TRGB in the same order as ParamsReader::rgb.
        for (std::size_t i = 0; i < static_cast<std::size_t>(colours); ++i)
          p.fColorMap.push_back(TRGB{map[3 * i], map[3 * i + 1], map[3 * i + 2]});
      }};
  // The list object is used without a null test, so the parameter set must hold one from the
  // start. Default, copy and load act on its content and do not replace the object.
  constexpr IOParamsField kMarkerList{
      "JPEG_MarkerList", nullptr, 4, kFull, 0,
      [](P& p, const DefaultsSource&) { p.fJPEG_MarkerList->Clear(); },
      [](P& d, const P& s) { d.fJPEG_MarkerList->Assign(s.fJPEG_MarkerList.get()); },
      nullptr, nullptr,
      [](ParamsWriter& w, P& p) { p.fJPEG_MarkerList->SaveToStream(&w.stream()); },
      [](ParamsReader& r, P& p, const char*) { p.fJPEG_MarkerList->LoadFromStream(&r.stream()); }};
  // The tag tree exists only once someone asks for it, so a null fDICOM_Tags means no tags. The
  // default returns to that state instead of keeping an empty tree.
  constexpr IOParamsField kDicomTags{
      "DICOM_Tags", nullptr, 37, kFull, 0,
      [](P& p, const DefaultsSource&) { p.fDICOM_Tags.reset(); },
      [](P& d, const P& s) {
        // Both cases are needed: a source without tags has to take the tags away from the
        // destination, or the copy would keep the old ones. Testing the field and not calling
        // DICOM_Tags() avoids creating a tree in the source, which is const.
        if (s.fDICOM_Tags)
          d.copyDicomTags(*s.fDICOM_Tags);
        else
          d.fDICOM_Tags.reset();
      },
      nullptr, nullptr,
      [](ParamsWriter& w, P& p) { p.DICOM_Tags()->SaveToStream(&w.stream()); },
      [](ParamsReader& r, P& p, const char*) {
        // DICOM_Tags() creates a missing tree with a transfer syntax tag already in it. Clearing
        // first makes sure that what remains after the load comes from the stream. The writer uses
        // the same getter, so writing a set without tags creates its tree.
        p.DICOM_Tags()->Clear();
        p.DICOM_Tags()->LoadFromStream(&r.stream());
      }};
  // Like the marker list, this object is expected to be there at all times and has its content
  // cleared, assigned or loaded in place.
  constexpr IOParamsField kIPTC{
      "IPTC_Info", nullptr, 4, kFull, 0,
      [](P& p, const DefaultsSource&) { p.fIPTC_Info->Clear(); },
      [](P& d, const P& s) { d.fIPTC_Info->Assign(s.fIPTC_Info.get()); },
      nullptr, nullptr,
      [](ParamsWriter& w, P& p) { p.fIPTC_Info->SaveToStream(&w.stream()); },
      [](ParamsReader& r, P& p, const char*) { p.fIPTC_Info->LoadFromStream(&r.stream()); }};
  // Created on demand, as the DICOM tags are: the default drops the object. Writing goes through
  // the getter, because a row stored at this version must put something in the stream even when no
  // annotation was set.
  constexpr IOParamsField kImagingAnnot{
      "ImagingAnnot", nullptr, 13, kFull, 0,
      [](P& p, const DefaultsSource&) { p.fImagingAnnot.reset(); },
      [](P& d, const P& s) {
        // The field is tested in the source and the getter is called on the destination, so the
        // object is created only where it is going to be filled.
        if (s.fImagingAnnot)
          d.ImagingAnnot()->Assign(s.fImagingAnnot.get());
        else
          d.fImagingAnnot.reset();
      },
      nullptr, nullptr,
      [](ParamsWriter& w, P& p) { p.ImagingAnnot()->SaveToStream(&w.stream()); },
      [](ParamsReader& r, P& p, const char*) { p.ImagingAnnot()->LoadFromStream(&r.stream()); }};
  // In contrast to ImagingAnnot this one is not created on demand; the field is used directly and
  // its content is cleared in place.
  constexpr IOParamsField kVarnexaAnnot{
      "VarnexaAnnot", nullptr, 51, kFull, 0,
      [](P& p, const DefaultsSource&) { p.fVarnexaAnnot->Clear(); },
      [](P& d, const P& s) { d.fVarnexaAnnot->Assign(s.fVarnexaAnnot.get()); },
      nullptr, nullptr,
      [](ParamsWriter& w, P& p) { p.fVarnexaAnnot->SaveToStream(&w.stream()); },
      [](ParamsReader& r, P& p, const char*) { p.fVarnexaAnnot->LoadFromStream(&r.stream()); }};
  // The three profiles, each created by its getter on first use.
#define VX_PROFILE_ROW(Name, Since)                                                       \
  IOParamsField {                                                                          \
    #Name, nullptr, Since, kFull, 0, [](P& p, const DefaultsSource&) { p.f##Name.reset(); }, \
        [](P& d, const P& s) {                                                             \
          if (s.f##Name)                                                                   \
            d.Name()->Assign(s.f##Name.get());                                             \
          else                                                                             \
            d.f##Name.reset();                                                             \
        },                                                                                 \
        nullptr, nullptr, [](ParamsWriter& w, P& p) { p.Name()->SaveToStream(&w.stream(), false); }, \
        [](ParamsReader& r, P& p, const char*) { r.profile(*p.Name()); }                   \
  }
  // The macro forms both names from one word: InputICCProfile for the getter and fInputICCProfile
  // for the field. A renamed getter therefore needs its field renamed with it.
  constexpr IOParamsField kInputProfile = VX_PROFILE_ROW(InputICCProfile, 17);
  constexpr IOParamsField kOutputProfile = VX_PROFILE_ROW(OutputICCProfile, 17);
  // Stored from version 33, later than the other two from 17. A stream written as version 20 holds
  // the input and output profiles and leaves this one out.
  constexpr IOParamsField kDefaultProfile = VX_PROFILE_ROW(DefaultICCProfile, 33);
#undef VX_PROFILE_ROW

  // Fields with an older stored form.
  constexpr auto fileTypeW = [](ParamsWriter& w, P& p) {
    // Four bytes from version 2 on, a single byte before. The reader has to switch at the same
    // version, or the fields after the file type are read from the wrong place.
    if (w.version() >= 2)
      w.i32(p.FileType);
    else
      w.u8(static_cast<uint8_t>(p.FileType));
  };
  // has(2) is the reader's side of the version test in the writer, and both branches end in the
  // same 32-bit field.
  constexpr auto fileTypeR = [](ParamsReader& r, P& p, const char*) { p.FileType = r.has(2) ? r.i32() : r.u8(); };
  // The first version stored two numbers of its own in place of the ICO and
  // CUR indexes (and the hot spot): they are passed over.
  constexpr auto icoIndexW = [](ParamsWriter& w, P& p) {
    // Serves both the ICO and the CUR row. In version 0 the index is written as 0 and line two
    // adds another 0, eight bytes in all; from version 1 on it is a single number of four bytes.
    w.i32(w.version() >= 1 ? p.fImageIndex : 0);
    if (w.version() < 1) w.i32(0);
  };
  constexpr auto icoIndexR = [](ParamsReader& r, P& p, const char*) {
    // An old stream still has to be advanced by the two numbers, although their values are
    // dropped. Leaving out either read would put the following fields four bytes off.
    if (!r.has(1)) {
      r.i32();
      r.i32();
      p.fImageIndex = 0;
      return;
    }
    // The ICO, CUR, TIFF, GIF, DCX and general index rows share fImageIndex. Whichever of them is
    // read last decides the value.
    p.fImageIndex = r.i32();
  };
  // Differs from the ICO reader only for version 0, where it also sets the hot spot. The hot spot
  // rows are stored from version 1, so such a stream has nothing for them and old values would
  // otherwise remain.
  constexpr auto curIndexR = [](ParamsReader& r, P& p, const char*) {
    if (!r.has(1)) {
      r.i32();
      r.i32();
      p.fImageIndex = 0;
      p.CUR_XHotSpot = 0;
      p.CUR_YHotSpot = 0;
      return;
    }
    // From version 1 on the hot spot follows in rows of its own, so the index is all there is to
    // read here.
    p.fImageIndex = r.i32();
  };
  // Before version 45 the frame delays were whole milliseconds.
  constexpr auto aviDelayW = [](ParamsWriter& w, P& p) {
    // The older form drops the fraction: a delay of 33.4 is written as 33. Writing for version 44
    // and reading back can thus change the value, while version 45 keeps it exactly.
    if (w.version() >= 45)
      w.f64(p.AVI_FrameDelayTime);
    else
      w.i32(static_cast<int32_t>(p.AVI_FrameDelayTime));
  };
  constexpr auto aviDelayR = [](ParamsReader& r, P& p, const char*) {
    // The integer and the double differ in size, four bytes against eight, so choosing the wrong
    // branch would spoil this field and those after it.
    p.AVI_FrameDelayTime = r.has(45) ? r.f64() : static_cast<double>(r.i32());
  };
  // The same two forms as the AVI delay, for a field of its own. The row has no default and group
  // kNone, so the stream and the key are the ways it changes through this table.
  constexpr auto mediaDelayW = [](ParamsWriter& w, P& p) {
    if (w.version() >= 45)
      w.f64(p.MEDIAFILE_FrameDelayTime);
    else
      w.i32(static_cast<int32_t>(p.MEDIAFILE_FrameDelayTime));
  };
  constexpr auto mediaDelayR = [](ParamsReader& r, P& p, const char*) {
    // Has to switch at version 45 exactly as mediaDelayW does.
    p.MEDIAFILE_FrameDelayTime = r.has(45) ? r.f64() : static_cast<double>(r.i32());
  };

  // field<how it is reached, its default, flags>(name, key, stored since,
  // copy group[, what a text that does not parse writes]). The rows of a
  // stored field stand in the stream's order; a row that is not stored
  // (kNotStored) or travels in the metadata directory (kInMetadataDirectory)
  // stands among its group.
  static constexpr IOParamsField kRows[] = {
      // ---- common ----
      field<Member<&P::FileName>, Empty, kReadOnly>("FileName", "FILENAME", 0, kFull),
      storedAs(field<Member<&P::FileType>, Const<0>, kReadOnly>
          ("FileType", "FILETYPE", 0, kFull), fileTypeW, fileTypeR),
      field<Member<&P::BitsPerSample>, Const<8>>("BitsPerSample", "BITSPERSAMPLE", 0, kCompression, 8),
      field<Member<&P::SamplesPerPixel>, Const<3>>("SamplesPerPixel", "SAMPLESPERPIXEL", 0, kCompression, 8),
      // The size comes from the attached image (SetDefaultParams).
      field<Member<&P::Width>, NoDefault>("Width", "WIDTH", 0, kFull, 1),
      field<Member<&P::Height>, NoDefault>("Height", "HEIGHT", 0, kFull, 1),
      field<Prop<&P::DpiX, &P::SetDpiX, &P::fDpiX>, FromSettings<&S::DefaultDPIX>, kViaSetter>
          ("DpiX", "DPIX", 0, kFull, 1),
      field<Prop<&P::DpiY, &P::SetDpiY, &P::fDpiY>, FromSettings<&S::DefaultDPIY>, kViaSetter>
          ("DpiY", "DPIY", 0, kFull, 1),
      kColorMap,
      field<Prop<&P::ImageIndex, &P::SetImageIndex, &P::fImageIndex>, Const<0>>("ImageIndex", "IMAGEINDEX", 25, kFull),
      field<Prop<&P::ImageCount, &P::SetImageCount, &P::fImageCount>, Const<0>>("ImageCount", "IMAGECOUNT", 25, kFull),
      field<Prop<&P::GetThumbnail, &P::SetGetThumbnail, &P::fGetThumbnail>, Const<false>>
          ("GetThumbnail", "GETTHUMBNAIL", 25, kFull),
      field<Member<&P::GetMetaData>, Const<true>>("GetMetaData", "GETMETADATA", 80, kFull),
      field<Prop<&P::EnableAdjustOrientation, &P::SetEnableAdjustOrientation, &P::fEnableAdjustOrientation>,
            FromDefaults<&Def::EnableAdjustOrientation>>
          ("EnableAdjustOrientation", "ENABLEADJUSTORIENTATION", 38, kFull),
      field<Member<&P::IsResource>, Const<false>>("IsResource", "ISRESOURCE", 44, kFull),
      field<Member<&P::NativePixelFormat>, Const<false>>("NativePixelFormat", "ISNATIVEPIXELFORMAT", kNotStored, kFull),
      field<Prop<&P::XMP_Info, &P::SetXMP_Info, &P::fXMP_Info>, Empty>
          ("XMP_Info", "XMP_INFO", kInMetadataDirectory, kFull),

      // ---- TIFF ----
      field<Member<&P::TIFF_Compression>, Const<ioTIFF_UNCOMPRESSED>>
          ("TIFF_Compression", "TIFF_COMPRESSION", 0, kCompression),
      field<Prop<&P::TIFF_ImageIndex, &P::SetTIFF_ImageIndex, &P::fImageIndex>, NoDefault>
          ("TIFF_ImageIndex", "TIFF_IMAGEINDEX", 0, kNone),
      field<Member<&P::TIFF_PhotometInterpret>, Const<ioTIFF_RGB>>
          ("TIFF_PhotometInterpret", "TIFF_PHOTOMETINTEPRET", 0, kCompression),
      field<Member<&P::TIFF_PlanarConf>, Const<1>>("TIFF_PlanarConf", "TIFF_PLANARCONF", 0, kCompression),
      field<Member<&P::TIFF_NewSubfileType>, Const<0>>("TIFF_NewSubfileType", "TIFF_NEWSUBFILETYPE", 47, kFull),
      field<Member<&P::TIFF_XPos>, Const<0>>("TIFF_XPos", "TIFF_XPOS", 0, kFull),
      field<Member<&P::TIFF_YPos>, Const<0>>("TIFF_YPos", "TIFF_YPOS", 0, kFull),
      field<Member<&P::TIFF_DocumentName>, Empty>("TIFF_DocumentName", "TIFF_DOCUMENTNAME", 0, kFull),
      field<Member<&P::TIFF_ImageDescription>, Empty>("TIFF_ImageDescription", "TIFF_IMAGEDESCRIPTION", 0, kFull),
      field<Member<&P::TIFF_PageName>, Empty>("TIFF_PageName", "TIFF_PAGENAME", 0, kFull),
      field<Member<&P::TIFF_PageNumber>, Const<-1>>("TIFF_PageNumber", "TIFF_PAGENUMBER", 0, kFull),
      field<Member<&P::TIFF_PageCount>, Const<-1>>("TIFF_PageCount", "TIFF_PAGECOUNT", 0, kFull),
      field<Prop<&P::TIFF_ImageCount, &P::SetTIFF_ImageCount, &P::fImageCount>, NoDefault, kReadOnly>
          ("TIFF_ImageCount", "TIFF_IMAGECOUNT", 4, kNone),
      field<Prop<&P::TIFF_Orientation, &P::SetTIFF_Orientation, &P::fTIFF_Orientation>, Const<1>, kViaSetter>
          ("TIFF_Orientation", "TIFF_ORIENTATION", 6, kCompression, 1),
      field<Member<&P::TIFF_JPEGQuality>, FromDefaults<&Def::JPEG_Quality>>
          ("TIFF_JPEGQuality", "TIFF_JPEGQUALITY", 10, kCompression),
      field<Member<&P::TIFF_JPEGColorSpace>, Const<ioJPEG_YCbCr>>
          ("TIFF_JPEGColorSpace", "TIFF_JPEGCOLORSPACE", 16, kCompression),
      field<Member<&P::TIFF_FillOrder>, Const<1>>("TIFF_FillOrder", "TIFF_FILLORDER", 26, kCompression, 1),
      field<Member<&P::TIFF_ZIPCompression>, Const<1>>("TIFF_ZIPCompression", "TIFF_ZIPCOMPRESSION", 30, kCompression),
      field<Member<&P::TIFF_SubIndex>, Const<-1>>("TIFF_SubIndex", "TIFF_SUBINDEX", 31, kFull),
      field<Member<&P::TIFF_ByteOrder>, Const<ioLittleEndian>>("TIFF_ByteOrder", "TIFF_BYTEORDER", 32, kFull, 1),
      field<Member<&P::TIFF_GetTile>, Const<-1>>("TIFF_GetTile", "TIFF_GETTILE", 40, kFull, -1),
      field<Member<&P::TIFF_StripCount>, Const<0>>("TIFF_StripCount", "TIFF_STRIPCOUNT", 46, kCompression),
      field<Member<&P::TIFF_BigTIFF>, Const<false>>("TIFF_BigTIFF", nullptr, 51, kFull),
      field<Member<&P::TIFF_Normalize32fImages>, Const<true>>("TIFF_Normalize32fImages", nullptr, 90, kCompression),
      field<Member<&P::TIFF_PhotoshopImageResources>, Empty>("TIFF_PhotoshopImageResources", nullptr, 50, kFull),
      field<Member<&P::TIFF_PhotoshopImageSourceData>, Empty>("TIFF_PhotoshopImageSourceData", nullptr, 50, kFull),
      field<Member<&P::TIFF_EnableAdjustOrientation>, FromDefaults<&Def::EnableAdjustOrientation>>
          ("TIFF_EnableAdjustOrientation", "TIFF_ENABLEADJUSTORIENTATION", kNotStored, kCompression),
      field<Member<&P::TIFF_LZWDecompFunc>, FromSettings<&S::DefTIFF_LZWDECOMPFUNC>>
          ("TIFF_LZWDecompFunc", nullptr, kNotStored, kCompression),
      field<Member<&P::TIFF_LZWCompFunc>, FromSettings<&S::DefTIFF_LZWCOMPFUNC>>
          ("TIFF_LZWCompFunc", nullptr, kNotStored, kCompression),

      // ---- GIF ----
      field<Member<&P::GIF_Version>, Str<"GIF89a">>("GIF_Version", "GIF_VERSION", 0, kFull),
      field<Prop<&P::GIF_ImageIndex, &P::SetGIF_ImageIndex, &P::fImageIndex>, NoDefault>
          ("GIF_ImageIndex", "GIF_IMAGEINDEX", 0, kNone),
      field<Member<&P::GIF_XPos>, Const<0>>("GIF_XPos", "GIF_XPOS", 0, kFull),
      field<Member<&P::GIF_YPos>, Const<0>>("GIF_YPos", "GIF_YPOS", 0, kFull),
      field<Member<&P::GIF_DelayTime>, Const<0>>("GIF_DelayTime", "GIF_DELAYTIME", 0, kFull),
      field<Member<&P::GIF_FlagTranspColor>, Const<false>>("GIF_FlagTranspColor", "GIF_TRANSPARENT", 0, kFull),
      field<Member<&P::GIF_TranspColor>, Empty>("GIF_TranspColor", "GIF_TRANSPCOLOR", 0, kFull),
      field<Member<&P::GIF_Interlaced>, Const<false>>("GIF_Interlaced", "GIF_INTERLACED", 0, kCompression),
      field<Member<&P::GIF_WinWidth>, Const<0>>("GIF_WinWidth", "GIF_WINWIDTH", 0, kFull),
      field<Member<&P::GIF_WinHeight>, Const<0>>("GIF_WinHeight", "GIF_WINHEIGHT", 0, kFull),
      field<Member<&P::GIF_Background>, Empty>("GIF_Background", "GIF_BACKGROUND", 0, kFull),
      field<Member<&P::GIF_Ratio>, Const<0>>("GIF_Ratio", "GIF_RATIO", 0, kFull),
      field<Prop<&P::GIF_ImageCount, &P::SetGIF_ImageCount, &P::fImageCount>, NoDefault, kReadOnly>
          ("GIF_ImageCount", "GIF_IMAGECOUNT", 4, kNone),
      field<Member<&P::fGIF_Comments>, Empty>("GIF_Comments", nullptr, 9, kFull),
      field<Member<&P::GIF_Action>, Const<ioGIF_DrawBackground>>("GIF_Action", nullptr, 12, kFull),
      field<Member<&P::GIF_RAWLoad>, Const<false>>("GIF_RAWLoad", nullptr, 49, kFull),
      field<Member<&P::GIF_LZWDecompFunc>, FromSettings<&S::DefGIF_LZWDECOMPFUNC>>
          ("GIF_LZWDecompFunc", nullptr, kNotStored, kCompression),
      field<Member<&P::GIF_LZWCompFunc>, FromSettings<&S::DefGIF_LZWCOMPFUNC>>
          ("GIF_LZWCompFunc", nullptr, kNotStored, kCompression),

      // ---- JPEG ----
      field<Member<&P::JPEG_ColorSpace>, Const<ioJPEG_YCbCr>>("JPEG_ColorSpace", "JPEG_COLORSPACE", 0, kCompression),
      field<Member<&P::JPEG_Quality>, FromDefaults<&Def::JPEG_Quality>>
          ("JPEG_Quality", "JPEG_QUALITY", 0, kCompression),
      field<Member<&P::JPEG_DCTMethod>, FromDefaults<&Def::JPEG_DCTMethod>>
          ("JPEG_DCTMethod", "JPEG_DCTMETHOD", 0, kCompression),
      field<Member<&P::JPEG_OptimalHuffman>, Const<false>>
          ("JPEG_OptimalHuffman", "JPEG_OPTIMALHUFFMAN", 0, kCompression),
      field<Member<&P::JPEG_Smooth>, Const<0>>("JPEG_Smooth", "JPEG_SMOOTH", 0, kCompression),
      field<Member<&P::JPEG_Progressive>, Const<false>>("JPEG_Progressive", "JPEG_PROGRESSIVE", 0, kCompression),
      field<Member<&P::JPEG_Scale>, FromDefaults<&Def::JPEG_Scale>>("JPEG_Scale", "JPEG_SCALE", 1, kFull),
      kMarkerList,
      field<Member<&P::OriginalWidth>, Const<0>>("OriginalWidth", "ORIGINALWIDTH", 7, kFull),
      field<Member<&P::OriginalHeight>, Const<0>>("OriginalHeight", "ORIGINALHEIGHT", 7, kFull),
      field<Prop<&P::JPEG_OriginalWidth, &P::SetJPEG_OriginalWidth>, NoDefault>
          ("JPEG_OriginalWidth", "JPEG_ORIGINALWIDTH", kNotStored, kNone),
      field<Prop<&P::JPEG_OriginalHeight, &P::SetJPEG_OriginalHeight>, NoDefault>
          ("JPEG_OriginalHeight", "JPEG_ORIGINALHEIGHT", kNotStored, kNone),
      field<Member<&P::JPEG_EnableAdjustOrientation>, FromDefaults<&Def::EnableAdjustOrientation>>
          ("JPEG_EnableAdjustOrientation", "JPEG_ENABLEADJUSTORIENTATION", 20, kFull),
      field<Prop<&P::JPEG_GetExifThumbnail, &P::SetJPEG_GetExifThumbnail, &P::fJPEG_GetExifThumbnail>, Const<false>>
          ("JPEG_GetExifThumbnail", "JPEG_GETEXIFTHUMBNAIL", 20, kFull),
      field<Member<&P::JPEG_CromaSubsampling>, Const<ioJPEG_HIGH>>
          ("JPEG_CromaSubsampling", "JPEG_CROMASUBSAMPLING", 39, kCompression, 1),
      field<Member<&P::JPEG_Scale_Used>, Const<1>>("JPEG_Scale_Used", "JPEG_SCALE_USED", kNotStored, kFull),
      // Warnings of the last load: kept by SetDefaultParams and Assign.
      field<Member<&P::JPEG_WarningTot>, NoDefault>("JPEG_WarningTot", "JPEG_WARNINGTOT", kNotStored, kNone),
      field<Member<&P::JPEG_WarningCode>, NoDefault>("JPEG_WarningCode", "JPEG_WARNINGCODE", kNotStored, kNone),

      // ---- JPEG 2000 ----
      field<Member<&P::J2000_ColorSpace>, Const<ioJ2000_RGB>>("J2000_ColorSpace", "J2000_COLORSPACE", 8, kCompression),
      field<Member<&P::J2000_Rate>, Const<0.95>>("J2000_Rate", "J2000_RATE", 8, kCompression),
      field<Member<&P::J2000_ScalableBy>, Const<ioJ2000_Rate>>("J2000_ScalableBy", "J2000_SCALABLEBY", 8, kCompression),
      field<Member<&P::J2000_SubSamplingH>, Const<1>>("J2000_SubSamplingH", nullptr, 83, kCompression),
      field<Member<&P::J2000_SubSamplingV>, Const<1>>("J2000_SubSamplingV", nullptr, 83, kCompression),
      field<Member<&P::J2000_Reduce>, Const<0>>("J2000_Reduce", nullptr, 83, kCompression),
      field<Member<&P::J2000_Quality>, Const<100.0>>("J2000_Quality", nullptr, 83, kCompression),

      // ---- PCX, BMP ----
      field<Member<&P::PCX_Version>, Const<5>>("PCX_Version", "PCX_VERSION", 0, kCompression),
      field<Member<&P::PCX_Compression>, Const<ioPCX_RLE>>("PCX_Compression", "PCX_COMPRESSION", 0, kCompression),
      field<Member<&P::BMP_Version>, Const<ioBMP_BM3>>("BMP_Version", "BMP_VERSION", 0, kCompression),
      field<Member<&P::BMP_Compression>, Const<ioBMP_UNCOMPRESSED>>
          ("BMP_Compression", "BMP_COMPRESSION", 0, kCompression),
      field<Member<&P::BMP_HandleTransparency>, Const<false>>
          ("BMP_HandleTransparency", "BMP_HANDLETRANSPARENCY", 28, kCompression),

      // ---- ICO, CUR ----
      storedAs(field<Prop<&P::ICO_ImageIndex, &P::SetICO_ImageIndex, &P::fImageIndex>, NoDefault>
          ("ICO_ImageIndex", "ICO_IMAGEINDEX", 0, kNone), icoIndexW, icoIndexR),
      field<Member<&P::ICO_Background>, Const<kWhite>>("ICO_Background", "ICO_BACKGROUND", 3, kFull),
      field<Member<&P::ICO_Sizes>, Empty>("ICO_Sizes", nullptr, 11, kFull),
      field<Member<&P::ICO_BitCount>, OneEightBitIcon>("ICO_BitCount", nullptr, 11, kFull),
      field<Member<&P::ICO_Format>, Const<vxifICO>>("ICO_Format", nullptr, 87, kCompression),
      storedAs(field<Prop<&P::CUR_ImageIndex, &P::SetCUR_ImageIndex, &P::fImageIndex>, NoDefault>
          ("CUR_ImageIndex", "CUR_IMAGEINDEX", 0, kNone), icoIndexW, curIndexR),
      field<Member<&P::CUR_XHotSpot>, Const<0>>("CUR_XHotSpot", "CUR_XHOTSPOT", 1, kFull),
      field<Member<&P::CUR_YHotSpot>, Const<0>>("CUR_YHotSpot", "CUR_YHOTSPOT", 1, kFull),
      field<Member<&P::CUR_Background>, Const<kWhite>>("CUR_Background", "CUR_BACKGROUND", 3, kFull),

      // ---- PNG ----
      field<Member<&P::PNG_Interlaced>, Const<false>>("PNG_Interlaced", "PNG_INTERLACED", 0, kCompression),
      field<Member<&P::PNG_Background>, Empty>("PNG_Background", "PNG_BACKGROUND", 0, kFull),
      field<Member<&P::PNG_Filter>, Const<ioPNG_FILTER_NONE>>("PNG_Filter", "PNG_FILTER", 0, kCompression),
      field<Member<&P::PNG_Compression>, Const<5>>("PNG_Compression", "PNG_COMPRESSION", 0, kCompression, 1),
      field<Member<&P::fPNG_TextKeys>, Empty>("PNG_TextKeys", nullptr, 23, kFull),
      field<Member<&P::fPNG_TextValues>, Empty>("PNG_TextValues", nullptr, 23, kFull),

      // ---- DICOM ----
      kDicomTags,
      field<Member<&P::DICOM_WindowCenterOffset>, Const<0.0>>("DICOM_WindowCenterOffset", nullptr, 48, kFull),
      field<Member<&P::DICOM_Range>, FromDefaults<&Def::DICOM_Range>>("DICOM_Range", nullptr, 48, kCompression),
      // After the tags: the compression is read and copied through its
      // setter, which writes the transfer syntax of the tags just taken.
      field<Prop<&P::DICOM_Compression, &P::SetDICOM_Compression>, Const<vxdcUncompressed>>
          ("DICOM_Compression", nullptr, 50, kCompression),
      field<Member<&P::DICOM_JPEGQuality>, FromDefaults<&Def::JPEG_Quality>>
          ("DICOM_JPEGQuality", nullptr, 50, kCompression),
      field<Member<&P::DICOM_J2000Rate>, Const<0.07>>("DICOM_J2000Rate", nullptr, 50, kCompression),
      field<Member<&P::DICOM_RescaleIntercept>, Const<0.0>>("DICOM_RescaleIntercept", nullptr, 52, kFull),
      field<Member<&P::DICOM_RescaleSlope>, Const<1.0>>("DICOM_RescaleSlope", nullptr, 52, kFull),
      field<Member<&P::DICOM_WindowCenter>, Const<0.0>>("DICOM_WindowCenter", nullptr, 62, kFull),
      field<Member<&P::DICOM_WindowWidth>, Const<0.0>>("DICOM_WindowWidth", nullptr, 62, kFull),
      field<Member<&P::DICOM_ContainsImage>, Const<true>>("DICOM_ContainsImage", nullptr, 91, kFull),

      // ---- PSD, HD Photo ----
      field<Member<&P::PSD_LoadLayers>, FromDefaults<&Def::PSD_LoadLayers>>
          ("PSD_LoadLayers", "PSD_LOADLAYERS", 27, kFull),
      field<Member<&P::PSD_ReplaceLayers>, Const<true>>("PSD_ReplaceLayers", "PSD_REPLACELAYERS", 34, kFull),
      field<Member<&P::PSD_HasPremultipliedAlpha>, Const<false>>
          ("PSD_HasPremultipliedAlpha", "PSD_HASPREMULTIPLIEDALPHA", 36, kFull),
      field<Member<&P::PSD_LargeDocumentFormat>, Const<false>>("PSD_LargeDocumentFormat", nullptr, 51, kCompression),
      field<Member<&P::PSD_SelectLayer>, Empty>("PSD_SelectLayer", nullptr, 51, kFull),
      field<Member<&P::PSD_HasMergedImage>, Const<true>>("PSD_HasMergedImage", "PSD_HASMERGEDIMAGE", 76, kFull),
      field<Member<&P::HDP_ImageQuality>, Const<0.9>>("HDP_ImageQuality", "HDP_IMAGEQUALITY", 41, kCompression, 0.9),
      field<Member<&P::HDP_Lossless>, Const<false>>("HDP_Lossless", "HDP_LOSSLESS", 41, kCompression),

      // ---- TGA ----
      field<Member<&P::TGA_XPos>, Const<0>>("TGA_XPos", "TGA_XPOS", 3, kFull),
      field<Member<&P::TGA_YPos>, Const<0>>("TGA_YPos", "TGA_YPOS", 3, kFull),
      field<Member<&P::TGA_Compressed>, Const<true>>("TGA_Compressed", "TGA_COMPRESSED", 3, kCompression),
      field<Member<&P::TGA_Descriptor>, Empty>("TGA_Descriptor", "TGA_DESCRIPTOR", 3, kFull),
      field<Member<&P::TGA_Author>, Empty>("TGA_Author", "TGA_AUTHOR", 3, kFull),
      field<Member<&P::TGA_Date>, Today, kDateText>("TGA_Date", "TGA_DATE", 3, kFull),
      field<Member<&P::TGA_ImageName>, Empty>("TGA_ImageName", "TGA_IMAGENAME", 3, kFull),
      field<Member<&P::TGA_Background>, Empty>("TGA_Background", "TGA_BACKGROUND", 3, kFull),
      field<Member<&P::TGA_AspectRatio>, Const<1.0>>("TGA_AspectRatio", "TGA_ASPECTRATIO", 3, kFull),
      field<Member<&P::TGA_Gamma>, Const<2.2>>("TGA_Gamma", "TGA_GAMMA", 3, kFull),
      field<Member<&P::TGA_GrayLevel>, Const<false>>("TGA_GrayLevel", "TGA_GRAYLEVEL", 3, kCompression),

      // ---- IPTC, PXM, AVI ----
      kIPTC,
      field<Member<&P::fPXM_Comments>, Empty>("PXM_Comments", nullptr, 5, kFull),
      field<Prop<&P::AVI_FrameCount, &P::SetAVI_FrameCount, &P::fImageCount>, NoDefault>
          ("AVI_FrameCount", "AVI_FRAMECOUNT", 6, kNone),
      storedAs(field<Member<&P::AVI_FrameDelayTime>, Const<0.0>>
          ("AVI_FrameDelayTime", "AVI_FRAMEDELAYTIME", 6, kFull), aviDelayW, aviDelayR),

      // ---- PostScript, PDF ----
      field<Member<&P::PS_PaperWidth>, Const<595>>("PS_PaperWidth", "PS_PAPERWIDTH", 14, kFull, 595),
      field<Member<&P::PS_PaperHeight>, Const<842>>("PS_PaperHeight", "PS_PAPERHEIGHT", 14, kFull, 842),
      field<Member<&P::PS_Compression>, Const<ioPS_G4FAX>>("PS_Compression", "PS_COMPRESSION", 14, kCompression),
      field<Member<&P::PS_Title>, Str<"No Title">>("PS_Title", "PS_TITLE", 14, kFull),
      field<Member<&P::PDF_PaperWidth>, Const<595>>("PDF_PaperWidth", "PDF_PAPERWIDTH", 14, kFull, 595),
      field<Member<&P::PDF_PaperHeight>, Const<842>>("PDF_PaperHeight", "PDF_PAPERHEIGHT", 14, kFull, 842),
      field<Member<&P::PDF_PageMargin>, Const<0>>("PDF_PageMargin", "PDF_PAGEMARGIN", 76, kFull),
      field<Member<&P::PDF_Compression>, Const<ioPDF_G4FAX>>("PDF_Compression", "PDF_COMPRESSION", 14, kCompression),
      field<Member<&P::PDF_Title>, Empty>("PDF_Title", "PDF_TITLE", 15, kFull),
      field<Member<&P::PDF_Author>, Empty>("PDF_Author", "PDF_AUTHOR", 15, kFull),
      field<Member<&P::PDF_Subject>, Empty>("PDF_Subject", "PDF_SUBJECT", 15, kFull),
      field<Member<&P::PDF_Keywords>, Empty>("PDF_Keywords", "PDF_KEYWORDS", 15, kFull),
      field<Member<&P::PDF_Creator>, Empty>("PDF_Creator", "PDF_CREATOR", 15, kFull),
      field<Member<&P::PDF_Producer>, Empty>("PDF_Producer", "PDF_PRODUCER", 15, kFull),
      field<Prop<&P::DCX_ImageIndex, &P::SetDCX_ImageIndex, &P::fImageIndex>, NoDefault>
          ("DCX_ImageIndex", "DCX_IMAGEINDEX", 18, kNone),

      // ---- annotations, colour profiles ----
      kImagingAnnot,
      kVarnexaAnnot,
      kInputProfile,
      kOutputProfile,
      kDefaultProfile,

      // ---- camera RAW ----
      field<Member<&P::RAW_HalfSize>, FromDefaults<&Def::RAW_HalfSize>>("RAW_HalfSize", "RAW_HALFSIZE", 18, kFull),
      field<Member<&P::RAW_Gamma>, Const<2.222>>("RAW_Gamma", "RAW_GAMMA", 18, kFull),
      field<Member<&P::RAW_GammaToeSlope>, Const<4.5>>("RAW_GammaToeSlope", nullptr, 76, kFull),
      field<Member<&P::RAW_Bright>, Const<1.0>>("RAW_Bright", "RAW_BRIGHT", 18, kFull),
      field<Member<&P::RAW_AutoBright>, Const<true>>("RAW_AutoBright", "RAW_AUTOBRIGHT", 76, kFull),
      field<Member<&P::RAW_Highlight>, Const<vxRAWHighlightClip>>("RAW_Highlight", nullptr, 76, kFull),
      field<Member<&P::RAW_RedScale>, Const<1.0>>("RAW_RedScale", "RAW_REDSCALE", 18, kFull),
      field<Member<&P::RAW_BlueScale>, Const<1.0>>("RAW_BlueScale", "RAW_BLUESCALE", 18, kFull),
      field<Member<&P::RAW_Interpolation>, FromDefaults<&Def::RAW_Interpolation>>
          ("RAW_Interpolation", nullptr, 76, kFull),
      field<Member<&P::RAW_QuickInterpolate>, FromDefaults<&Def::RAW_QuickInterpolate>>
          ("RAW_QuickInterpolate", "RAW_QUICKINTERPOLATE", 18, kFull),
      field<Member<&P::RAW_UseAutoWB>, FromDefaults<&Def::RAW_UseAutoWB>>("RAW_UseAutoWB", "RAW_USEAUTOWB", 18, kFull),
      field<Member<&P::RAW_UseCameraWB>, FromDefaults<&Def::RAW_UseCameraWB>>
          ("RAW_UseCameraWB", "RAW_USECAMERAWB", 18, kFull),
      field<Member<&P::RAW_FourColorRGB>, Const<false>>("RAW_FourColorRGB", "RAW_FOURCOLORRGB", 18, kFull),
      field<Member<&P::RAW_OutputColorSpace>, Const<vxrcsSRGB>>
          ("RAW_OutputColorSpace", "RAW_OUTPUTCOLORSPACE", 80, kFull),
      field<Member<&P::RAW_GetEmbeddedJpeg>, FromDefaults<&Def::RAW_GetEmbeddedJpeg>>
          ("RAW_GetEmbeddedJpeg", nullptr, 80, kFull),
      field<Member<&P::fRAW_UserWhiteBalance>, Empty>("RAW_UserWhiteBalance", nullptr, 80, kFull),
      field<Member<&P::RAW_EmbeddedJpegMinWidth>, FromDefaults<&Def::RAW_EmbeddedJpegMinWidth>>
          ("RAW_EmbeddedJpegMinWidth", nullptr, 91, kFull),
      field<Member<&P::RAW_EmbeddedJpegMinHeight>, FromDefaults<&Def::RAW_EmbeddedJpegMinHeight>>
          ("RAW_EmbeddedJpegMinHeight", nullptr, 91, kFull),
      field<Member<&P::RAW_EmbeddedJpegLoading>, FromDefaults<&Def::RAW_EmbeddedJpegLoading>>
          ("RAW_EmbeddedJpegLoading", nullptr, 91, kFull),
      field<Member<&P::RAW_Camera>, Empty>("RAW_Camera", "RAW_CAMERA", 18, kFull),
      field<Member<&P::RAW_GetExifThumbnail>, Const<false>>("RAW_GetExifThumbnail", "RAW_GETEXIFTHUMBNAIL", 18, kFull),
      field<Member<&P::RAW_AutoAdjustColors>, FromDefaults<&Def::RAW_AutoAdjustColors>>
          ("RAW_AutoAdjustColors", "RAW_AUTOADJUSTCOLORS", 22, kFull),
      field<Member<&P::RAW_ExtraParams>, Empty>("RAW_ExtraParams", "RAW_EXTRAPARAMS", 35, kFull),

      // ---- media files, raw BMP ----
      field<Prop<&P::MEDIAFILE_FrameCount, &P::SetMEDIAFILE_FrameCount, &P::fImageCount>, NoDefault>
          ("MEDIAFILE_FrameCount", "MEDIAFILE_FRAMECOUNT", 21, kNone),
      // Stored, but kept by SetDefaultParams and Assign.
      storedAs(field<Member<&P::MEDIAFILE_FrameDelayTime>, NoDefault>
          ("MEDIAFILE_FrameDelayTime", "MEDIAFILE_FRAMEDELAYTIME", 21, kNone), mediaDelayW, mediaDelayR),
      field<Member<&P::BMPRAW_ChannelOrder>, Const<coRGB>>("BMPRAW_ChannelOrder", "BMPRAW_CHANNELORDER", 23, kFull),
      field<Member<&P::BMPRAW_Planes>, Const<plInterleaved>>("BMPRAW_Planes", "BMPRAW_PLANES", 23, kFull),
      field<Member<&P::BMPRAW_RowAlign>, Const<8>>("BMPRAW_RowAlign", "BMPRAW_ROWALIGN", 23, kFull, 8),
      field<Member<&P::BMPRAW_HeaderSize>, Const<0>>("BMPRAW_HeaderSize", "BMPRAW_HEADERSIZE", 23, kFull),
      field<Member<&P::BMPRAW_DataFormat>, Const<dfBinary>>("BMPRAW_DataFormat", "BMPRAW_DATAFORMAT", 42, kFull),

      // ---- layered format, SVG, system codecs ----
      field<Member<&P::VXN_Compression>, Const<-1>>("VXN_Compression", "VXN_COMPRESSION", 70, kCompression, -1),
      field<Member<&P::VXN_Description>, Empty, kWide>("VXN_Description", "VXN_DESCRIPTION", 70, kFull),
      field<Member<&P::VXN_LayerCount>, Const<0>>("VXN_LayerCount", "VXN_LAYERCOUNT", 70, kFull),
      field<Member<&P::VXN_Version>, Const<0>>("VXN_Version", "VXN_VERSION", 70, kFull),
      field<Member<&P::VXN_GetThumbnail>, Const<false>>("VXN_GetThumbnail", "VXN_GETTHUMBNAIL", 70, kFull),
      field<Member<&P::VXN_StoreBackground>, Const<true>>("VXN_StoreBackground", "VXN_STOREBACKGROUND", 81, kFull),
      field<Member<&P::SVG_ImageCompression>, Const<8>>
          ("SVG_ImageCompression", "SVG_IMAGECOMPRESSION", 70, kCompression, 8),
      field<Nested<&P::WIC_CodecInfo, &TVXWicCodecInfo::Name>, Empty, kWide>
          ("WIC_CodecInfo.Name", "WIC_CODECINFONAME", 82, kFull),
      field<Nested<&P::WIC_CodecInfo, &TVXWicCodecInfo::Author>, Empty, kWide>
          ("WIC_CodecInfo.Author", "WIC_CODECINFOAUTHOR", 82, kFull),
      field<Nested<&P::WIC_CodecInfo, &TVXWicCodecInfo::Version>, Empty, kWide>
          ("WIC_CodecInfo.Version", "WIC_CODECINFOVERSION", 82, kFull),

      // ---- EXIF and GPS: keys only ----
      keyed<Member<&P::EXIF_HasEXIFData>>("EXIF_HasEXIFData", "EXIF_HASEXIF", 0),
      keyed<Member<&P::EXIF_ImageDescription>>("EXIF_ImageDescription", "EXIF_IMAGEDESCRIPTION", 0),
      keyed<Member<&P::EXIF_Make>>("EXIF_Make", "EXIF_MAKE", 0),
      keyed<Member<&P::EXIF_Model>>("EXIF_Model", "EXIF_MODEL", 0),
      keyed<Prop<&P::EXIF_Orientation, &P::SetEXIF_Orientation>>("EXIF_Orientation", "EXIF_ORIENTATION", 0),
      keyed<Prop<&P::EXIF_XResolution, &P::SetEXIF_XResolution>>("EXIF_XResolution", "EXIF_XRESOLUTION", 0),
      keyed<Prop<&P::EXIF_YResolution, &P::SetEXIF_YResolution>>("EXIF_YResolution", "EXIF_YRESOLUTION", 0),
      keyed<Member<&P::EXIF_ResolutionUnit>>("EXIF_ResolutionUnit", "EXIF_RESOLUTIONUNIT", 0),
      keyed<Member<&P::EXIF_Software>>("EXIF_Software", "EXIF_SOFTWARE", 0),
      keyed<Member<&P::EXIF_DateTime>>("EXIF_DateTime", "EXIF_DATETIME", 0),
      keyed<Member<&P::EXIF_Copyright>>("EXIF_Copyright", "EXIF_COPYRIGHT", 0),
      keyed<Prop<&P::EXIF_ExposureTime, &P::SetEXIF_ExposureTime>>("EXIF_ExposureTime", "EXIF_EXPOSURETIME", 0),
      keyed<Prop<&P::EXIF_FNumber, &P::SetEXIF_FNumber>>("EXIF_FNumber", "EXIF_FNUMBER", -1),
      keyed<Prop<&P::EXIF_ExposureProgram, &P::SetEXIF_ExposureProgram>>
          ("EXIF_ExposureProgram", "EXIF_EXPOSUREPROGRAM", -1),
      keyed<Member<&P::EXIF_ExifVersion>>("EXIF_ExifVersion", "EXIF_EXIFVERSION", 0),
      keyed<Member<&P::EXIF_DateTimeOriginal>>("EXIF_DateTimeOriginal", "EXIF_DATETIMEORIGINAL", 0),
      keyed<Member<&P::EXIF_DateTimeDigitized>>("EXIF_DateTimeDigitized", "EXIF_DATETIMEDIGITIZED", 0),
      keyed<Prop<&P::EXIF_CompressedBitsPerPixel, &P::SetEXIF_CompressedBitsPerPixel>>
          ("EXIF_CompressedBitsPerPixel", "EXIF_COMPRESSEDBITSPERPIXEL", 0),
      keyed<Prop<&P::EXIF_ShutterSpeedValue, &P::SetEXIF_ShutterSpeedValue>>
          ("EXIF_ShutterSpeedValue", "EXIF_SHUTTERSPEEDVALUE", -1),
      keyed<Prop<&P::EXIF_ApertureValue, &P::SetEXIF_ApertureValue>>("EXIF_ApertureValue", "EXIF_APERTUREVALUE", -1),
      keyed<Prop<&P::EXIF_BrightnessValue, &P::SetEXIF_BrightnessValue>>
          ("EXIF_BrightnessValue", "EXIF_BRIGHTNESSVALUE", -1000),
      keyed<Prop<&P::EXIF_ExposureBiasValue, &P::SetEXIF_ExposureBiasValue>>
          ("EXIF_ExposureBiasValue", "EXIF_EXPOSUREBIASVALUE", -1000),
      keyed<Prop<&P::EXIF_MaxApertureValue, &P::SetEXIF_MaxApertureValue>>
          ("EXIF_MaxApertureValue", "EXIF_MAXAPERTUREVALUE", -1000),
      keyed<Prop<&P::EXIF_SubjectDistance, &P::SetEXIF_SubjectDistance>>
          ("EXIF_SubjectDistance", "EXIF_SUBJECTDISTANCE", -1),
      keyed<Prop<&P::EXIF_MeteringMode, &P::SetEXIF_MeteringMode>>("EXIF_MeteringMode", "EXIF_METERINGMODE", -1),
      keyed<Prop<&P::EXIF_LightSource, &P::SetEXIF_LightSource>>("EXIF_LightSource", "EXIF_LIGHTSOURCE", -1),
      keyed<Prop<&P::EXIF_Flash, &P::SetEXIF_Flash>>("EXIF_Flash", "EXIF_FLASH", -1),
      keyed<Prop<&P::EXIF_FocalLength, &P::SetEXIF_FocalLength>>("EXIF_FocalLength", "EXIF_FOCALLENGTH", -1),
      keyed<Member<&P::EXIF_SubsecTime>>("EXIF_SubsecTime", "EXIF_SUBSECTIME", 0),
      keyed<Member<&P::EXIF_SubsecTimeOriginal>>("EXIF_SubsecTimeOriginal", "EXIF_SUBSECTIMEORIGINAL", 0),
      keyed<Member<&P::EXIF_SubsecTimeDigitized>>("EXIF_SubsecTimeDigitized", "EXIF_SUBSECTIMEDIGITIZED", 0),
      keyed<Member<&P::EXIF_FlashPixVersion>>("EXIF_FlashPixVersion", "EXIF_FLASHPIXVERSION", 0),
      keyed<Prop<&P::EXIF_ColorSpace, &P::SetEXIF_ColorSpace>>("EXIF_ColorSpace", "EXIF_COLORSPACE", -1),
      keyed<Prop<&P::EXIF_ExifImageWidth, &P::SetEXIF_ExifImageWidth>>("EXIF_ExifImageWidth", "EXIF_EXIFIMAGEWIDTH", 0),
      keyed<Prop<&P::EXIF_ExifImageHeight, &P::SetEXIF_ExifImageHeight>>
          ("EXIF_ExifImageHeight", "EXIF_EXIFIMAGEHEIGHT", 0),
      keyed<Member<&P::EXIF_RelatedSoundFile>>("EXIF_RelatedSoundFile", "EXIF_RELATEDSOUNDFILE", 0),
      keyed<Prop<&P::EXIF_FocalPlaneXResolution, &P::SetEXIF_FocalPlaneXResolution>>
          ("EXIF_FocalPlaneXResolution", "EXIF_FOCALPLANEXRESOLUTION", -1),
      keyed<Prop<&P::EXIF_FocalPlaneYResolution, &P::SetEXIF_FocalPlaneYResolution>>
          ("EXIF_FocalPlaneYResolution", "EXIF_FOCALPLANEYRESOLUTION", -1),
      keyed<Prop<&P::EXIF_FocalPlaneResolutionUnit, &P::SetEXIF_FocalPlaneResolutionUnit>>
          ("EXIF_FocalPlaneResolutionUnit", "EXIF_FOCALPLANERESOLUTIONUNIT", -1),
      keyed<Prop<&P::EXIF_ExposureIndex, &P::SetEXIF_ExposureIndex>>("EXIF_ExposureIndex", "EXIF_EXPOSUREINDEX", -1),
      keyed<Prop<&P::EXIF_SensingMethod, &P::SetEXIF_SensingMethod>>("EXIF_SensingMethod", "EXIF_SENSINGMETHOD", -1),
      keyed<Prop<&P::EXIF_FileSource, &P::SetEXIF_FileSource>>("EXIF_FileSource", "EXIF_FILESOURCE", -1),
      keyed<Prop<&P::EXIF_SceneType, &P::SetEXIF_SceneType>>("EXIF_SceneType", "EXIF_SCENETYPE", -1),
      keyed<Member<&P::EXIF_UserComment>>("EXIF_UserComment", "EXIF_USERCOMMENT", 0),
      keyed<Member<&P::EXIF_UserCommentCode>>("EXIF_UserCommentCode", "EXIF_USERCOMMENTCODE", 0),
      keyed<Member<&P::EXIF_ExposureMode>>("EXIF_ExposureMode", "EXIF_EXPOSUREMODE", -1),
      keyed<Member<&P::EXIF_WhiteBalance>>("EXIF_WhiteBalance", "EXIF_WHITEBALANCE", -1),
      keyed<Member<&P::EXIF_DigitalZoomRatio>>("EXIF_DigitalZoomRatio", "EXIF_DIGITALZOOMRATIO", -1),
      keyed<Member<&P::EXIF_FocalLengthIn35mmFilm>>("EXIF_FocalLengthIn35mmFilm", "EXIF_FOCALLENGTHIN35MMFILM", -1),
      keyed<Member<&P::EXIF_SceneCaptureType>>("EXIF_SceneCaptureType", "EXIF_SCENECAPTURETYPE", -1),
      keyed<Member<&P::EXIF_GainControl>>("EXIF_GainControl", "EXIF_GAINCONTROL", -1),
      keyed<Member<&P::EXIF_Contrast>>("EXIF_Contrast", "EXIF_CONTRAST", -1),
      keyed<Member<&P::EXIF_Saturation>>("EXIF_Saturation", "EXIF_SATURATION", -1),
      keyed<Member<&P::EXIF_Sharpness>>("EXIF_Sharpness", "EXIF_SHARPNESS", -1),
      keyed<Member<&P::EXIF_SubjectDistanceRange>>("EXIF_SubjectDistanceRange", "EXIF_SUBJECTDISTANCERANGE", -1),
      keyed<Member<&P::EXIF_ImageUniqueID>>("EXIF_ImageUniqueID", "EXIF_IMAGEUNIQUEID", 0),
      keyed<Member<&P::EXIF_Artist>>("EXIF_Artist", "EXIF_ARTIST", 0),
      keyed<Indexed<&P::EXIF_ISOSpeedRatings, &P::SetEXIF_ISOSpeedRatings, 0>>
          ("EXIF_ISOSpeedRatings[0]", "EXIF_ISOSPEEDRATINGS0", 0),
      keyed<Indexed<&P::EXIF_ISOSpeedRatings, &P::SetEXIF_ISOSpeedRatings, 1>>
          ("EXIF_ISOSpeedRatings[1]", "EXIF_ISOSPEEDRATINGS1", 0),
      keyed<Member<&P::EXIF_XPRating>>("EXIF_XPRating", "EXIF_XPRATING", -1),
      keyed<Member<&P::EXIF_XPTitle>>("EXIF_XPTitle", "EXIF_XPTITLE", 0),
      keyed<Member<&P::EXIF_XPComment>>("EXIF_XPComment", "EXIF_XPCOMMENT", 0),
      keyed<Member<&P::EXIF_XPAuthor>>("EXIF_XPAuthor", "EXIF_XPAUTHOR", 0),
      keyed<Member<&P::EXIF_XPKeywords>>("EXIF_XPKeywords", "EXIF_XPKEYWORDS", 0),
      keyed<Member<&P::EXIF_XPSubject>>("EXIF_XPSubject", "EXIF_XPSUBJECT", 0),
      keyed<Indexed<&P::EXIF_WhitePoint, &P::SetEXIF_WhitePoint, 0>>("EXIF_WhitePoint[0]", "EXIF_WHITEPOINT0", 0),
      keyed<Indexed<&P::EXIF_WhitePoint, &P::SetEXIF_WhitePoint, 1>>("EXIF_WhitePoint[1]", "EXIF_WHITEPOINT1", 0),
      keyed<Indexed<&P::EXIF_YCbCrCoefficients, &P::SetEXIF_YCbCrCoefficients, 0>>
          ("EXIF_YCbCrCoefficients[0]", "EXIF_YCBCRCOEFFICIENTS0", 0),
      keyed<Indexed<&P::EXIF_YCbCrCoefficients, &P::SetEXIF_YCbCrCoefficients, 1>>
          ("EXIF_YCbCrCoefficients[1]", "EXIF_YCBCRCOEFFICIENTS1", 0),
      keyed<Indexed<&P::EXIF_YCbCrCoefficients, &P::SetEXIF_YCbCrCoefficients, 2>>
          ("EXIF_YCbCrCoefficients[2]", "EXIF_YCBCRCOEFFICIENTS2", 0),
      keyed<Member<&P::EXIF_YCbCrPositioning>>("EXIF_YCbCrPositioning", "EXIF_YCBCRPOSITIONING", 0),
      keyed<Member<&P::EXIF_GPSVersionID>>("EXIF_GPSVersionID", "EXIF_GPSVERSIONID", 0),
      keyed<Prop<&P::EXIF_GPSLatitude, &P::SetEXIF_GPSLatitude>>("EXIF_GPSLatitude", "EXIF_GPSLATITUDE", 0),
      keyed<Member<&P::EXIF_GPSLatitudeRef>>("EXIF_GPSLatitudeRef", "EXIF_GPSLATITUDEREF", 0),
      keyed<Member<&P::EXIF_GPSLatitudeDegrees>>("EXIF_GPSLatitudeDegrees", "EXIF_GPSLATITUDEDEGREES", 0),
      keyed<Member<&P::EXIF_GPSLatitudeMinutes>>("EXIF_GPSLatitudeMinutes", "EXIF_GPSLATITUDEMINUTES", 0),
      keyed<Member<&P::EXIF_GPSLatitudeSeconds>>("EXIF_GPSLatitudeSeconds", "EXIF_GPSLATITUDESECONDS", 0),
      keyed<Prop<&P::EXIF_GPSLongitude, &P::SetEXIF_GPSLongitude>>("EXIF_GPSLongitude", "EXIF_GPSLONGITUDE", 0),
      keyed<Member<&P::EXIF_GPSLongitudeRef>>("EXIF_GPSLongitudeRef", "EXIF_GPSLONGITUDEREF", 0),
      keyed<Member<&P::EXIF_GPSLongitudeDegrees>>("EXIF_GPSLongitudeDegrees", "EXIF_GPSLONGITUDEDEGREES", 0),
      keyed<Member<&P::EXIF_GPSLongitudeMinutes>>("EXIF_GPSLongitudeMinutes", "EXIF_GPSLONGITUDEMINUTES", 0),
      keyed<Member<&P::EXIF_GPSLongitudeSeconds>>("EXIF_GPSLongitudeSeconds", "EXIF_GPSLONGITUDESECONDS", 0),
      keyed<Member<&P::EXIF_GPSAltitudeRef>>("EXIF_GPSAltitudeRef", "EXIF_GPSALTITUDEREF", 0),
      keyed<Member<&P::EXIF_GPSAltitude>>("EXIF_GPSAltitude", "EXIF_GPSALTITUDE", 0),
      keyed<Member<&P::EXIF_GPSTimeStampHour>>("EXIF_GPSTimeStampHour", "EXIF_GPSTIMESTAMPHOUR", 0),
      keyed<Member<&P::EXIF_GPSTimeStampMinute>>("EXIF_GPSTimeStampMinute", "EXIF_GPSTIMESTAMPMINUTE", 0),
      keyed<Member<&P::EXIF_GPSTimeStampSecond>>("EXIF_GPSTimeStampSecond", "EXIF_GPSTIMESTAMPSECOND", 0),
      keyed<Member<&P::EXIF_GPSSatellites>>("EXIF_GPSSatellites", "EXIF_GPSSATELLITES", 0),
      keyed<Member<&P::EXIF_GPSStatus>>("EXIF_GPSStatus", "EXIF_GPSSTATUS", 0),
      keyed<Member<&P::EXIF_GPSMeasureMode>>("EXIF_GPSMeasureMode", "EXIF_GPSMEASUREMODE", 0),
      keyed<Member<&P::EXIF_GPSDOP>>("EXIF_GPSDOP", "EXIF_GPSDOP", 0),
      keyed<Member<&P::EXIF_GPSSpeedRef>>("EXIF_GPSSpeedRef", "EXIF_GPSSPEEDREF", 0),
      keyed<Member<&P::EXIF_GPSSpeed>>("EXIF_GPSSpeed", "EXIF_GPSSPEED", 0),
      keyed<Member<&P::EXIF_GPSTrackRef>>("EXIF_GPSTrackRef", "EXIF_GPSTRACKREF", 0),
      keyed<Member<&P::EXIF_GPSTrack>>("EXIF_GPSTrack", "EXIF_GPSTRACK", 0),
      keyed<Member<&P::EXIF_GPSImgDirectionRef>>("EXIF_GPSImgDirectionRef", "EXIF_GPSIMGDIRECTIONREF", 0),
      keyed<Member<&P::EXIF_GPSImgDirection>>("EXIF_GPSImgDirection", "EXIF_GPSIMGDIRECTION", 0),
      keyed<Member<&P::EXIF_GPSMapDatum>>("EXIF_GPSMapDatum", "EXIF_GPSMAPDATUM", 0),
      keyed<Member<&P::EXIF_GPSDestLatitudeRef>>("EXIF_GPSDestLatitudeRef", "EXIF_GPSDESTLATITUDEREF", 0),
      keyed<Member<&P::EXIF_GPSDestLatitudeDegrees>>("EXIF_GPSDestLatitudeDegrees", "EXIF_GPSDESTLATITUDEDEGREES", 0),
      keyed<Member<&P::EXIF_GPSDestLatitudeMinutes>>("EXIF_GPSDestLatitudeMinutes", "EXIF_GPSDESTLATITUDEMINUTES", 0),
      keyed<Member<&P::EXIF_GPSDestLatitudeSeconds>>("EXIF_GPSDestLatitudeSeconds", "EXIF_GPSDESTLATITUDESECONDS", 0),
      keyed<Member<&P::EXIF_GPSDestLongitudeRef>>("EXIF_GPSDestLongitudeRef", "EXIF_GPSDESTLONGITUDEREF", 0),
      keyed<Member<&P::EXIF_GPSDestLongitudeDegrees>>
          ("EXIF_GPSDestLongitudeDegrees", "EXIF_GPSDESTLONGITUDEDEGREES", 0),
      keyed<Member<&P::EXIF_GPSDestLongitudeMinutes>>
          ("EXIF_GPSDestLongitudeMinutes", "EXIF_GPSDESTLONGITUDEMINUTES", 0),
      keyed<Member<&P::EXIF_GPSDestLongitudeSeconds>>
          ("EXIF_GPSDestLongitudeSeconds", "EXIF_GPSDESTLONGITUDESECONDS", 0),
      keyed<Member<&P::EXIF_GPSDestBearingRef>>("EXIF_GPSDestBearingRef", "EXIF_GPSDESTBEARINGREF", 0),
      keyed<Member<&P::EXIF_GPSDestBearing>>("EXIF_GPSDestBearing", "EXIF_GPSDESTBEARING", 0),
      keyed<Member<&P::EXIF_GPSDestDistanceRef>>("EXIF_GPSDestDistanceRef", "EXIF_GPSDESTDISTANCEREF", 0),
      keyed<Member<&P::EXIF_GPSDestDistance>>("EXIF_GPSDestDistance", "EXIF_GPSDESTDISTANCE", 0),
      keyed<Member<&P::EXIF_GPSDateStamp>>("EXIF_GPSDateStamp", "EXIF_GPSDATESTAMP", 0),
      keyed<Member<&P::EXIF_CameraOwnerName>>("EXIF_CameraOwnerName", "EXIF_CAMERAOWNERNAME", 0),
      keyed<Member<&P::EXIF_BodySerialNumber>>("EXIF_BodySerialNumber", "EXIF_BODYSERIALNUMBER", 0),
      keyed<Member<&P::EXIF_LensMake>>("EXIF_LensMake", "EXIF_LENSMAKE", 0),
      keyed<Member<&P::EXIF_LensModel>>("EXIF_LensModel", "EXIF_LENSMODEL", 0),
      keyed<Member<&P::EXIF_LensSerialNumber>>("EXIF_LensSerialNumber", "EXIF_LENSSERIALNUMBER", 0),
      keyed<Member<&P::EXIF_Gamma>>("EXIF_Gamma", "EXIF_GAMMA", 0),
      keyed<Member<&P::EXIF_SubjectLocationX>>("EXIF_SubjectLocationX", "EXIF_SUBJECTLOCATIONX", 0),
      keyed<Member<&P::EXIF_SubjectLocationY>>("EXIF_SubjectLocationY", "EXIF_SUBJECTLOCATIONY", 0),
  };
  // The array is static and constexpr, so the span stays valid after the return and there is no
  // set-up at start-up or lock on first use.
  return kRows;
}

// Lets code outside the table class walk the rows. They are named inside IOParamsFieldTable
// because access to the private members of TIOParams is checked where a pointer to them is
// written.
std::span<const IOParamsField> ioParamsFields() noexcept { return IOParamsFieldTable::rows(); }

// Writes the stored fields as a stream of the given version, oldest forms included. The version
// number itself is not written here, so the caller has to record it where the reader can find it.
// The parameter set is not const because some rows create their object while writing it.
void writeParamsFields(TIOParams& P, TStream& Stream, int32_t Version) {
  // The writer carries the version so that rows with an older stored form can choose between their
  // forms.
  ParamsWriter w(Stream, Version);
  // The order of the rows is the layout of the stream, so moving a stored row breaks the reading
  // of existing streams. The test for null is needed besides the version test: a row with a
  // negative Since would pass the comparison. For version 10, a row with Since 10 is written and
  // one with Since 16 is skipped without leaving a gap.
  for (const IOParamsField& f : ioParamsFields())
    if (f.Write != nullptr && Version >= f.Since) f.Write(w, P);
}

}  // namespace detail
}  // namespace varnexa
