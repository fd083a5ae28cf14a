// The dictionary's XML text: writer and reader.

#include <string_view>

#include "foundation/dictionary.h"
#include "foundation/dictionary_text.h"
#include "foundation/dictionary_text_detail.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_utils.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

// Escaping "&" itself makes decoding exact: a text holding "&lt;" is written "&amp;lt;", and one
// decoding pass turns that back into "&lt;", not "<".
void appendXMLText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

// Nested dictionaries recurse into elements, while list items are written one after another with
// nothing between them: 1 and 2 under the key "a" give <a>12</a>. A null value leaves the element
// empty, and an object of another class is written as its class name.
void appendXMLValue(std::string& out, TObject* value) {
  if (auto* s = dynamic_cast<TVXDictionaryValueWideString*>(value)) {
    appendXMLText(out, s->value);
  } else if (auto* i = dynamic_cast<TVXDictionaryValueInteger*>(value)) {
    out += IntToStr(i->value);
  } else if (auto* d = dynamic_cast<TVXDictionaryValueDouble*>(value)) {
    out += detail::dictionaryRealText(d->value);
  } else if (auto* b = dynamic_cast<TVXDictionaryValueBoolean*>(value)) {
    out += b->value ? "true" : "false";
  } else if (auto* dict = dynamic_cast<TVXDictionary*>(value)) {
    detail::writeDictionaryXML(*dict, out);
  } else if (auto* list = dynamic_cast<TObjectList*>(value)) {
    for (int32_t index = 0; index < list->Count(); ++index) appendXMLValue(out, list->Items(index));
  } else if (value != nullptr) {
    appendXMLText(out, value->ClassName());
  }
}

bool isXMLDelimiter(char c) noexcept {
  return c == '<' || c == '>' || c == '/' || c == '\'' || c == '"' || c == '=' || c == '?';
}

// The character a reference between "&" and ";" stands for, appended to
// out; false when it is none we know.
bool appendReference(std::string& out, std::string_view ref) {
  static constexpr struct {
    std::string_view name;
    char c;
  } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& entity : kEntities) {
    if (ref == entity.name) {
      out += entity.c;
      return true;
    }
  }
  if (ref.size() < 2 || ref[0] != '#') return false;
  std::string_view digits = ref.substr(1);
  uint32_t base = 10;
  if (digits[0] == 'x' || digits[0] == 'X') {
    base = 16;
    digits.remove_prefix(1);
  }
  // Seven hex or eight decimal digits hold every code point; more can only
  // overflow.
  if (digits.empty() || digits.size() > 8) return false;
  // Eight hex digits reach 0xFFFFFFFF at most, so cp cannot wrap before the range check. For
  // "#x41" it goes 4, then 4 * 16 + 1 = 65, the letter A.
  uint32_t cp = 0;
  for (const char c : digits) {
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      return false;
    cp = cp * base + digit;
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
  detail::utf8Append(out, cp);
  return true;
}

}  // namespace

namespace detail {

void writeDictionaryXML(TVXDictionary& dict, std::string& out) {
  TVXStrStrEnumerator e;
  while (dict.GetNext(&e)) {
    out += '<';
    appendXMLText(out, e.item->key);
    out += '>';
    appendXMLValue(out, e.item->value.get());
    out += "</";
    appendXMLText(out, e.item->key);
    out += '>';
  }
}

std::string decodeXMLReferences(std::string_view text) {
  // The longest reference we decode, "#x10FFFF" or "#1114111", with room.
  constexpr std::size_t kLongestReference = 10;
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, amp));
  while (amp != std::string_view::npos) {
    // The view starts after the "&", so semicolon is also the length of the reference. In "a&lt;b"
    // amp is 1 and semicolon 2, and reading resumes at 5, the "b". The limit keeps a stray "&"
    // from scanning the whole text for a far ";".
    const std::size_t semicolon = text.substr(amp + 1, kLongestReference + 1).find(';');
    std::size_t resume = amp + 1;
    if (semicolon != std::string_view::npos && appendReference(out, text.substr(amp + 1, semicolon)))
      resume = amp + 1 + semicolon + 1;
    else
      out += '&';
    // Searching from resume leaves decoded characters alone, so no reference is decoded twice.
    amp = text.find('&', resume);
    out += text.substr(resume, amp == std::string_view::npos ? std::string_view::npos : amp - resume);
  }
  return out;
}

}  // namespace detail

// Stops before a closing tag or at the end of the text and leaves it to the caller to judge which
// is right. The text pieces around child elements join into one "#text" entry: "a<b/>c" gives
// "ac".
void TVXDictionaryParser::parseXMLContent(TVXDictionary* dict, int32_t depth) {
  std::string text;
  while (!m_abort && !atEnd()) {
    const char c = m_text[m_textPos];
    if (detail::isDictionarySpace(c)) {
      // Whitespace right before a tag goes with the tag; elsewhere it is text.
      std::size_t end = m_textPos;
      while (end < m_textLen && detail::isDictionarySpace(m_text[end])) ++end;
      if (end >= m_textLen || m_text[end] != '<') text.append(m_text, m_textPos, end - m_textPos);
      m_textPos = end;
      continue;
    }
    if (c != '<') {
      text += c;
      ++m_textPos;
      continue;
    }
    const char after = m_textPos + 1 < m_textLen ? m_text[m_textPos + 1] : ' ';
    if (after == '/') break;  // a closing tag ends the content; its owner reads it
    if (after == '?')
      parseXMLInstruction(dict);
    else
      parseXMLElement(dict, depth + 1);
  }
  // Reached after an abort too, so the text gathered up to the fault is kept.
  const std::string trimmed = Trim(text);
  if (!trimmed.empty()) dict->Insert("#text", detail::decodeXMLReferences(trimmed));
}

// An instruction is stored like an element, as a dictionary of its attributes under its name, but
// has no "#content" and adds no depth. After a fault nothing of it is stored.
void TVXDictionaryParser::parseXMLInstruction(TVXDictionary* dict) {
  m_textPos += 2;  // "<?"
  const std::string name = readXMLName();
  auto attributes = std::make_unique<TVXDictionary>(103, false);
  parseXMLAttributes(attributes.get());
  if (m_abort) return;
  if (nextNonSpace() != '?' || nextNonSpace() != '>') {
    abort();
    return;
  }
  detail::addDictionaryValue(dict, name, std::move(attributes));
}

void TVXDictionaryParser::parseXMLElement(TVXDictionary* dict, int32_t depth) {
  if (depth > MaxNestingDepth) {
    abort();
    return;
  }
  ++m_textPos;  // "<"
  const std::string name = readXMLName();
  auto attributes = std::make_unique<TVXDictionary>(103, false);
  parseXMLAttributes(attributes.get());
  if (m_abort) return;
  const char c = nextNonSpace();
  if (c == '/') {
    if (nextNonSpace() != '>') {
      abort();
      return;
    }
    detail::addDictionaryValue(dict, name, std::move(attributes));
    return;
  }
  if (c != '>') {
    abort();
    return;
  }
  // The raw pointers stay valid because only ownership moves. The element and its content
  // dictionary are hung into dict before the content is read, so a fault further in keeps what
  // came before it. <a x="1">hi</a> gives a = {x: "1", #content: {#text: "hi"}}.
  TVXDictionary* element = attributes.get();
  detail::addDictionaryValue(dict, name, std::move(attributes));
  auto content = std::make_unique<TVXDictionary>(103, false);
  TVXDictionary* contentDict = content.get();
  element->Insert("#content", std::move(content));
  parseXMLContent(contentDict, depth);
  if (m_abort) return;
  // The content ends at "</" or at the end of the text; in the second case nextNonSpace gives a
  // space, so an unclosed element aborts.
  if (nextNonSpace() != '<' || nextNonSpace() != '/') {
    abort();
    return;
  }
  // A closing tag of another name belongs to an outer element: what follows
  // it is read as the outer content's text.
  if (readXMLName() != name) return;
  if (nextNonSpace() != '>') abort();
}

void TVXDictionaryParser::parseXMLAttributes(TVXDictionary* attributes) {
  for (;;) {
    const char c = peekNonSpace();
    if (c == '>' || c == '?' || c == '/') return;
    const std::string name = readXMLName();
    // At the end of the text the name is empty and no "=" follows, so the loop ends in an abort.
    // An attribute without a value, as in <a b>, aborts likewise.
    if (nextNonSpace() != '=') {
      abort();
      return;
    }
    std::string value;
    if (!readQuoted(value, false)) return;
    attributes->Insert(name, detail::decodeXMLReferences(value));
  }
}

std::string TVXDictionaryParser::readXMLName() {
  skipSpace();
  const std::size_t start = m_textPos;
  while (!atEnd() && !detail::isDictionarySpace(m_text[m_textPos]) && !isXMLDelimiter(m_text[m_textPos])) ++m_textPos;
  // Decoded only after the cut, so "a&gt;b" is one name, "a>b". The result is empty when a
  // delimiter comes first, which is not a fault here.
  return detail::decodeXMLReferences(std::string_view(m_text).substr(start, m_textPos - start));
}

}  // namespace varnexa
