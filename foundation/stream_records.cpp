/*
 * Stores strings, string lists and fonts in a stream as length-prefixed records and reads them
 * back, converts font descriptions, and offers a few stream helpers. Writers and readers come in
 * pairs over the same private record functions, so a change to the layout on one side has to be
 * made on the other. Readers check a length against the bytes left before allocating for it, and
 * hand results to the caller's object only after the whole record has been read. The one state
 * they share is the stream's position, so records must be read in the order they were written.
 */
#include "foundation/stream_records.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/update_scope.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"

namespace varnexa {

namespace {

// Text from a stream whose size is unknown grows by at most this much before
// the stream has shown it holds the bytes.
constexpr int64_t kReadPiece = int64_t{1} << 20;

// Turns a null stream into an EStreamError before anything is read or written; the exported stream
// functions pass their pointer through here.
TStream& streamOf(TStream* stream) {
  if (stream == nullptr) throw EStreamError("Stream expected, nil given");
  return *stream;
}

// Reads the 32-bit length or item count that starts a record. A negative number is refused here,
// so callers can use the result as a size without checking its sign.
int32_t readCount(TStream& stream, const char* what) {
  int32_t n = 0;
  try {
    n = stream.ReadValue<int32_t>();
  } catch (const EReadError&) {
    throw EReadError(std::string(what) + " record is truncated: the stream ends before its length");
  }
  if (n < 0) throw EReadError(std::string(what) + " record has the negative length " + std::to_string(n));
  return n;
}

// Count bytes of a record, checked against the stream before anything is
// allocated for them.
std::string readBytes(TStream& stream, int64_t count, const char* what) {
  std::string bytes;
  if (count == 0) return bytes;
  // A negative result means the stream cannot tell how much it still holds; the check is then
  // skipped and the piecewise reading below limits the allocation instead.
  const int64_t left = streamBytesLeft(stream);
  if (left >= 0 && count > left)
    throw EReadError(std::string(what) + " record needs " + std::to_string(count) + " bytes but " +
                     std::to_string(left) + " are left in the stream");
  // With a known size the whole count is read in one go. With an unknown one, 2.5 MiB arrives as
  // reads of 1 MiB, 1 MiB and 0.5 MiB, so a false length costs at most one piece more than the
  // stream really delivers.
  const int64_t piece = left >= 0 ? count : kReadPiece;
  while (static_cast<int64_t>(bytes.size()) < count) {
    const int64_t have = static_cast<int64_t>(bytes.size());
    const int64_t n = std::min(piece, count - have);
    bytes.resize(static_cast<std::size_t>(have + n));
    const int64_t got = stream.Read(bytes.data() + have, n);
    if (got != n)
      throw EReadError(std::string(what) + " record is truncated: " + std::to_string(have + std::max<int64_t>(got, 0)) +
                       " of " + std::to_string(count) + " bytes");
  }
  return bytes;
}

// Callers evaluate this before writing the length, so a string that is too long throws with none
// of its record in the stream.
int32_t lengthField(std::size_t length, const char* what) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EWriteError(std::string(what) + " of " + std::to_string(length) + " units is too long for a stream record");
  return static_cast<int32_t>(length);
}

// The stored length counts 16-bit units, not bytes: "ab" becomes the length 2 followed by 4 bytes,
// and a character outside the basic plane counts as two units.
void writeUtf16Record(TStream& stream, std::u16string_view text) {
  stream.WriteValue<int32_t>(lengthField(text.size(), "UTF-16 string"));
  if (text.empty()) return;
  const std::string bytes = Utf16ToLEBytes(text);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::u16string readUtf16Record(TStream& stream) {
  const int32_t n = readCount(stream, "UTF-16 string");
  // Doubling in 64 bits matters: a length above 1073741823 would overflow an int32_t.
  return Utf16FromLEBytes(readBytes(stream, int64_t{2} * n, "UTF-16 string"));
}

// The length counts bytes here, and the bytes are stored as given, without a code page conversion.
void writeAnsiRecord(TStream& stream, std::string_view bytes) {
  stream.WriteValue<int32_t>(lengthField(bytes.size(), "8-bit string"));
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::string readAnsiRecord(TStream& stream) {
  const int32_t n = readCount(stream, "8-bit string");
  return readBytes(stream, n, "8-bit string");
}

// One template serves both the 8-bit and the wide structure, since the fields read here have the
// same names in both. A weight of 700 or more counts as bold, so 600 does not; a null pointer
// gives the empty set.
template <typename LogFont>
TFontStyles stylesOf(const LogFont* logFont) {
  TFontStyles styles;
  if (logFont == nullptr) return styles;
  if (logFont->lfWeight >= 700) styles.Include(fsBold);
  if (logFont->lfItalic != 0) styles.Include(fsItalic);
  if (logFont->lfUnderline != 0) styles.Include(fsUnderline);
  if (logFont->lfStrikeOut != 0) styles.Include(fsStrikeOut);
  return styles;
}

// Style bits as stored: bold, italic, underline, strike-out from bit 0, which
// is the declaration order of TFontStyle.
constexpr unsigned kStoredStyleBits = 0x0F;

}  // namespace

void VXWriteAnsiStringToStream(TStream* Stream, const std::string& S) { writeAnsiRecord(streamOf(Stream), S); }

// S is assigned only after the record has been read completely, so an exception leaves its old
// value.
void VXReadAnsiStringFromStream(TStream* Stream, std::string& S) { S = readAnsiRecord(streamOf(Stream)); }

void VXWriteStringToStream(TStream* Stream, const std::string& S) {
  writeUtf16Record(streamOf(Stream), Utf8ToUtf16(S));
}

void VXReadStringFromStream(TStream* Stream, std::string& S) { S = Utf16ToUtf8(readUtf16Record(streamOf(Stream))); }

// The wide names use the same UTF-16 record as VXWriteStringToStream, so what either writer stores
// can be read by any of the three UTF-16 readers.
void VXWriteWideStringToStream(TStream* Stream, const std::string& S) { VXWriteStringToStream(Stream, S); }

void VXReadWideStringFromStream(TStream* Stream, std::string& S) { VXReadStringFromStream(Stream, S); }

std::string VXReadWideStringAsString(TStream* Stream) { return Utf16ToUtf8(readUtf16Record(streamOf(Stream))); }

void VXWriteStringsToStream(TStream* Stream, TStrings* Strings) {
  TStream& stream = streamOf(Stream);
  if (Strings == nullptr) throw EStringListError("String list expected, nil given");
  const int32_t count = Strings->Count();
  stream.WriteValue<int32_t>(count);
  // Items are stored in the ANSI code page, unlike the single strings above, and the reader
  // converts them back with the same CP_ACP.
  for (int32_t i = 0; i < count; ++i) writeAnsiRecord(stream, Utf8ToAnsi(Strings->Strings(i), CP_ACP));
}

void VXReadStringsFromStream(TStream* Stream, TStrings* Strings) {
  TStream& stream = streamOf(Stream);
  if (Strings == nullptr) throw EStringListError("String list expected, nil given");
  const int32_t count = readCount(stream, "String list");
  // Every item takes at least its 4-byte length.
  const int64_t left = streamBytesLeft(stream);
  // Rejects an impossible count before the reserve below: 1000 items need at least 4000 bytes, so
  // with 100 left this throws. The product is formed in 64 bits because four times a large count
  // does not fit in 32.
  if (left >= 0 && int64_t{4} * count > left)
    throw EReadError("String list record counts " + std::to_string(count) + " items but " + std::to_string(left) +
                     " bytes are left in the stream");
  std::vector<std::string> items;
  // With an unknown size the count has not been checked against anything, so no memory is set
  // aside on its word.
  if (left >= 0) items.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) items.push_back(AnsiToUtf8(readAnsiRecord(stream), CP_ACP));

  // Reached only when every item has been read, so a truncated record leaves the caller's list as
  // it was.
  detail::UpdateScope<TStrings> update(*Strings);
  Strings->Clear();
  for (const std::string& item : items) Strings->Add(item);
}

// The record is the name as UTF-16, then charset (1 byte), color (4), height (4) and style (1).
// "Arial" takes 4 + 10 bytes for the name and 10 for the rest, 24 in all.
void VXSaveFontToStream(TStream* Stream, TFont* Font) {
  TStream& stream = streamOf(Stream);
  if (Font == nullptr) throw EStreamError("Font expected, nil given");
  writeUtf16Record(stream, Utf8ToUtf16(Font->Name()));
  stream.WriteValue<uint8_t>(Font->Charset());
  stream.WriteValue<int32_t>(Font->Color());
  stream.WriteValue<int32_t>(Font->Height());
  stream.WriteValue<uint8_t>(static_cast<uint8_t>(Font->Style().ToBits() & kStoredStyleBits));
}

void VXLoadFontFromStream(TStream* Stream, TFont* Font) {
  TStream& stream = streamOf(Stream);
  if (Font == nullptr) throw EStreamError("Font expected, nil given");
  const std::u16string name = readUtf16Record(stream);
  uint8_t charset = 0;
  int32_t color = 0;
  int32_t height = 0;
  uint8_t style = 0;
  // The name is read outside this block, so its errors keep their own more exact text.
  try {
    charset = stream.ReadValue<uint8_t>();
    color = stream.ReadValue<int32_t>();
    height = stream.ReadValue<int32_t>();
    style = stream.ReadValue<uint8_t>();
  } catch (const EReadError&) {
    throw EReadError("Font record is truncated");
  }
  // The font is changed only from here on, after the last field has been read; a truncated record
  // does not leave it half set.
  Font->SetName(Utf16ToUtf8(name));
  Font->SetCharset(charset);
  Font->SetColor(color);
  Font->SetHeight(height);
  // The upper four bits of the stored byte are dropped, so they cannot put unknown members into
  // the set.
  Font->SetStyle(TFontStyles::FromBits(style & kStoredStyleBits));
}

TFontStyles VXLogFontAToStyles(const TLogFontA* LogFont) { return stylesOf(LogFont); }

TFontStyles VXLogFontWToStyles(const TLogFontW* LogFont) { return stylesOf(LogFont); }

void VXLogFontAToW(const TLogFontA& LogFontA, TLogFontW& LogFontW) {
  LogFontW.lfHeight = LogFontA.lfHeight;
  LogFontW.lfWidth = LogFontA.lfWidth;
  LogFontW.lfEscapement = LogFontA.lfEscapement;
  LogFontW.lfOrientation = LogFontA.lfOrientation;
  LogFontW.lfWeight = LogFontA.lfWeight;
  LogFontW.lfItalic = LogFontA.lfItalic;
  LogFontW.lfUnderline = LogFontA.lfUnderline;
  LogFontW.lfStrikeOut = LogFontA.lfStrikeOut;
  LogFontW.lfCharSet = LogFontA.lfCharSet;
  LogFontW.lfOutPrecision = LogFontA.lfOutPrecision;
  LogFontW.lfClipPrecision = LogFontA.lfClipPrecision;
  LogFontW.lfQuality = LogFontA.lfQuality;
  LogFontW.lfPitchAndFamily = LogFontA.lfPitchAndFamily;

  // A face name filling all 32 bytes has no terminator; it must not be read
  // past.
  const char* face = LogFontA.lfFaceName;
  const std::size_t length = std::find(face, face + LF_FACESIZE, '\0') - face;
  const std::u16string wide = AnsiToUtf16(std::string_view(face, length), CP_ACP);
  // Keeps one element for the terminator: a name that converts to 32 units is cut to 31, and the
  // zero fill below supplies the end.
  const std::size_t kept = std::min<std::size_t>(wide.size(), LF_FACESIZE - 1);
  std::fill(std::begin(LogFontW.lfFaceName), std::end(LogFontW.lfFaceName), u'\0');
  std::copy_n(wide.begin(), kept, LogFontW.lfFaceName);
}

// Failed is only ever set, never cleared, so one flag can collect the result of several writes;
// the caller must start it at false. A short write and a negative result both count as failure.
void VXStreamWriteChecked(TStream* Stream, bool& Failed, const void* Buffer, int64_t Count) {
  if (streamOf(Stream).Write(Buffer, Count) < Count) Failed = true;
}

// Aborts through Progress with Reason when the write falls short; the false result tells the
// caller to stop writing.
bool detail::writeOrAbort(TStream* Stream, TProgressRec& Progress, const void* Buffer, int64_t Count,
                          std::string_view Reason) {
  bool failed = false;
  VXStreamWriteChecked(Stream, failed, Buffer, Count);
  if (failed) abortWith(Progress, Reason);
  return !failed;
}

// Returns the position where the matched bytes begin, or -1 when there is none or Pattern is
// empty. For "xxab" read from position 0, the pattern "ab" gives 2 and leaves the stream at 4,
// just behind the match.
int64_t VXStreamFind(TStream* Stream, const std::string& Pattern, int64_t Limit) {
  TStream& stream = streamOf(Stream);
  if (Pattern.empty()) return -1;

  // Reading ahead in pieces spares a call per byte; the stream is put back
  // where a byte-by-byte search would have left it. A stream that cannot tell
  // its position (a pipe) is read one byte at a time instead, and positions
  // then count from where the search started.
  int64_t position = stream.Position();
  const bool seekable = position >= 0;
  if (!seekable) position = 0;
  const int64_t piece = seekable ? 4096 : 1;
  std::vector<uint8_t> buffer(static_cast<std::size_t>(piece));
  int64_t filled = 0;
  int64_t next = 0;
  // Hands out one byte and refills the buffer when it is used up. Here position counts bytes
  // consumed, not bytes fetched, which is what the final Seek relies on. A failed read is treated
  // like the end of the stream.
  auto readByte = [&](uint8_t& byte) {
    if (next == filled) {
      filled = std::max<int64_t>(stream.Read(buffer.data(), piece), 0);
      next = 0;
      if (filled == 0) return false;
    }
    byte = buffer[static_cast<std::size_t>(next++)];
    ++position;
    return true;
  };

  int64_t found = -1;
  bool ended = false;
  // Limit bounds where an attempt may begin, not where it ends: with Limit 3, an attempt starting
  // at 2 may still read beyond 3.
  while (!ended && position < Limit) {
    const int64_t start = position;
    bool matched = true;
    for (const char wanted : Pattern) {
      uint8_t byte = 0;
      if (!readByte(byte)) {
        // The end of the stream ends the search: the position no longer moves.
        ended = true;
        matched = false;
        break;
      }
      if (byte != static_cast<uint8_t>(wanted)) {
        matched = false;
        break;
      }
    }
    if (matched) {
      found = start;
      break;
    }
  }
  // Gives back the bytes read ahead: with 4096 fetched and 10 consumed, the stream returns to 10
  // bytes after its start. With the buffer used up it already stands there.
  if (seekable && next < filled) stream.Seek(position, soBeginning);
  return found;
}

// The line end is CR LF on every platform, and Text goes out byte for byte without a length in
// front.
void VXStreamWriteLn(TStream* Stream, const std::string& Text) {
  TStream& stream = streamOf(Stream);
  stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  stream.WriteBuffer("\r\n", 2);
}

}  // namespace varnexa
