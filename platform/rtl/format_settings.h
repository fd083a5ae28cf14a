#pragma once
// Locale facts used to write and read numbers, money, dates and times.

#include <array>
#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

struct VARNEXA_API TFormatSettings {
  // Currency texts: CurrencyFormat 0..3 places the symbol ("$1", "1$", "$ 1",
  // "1 $"); NegCurrFormat 0..15 follows the classic table ("($1)", "-$1", ...).
  std::string CurrencyString = "$";
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  // Separators are single bytes: a multi-byte separator would make column
  // widths and the invariant replacement of separators ambiguous.
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "mm/dd/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
  // Index 0 is Sunday.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  uint16_t TwoDigitYearCenturyWindow = 50;

  // Settings that never change with the user's locale: "." decimal separator,
  // "," thousands, English names, the generic currency sign.
  static TFormatSettings Invariant();
};

// The process-wide settings every routine without a settings argument uses.
// Starts with "." and ","; changing it is not synchronised with readers in
// other threads, so set it during start-up.
VARNEXA_API extern TFormatSettings FormatSettings;

}  // namespace varnexa
