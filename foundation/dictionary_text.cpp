/*
 * Turns a dictionary into JSON or XML text and back, and copies one dictionary into another
 * through the JSON form. Dump hands over to the writers; Parse builds a TVXDictionaryParser, whose
 * constructor picks the language from the first non-space character and whose Parse then fills the
 * dictionary. The small reading methods share the position m_textPos, and a fault is passed on
 * through the flag m_abort.
 */
#include "foundation/dictionary_text.h"

#include <cmath>
#include <utility>

#include "foundation/definitions.h"
#include "foundation/dictionary_text_detail.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

namespace detail {

std::string dictionaryRealText(double value) {
  std::string text = VXFloatToAnsiStrInvariant(value);
  if (!std::isfinite(value)) return text;
  static const TFormatSettings invariant = TFormatSettings::Invariant();
  // Fifteen digits serve most values; the rest need up to seventeen to be
  // read back unchanged, which a copy through text relies on.
  for (int32_t precision = 16; precision <= 17; ++precision) {
    // The text of the previous round is tested before a longer one is made: 0.1 + 0.2 gives 0.3
    // with 15 and with 16 digits, so it ends as 0.30000000000000004. The 17-digit text needs no
    // test, as 17 digits restore a double.
    if (static_cast<double>(VXStrToFloatDef(text, 0)) == value) break;
    text = FloatToStrF(value, ffGeneral, precision, 0, invariant);
  }
  if (text.find_first_of(".E") == std::string::npos) text += ".0";
  return text;
}

void addDictionaryValue(TVXDictionary* dict, const std::string& key, std::unique_ptr<TObject> value) {
  TObject* existing = dict->Get(key, true, false);
  if (auto* list = dynamic_cast<TObjectList*>(existing)) {
    // Added before released, so value still owns the object if Add throws. A first value that is
    // itself a list collects too: [1,2] followed by 3 becomes [1,2,3].
    list->Add(value.get());
    value.release();
    return;
  }
  if (existing == nullptr) {
    dict->Insert(key, std::move(value));
    return;
  }
  (void)dict->Erase(key, false);
  // existing is used after Erase, so the false passed there has to leave the object alive; first
  // owns it until the list does.
  std::unique_ptr<TObject> first(existing);
  auto list = std::make_unique<TObjectList>(true);
  list->Add(first.get());
  first.release();
  list->Add(value.get());
  value.release();
  dict->Insert(key, std::move(list));
}

}  // namespace detail

std::string TVXDictionary::Dump(TVXDictionaryParserLang dumpType) {
  std::string out;
  if (dumpType == vxplXML)
    detail::writeDictionaryXML(*this, out);
  else
    detail::writeDictionaryJSON(*this, out);
  return out;
}

bool TVXDictionary::Parse(const std::string& text) {
  TVXDictionaryParser parser(text);
  (void)parser.Parse(this);
  return !parser.Aborted();
}

void TVXDictionary::Assign(TVXDictionary* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    Clear();
    return;
  }
  // Filled apart and swapped in, so a failed copy leaves this dictionary as
  // it was.
  TVXDictionary copy(m_bucketCount, m_hashFunction, m_caseSensitive);
  if (!copy.Parse(Source->Dump(vxplJSON))) throw EVXException("Dictionary nested too deeply to copy");
  Clear();
  // The hash function and case rule stay, because copy was built with this dictionary's own and
  // its buckets fit them.
  std::swap(m_initDone, copy.m_initDone);
  std::swap(m_bucketCount, copy.m_bucketCount);
  std::swap(m_buckets, copy.m_buckets);
  std::swap(m_count, copy.m_count);
}

TVXDictionaryParser::TVXDictionaryParser(std::string Text) : m_text(std::move(Text)) {
  m_textLen = m_text.size();
  // Empty or blank text gives a space here, which is neither "{" nor "<", so it aborts as XML.
  const char first = peekNonSpace();
  if (first == '{') {
    m_lang = vxplJSON;
  } else {
    m_lang = vxplXML;
    if (first != '<') abort();
  }
}

TVXDictionary* TVXDictionaryParser::Parse(TVXDictionary* mergeWith) {
  std::unique_ptr<TVXDictionary> created;
  if (mergeWith == nullptr) {
    created = std::make_unique<TVXDictionary>(103, false);
    mergeWith = created.get();
  }
  if (!m_abort) {
    if (m_lang == vxplJSON)
      parseJSONObject(mergeWith, 1);
    else
      parseXMLContent(mergeWith, 0);
  }
  created.release();
  return mergeWith;
}

void TVXDictionaryParser::skipSpace() noexcept {
  while (m_textPos < m_textLen && detail::isDictionarySpace(m_text[m_textPos])) ++m_textPos;
}

char TVXDictionaryParser::nextNonSpace() noexcept {
  skipSpace();
  return atEnd() ? ' ' : m_text[m_textPos++];
}

char TVXDictionaryParser::peekNonSpace() const noexcept {
  std::size_t pos = m_textPos;
  while (pos < m_textLen && detail::isDictionarySpace(m_text[pos])) ++pos;
  return pos < m_textLen ? m_text[pos] : ' ';
}

bool TVXDictionaryParser::readQuoted(std::string& out, bool jsonEscapes) {
  const char quote = nextNonSpace();
  if (quote != '"' && quote != '\'') {
    abort();
    return false;
  }
  while (!atEnd()) {
    const char c = m_text[m_textPos++];
    if (c == quote) return true;
    if (c != '\\') {
      out += c;
    } else if (jsonEscapes) {
      readJSONEscape(out, quote);
    } else if (!atEnd() && m_text[m_textPos] == '"') {
      out += '"';
      ++m_textPos;
    } else if (!atEnd() && m_text[m_textPos] == quote) {
      out += '\\';
      out += quote;
      ++m_textPos;
    } else {
      out += '\\';
    }
  }
  // Text that ends inside the quotes counts as a complete string; false means only that the
  // opening quote was missing.
  return true;
}

}  // namespace varnexa
