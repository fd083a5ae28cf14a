#pragma once
// The text forms of layer property values (key=value lines), shared by the
// base class and the kinds. Readers raise EConvertError on a value that does
// not convert; SetProperties then abandons the call.

#include <cstdint>
#include <string>

#include "platform/gui/colors.h"

namespace varnexa::detail {

std::string propertyText(int32_t Value);
std::string propertyText(bool Value);
std::string propertyText(double Value);
std::string propertyColorText(TColor Value);

int32_t propertyInt(const std::string& Value);
bool propertyBool(const std::string& Value);
double propertyDouble(const std::string& Value);
// "-1" a random colour, "-2" a random light colour, else a colour name or number.
TColor propertyColor(const std::string& Value);
// An enumeration ordinal: an integer within 0..Last.
uint8_t propertyOrdinal(const std::string& Value, uint8_t Last);

// Texts of the text keys keep line breaks as "/**/".
std::string encodeLineBreaks(const std::string& Text);
std::string decodeLineBreaks(const std::string& Text);

}  // namespace varnexa::detail
