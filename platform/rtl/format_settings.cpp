#include "platform/rtl/format_settings.h"

namespace varnexa {

TFormatSettings FormatSettings;

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings settings;
  settings.CurrencyString = "\xC2\xA4";  // U+00A4, the sign of no particular currency
  return settings;
}

}  // namespace varnexa
