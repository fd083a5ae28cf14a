#pragma once
// Dates and times as the run-time library keeps them: days since 1899-12-30
// in the integer part, the time of day in the fraction. Before that epoch the
// integer part counts back and the fraction's magnitude is still the time of
// day (-1.25 is 1899-12-29 06:00).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/export.h"
#include "platform/rtl/format_settings.h"

namespace varnexa {

using TDateTime = double;

inline constexpr int32_t DateDelta = 693594;      // days from 0001-01-01 to 1899-12-30
inline constexpr int32_t UnixDateDelta = 25569;   // 1970-01-01
inline constexpr int64_t MSecsPerDay = 86400000;

VARNEXA_API bool IsLeapYear(int32_t year) noexcept;
// 0 for a month outside 1..12.
VARNEXA_API int32_t DaysInMonth(int32_t year, int32_t month) noexcept;

// Years 1..9999. The Encode forms raise EConvertError on an invalid date or
// time, the Try forms return false and leave the result alone.
[[nodiscard]] VARNEXA_API bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& date) noexcept;
VARNEXA_API TDateTime EncodeDate(int32_t year, int32_t month, int32_t day);
[[nodiscard]] VARNEXA_API bool TryEncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t msec, TDateTime& time) noexcept;
VARNEXA_API TDateTime EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t msec);

// Values are rounded to the millisecond first, so 23:59:59.9996 is read as the
// next day. Outside 0001-01-01..9999-12-31 (and for NaN) the parts are all 0.
VARNEXA_API void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day) noexcept;
VARNEXA_API void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) noexcept;
// 1 for Sunday .. 7 for Saturday; 0 outside the valid range.
VARNEXA_API int32_t DayOfWeek(TDateTime date) noexcept;

// Local time of the system clock.
VARNEXA_API TDateTime Now();
VARNEXA_API TDateTime Date();
VARNEXA_API TDateTime Time();

// Tokens (letters in any case): yyyy yy, m mm mmm mmmm, d dd ddd dddd, h hh,
// n nn, s ss, z zzz, am/pm a/p ampm (12-hour clock); "m" right after an hour
// means minutes. "c" the short date and long time, ddddd the short date,
// dddddd the long date, t and tt the short and long time. "/" and ":" give the
// settings' date and time separators; text in quotes is copied.
VARNEXA_API std::string FormatDateTime(std::string_view format, TDateTime dateTime);
VARNEXA_API std::string FormatDateTime(std::string_view format, TDateTime dateTime, const TFormatSettings& settings);

// Seconds since 1970-01-01 and back; whole seconds are cut toward zero after
// the value is rounded to the millisecond.
VARNEXA_API int64_t DateTimeToUnix(TDateTime value) noexcept;
VARNEXA_API TDateTime UnixToDateTime(int64_t value) noexcept;

// Whole seconds (milliseconds) between two moments, never negative.
VARNEXA_API int64_t SecondsBetween(TDateTime now, TDateTime then) noexcept;
VARNEXA_API int64_t MilliSecondsBetween(TDateTime now, TDateTime then) noexcept;

}  // namespace varnexa
