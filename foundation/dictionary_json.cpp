// The dictionary's JSON text: writer and reader.

#include <string_view>

#include "foundation/dictionary.h"
#include "foundation/dictionary_text.h"
#include "foundation/dictionary_text_detail.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

void appendJSONString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Tries the value classes in turn and recurses for the containers: lists directly, dictionaries
// through writeDictionaryJSON. No depth is checked here, while the parser stops beyond
// MaxNestingDepth.
void appendJSONValue(std::string& out, TObject* value) {
  if (auto* s = dynamic_cast<TVXDictionaryValueWideString*>(value)) {
    appendJSONString(out, s->value);
  } else if (auto* i = dynamic_cast<TVXDictionaryValueInteger*>(value)) {
    out += IntToStr(i->value);
  } else if (auto* d = dynamic_cast<TVXDictionaryValueDouble*>(value)) {
    out += detail::dictionaryRealText(d->value);
  } else if (auto* b = dynamic_cast<TVXDictionaryValueBoolean*>(value)) {
    out += b->value ? "true" : "false";
  } else if (auto* dict = dynamic_cast<TVXDictionary*>(value)) {
    detail::writeDictionaryJSON(*dict, out);
  } else if (auto* list = dynamic_cast<TObjectList*>(value)) {
    out += '[';
    for (int32_t index = 0; index < list->Count(); ++index) {
      if (index > 0) out += ',';
      appendJSONValue(out, list->Items(index));
    }
    out += ']';
  } else {
    // JSON has no word for an object of another class; a bare class name
    // would make the text invalid, and null reads back the same (as 0).
    out += "null";
  }
}

bool isJSONDelimiter(char c) noexcept {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == ':' || c == ',';
}

bool isDigits(std::string_view s) noexcept {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// [sign]digits(e|E)[sign]digits: how the writer's general form shows a
// whole-numbered real it does not give a ".".
bool isExponentNumber(std::string_view s) noexcept {
  // "1E20" passes; "E5" fails for want of mantissa digits, and "1.5E3" fails on its ".", which
  // parseJSONLiteral looks for by itself.
  const std::size_t e = s.find_first_of("eE");
  if (e == std::string_view::npos) return false;
  std::string_view mantissa = s.substr(0, e);
  std::string_view exponent = s.substr(e + 1);
  if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) mantissa.remove_prefix(1);
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
  return isDigits(mantissa) && isDigits(exponent);
}

int32_t hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at pos as a code unit, or -1.
int32_t hex4At(const std::string& text, std::size_t pos) noexcept {
  // Testing the length first keeps the loop inside the text. For "00e9" unit goes 0, 0, 14, 233.
  if (pos + 4 > text.size()) return -1;
  int32_t unit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int32_t digit = hexValue(text[pos + i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

namespace detail {

// Keys come out in GetNext order, bucket by bucket, so the text depends on the hash and the bucket
// count and not on insertion order alone.
void writeDictionaryJSON(TVXDictionary& dict, std::string& out) {
  out += '{';
  TVXStrStrEnumerator e;
  bool first = true;
  while (dict.GetNext(&e)) {
    if (!first) out += ',';
    first = false;
    appendJSONString(out, e.item->key);
    out += ':';
    appendJSONValue(out, e.item->value.get());
  }
  out += '}';
}

}  // namespace detail

// Called with the position just past a backslash.
void TVXDictionaryParser::readJSONEscape(std::string& out, char quote) {
  if (atEnd()) {
    out += '\\';
    return;
  }
  const char c = m_text[m_textPos];
  char decoded = 0;
  switch (c) {
    case '"': decoded = '"'; break;
    case '\\': decoded = '\\'; break;
    case '/': decoded = '/'; break;
    case 'b': decoded = '\b'; break;
    case 'f': decoded = '\f'; break;
    case 'n': decoded = '\n'; break;
    case 'r': decoded = '\r'; break;
    case 't': decoded = '\t'; break;
    default: break;
  }
  if (decoded != 0) {
    out += decoded;
    ++m_textPos;
    return;
  }
  if (c == 'u') {
    const int32_t unit = hex4At(m_text, m_textPos + 1);
    if (unit >= 0) {
      m_textPos += 5;
      char32_t cp = static_cast<char32_t>(unit);
      if (unit >= 0xD800 && unit < 0xDC00 && m_textPos + 1 < m_textLen && m_text[m_textPos] == '\\' &&
          m_text[m_textPos + 1] == 'u') {
        const int32_t low = hex4At(m_text, m_textPos + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
          m_textPos += 6;
        }
      }
      detail::utf8Append(out, cp);  // a lone surrogate becomes U+FFFD
      return;
    }
  }
  // Not an escape: the backslash is the earlier writer's raw content, and
  // the character after it is read as usual (the quote of a single-quoted
  // string stays content, as it always did).
  out += '\\';
  if (c == quote) {
    out += c;
    ++m_textPos;
  }
}

// Adds the members straight into dict, so those read before a fault remain. The check for "}" at
// the top of the loop ends an empty object and also lets a comma stand before the closing brace.
// The depth is tested before anything is consumed, which bounds the recursion.
void TVXDictionaryParser::parseJSONObject(TVXDictionary* dict, int32_t depth) {
  if (depth > MaxNestingDepth || nextNonSpace() != '{') {
    abort();
    return;
  }
  for (;;) {
    if (peekNonSpace() == '}') {
      nextNonSpace();
      return;
    }
    std::string key;
    if (!readQuoted(key, true)) return;
    if (nextNonSpace() != ':') {
      abort();
      return;
    }
    std::unique_ptr<TObject> value = parseJSONValue(depth);
    // Added before m_abort is looked at, so that a nested object cut short is still stored; a
    // broken array arrives as null and is skipped.
    if (value) detail::addDictionaryValue(dict, key, std::move(value));
    if (m_abort) return;
    const char c = nextNonSpace();
    if (c == '}') return;
    if (c != ',') {
      abort();
      return;
    }
  }
}

std::unique_ptr<TObject> TVXDictionaryParser::parseJSONValue(int32_t depth) {
  const char c = peekNonSpace();
  if (c == '{') {
    // A nested object keeps what it read before a fault, like the top level.
    auto dict = std::make_unique<TVXDictionary>(103, false);
    // The new dictionary ignores key case and has 103 buckets, whatever the outer one uses.
    // Objects and arrays both add one level, so they count toward the same limit.
    parseJSONObject(dict.get(), depth + 1);
    return dict;
  }
  if (c == '[') return parseJSONArray(depth + 1);
  if (c == '"') {
    std::string text;
    (void)readQuoted(text, true);
    // The text read so far becomes the value even if readQuoted failed; the callers then look at
    // m_abort.
    return std::make_unique<TVXDictionaryValueWideString>(std::move(text));
  }
  return parseJSONLiteral();
}

std::unique_ptr<TObject> TVXDictionaryParser::parseJSONArray(int32_t depth) {
  if (depth > MaxNestingDepth || nextNonSpace() != '[') {
    abort();
    return nullptr;
  }
  auto list = std::make_unique<TObjectList>(true);
  for (;;) {
    if (peekNonSpace() == ']') {
      nextNonSpace();
      return list;
    }
    std::unique_ptr<TObject> value = parseJSONValue(depth);
    // An array that breaks off is dropped whole.
    if (m_abort) return nullptr;
    // Ownership is given up only after Add has returned; if Add threw, value would still free the
    // element.
    list->Add(value.get());
    value.release();
    const char c = nextNonSpace();
    if (c == ']') return list;
    if (c != ',') {
      abort();
      return nullptr;
    }
  }
}

std::unique_ptr<TObject> TVXDictionaryParser::parseJSONLiteral() {
  skipSpace();
  const std::size_t start = m_textPos;
  while (!atEnd() && !detail::isDictionarySpace(m_text[m_textPos]) && !isJSONDelimiter(m_text[m_textPos])) ++m_textPos;
  const std::string literal = m_text.substr(start, m_textPos - start);
  // The spelling picks the type: "12" becomes an integer, "2.0" and "1E20" become doubles. Text
  // without a "." that StrToIntDef cannot read, such as "null", becomes the integer 0, so an
  // unknown word does not stop the parse.
  if (literal == "true") return std::make_unique<TVXDictionaryValueBoolean>(true);
  if (literal == "false") return std::make_unique<TVXDictionaryValueBoolean>(false);
  if (literal.find('.') != std::string::npos || isExponentNumber(literal) || literal == "NAN" || literal == "INF" ||
      literal == "-INF")
    return std::make_unique<TVXDictionaryValueDouble>(static_cast<double>(VXStrToFloatDef(literal, 0)));
  return std::make_unique<TVXDictionaryValueInteger>(StrToIntDef(literal, 0));
}

}  // namespace varnexa
