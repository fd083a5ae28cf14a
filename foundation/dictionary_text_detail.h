#pragma once
// What the dictionary's JSON and XML texts have in common.

#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/classes.h"

namespace varnexa {

class TVXDictionary;

namespace detail {

// Space, tab, carriage return and line feed: the only whitespace of both texts.
inline bool isDictionarySpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A double's text that reads back as the same double and as a real: the
// general form with the fewest of 15..17 digits that restores the value,
// given a ".0" when it has neither "." nor exponent; NAN, INF, -INF.
std::string dictionaryRealText(double value);

// Repeated keys collect into a list in order of appearance: a second value
// turns the first into a list of both, later ones are appended.
void addDictionaryValue(TVXDictionary* dict, const std::string& key, std::unique_ptr<TObject> value);

void writeDictionaryJSON(TVXDictionary& dict, std::string& out);
void writeDictionaryXML(TVXDictionary& dict, std::string& out);

// The five XML entities and numeric references decoded; anything else from
// "&" kept as it stands.
std::string decodeXMLReferences(std::string_view text);

}  // namespace detail
}  // namespace varnexa
