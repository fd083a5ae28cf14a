/*
 * Holds an ICC profile as raw bytes together with its Little CMS handle, and converts pixel rows
 * and whole bitmaps from it to another profile. Loading clears the old state, checks the bytes,
 * opens them in the engine and reads a few header facts. InitTransform then builds a transform to
 * a destination and keeps it for as long as the request stays the same, so a profile must be
 * loaded before it can convert. Each row is unpacked into uniform 16-bit records, run through the
 * engine and packed back into its layout. The bitmap methods repeat this row by row and rely on
 * the kept transform to make every row after the first cheap.
 */
#include "bitmap/color_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <utility>

#include "bitmap/base_bitmap.h"
#include "bitmap/bitmap.h"
#include "bitmap/icc_builtin_profiles.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// One engine context for the process, never freed: profiles and transforms
// of objects that outlive any static (a global bitmap) still need it.
cmsContext engine() {
  // The function-local static is made on first use, and the language serialises threads that
  // arrive together.
  static const cmsContext context = cmsCreateContext(nullptr, nullptr);
  return context;
}

// Numbers each successful open. A transform remembers its destination by this number and not by
// address, so a destination that was reloaded, or a new object at the same address, is seen as
// different. 0 means nothing is open.
std::atomic<uint64_t> lastOpenId{0};

// ---- layouts -----------------------------------------------------------------

// The kinds of colour records the engine is given, numbered as the system
// colour types: gray 1, RGB 2, Lab 5, three-channel 6, CMYK 7.
enum RecordKind : int32_t { rkNone = 0, rkGray = 1, rkRGB = 2, rkLab = 5, rkThreeChannel = 6, rkCMYK = 7 };

// Every record is four 16-bit words; channels the kind does not use are
// extra words the engine skips.
constexpr cmsUInt32Number kGrayRecord = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(2) | EXTRA_SH(3);
constexpr cmsUInt32Number kRGBRecord = COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | BYTES_SH(2) | EXTRA_SH(1);
constexpr cmsUInt32Number kLabRecord = COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | BYTES_SH(2) | EXTRA_SH(1);
constexpr cmsUInt32Number kYCbCrRecord = COLORSPACE_SH(PT_YCbCr) | CHANNELS_SH(3) | BYTES_SH(2) | EXTRA_SH(1);
constexpr cmsUInt32Number kCMYKRecord = TYPE_CMYK_16;
// The stride between records. The channels and extra words of each format above must add up to it:
// 1 + 3 for gray, 3 + 1 for the three-channel kinds, 4 for CMYK.
constexpr size_t kRecordWords = 4;

// The engine precomputes each transform as a table. Its output curves (the
// destination's tone curves, say sRGB's) are kept apart from that table, so
// the table works on linear light and the steep start of the curves near
// black does not fall between its nodes.
constexpr cmsUInt32Number kTransformFlags = cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_CLUT_POST_LINEARIZATION;

// Relies on the layouts being consecutive in the enumeration from vxcmsRGB to vxcmsYCBCR. A new
// layout needs a place in that range and a case in each switch below.
bool isLayout(int32_t Format) noexcept { return Format >= vxcmsRGB && Format <= vxcmsYCBCR; }

// Byte order and sample depth do not matter here, since packing removes them. Layouts of one kind
// can therefore share a transform.
RecordKind kindOf(int32_t Format) noexcept {
  switch (Format) {
    case vxcmsRGB:
    case vxcmsBGR:
    case vxcmsRGB48:
    case vxcmsRGB48_SE: return rkRGB;
    case vxcmsCMYK:
    case vxcmsCMYK6: return rkCMYK;
    case vxcmsCIELab: return rkLab;
    case vxcmsGray8:
    case vxcmsGray16: return rkGray;
    case vxcmsYCBCR: return rkThreeChannel;
    default: return rkNone;
  }
}

cmsUInt32Number recordFormat(int32_t Format) noexcept {
  switch (kindOf(Format)) {
    case rkGray: return kGrayRecord;
    case rkRGB: return kRGBRecord;
    case rkLab: return kLabRecord;
    case rkThreeChannel: return kYCbCrRecord;
    case rkCMYK: return kCMYKRecord;
    default: return 0;
  }
}

// An unknown layout gives 0, which would pass rowHolds for any bitmap, so callers check isLayout
// first.
int64_t bytesPerPixel(int32_t Format) noexcept {
  switch (Format) {
    case vxcmsGray8: return 1;
    case vxcmsGray16: return 2;
    case vxcmsCMYK: return 4;
    case vxcmsCMYK6:
    case vxcmsRGB48:
    case vxcmsRGB48_SE: return 6;
    case vxcmsRGB:
    case vxcmsBGR:
    case vxcmsCIELab:
    case vxcmsYCBCR: return 3;
    default: return 0;
  }
}

// The four-character colour space signatures as an ICC header spells them, padding spaces
// included, for a direct comparison in CheckTransform.
const char* signatureOf(int32_t Format) noexcept {
  switch (kindOf(Format)) {
    case rkRGB: return "RGB ";
    case rkCMYK: return "CMYK";
    case rkLab: return "Lab ";
    case rkGray: return "GRAY";
    case rkThreeChannel: return "YCbr";
    default: return nullptr;
  }
}

// Multiplying by 257 repeats the byte in both halves, so 0 to 255 covers 0 to 65535 exactly: 128
// becomes 0x8080 and 255 becomes 0xFFFF. highByte undoes this without loss, but cuts off and does
// not round other words.
uint16_t widen(uint8_t v) noexcept { return static_cast<uint16_t>(v * 257); }
uint8_t highByte(uint16_t w) noexcept { return static_cast<uint8_t>(w >> 8); }
uint16_t swapped(uint16_t w) noexcept { return static_cast<uint16_t>((w << 8) | (w >> 8)); }

// Copied bytewise because a row pointer need not be aligned for 16-bit access. The word is read in
// the machine's own byte order.
uint16_t loadWord(const uint8_t* p) noexcept {
  uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
void storeWord(uint8_t* p, uint16_t w) noexcept { std::memcpy(p, &w, sizeof w); }

// L* is stored as L* x 2.55, which the engine's 16-bit Lab takes as v x 257;
// a* and b* are offset by 128 so that 0 stays the neutral axis.
uint16_t labAxisWord(uint8_t stored) noexcept { return static_cast<uint16_t>((static_cast<int8_t>(stored) + 128) * 257); }
// The inverse of labAxisWord. A stored -10 goes out as 118 x 257 = 30326; its high byte is 118,
// and 118 - 128 gives -10 again.
uint8_t labAxisByte(uint16_t w) noexcept { return static_cast<uint8_t>(static_cast<int8_t>(highByte(w) - 128)); }

// Fills only the words that the kind uses. The others keep what the caller put there, which is why
// the record arrays start zeroed.
void packRecords(int32_t Format, const uint8_t* In, uint16_t* Out, int64_t Width) noexcept {
  const int64_t step = bytesPerPixel(Format);
  for (int64_t x = 0; x < Width; ++x, In += step, Out += kRecordWords) {
    switch (Format) {
      case vxcmsRGB:
      case vxcmsYCBCR: Out[0] = widen(In[0]); Out[1] = widen(In[1]); Out[2] = widen(In[2]); break;
      case vxcmsBGR: Out[0] = widen(In[2]); Out[1] = widen(In[1]); Out[2] = widen(In[0]); break;
      case vxcmsCMYK:
        // Stored CMYK is inverted, with 255 for no ink, while the engine takes ink amounts: a
        // stored 255 becomes 0. vxcmsCMYK6 already holds amounts and is not inverted.
        for (int i = 0; i < 4; ++i) Out[i] = widen(static_cast<uint8_t>(255 - In[i]));
        break;
      case vxcmsCMYK6:
        for (int i = 0; i < 4; ++i) Out[i] = widen(In[i]);
        break;
      case vxcmsCIELab: Out[0] = widen(In[0]); Out[1] = labAxisWord(In[1]); Out[2] = labAxisWord(In[2]); break;
      case vxcmsGray8: Out[0] = widen(In[0]); break;
      case vxcmsGray16: Out[0] = loadWord(In); break;
      case vxcmsRGB48:
        for (int i = 0; i < 3; ++i) Out[i] = loadWord(In + 2 * i);
        break;
      case vxcmsRGB48_SE:
        // These samples have the opposite byte order to vxcmsRGB48, so each word is swapped before
        // the engine sees it and again on the way out.
        for (int i = 0; i < 3; ++i) Out[i] = swapped(loadWord(In + 2 * i));
        break;
      default: break;
    }
  }
}

// Each layout is written as it is read; the two bytes that follow the inks of
// vxcmsCMYK6 are left as they were.
void unpackRecords(int32_t Format, const uint16_t* In, uint8_t* Out, int64_t Width) noexcept {
  const int64_t step = bytesPerPixel(Format);
  for (int64_t x = 0; x < Width; ++x, In += kRecordWords, Out += step) {
    switch (Format) {
      case vxcmsRGB:
      case vxcmsYCBCR: Out[0] = highByte(In[0]); Out[1] = highByte(In[1]); Out[2] = highByte(In[2]); break;
      case vxcmsBGR: Out[0] = highByte(In[2]); Out[1] = highByte(In[1]); Out[2] = highByte(In[0]); break;
      case vxcmsCMYK:
        // Turns the engine's ink amount back into the inverted stored form: full ink, 0xFFFF, is
        // written as 0.
        for (int i = 0; i < 4; ++i) Out[i] = static_cast<uint8_t>(255 - highByte(In[i]));
        break;
      case vxcmsCMYK6:
        for (int i = 0; i < 4; ++i) Out[i] = highByte(In[i]);
        break;
      case vxcmsCIELab: Out[0] = highByte(In[0]); Out[1] = labAxisByte(In[1]); Out[2] = labAxisByte(In[2]); break;
      case vxcmsGray8: Out[0] = highByte(In[0]); break;
      case vxcmsGray16: storeWord(Out, In[0]); break;
      case vxcmsRGB48:
        for (int i = 0; i < 3; ++i) storeWord(Out + 2 * i, In[i]);
        break;
      case vxcmsRGB48_SE:
        for (int i = 0; i < 3; ++i) storeWord(Out + 2 * i, swapped(In[i]));
        break;
      default: break;
    }
  }
}

// ---- profile bytes -------------------------------------------------------------

constexpr size_t kHeaderSize = 128;
constexpr size_t kTagTable = 132;  // the header and the tag count
// A tag entry is three big-endian 32-bit values: signature, offset from the start of the profile,
// and size.
constexpr size_t kTagEntry = 12;

uint32_t bigEndian32(const uint8_t* p) noexcept {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Our own checks before the engine parses anything: a whole header with the
// profile signature, a declared size the bytes hold, and a tag table whose
// entries all lie after it and within the declared size.
bool structurallySound(const std::vector<uint8_t>& Bytes) noexcept {
  if (Bytes.size() < kTagTable) return false;
  // The profile's first four bytes give its size. Bytes beyond that size are tolerated, but a size
  // larger than the buffer is refused.
  const uint64_t declared = bigEndian32(Bytes.data());
  if (declared < kTagTable || declared > Bytes.size()) return false;
  if (std::memcmp(Bytes.data() + 36, "acsp", 4) != 0) return false;
  const uint64_t count = bigEndian32(Bytes.data() + kHeaderSize);
  // Dividing the space left bounds the count before it is multiplied, so the loop below cannot
  // read past the buffer. Ten tags end the table at 132 + 120 = 252.
  if (count > (declared - kTagTable) / kTagEntry) return false;
  const uint64_t tagsStart = kTagTable + count * kTagEntry;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = Bytes.data() + kTagTable + i * kTagEntry;
    const uint64_t offset = bigEndian32(entry + 4);
    const uint64_t size = bigEndian32(entry + 8);
    // The values are 32-bit numbers held in 64 bits, so offset + size cannot wrap round and slip
    // under the limit.
    if (offset < tagsStart || offset + size > declared) return false;
  }
  return true;
}

// The zero-terminated text from Start, when it ends within the bytes and is
// shorter than 1000 bytes.
bool textAt(const std::vector<uint8_t>& Bytes, int64_t Start, std::string& Text) {
  constexpr int64_t limit = 1000;
  const auto length = static_cast<int64_t>(Bytes.size());
  if (Start < 0 || Start >= length) return false;
  // The search stops at the limit or at the end of the bytes, so the longest text accepted has 999
  // characters. Without a zero in that span, Text keeps its old value.
  const int64_t end = std::min(length, Start + limit);
  const auto first = Bytes.begin() + Start;
  const auto zero = std::find(first, Bytes.begin() + end, uint8_t{0});
  if (zero == Bytes.begin() + end) return false;
  Text.assign(first, zero);
  return true;
}

}  // namespace

TVXICC::TVXICC(bool UseLCMS) {}

TVXICC::~TVXICC() { Clear(); }

// Dropping a transform that exists marks the profile as applied; a call with nothing to drop
// leaves the mark as it was. Clearing the destination number keeps a later request from matching a
// transform that is gone.
void TVXICC::releaseTransform() noexcept {
  if (fMSTransform) {
    cmsDeleteTransform(fMSTransform);
    fApplied = true;
  }
  fMSTransform = nullptr;
  fDestinationId = 0;
}

// Empties the profile, but not the strings taken from its header. Callers that need those emptied
// as well run readHeaderFacts afterwards.
void TVXICC::Clear() noexcept {
  releaseTransform();
  if (fMSProfile) cmsCloseProfile(fMSProfile);
  fMSProfile = nullptr;
  fOpenId = 0;
  fInputFormat = fOutputFormat = fIntent = fFlags = 0;
  // Swapping with an empty vector gives the memory back, which clear() alone need not do.
  std::vector<uint8_t>().swap(fRaw);
  // Must come after releaseTransform, which may just have set the mark.
  fApplied = false;
}

void TVXICC::open() {
  // Bytes that fail the check, or that the engine refuses, stay in fRaw and can still be saved.
  // There is then no engine profile and fOpenId stays 0.
  if (structurallySound(fRaw)) {
    fMSProfile = cmsOpenProfileFromMemTHR(engine(), fRaw.data(), static_cast<cmsUInt32Number>(fRaw.size()));
    if (fMSProfile) fOpenId = ++lastOpenId;
  }
  readHeaderFacts();
}

// Also runs on bytes that were not accepted as a profile, so it cannot count on structurallySound
// and checks each bound itself. The strings are emptied first, so nothing survives from an earlier
// profile.
void TVXICC::readHeaderFacts() {
  fCopyright.clear();
  fDescription.clear();
  fInputColorSpace.clear();
  fOutputColorSpace.clear();
  const auto length = static_cast<int64_t>(fRaw.size());
  if (length <= static_cast<int64_t>(kHeaderSize)) return;
  // The header holds the colour space of the device data at byte 16 and that of the connection
  // space at byte 20, four characters each.
  fInputColorSpace.assign(reinterpret_cast<const char*>(fRaw.data() + 16), 4);
  fOutputColorSpace.assign(reinterpret_cast<const char*>(fRaw.data() + 20), 4);
  if (length < static_cast<int64_t>(kTagTable)) return;
  const auto count = static_cast<int32_t>(bigEndian32(fRaw.data() + kHeaderSize));
  // Guards against a damaged count; a value above 0x7FFFFFFF turns negative in the cast and is
  // refused as well.
  if (count < 0 || count > 1000) return;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t entry = kTagTable + i * kTagEntry;
    if (entry + static_cast<int64_t>(kTagEntry) > length) break;
    const uint8_t* p = fRaw.data() + entry;
    const auto offset = static_cast<int32_t>(bigEndian32(p + 4));
    const auto size = static_cast<int32_t>(bigEndian32(p + 8));
    // Offset and size are checked separately, not as a sum. That is enough here, because textAt
    // never searches beyond the end of the bytes.
    if (offset < 0 || size < 0 || offset > length || size > length) break;
    if (std::memcmp(p, "cprt", 4) == 0 && size < 1000) {
      // The text follows the four-byte type signature and four reserved bytes. In a description
      // tag a four-byte length comes in between, hence 12 below.
      textAt(fRaw, int64_t{offset} + 8, fCopyright);
    } else if (std::memcmp(p, "desc", 4) == 0 && size < 1000) {
      textAt(fRaw, int64_t{offset} + 12, fDescription);
    }
  }
}

// Clear has to come before the move, since it would otherwise throw away the bytes just taken
// over.
void TVXICC::loadBytes(std::vector<uint8_t>&& Bytes) {
  Clear();
  fRaw = std::move(Bytes);
  open();
}

void TVXICC::LoadFromBuffer(const void* Buffer, size_t BufferLen) {
  // Lengths are passed around as int32_t elsewhere, so a larger buffer is refused. Refused input
  // leaves an empty profile with empty strings, not the previous one.
  if (!Buffer || BufferLen == 0 || BufferLen > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    Clear();
    readHeaderFacts();
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  // The bytes are copied before loadBytes clears anything, so Buffer may even point into this
  // object's own data, and the caller keeps its buffer.
  loadBytes(std::vector<uint8_t>(bytes, bytes + BufferLen));
}

// A standard stream holds the bare profile up to its end; the other form starts with a 32-bit
// length. The old profile is cleared first, so an exception while reading leaves this one empty.
void TVXICC::LoadFromStream(TStream* Stream, bool StandardICC) {
  Clear();
  readHeaderFacts();
  if (!Stream) return;
  int64_t length = 0;
  if (StandardICC) {
    length = Stream->Size() - Stream->Position();
  } else {
    length = Stream->ReadValue<int32_t>();
  }
  // Taken again after the length has been read, because the prefix itself moved the position.
  const int64_t remaining = Stream->Size() - Stream->Position();
  if (length < 0 || length > remaining || length > std::numeric_limits<int32_t>::max())
    throw EReadError("Stream read error");
  // A zero length is valid: it is what SaveToStream writes for an empty profile without the
  // standard form.
  if (length == 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  Stream->ReadBuffer(bytes.data(), length);
  loadBytes(std::move(bytes));
}

void TVXICC::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream, true);
}

// Writes the bytes just as they were loaded, whether or not the engine accepted them. The length
// prefix is the one that LoadFromStream expects when StandardICC is false.
void TVXICC::SaveToStream(TStream* Stream, bool StandardICC) const {
  if (!Stream) return;
  if (!StandardICC) Stream->WriteValue<int32_t>(RawLength());
  if (!fRaw.empty()) Stream->WriteBuffer(fRaw.data(), static_cast<int64_t>(fRaw.size()));
}

void TVXICC::Assign(const TVXICC* Source) {
  if (!Source || Source == this) return;
  // Only the bytes are copied. The copy is opened anew with its own number and takes over neither
  // a transform nor the applied mark.
  loadBytes(std::vector<uint8_t>(Source->fRaw));
}

void TVXICC::Assign_sRGBProfile() {
  Clear();
  const std::vector<uint8_t>& bytes = detail::builtinSRGBProfile();
  LoadFromBuffer(bytes.data(), bytes.size());
}

void TVXICC::Assign_AdobeRGB1998() {
  const std::vector<uint8_t>& bytes = detail::builtinWorkingRGBProfile();
  LoadFromBuffer(bytes.data(), bytes.size());
}

void TVXICC::Assign_CMYKProfile() {
  const std::vector<uint8_t>& bytes = detail::builtinCMYKProfile();
  LoadFromBuffer(bytes.data(), bytes.size());
}

void TVXICC::Assign_LabProfile(double WhitePoint_x, double WhitePoint_y, double WhitePoint_Y_) { Clear(); }
void TVXICC::Assign_LabProfileFromTemp(int32_t TempK) { Clear(); }
void TVXICC::Assign_LabProfileD50() { Clear(); }
void TVXICC::Assign_XYZProfile() { Clear(); }

bool TVXICC::CheckTransform(TVXCMSColorSpace InputFormat) const noexcept {
  return CheckTransform(static_cast<int32_t>(InputFormat));
}

bool TVXICC::CheckTransform(int32_t InputFormat) const noexcept {
  // Without a header there is nothing to compare with, so each layout is accepted.
  if (fInputColorSpace.empty()) return true;
  const char* signature = signatureOf(InputFormat);
  return signature && fInputColorSpace == signature;
}

// Makes the transform to Destination, or keeps the present one when the destination's open number
// and all four parameters are unchanged. Transform calls this for every row, so the costly table
// is built once for a bitmap. Reloading this profile drops the transform through Clear; reloading
// the destination changes its number.
bool TVXICC::InitTransform(TVXICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent,
                           int32_t Flags) {
  if (fMSTransform && Destination && Destination->fOpenId == fDestinationId && fInputFormat == InputFormat &&
      fOutputFormat == OutputFormat && fIntent == Intent && fFlags == Flags)
    return true;
  releaseTransform();
  // Stored even when the checks below fail. This cannot cause a false match, because a request
  // matches only while a transform exists.
  fInputFormat = InputFormat;
  fOutputFormat = OutputFormat;
  fIntent = Intent;
  fFlags = Flags;
  if (!Destination || !IsValid() || !Destination->IsValid() || !isLayout(InputFormat) || !isLayout(OutputFormat))
    return false;
  fMSTransform = cmsCreateTransformTHR(engine(), fMSProfile, recordFormat(InputFormat), Destination->fMSProfile,
                                       recordFormat(OutputFormat), INTENT_PERCEPTUAL, kTransformFlags);
  if (fMSTransform) fDestinationId = Destination->fOpenId;
  return fMSTransform != nullptr;
}

void TVXICC::FreeTransform() noexcept { releaseTransform(); }

bool TVXICC::transformWithCurrent(int32_t InputFormat, int32_t OutputFormat, const void* InputBuffer,
                                  void* OutputBuffer, int32_t Width) const {
  if (!fMSTransform || !isLayout(InputFormat) || !isLayout(OutputFormat)) return false;
  // Compares kinds, not exact layouts: a transform made for vxcmsBGR input also serves vxcmsRGB48,
  // as both are packed into the same record.
  if (kindOf(InputFormat) != kindOf(fInputFormat) || kindOf(OutputFormat) != kindOf(fOutputFormat)) return false;
  if (!InputBuffer || !OutputBuffer || Width < 0) return false;
  if (Width == 0) return true;
  // Through two arrays of records, so the input and output rows may overlap.
  // Single pixels and short runs, which the pixel accessors convert one at a
  // time, stay off the heap.
  constexpr int32_t shortRun = 16;
  // Sixteen pixels need 64 words a side. The zeros give the unused words of each record a defined
  // value.
  uint16_t shortInput[shortRun * kRecordWords] = {};
  uint16_t shortOutput[shortRun * kRecordWords] = {};
  std::vector<uint16_t> longInput;
  std::vector<uint16_t> longOutput;
  uint16_t* input = shortInput;
  uint16_t* output = shortOutput;
  if (Width > shortRun) {
    const auto words = static_cast<size_t>(Width) * kRecordWords;
    longInput.assign(words, 0);
    longOutput.assign(words, 0);
    input = longInput.data();
    output = longOutput.data();
  }
  // The whole input row is packed before any output is written, so the same row may be passed for
  // both, as Apply2 does.
  packRecords(InputFormat, static_cast<const uint8_t*>(InputBuffer), input, Width);
  cmsDoTransform(fMSTransform, input, output, static_cast<cmsUInt32Number>(Width));
  unpackRecords(OutputFormat, output, static_cast<uint8_t*>(OutputBuffer), Width);
  return true;
}

bool TVXICC::Transform(TVXICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent,
                       int32_t Flags, const void* InputBuffer, void* OutputBuffer, int32_t ImageWidth) {
  if (!InputBuffer || !OutputBuffer || ImageWidth < 0) return false;
  if (!InitTransform(Destination, InputFormat, OutputFormat, Intent, Flags)) return false;
  return transformWithCurrent(InputFormat, OutputFormat, InputBuffer, OutputBuffer, ImageWidth);
}

namespace {

bool rowHolds(TVXBaseBitmap& Bitmap, int32_t Format) {
  // The layout is the caller's choice and need not match the bitmap's pixel format, so this keeps
  // a conversion inside the row. A width of 100 in vxcmsRGB48 needs 600 bytes. The product is
  // 64-bit.
  return bytesPerPixel(Format) * Bitmap.Width() <= Bitmap.RowLen();
}

}  // namespace

// Converts in place, so both layouts must fit the existing rows. The bitmap's pixel format is not
// changed. If a row fails, those before it stay converted.
bool TVXICC::Apply2(TVXBaseBitmap* Bitmap, int32_t SourceFormat, int32_t DestinationFormat,
                    TVXICC* DestinationProfile, int32_t Intent, int32_t Flags) {
  if (!Bitmap || !isLayout(SourceFormat) || !isLayout(DestinationFormat)) return false;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  if (width <= 0 || height <= 0) return false;
  if (!rowHolds(*Bitmap, SourceFormat) || !rowHolds(*Bitmap, DestinationFormat)) return false;
  bool done = false;
  for (int32_t y = 0; y < height; ++y) {
    void* row = Bitmap->ScanLine(y);
    done = Transform(DestinationProfile, SourceFormat, DestinationFormat, Intent, Flags, row, row, width);
    if (!done) break;
  }
  return done;
}

bool TVXICC::Apply(TVXBaseBitmap* SourceBitmap, int32_t SourceFormat, TVXBaseBitmap* DestinationBitmap,
                   int32_t DestinationFormat, TVXICC* DestinationProfile, int32_t Intent, int32_t Flags) {
  if (!SourceBitmap || !DestinationBitmap || !isLayout(SourceFormat) || !isLayout(DestinationFormat)) return false;
  // One bitmap for both roles must not be reallocated before its rows are read, so it takes the
  // in-place path.
  if (SourceBitmap == DestinationBitmap)
    return Apply2(SourceBitmap, SourceFormat, DestinationFormat, DestinationProfile, Intent, Flags);
  const int32_t width = SourceBitmap->Width();
  const int32_t height = SourceBitmap->Height();
  if (width <= 0 || height <= 0) return false;
  if (!DestinationBitmap->Allocate(width, height, DestinationBitmap->PixelFormat())) return false;
  // The destination's row length is known only after Allocate, so this check cannot move up. When
  // it fails, the destination has already been resized.
  if (!rowHolds(*SourceBitmap, SourceFormat) || !rowHolds(*DestinationBitmap, DestinationFormat)) return false;
  bool done = false;
  for (int32_t y = 0; y < height; ++y) {
    done = Transform(DestinationProfile, SourceFormat, DestinationFormat, Intent, Flags, SourceBitmap->ScanLine(y),
                     DestinationBitmap->ScanLine(y), width);
    if (!done) break;
  }
  return done;
}

namespace {

int32_t layoutOfPixelFormat(TVXPixelFormat Format) noexcept {
  switch (Format) {
    case vx8g: return vxcmsGray8;
    case vx16g: return vxcmsGray16;
    // 24-bit pixels lie in memory as blue, green, red, hence the BGR layout. Formats without a
    // layout give -1, which ConvertBitmap refuses.
    case vx24RGB: return vxcmsBGR;
    case vxCMYK: return vxcmsCMYK;
    case vx48RGB: return vxcmsRGB48;
    case vxCIELab: return vxcmsCIELab;
    default: return -1;
  }
}

}  // namespace

// Converts into a separate bitmap and hands the result over only when every row has succeeded, so
// a failure leaves Bitmap as it was.
bool TVXICC::ConvertBitmap(TVXBaseBitmap* Bitmap, TVXPixelFormat DestPixelFormat, TVXICC* DestProfile) {
  if (!Bitmap || !DestProfile) return false;
  const int32_t sourceLayout = layoutOfPixelFormat(Bitmap->PixelFormat());
  const int32_t destLayout = layoutOfPixelFormat(DestPixelFormat);
  if (sourceLayout < 0 || destLayout < 0) return false;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  TVXBitmap work;
  if (!work.Allocate(width, height, DestPixelFormat)) return false;
  for (int32_t y = 0; y < height; ++y) {
    if (!Transform(DestProfile, sourceLayout, destLayout, 0, 0, Bitmap->ScanLine(y), work.ScanLine(y), width)) {
      FreeTransform();
      return false;
    }
  }
  // The transform is freed on success and on failure alike. If one had been built, this also
  // leaves the profile marked as applied.
  FreeTransform();
  Bitmap->AssignImage(&work);
  return true;
}

}  // namespace varnexa
