/*
 * Builds the richer string-list operations out of a few basic ones such as Count, Strings,
 * Objects, Insert, Delete and Clear, so a derived list can replace a step without rewriting the
 * rest. Text comes in three shapes: name and value lines, delimited items and plain lines. Loading
 * runs from file to stream to SetText to Add, and saving goes back through Text. Operations that
 * rebuild the list open an update scope on it, and BeginUpdate and EndUpdate count nested updates
 * so that just the outermost pair reports a change of state.
 */
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/update_scope.h"

namespace varnexa {

namespace {

using Scope = detail::UpdateScope<TStrings>;

// Bytes above 127 pass unchanged, so non-ASCII letters in UTF-8 text keep their case.
unsigned char foldAscii(unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Control characters and the space end an unquoted item; NUL counts among
// them so that text holding one cannot stall the reader.
bool isBlank(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

std::string quoted(const std::string& s, char quote) {
  std::string out;
  out.reserve(s.size() + 2);
  out += quote;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// Reads a quoted item starting at text[pos] (the opening quote). A doubled
// quote stands for one; an unterminated item runs to the end of the text.
std::string extractQuoted(const std::string& text, std::size_t& pos, char quote) {
  std::string out;
  ++pos;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == quote) {
      // The pair has to be looked for before a quote is taken as the closing one. With a double
      // quote as the quote character, "a""b" yields a"b.
      if (pos + 1 < text.size() && text[pos + 1] == quote) {
        out += quote;
        pos += 2;
        continue;
      }
      // pos is left just past the closing quote, where the caller looks for a delimiter.
      ++pos;
      return out;
    }
    out += c;
    ++pos;
  }
  return out;
}

std::string joinDelimited(const TStrings& list, char delimiter, char quote, bool strict) {
  const int32_t count = list.Count();
  // A single empty item would otherwise give empty text, which splitDelimited reads as no items at
  // all.
  if (count == 1 && list.Strings(0).empty()) return std::string(2, quote);
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    const std::string item = list.Strings(i);
    // Quotes are added just where the reader would split or misread the item. The items a b and c,
    // joined by a comma, give "a b",c in the loose form but a b,c in the strict one, where blanks
    // are ordinary text.
    const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](char c) {
      return c == '\0' || c == quote || c == delimiter || (!strict && isBlank(c));
    });
    if (i > 0) out += delimiter;
    out += needsQuotes ? quoted(item, quote) : item;
  }
  return out;
}

void splitDelimited(TStrings& list, const std::string& text, char delimiter, char quote, bool strict) {
  Scope scope(list);
  list.Clear();
  const std::size_t n = text.size();
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    if (!strict)
      while (pos < n && isBlank(text[pos])) ++pos;
  };
  skipBlanks();
  // In the loose form pos is never on a blank here, so each pass uses up some text. Split at
  // commas, the text a, "b c", gives three items: a, b c and an empty one for the final comma.
  while (pos < n) {
    std::string item;
    if (text[pos] == quote) {
      item = extractQuoted(text, pos, quote);
    } else {
      const std::size_t start = pos;
      while (pos < n && text[pos] != delimiter && (strict || !isBlank(text[pos]))) ++pos;
      item.assign(text, start, pos - start);
    }
    list.Add(item);
    skipBlanks();
    // In the loose form a blank alone also separates items, so a b gives two of them. The
    // delimiter is therefore optional at this point.
    if (pos < n && text[pos] == delimiter) {
      // A delimiter at the very end still closes an (empty) item.
      if (pos + 1 == n) list.Add(std::string());
      ++pos;
      skipBlanks();
    }
  }
}

}  // namespace

void TStrings::IndexError(int32_t Index) {
  throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TStrings::SetStrings(int32_t Index, const std::string& S) {
  // Fetched before Delete removes the entry, so the new text keeps the old object.
  TObject* object = Objects(Index);
  Delete(Index);
  InsertObject(Index, S, object);
}

int32_t TStrings::Add(const std::string& S) {
  const int32_t index = Count();
  Insert(index, S);
  return index;
}

int32_t TStrings::AddObject(const std::string& S, TObject* AObject) {
  // The index comes from Add rather than from Count, since a derived list may place the string
  // elsewhere than at the end.
  const int32_t index = Add(S);
  SetObjects(index, AObject);
  return index;
}

int32_t TStrings::AddPair(const std::string& Name, const std::string& Value, TObject* AObject) {
  return AddObject(Name + fNameValueSeparator + Value, AObject);
}

void TStrings::AddStrings(TStrings* Strings) {
  if (Strings == nullptr) return;
  // Copied first: Strings may be this list, and a sorted one reorders as it grows.
  std::vector<std::pair<std::string, TObject*>> items;
  items.reserve(static_cast<std::size_t>(Strings->Count()));
  for (int32_t i = 0; i < Strings->Count(); ++i) items.emplace_back(Strings->Strings(i), Strings->Objects(i));
  Scope scope(*this);
  for (const auto& [text, object] : items) AddObject(text, object);
}

void TStrings::AddStrings(const std::vector<std::string>& Strings) {
  Scope scope(*this);
  for (const std::string& s : Strings) Add(s);
}

void TStrings::Assign(TPersistent* Source) {
  // Without this test Clear would empty the source before it was copied.
  if (Source == this) return;
  if (auto* source = dynamic_cast<TStrings*>(Source)) {
    Scope scope(*this);
    Clear();
    fNameValueSeparator = source->fNameValueSeparator;
    fDelimiter = source->fDelimiter;
    fQuoteChar = source->fQuoteChar;
    fStrictDelimiter = source->fStrictDelimiter;
    fLineBreak = source->fLineBreak;
    // The object pointers are copied, not the objects, so both lists then refer to the same ones.
    AddStrings(source);
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::Exchange(int32_t Index1, int32_t Index2) {
  Scope scope(*this);
  TObject* object1 = Objects(Index1);
  // Text and object of the first place are saved because the next two calls overwrite them.
  const std::string string1 = Strings(Index1);
  SetStrings(Index1, Strings(Index2));
  SetObjects(Index1, Objects(Index2));
  SetStrings(Index2, string1);
  SetObjects(Index2, object1);
}

void TStrings::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  SetObjects(Index, AObject);
}

void TStrings::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  // Both indexes are checked before the item is detached and deleted, as a later failure would
  // lose it.
  if (CurIndex < 0 || CurIndex >= Count()) IndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  Scope scope(*this);
  const std::string text = Strings(CurIndex);
  TObject* object = Objects(CurIndex);
  // Detached first so that a list owning its objects does not delete it.
  SetObjects(CurIndex, nullptr);
  // NewIndex counts places after this removal. Move(0, 2) on {a, b, c} leaves {b, c} and then
  // inserts a at 2, giving {b, c, a}.
  Delete(CurIndex);
  InsertObject(NewIndex, text, object);
}

int32_t TStrings::IndexOf(const std::string& S) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(Strings(i), S) == 0) return i;
  return -1;
}

int32_t TStrings::IndexOfName(const std::string& Name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string line = Strings(i);
    // The first separator ends the name, so with = the line a=b=c has the name a. A line without a
    // separator matches no name, not even an empty one.
    const std::size_t sep = line.find(fNameValueSeparator);
    if (sep != std::string::npos && CompareStrings(line.substr(0, sep), Name) == 0) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(TObject* AObject) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Objects(i) == AObject) return i;
  return -1;
}

// Compares the text byte for byte, whatever the list's own rule for case, and ignores the objects.
bool TStrings::Equals(TStrings* Strings) const {
  if (Strings == nullptr || Strings->Count() != Count()) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (this->Strings(i) != Strings->Strings(i)) return false;
  return true;
}

void TStrings::BeginUpdate() {
  // Called while the count is still zero, because a list that checks the count before notifying
  // would otherwise stay silent.
  if (fUpdateCount == 0) SetUpdateState(true);
  ++fUpdateCount;
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, so the count cannot become negative.
  if (fUpdateCount == 0) return;
  --fUpdateCount;
  if (fUpdateCount == 0) SetUpdateState(false);
}

std::string TStrings::Names(int32_t Index) const {
  const std::string line = Strings(Index);
  const std::size_t sep = line.find(fNameValueSeparator);
  return sep == std::string::npos ? std::string() : line.substr(0, sep);
}

std::string TStrings::Values(const std::string& Name) const {
  const int32_t index = IndexOfName(Name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  const int32_t index = IndexOfName(Name);
  // An empty value means removal: setting a to empty deletes the line a=1, and does nothing if
  // there is no such name.
  if (Value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  const std::string line = Name + fNameValueSeparator + Value;
  if (index < 0)
    Add(line);
  else
    replaceLine(index, line);
}

std::string TStrings::ValueFromIndex(int32_t Index) const {
  // Accepts the -1 that IndexOfName returns for a missing name.
  if (Index < 0) return std::string();
  const std::string line = Strings(Index);
  const std::size_t sep = line.find(fNameValueSeparator);
  // Everything after the first separator is the value, so a=b=c gives b=c when the separator is =.
  return sep == std::string::npos ? std::string() : line.substr(sep + 1);
}

void TStrings::SetValueFromIndex(int32_t Index, const std::string& Value) {
  if (Value.empty()) {
    if (Index >= 0) Delete(Index);
    return;
  }
  if (Index < 0)
    Add(fNameValueSeparator + Value);
  else
    replaceLine(Index, Names(Index) + fNameValueSeparator + Value);
}

std::string TStrings::DelimitedText() const { return joinDelimited(*this, fDelimiter, fQuoteChar, fStrictDelimiter); }

void TStrings::SetDelimitedText(const std::string& Value) {
  splitDelimited(*this, Value, fDelimiter, fQuoteChar, fStrictDelimiter);
}

// The comma and double quote are fixed here whatever the list's own characters are, but the strict
// setting still applies.
std::string TStrings::CommaText() const { return joinDelimited(*this, ',', '"', fStrictDelimiter); }

void TStrings::SetCommaText(const std::string& Value) { splitDelimited(*this, Value, ',', '"', fStrictDelimiter); }

std::string TStrings::Text() const {
  std::string out;
  for (int32_t i = 0; i < Count(); ++i) {
    out += Strings(i);
    // The last line gets a break too, so {a, b} ends in one. SetText adds no extra item for it,
    // but an item that itself contains a break comes back as several.
    out += fLineBreak;
  }
  return out;
}

void TStrings::SetText(const std::string& Value) {
  Scope scope(*this);
  Clear();
  const std::size_t n = Value.size();
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t start = pos;
    while (pos < n && Value[pos] != '\r' && Value[pos] != '\n') ++pos;
    Add(Value.substr(start, pos - start));
    // CR, LF and CR LF each end one line. The order of these two tests makes CR LF a single end,
    // while two LF in a row leave an empty item between them.
    if (pos < n && Value[pos] == '\r') ++pos;
    if (pos < n && Value[pos] == '\n') ++pos;
  }
}

void TStrings::LoadFromStream(TStream* Stream) {
  if (Stream == nullptr) throw EStreamError("Cannot load from a nil stream");
  // Reads from the current position to the end, not the whole stream.
  const int64_t available = Stream->Size() - Stream->Position();
  std::string text;
  if (available > 0) {
    // The size comes from the stream, so it is checked before a buffer of that size is allocated.
    detail::checkMemoryRequest(available);
    text.resize(static_cast<std::size_t>(available));
    const int64_t got = Stream->Read(text.data(), available);
    // A short read cuts the buffer to what arrived, and a negative count is taken as nothing read.
    text.resize(static_cast<std::size_t>(std::max<int64_t>(got, 0)));
  }
  // A UTF-8 byte order mark is dropped, or it would become part of the first item.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  SetText(text);
}

void TStrings::SaveToStream(TStream* Stream) const {
  if (Stream == nullptr) throw EStreamError("Cannot save to a nil stream");
  const std::string text = Text();
  Stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

// The file that was there is replaced only by the whole text.
void TStrings::SaveToFile(const std::string& FileName) const {
  TSaveFileStream file(FileName);
  SaveToStream(&file);
  // Reached only if writing did not throw.
  file.Commit();
}

// Compares bytes after folding A to Z to lower case; if one string is a prefix of the other, the
// shorter comes first. Folding down matters for the order: the underscore (95) sorts before every
// letter, as a is 97.
int32_t TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
  const std::size_t n = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = foldAscii(static_cast<unsigned char>(S1[i]));
    const unsigned char b = foldAscii(static_cast<unsigned char>(S2[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (S1.size() == S2.size()) return 0;
  return S1.size() < S2.size() ? -1 : 1;
}

}  // namespace varnexa
