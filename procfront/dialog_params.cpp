// TIPDialogParams: defaults, access by key and the binary stream.

#include "procfront/dialog_params.h"

#include <algorithm>
#include <string_view>

#include "foundation/definitions.h"
#include "foundation/text_conversions.h"
#include "foundation/wide_file_stream.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// SaveToStream writes this number first and LoadFromStream compares against it to decide which
// fields are present. A change to the stream layout needs a higher number here and a matching
// version test in the loader.
constexpr int32_t kCurrentVersion = 10007;
// GetProperty returns this as ordinary text for a key it cannot resolve, so a caller recognises
// failure by comparing strings, not by an exception.
constexpr const char* kInvalidProperty = "INVALID PROPERTY";
// This is 17 characters long. The prefix tests in GetProperty and SetProperty and the digit
// positions in userFilterCell repeat that length as literals, so they must change together with
// it.
constexpr std::string_view kUserFilterValues = "USERFILTER_VALUES";

using P = TIPDialogParams;

// Ties a key to a field through a pointer to member, so one table row serves both GetProperty and
// SetProperty. Adding an int32_t property without side effects takes only a new row.
struct IntKey {
  const char* Key;
  int32_t P::*Field;
  int32_t Default;  // for text that is no number
};
// Default is wider than the field because SetProperty parses the text as a 32-bit integer first
// and narrows the result afterwards.
struct ByteKey {
  const char* Key;
  uint8_t P::*Field;
  int32_t Default;
};
// No default is kept here: SetProperty hands the text to VXStrToBool and stores whatever that
// returns.
struct BoolKey {
  const char* Key;
  bool P::*Field;
};
struct RGBKey {
  const char* Key;
  TRGB P::*Field;
};
struct DoubleKey {
  const char* Key;
  double P::*Field;
  double Default;
};

// Keys must be spelled in upper case, since callers upper-case the request before an exact
// comparison. The third column applies only when SetProperty gets text that is no number, and it
// can differ from SetDefaultParams: WAVE_AMPLITUDE falls back to 0 here but starts at 10 there.
constexpr IntKey kIntKeys[] = {
    {"DIALOGWIDTH", &P::DialogWidth, -1},
    {"DIALOGHEIGHT", &P::DialogHeight, -1},
    {"CONTRAST_CONTRAST", &P::CONTRAST_Contrast, 0},
    {"CONTRAST_BRIGHTNESS", &P::CONTRAST_Brightness, 0},
    {"HSV_H", &P::HSV_H, 0},
    {"HSV_S", &P::HSV_S, 0},
    {"HSV_V", &P::HSV_V, 0},
    {"HSL_H", &P::HSL_H, 0},
    {"HSL_S", &P::HSL_S, 0},
    {"HSL_L", &P::HSL_L, 0},
    {"RGB_R", &P::RGB_R, 0},
    {"RGB_G", &P::RGB_G, 0},
    {"RGB_B", &P::RGB_B, 0},
    {"BUMPMAP_LEFT", &P::BUMPMAP_Left, 0},
    {"BUMPMAP_TOP", &P::BUMPMAP_Top, 0},
    {"BUMPMAP_WIDTH", &P::BUMPMAP_Width, 0},
    {"BUMPMAP_HEIGHT", &P::BUMPMAP_Height, 0},
    {"BUMPMAP_SRC", &P::BUMPMAP_Src, 0},
    {"LENS_LEFT", &P::LENS_Left, 0},
    {"LENS_TOP", &P::LENS_Top, 0},
    {"LENS_WIDTH", &P::LENS_Width, 0},
    {"LENS_HEIGHT", &P::LENS_Height, 0},
    {"WAVE_AMPLITUDE", &P::WAVE_Amplitude, 0},
    {"WAVE_WAVELENGTH", &P::WAVE_WaveLength, 0},
    {"WAVE_PHASE", &P::WAVE_Phase, 0},
    {"MORPH_FILTER", &P::MORPH_Filter, 0},
    {"MORPH_WINSIZE", &P::MORPH_WinSize, 0},
    {"SHARPEN_SHARPEN", &P::SHARPEN_Sharpen, 0},
    {"SHARPEN_SIZE", &P::SHARPEN_Size, 0},
    {"RESIZE_HEIGHTPERCENT", &P::Resize_HeightPercent, 50},
    {"RESIZE_WIDTHPERCENT", &P::Resize_WidthPercent, 50},
    {"SHADOW_POSITION", &P::Shadow_Position, -1},
    {"SHADOW_RADIUS", &P::Shadow_Radius, 3},
    {"SHADOW_OFFSET", &P::Shadow_Offset, 3},
    {"IPP_COLORCURVE_CHANNEL", &P::ColorCurve_Channel, 0},
};

// With these fallbacks, unparsable text gives the same values that SetDefaultParams assigns: 0,
// 128, 255, 0 and 255.
constexpr ByteKey kByteKeys[] = {
    {"LEVELS_SHADOW", &P::Levels_Shadow, 0},
    {"LEVELS_MIDTONE", &P::Levels_MidTone, 128},
    {"LEVELS_HIGHLIGHT", &P::Levels_Highlight, 255},
    {"LEVELS_OUTSHADOW", &P::Levels_OutShadow, 0},
    {"LEVELS_OUTHIGHLIGHT", &P::Levels_OutHighlight, 255},
};

constexpr BoolKey kBoolKeys[] = {
    {"EQUALIZATION_EQUALIZEBUTTON", &P::EQUALIZATION_EqualizeButton},
    {"EQUALIZATION_GRAY", &P::EQUALIZATION_Gray},
    {"EQUALIZATION_BLUE", &P::EQUALIZATION_Blue},
    {"EQUALIZATION_GREEN", &P::EQUALIZATION_Green},
    {"EQUALIZATION_RED", &P::EQUALIZATION_Red},
    {"BUMPMAP_AUTO", &P::BUMPMAP_Auto},
    {"LENS_AUTO", &P::LENS_Auto},
    {"WAVE_REFLECT", &P::WAVE_Reflect},
    {"FLIP_HORZ", &P::FLIP_Horz},
    {"FLIP_VERT", &P::FLIP_Vert},
    {"GAMMACORRECTION_RED", &P::GAMMACORRECTION_Red},
    {"GAMMACORRECTION_GREEN", &P::GAMMACORRECTION_Green},
    {"GAMMACORRECTION_BLUE", &P::GAMMACORRECTION_Blue},
    {"FFT_GRAYSCALE", &P::FFT_GrayScale},
    {"RESIZE_MAINTAINAR", &P::Resize_MaintainAR},
};

constexpr RGBKey kRGBKeys[] = {
    {"EQUALIZATION_THRESHOLDDOWN", &P::EQUALIZATION_ThresholdDown},
    {"EQUALIZATION_THRESHOLDUP", &P::EQUALIZATION_ThresholdUp},
    {"EQUALIZATION_EQDOWN", &P::EQUALIZATION_EqDown},
    {"EQUALIZATION_EQUP", &P::EQUALIZATION_EqUp},
    {"BUMPMAP_COL", &P::BUMPMAP_Col},
};

// The fallback for GAMMACORRECTION_VALUE is 0, while SetDefaultParams starts the field at 1.0; the
// two are independent.
constexpr DoubleKey kDoubleKeys[] = {
    {"LENS_REF", &P::LENS_Ref, 1.7},
    {"ROTATE_ANGLE", &P::ROTATE_Angle, 0},
    {"GAMMACORRECTION_VALUE", &P::GAMMACORRECTION_Value, 0},
};

// These stay out of kIntKeys because writing a bound must go through its setter, which also
// empties FFT_Selection. The order left, top, right, bottom is relied on by the array in
// GetProperty and by the indexes in SetProperty.
constexpr const char* kFFTKeys[] = {"FFT_LEFT", "FFT_TOP", "FFT_RIGHT", "FFT_BOTTOM"};

// Scans linearly and returns a pointer into the static table, or nullptr when no key matches.
// Taking the array by reference lets N be deduced, so tables can grow without a separate count.
template <typename Entry, size_t N>
const Entry* findKey(const Entry (&Table)[N], const std::string& Key) {
  for (const Entry& e : Table)
    if (Key == e.Key) return &e;
  return nullptr;
}

// Only control characters go: a key with a blank is another key.
std::string withoutControls(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    // Where char is signed, bytes from 128 up would be negative and fail the test for being above
    // 31. The cast keeps them, so non-ASCII text survives.
    const auto u = static_cast<unsigned char>(c);
    if (u > 31 && u != 127) out += c;
  }
  return out;
}

int32_t intOr(const std::string& Text, int32_t Default) { return StrToIntDef(Text, Default); }

// The user-filter cell a key addresses; false when its row or column lies
// outside 0..2 (such a key addresses no field). A character that is no digit
// counts as 0.
bool userFilterCell(const std::string& Key, int32_t& Row, int32_t& Col) {
  auto digit = [&](size_t pos) {
    // A key that ends early reads as 0 here, so the bare prefix addresses cell 0,0 and one digit
    // more selects only the row.
    if (pos >= Key.size()) return 0;
    const char c = Key[pos];
    return (c >= '0' && c <= '9') ? c - '0' : 0;
  };
  // The digits follow the 17-character prefix directly: USERFILTER_VALUES12 gives row 1 and column
  // 2. Characters after the second position are ignored.
  Row = digit(17);
  Col = digit(18);
  // Only the upper bound needs testing because digit never yields a negative number.
  // USERFILTER_VALUES30 gives row 3 and is refused before it can index the 3 by 3 array.
  return Row <= 2 && Col <= 2;
}

TRGB rgbOf(uint8_t r, uint8_t g, uint8_t b) {
  TRGB c;
  c.r = r;
  c.g = g;
  c.b = b;
  return c;
}

// ---- stream fields ------------------------------------------------------------------------

int32_t readInt(TStream& S) { return S.ReadValue<int32_t>(); }
double readDouble(TStream& S) { return S.ReadValue<double>(); }
bool readBool(TStream& S) { return S.ReadValue<uint8_t>() != 0; }
uint8_t readByte(TStream& S) { return S.ReadValue<uint8_t>(); }
// Colours are stored as three bytes in the order blue, green, red. Handling each channel
// separately keeps the format independent of how TRGB lays out its members; writeRGB must use the
// same order.
TRGB readRGB(TStream& S) {
  TRGB c;
  c.b = S.ReadValue<uint8_t>();
  c.g = S.ReadValue<uint8_t>();
  c.r = S.ReadValue<uint8_t>();
  return c;
}
void writeInt(TStream& S, int32_t V) { S.WriteValue<int32_t>(V); }
void writeDouble(TStream& S, double V) { S.WriteValue<double>(V); }
void writeBool(TStream& S, bool V) { S.WriteValue<uint8_t>(V ? 1 : 0); }
void writeByte(TStream& S, uint8_t V) { S.WriteValue<uint8_t>(V); }
void writeRGB(TStream& S, const TRGB& C) {
  S.WriteValue<uint8_t>(C.b);
  S.WriteValue<uint8_t>(C.g);
  S.WriteValue<uint8_t>(C.r);
}

// Measured from the current position, so the result shrinks with each read and must be taken after
// the length field itself has been consumed.
int64_t remaining(TStream& S) { return S.Size() - S.Position(); }

// A byte count read from the stream, checked against what is left of it
// before anything is sized by it.
int32_t readLength(TStream& S, const char* What) {
  const int32_t n = readInt(S);
  // The negative test matters because the count is later converted to size_t, where -1 would
  // become a huge size. A count equal to the remaining bytes is accepted.
  if (n < 0 || n > remaining(S))
    throw EVXException(std::string("Invalid previews dialog parameters: ") + What + " length " + std::to_string(n) +
                       " exceeds the data");
  return n;
}

}  // namespace

// The memory stream has to exist before the body runs, because SetDefaultParams calls the FFT
// setters and they clear it.
TIPDialogParams::TIPDialogParams() : FFT_Selection(std::make_unique<TMemoryStream>()) { SetDefaultParams(); }

TIPDialogParams::~TIPDialogParams() = default;

// Like the other three FFT setters, this empties FFT_Selection even when the value is unchanged.
// Code that supplies a selection must therefore set all the bounds first and fill the stream last.
void TIPDialogParams::SetFFT_Left(int32_t Value) {
  fFFT_Left = Value;
  FFT_Selection->Clear();
}
void TIPDialogParams::SetFFT_Top(int32_t Value) {
  fFFT_Top = Value;
  FFT_Selection->Clear();
}
void TIPDialogParams::SetFFT_Right(int32_t Value) {
  fFFT_Right = Value;
  FFT_Selection->Clear();
}
void TIPDialogParams::SetFFT_Bottom(int32_t Value) {
  fFFT_Bottom = Value;
  FFT_Selection->Clear();
}

// Restores the starting values in place, so it can also be called on an object already in use. The
// FFT bounds go through their setters, which drops any stored selection too.
void TIPDialogParams::SetDefaultParams() {
  SetFFT_Left(-1);
  SetFFT_Top(-1);
  SetFFT_Right(-1);
  SetFFT_Bottom(-1);
  DialogWidth = -1;
  DialogHeight = -1;
  CONTRAST_Contrast = 0;
  CONTRAST_Brightness = 0;
  HSV_H = HSV_S = HSV_V = 0;
  HSL_H = HSL_S = HSL_L = 0;
  RGB_R = RGB_G = RGB_B = 0;
  // The whole filter is reset before the centre cell is set to 1; the other order would wipe that
  // cell again.
  USERFILTER_Values = TGraphFilter{};
  USERFILTER_Values.Values[1][1] = 1;
  EQUALIZATION_ThresholdDown = rgbOf(0, 0, 0);
  EQUALIZATION_ThresholdUp = rgbOf(255, 255, 255);
  EQUALIZATION_EqDown = rgbOf(0, 0, 0);
  EQUALIZATION_EqUp = rgbOf(255, 255, 255);
  EQUALIZATION_EqualizeButton = false;
  EQUALIZATION_Gray = true;
  EQUALIZATION_Blue = EQUALIZATION_Green = EQUALIZATION_Red = false;
  BUMPMAP_Left = BUMPMAP_Top = 0;
  BUMPMAP_Width = BUMPMAP_Height = 150;
  BUMPMAP_Col = rgbOf(255, 255, 255);
  BUMPMAP_Src = 0;
  BUMPMAP_Auto = true;
  LENS_Left = LENS_Top = 0;
  LENS_Width = LENS_Height = 150;
  LENS_Ref = 1.7;
  LENS_Auto = true;
  WAVE_Amplitude = 10;
  WAVE_WaveLength = 10;
  WAVE_Phase = 0;
  WAVE_Reflect = false;
  MORPH_Filter = 0;
  MORPH_WinSize = 1;
  ROTATE_Angle = 0;
  FLIP_Horz = FLIP_Vert = false;
  GAMMACORRECTION_Red = GAMMACORRECTION_Green = GAMMACORRECTION_Blue = true;
  GAMMACORRECTION_Value = 1.0;
  SHARPEN_Sharpen = 1;
  SHARPEN_Size = 4;
  FFT_GrayScale = true;
  Resize_MaintainAR = true;
  Resize_HeightPercent = Resize_WidthPercent = 50;
  Shadow_Color = 0;
  Shadow_Position = -1;
  Shadow_Radius = Shadow_Offset = 3;
  AutoEnhance1_Slope = 20;
  AutoEnhance1_Range = 25;
  AutoEnhance1_Quality = 5;
  AutoEnhance3_Gamma = 0;
  AutoEnhance3_Saturation = 0;
  BackgroundColor = 0;
  ColorCurve_CurvePoints.clear();
  ColorCurve_Channel = 0;
  Levels_Shadow = 0;
  Levels_MidTone = 128;
  Levels_Highlight = 255;
  Levels_OutShadow = 0;
  Levels_OutHighlight = 255;
  FFT_Selection->Clear();
}

// The key is stripped of control characters and upper-cased, so lens_left finds LENS_LEFT. The
// tables are tried first, then the properties that need their own handling. Fields without a key,
// such as the Crop and AutoEnhance ones, are reachable only through the stream or directly.
std::string TIPDialogParams::GetProperty(const std::string& Prop) {
  const std::string key = UpperCase(withoutControls(Prop));
  if (const auto* e = findKey(kIntKeys, key)) return std::to_string(this->*(e->Field));
  // std::to_string promotes the uint8_t to int, so 128 comes back as the digits 128 and not as one
  // character.
  if (const auto* e = findKey(kByteKeys, key)) return std::to_string(this->*(e->Field));
  if (const auto* e = findKey(kBoolKeys, key)) return VXBoolToStr(this->*(e->Field));
  if (const auto* e = findKey(kRGBKeys, key)) return VXRGBToStr(this->*(e->Field));
  if (const auto* e = findKey(kDoubleKeys, key)) return VXFloatToStrInvariant(this->*(e->Field));
  // Must list the bounds in the same order as kFFTKeys, because the loop pairs them by index.
  const int32_t fft[] = {fFFT_Left, fFFT_Top, fFFT_Right, fFFT_Bottom};
  for (size_t i = 0; i < 4; ++i)
    if (key == kFFTKeys[i]) return std::to_string(fft[i]);
  if (key == "USERFILTER_DIVISOR") return std::to_string(USERFILTER_Values.Divisor);
  if (key == "SHADOW_COLOR") return ColorToString(Shadow_Color);
  if (key == "IPP_COLORCURVE_POINTS") return ColorCurve_CurvePoints;
  if (key.size() >= kUserFilterValues.size() && std::string_view(key).substr(0, 17) == kUserFilterValues) {
    int32_t row = 0, col = 0;
    // When the cell is out of range nothing is returned here and control falls through to the
    // invalid-property text.
    if (userFilterCell(key, row, col)) return std::to_string(USERFILTER_Values.Values[row][col]);
  }
  return kInvalidProperty;
}

// Resolves keys the same way as GetProperty, but a key that matches nothing is ignored silently
// and no field changes.
void TIPDialogParams::SetProperty(const std::string& Prop, const std::string& Value) {
  const std::string key = UpperCase(withoutControls(Prop));
  // Stripping applies to every value, so tabs and line breaks are lost before parsing or storing.
  // LoadFromStream does not do this to the curve points it reads.
  const std::string value = withoutControls(Value);
  if (const auto* ik = findKey(kIntKeys, key)) {
    this->*(ik->Field) = intOr(value, ik->Default);
    return;
  }
  if (const auto* bk = findKey(kByteKeys, key)) {
    // Numbers outside 0..255 wrap and are not clamped: 300 is stored as 44 and -1 as 255.
    this->*(bk->Field) = static_cast<uint8_t>(intOr(value, bk->Default) & 0xFF);
    return;
  }
  if (const auto* ok = findKey(kBoolKeys, key)) {
    this->*(ok->Field) = VXStrToBool(value);
    return;
  }
  if (const auto* rk = findKey(kRGBKeys, key)) {
    VXStrToRGB(value, this->*(rk->Field));
    return;
  }
  if (const auto* dk = findKey(kDoubleKeys, key)) {
    this->*(dk->Field) = static_cast<double>(VXOtherStrToFloatDef(value, dk->Default));
    return;
  }
  // Each bound goes through its setter, so assigning it as a property also discards the selection.
  // Text that is no number gives 0, not the -1 used by SetDefaultParams.
  if (key == kFFTKeys[0]) {
    SetFFT_Left(intOr(value, 0));
  } else if (key == kFFTKeys[1]) {
    SetFFT_Top(intOr(value, 0));
  } else if (key == kFFTKeys[2]) {
    SetFFT_Right(intOr(value, 0));
  } else if (key == kFFTKeys[3]) {
    SetFFT_Bottom(intOr(value, 0));
  } else if (key == "USERFILTER_DIVISOR") {
    USERFILTER_Values.Divisor = intOr(value, 0);
  } else if (key == "SHADOW_COLOR") {
    // The current colour is passed as the fallback, where the numeric properties use a fixed one.
    Shadow_Color = VXStringToColorDef(value, Shadow_Color);
  } else if (key == "IPP_COLORCURVE_POINTS") {
    ColorCurve_CurvePoints = value;
  } else if (key.size() >= kUserFilterValues.size() && std::string_view(key).substr(0, 17) == kUserFilterValues) {
    int32_t row = 0, col = 0;
    if (userFilterCell(key, row, col)) USERFILTER_Values.Values[row][col] = intOr(value, 0);
  }
}

// Fields are written with no tags or padding markers, so their order and widths are the format.
// LoadFromStream must read exactly this sequence for the current version. Writing starts at the
// stream's current position, which lets the block sit inside a larger stream.
void TIPDialogParams::SaveToStream(TStream* Stream) {
  TStream& s = *Stream;
  writeInt(s, kCurrentVersion);
  writeInt(s, DialogWidth);
  writeInt(s, DialogHeight);
  // Width precedes height because the loader reads the width from version 10001 on, but the height
  // only from 10004 on.
  writeInt(s, Resize_WidthPercent);
  writeInt(s, Resize_HeightPercent);
  writeBool(s, Resize_MaintainAR);
  writeInt(s, Shadow_Radius);
  writeInt(s, Shadow_Offset);
  writeInt(s, Shadow_Position);
  writeInt(s, Shadow_Color);
  for (int32_t v : {CONTRAST_Contrast, CONTRAST_Brightness, HSV_H, HSV_S, HSV_V, HSL_H, HSL_S, HSL_L, RGB_R, RGB_G,
                    RGB_B})
    writeInt(s, v);
  for (const auto& row : USERFILTER_Values.Values)
    for (int32_t v : row) writeInt(s, v);
  writeInt(s, USERFILTER_Values.Divisor);
  writeRGB(s, EQUALIZATION_ThresholdDown);
  writeRGB(s, EQUALIZATION_ThresholdUp);
  writeRGB(s, EQUALIZATION_EqDown);
  writeRGB(s, EQUALIZATION_EqUp);
  for (bool v : {EQUALIZATION_EqualizeButton, EQUALIZATION_Gray, EQUALIZATION_Blue, EQUALIZATION_Green,
                 EQUALIZATION_Red})
    writeBool(s, v);
  for (int32_t v : {BUMPMAP_Left, BUMPMAP_Top, BUMPMAP_Width, BUMPMAP_Height}) writeInt(s, v);
  writeRGB(s, BUMPMAP_Col);
  writeInt(s, BUMPMAP_Src);
  writeBool(s, BUMPMAP_Auto);
  for (int32_t v : {LENS_Left, LENS_Top, LENS_Width, LENS_Height}) writeInt(s, v);
  writeDouble(s, LENS_Ref);
  writeBool(s, LENS_Auto);
  for (int32_t v : {WAVE_Amplitude, WAVE_WaveLength, WAVE_Phase}) writeInt(s, v);
  writeBool(s, WAVE_Reflect);
  writeInt(s, MORPH_Filter);
  writeInt(s, MORPH_WinSize);
  writeDouble(s, ROTATE_Angle);
  writeBool(s, FLIP_Horz);
  writeBool(s, FLIP_Vert);
  writeDouble(s, GAMMACORRECTION_Value);
  writeBool(s, GAMMACORRECTION_Red);
  writeBool(s, GAMMACORRECTION_Green);
  writeBool(s, GAMMACORRECTION_Blue);
  writeInt(s, SHARPEN_Sharpen);
  writeInt(s, SHARPEN_Size);
  for (int32_t v : {fFFT_Left, fFFT_Top, fFFT_Right, fFFT_Bottom}) writeInt(s, v);
  writeBool(s, FFT_GrayScale);
  // The count is written even when it is 0, since the loader expects it before the AutoEnhance
  // fields. The bytes are then taken from Memory, not read through the selection stream.
  writeInt(s, static_cast<int32_t>(FFT_Selection->Size()));
  if (FFT_Selection->Size() > 0) s.WriteBuffer(FFT_Selection->Memory(), FFT_Selection->Size());
  for (int32_t v : {AutoEnhance1_Slope, AutoEnhance1_Range, AutoEnhance1_Quality}) writeInt(s, v);
  writeDouble(s, AutoEnhance3_Gamma);
  writeInt(s, AutoEnhance3_Saturation);
  for (int32_t v : {Crop_Left, Crop_Top, Crop_Right, Crop_Bottom, BackgroundColor}) writeInt(s, v);
  // This is the length in bytes, without a terminator, and it is what readLength checks on the way
  // back.
  writeInt(s, static_cast<int32_t>(ColorCurve_CurvePoints.size()));
  if (!ColorCurve_CurvePoints.empty())
    s.WriteBuffer(ColorCurve_CurvePoints.data(), static_cast<int64_t>(ColorCurve_CurvePoints.size()));
  writeInt(s, ColorCurve_Channel);
  for (uint8_t v : {Levels_Shadow, Levels_MidTone, Levels_Highlight, Levels_OutShadow, Levels_OutHighlight})
    writeByte(s, v);
}

// Reads every layout up to the current one by testing the version before each group that was added
// later. A group the data lacks mostly keeps what the object already held, so call
// SetDefaultParams first if old values must not remain. Fields are assigned as they are read, so
// an exception part way leaves the earlier ones changed.
void TIPDialogParams::LoadFromStream(TStream* Stream) {
  TStream& s = *Stream;
  const int64_t start = s.Position();
  // This is either the version or, in unversioned data, the contrast value. If it is 5, the
  // position goes back, every version test below fails, and the same 5 is read again into
  // CONTRAST_Contrast.
  int32_t v = readInt(s);
  // Unversioned data begins with the first field of the oldest layout. It is
  // read again from where it began, which is the stream's start for a file.
  if (v < 10000) s.SetPosition(start);
  if (v >= 10001) {
    DialogWidth = readInt(s);
    DialogHeight = readInt(s);
    Resize_WidthPercent = readInt(s);
  }
  if (v >= 10004) {
    Resize_HeightPercent = readInt(s);
    Resize_MaintainAR = readBool(s);
  } else {
    // Before 10004 one percentage served both directions: a 10003 stream holding 75 yields 75 for
    // width and height, with the aspect ratio kept. Below 10001 no percentage is read, so the
    // height copies the width already in the object.
    Resize_HeightPercent = Resize_WidthPercent;
    Resize_MaintainAR = true;
  }
  if (v >= 10002) {
    Shadow_Radius = readInt(s);
    Shadow_Offset = readInt(s);
  }
  // These two are tested apart from radius and offset because streams of version 10002 and 10003
  // hold only the first pair.
  if (v >= 10004) {
    Shadow_Position = readInt(s);
    Shadow_Color = readInt(s);
  }
  // The list holds addresses so that the loop assigns to the members themselves; its order must
  // match the list in SaveToStream.
  for (int32_t* f : {&CONTRAST_Contrast, &CONTRAST_Brightness, &HSV_H, &HSV_S, &HSV_V, &HSL_H, &HSL_S, &HSL_L, &RGB_R,
                     &RGB_G, &RGB_B})
    *f = readInt(s);
  for (auto& row : USERFILTER_Values.Values)
    for (int32_t& cell : row) cell = readInt(s);
  USERFILTER_Values.Divisor = readInt(s);
  EQUALIZATION_ThresholdDown = readRGB(s);
  EQUALIZATION_ThresholdUp = readRGB(s);
  EQUALIZATION_EqDown = readRGB(s);
  EQUALIZATION_EqUp = readRGB(s);
  // Version 10000 already carries this flag although it has no dialog size; unversioned data goes
  // straight on to the bump map fields.
  if (v >= 10000) EQUALIZATION_EqualizeButton = readBool(s);
  if (v >= 10004)
    for (bool* f : {&EQUALIZATION_Gray, &EQUALIZATION_Blue, &EQUALIZATION_Green, &EQUALIZATION_Red}) *f = readBool(s);
  for (int32_t* f : {&BUMPMAP_Left, &BUMPMAP_Top, &BUMPMAP_Width, &BUMPMAP_Height}) *f = readInt(s);
  BUMPMAP_Col = readRGB(s);
  BUMPMAP_Src = readInt(s);
  BUMPMAP_Auto = readBool(s);
  for (int32_t* f : {&LENS_Left, &LENS_Top, &LENS_Width, &LENS_Height}) *f = readInt(s);
  LENS_Ref = readDouble(s);
  LENS_Auto = readBool(s);
  for (int32_t* f : {&WAVE_Amplitude, &WAVE_WaveLength, &WAVE_Phase}) *f = readInt(s);
  WAVE_Reflect = readBool(s);
  MORPH_Filter = readInt(s);
  MORPH_WinSize = readInt(s);
  ROTATE_Angle = readDouble(s);
  if (v >= 10003) {
    FLIP_Horz = readBool(s);
    FLIP_Vert = readBool(s);
  }
  GAMMACORRECTION_Value = readDouble(s);
  if (v >= 10004)
    for (bool* f : {&GAMMACORRECTION_Red, &GAMMACORRECTION_Green, &GAMMACORRECTION_Blue}) *f = readBool(s);
  SHARPEN_Sharpen = readInt(s);
  SHARPEN_Size = readInt(s);
  // The bounds are stored directly, not through the setters, and the selection is cleared once
  // afterwards, before its new content is read.
  for (int32_t* f : {&fFFT_Left, &fFFT_Top, &fFFT_Right, &fFFT_Bottom}) *f = readInt(s);
  FFT_GrayScale = readBool(s);
  FFT_Selection->Clear();
  // Data may end right after the grayscale flag. With fewer than 4 bytes left there is no count to
  // read and the selection stays empty.
  if (remaining(s) >= 4) {
    // A count of 0 or below carries no selection.
    const int32_t n = readInt(s);
    // readLength is not used here because it rejects negative counts, which this field accepts as
    // no selection. The check comes before SetSize so that a false count cannot cause a large
    // allocation.
    if (n > remaining(s))
      throw EVXException("Invalid previews dialog parameters: FFT selection length " + std::to_string(n) +
                         " exceeds the data");
    if (n > 0) {
      FFT_Selection->SetSize(n);
      s.ReadBuffer(FFT_Selection->Memory(), n);
      // Leaves the selection at its first byte, ready for whoever reads it next.
      FFT_Selection->SetPosition(0);
    }
  }
  if (v >= 10004) {
    AutoEnhance1_Slope = readInt(s);
    AutoEnhance1_Range = readInt(s);
    // Quality sits in the middle of the group. Reading it from a 10004 or 10005 stream would
    // consume 4 bytes of the gamma value and shift everything after it.
    if (v >= 10006) AutoEnhance1_Quality = readInt(s);
    AutoEnhance3_Gamma = readDouble(s);
    AutoEnhance3_Saturation = readInt(s);
    for (int32_t* f : {&Crop_Left, &Crop_Top, &Crop_Right, &Crop_Bottom, &BackgroundColor}) *f = readInt(s);
  }
  if (v >= 10005) {
    const int32_t n = readLength(s, "colour curve");
    // The bytes go into a local string first, so the old curve points stay in place if the read
    // raises.
    std::string text(static_cast<size_t>(n), '\0');
    if (n > 0) s.ReadBuffer(text.data(), n);
    ColorCurve_CurvePoints = std::move(text);
    ColorCurve_Channel = readInt(s);
  }
  // Streams up to 10006 end before these five single bytes, so the level fields are then left as
  // they were.
  if (v >= 10007)
    for (uint8_t* f : {&Levels_Shadow, &Levels_MidTone, &Levels_Highlight, &Levels_OutShadow, &Levels_OutHighlight})
      *f = readByte(s);
}

// The parameters go to a new file that replaces FileName once they are all
// written; a save that raises keeps the file that was there.
void TIPDialogParams::SaveToFile(const std::string& FileName) {
  TSaveFileStream file(FileName);
  SaveToStream(&file);
  file.Commit();
}

// Through the buffered file stream: the parameters are read a field at a
// time.

void TIPDialogParams::LoadFromFile(const std::string& FileName) {
  // Other openers may still read the file during the load, but sharing for writing is denied, so
  // the fields cannot change between reads.
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

}  // namespace varnexa
