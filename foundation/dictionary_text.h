#pragma once
// JSON and XML text of a TVXDictionary: the reader. The writers are
// TVXDictionary::Dump.
//
// Written JSON is valid JSON with no whitespace: strings escape the quote,
// the backslash and the control characters (\b \f \n \r \t, others \u00XX);
// other characters, UTF-8 included, are written as they are. Reals always
// read back as reals: their text carries a "." or an exponent ("2.0",
// "1E20"), with as many digits (15 to 17) as the value needs to come back
// exactly; NaN and the infinities, which JSON cannot express, are written
// as the bare words NAN, INF and -INF. Values of other classes are written as
// null (read back as the integer 0).
//
// Written XML is a sequence of <key>value</key> elements with no declaration
// and no root; "&", "<", ">", '"' and "'" in keys and texts become entities.
// It is an export: reading it back wraps every value in an element
// dictionary, so only JSON round-trips a dictionary. Keys that are not XML
// names (empty, or holding whitespace, "/", "=" or "?") do not survive it.
//
// The reader is lenient and never raises on malformed text: it stops and
// reports Aborted, keeping what it read before the fault. Objects, arrays and
// elements nest at most MaxNestingDepth deep.
//
// JSON strings are read in double or single quotes (keys) or double quotes
// (string values). Inside them:
//  - \" \\ \/ \b \f \n \r \t and \uXXXX (four hex digits, surrogate pairs
//    joined, a lone surrogate read as U+FFFD) are decoded;
//  - a backslash before any other character, or at the end of the text, is
//    kept as a backslash, and a single-quoted string keeps \' as both
//    characters;
//  - raw control characters and bytes are taken as they are, and the end of
//    the text ends the string.
// So texts of the earlier writer, which escaped only the quote and wrote
// backslashes raw, read as before except where a raw backslash happens to
// stand before one of " \ / b f n r t or u plus four hex digits: such a pair
// is read as the escape.
//
// JSON literals: "true" and "false" are Booleans; a literal with "." is a
// double (0.0 when unreadable); one of the form [sign]digits(e|E)[sign]digits
// is a double, as are the words NAN, INF and -INF; anything else is an integer
// through StrToIntDef with default 0 ("null", "1e", "TRUE" give 0).
//
// XML: names, texts and attribute values decode &amp; &lt; &gt; &quot;
// &apos; and numeric references (&#N; &#xH; for U+0001..U+10FFFF, not
// surrogates); any other "&" is kept as it stands. A text is trimmed before
// its references are decoded, so &#32; keeps a space at an edge. Attribute
// values keep the earlier reader's rule that a quote after a backslash does
// not end the value, \" standing for the quote.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/dictionary.h"
#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Reads one text once: create, Parse, read Aborted.
class VARNEXA_API TVXDictionaryParser : public TObject {
public:
  static constexpr int32_t MaxNestingDepth = 512;

  // JSON when the first non-space character is "{", else XML; when that
  // character is not "<" either, the parser is aborted from the start.
  explicit TVXDictionaryParser(std::string Text);

  // Merges the text into mergeWith, or into a new dictionary (103 buckets,
  // case-insensitive keys) that the caller then owns; returns the dictionary
  // filled.
  [[nodiscard]] TVXDictionary* Parse(TVXDictionary* mergeWith);
  bool Aborted() const noexcept { return m_abort; }

private:
  bool atEnd() const noexcept { return m_textPos >= m_textLen; }
  void skipSpace() noexcept;
  // The next non-space character, consumed; a space at the end of the text.
  char nextNonSpace() noexcept;
  // The same without moving.
  char peekNonSpace() const noexcept;
  void abort() noexcept { m_abort = true; }
  [[nodiscard]] bool readQuoted(std::string& out, bool jsonEscapes);
  void readJSONEscape(std::string& out, char quote);

  void parseJSONObject(TVXDictionary* dict, int32_t depth);
  std::unique_ptr<TObject> parseJSONValue(int32_t depth);
  std::unique_ptr<TObject> parseJSONArray(int32_t depth);
  std::unique_ptr<TObject> parseJSONLiteral();

  void parseXMLContent(TVXDictionary* dict, int32_t depth);
  void parseXMLInstruction(TVXDictionary* dict);
  void parseXMLElement(TVXDictionary* dict, int32_t depth);
  void parseXMLAttributes(TVXDictionary* attributes);
  std::string readXMLName();

  std::string m_text;
  std::size_t m_textLen = 0;
  std::size_t m_textPos = 0;  // 0-based index of the next byte
  bool m_abort = false;
  TVXDictionaryParserLang m_lang = vxplJSON;
};

}  // namespace varnexa
