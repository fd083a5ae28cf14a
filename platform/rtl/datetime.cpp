/*
 * Converts between TDateTime values, calendar dates, times of day and Unix seconds, and writes
 * them as text from a format string. A TDateTime counts days, with the time of day in its
 * fraction. Decoding, formatting and differences first go through toTimeStamp, which rounds to
 * whole milliseconds and splits the value into a day number and a time, so they agree on how a
 * value is read. decodeDayNumber and TryEncodeDate are inverses over the years 1 to 9999.
 * FormatDateTime hands the decoded fields to a DateTimeWriter, which walks the format and calls
 * itself for formats named inside it.
 */
#include "platform/rtl/datetime.h"

#include <cmath>
#include <ctime>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

constexpr int32_t kMaxDateNumber = 3652059;  // 9999-12-31, counting 0001-01-01 as 1

// A moment as a day number (0001-01-01 = 1) and milliseconds into that day.
struct TimeStamp {
  int64_t Date = 0;
  int64_t Time = 0;
};

bool toTimeStamp(TDateTime value, TimeStamp& stamp) noexcept {
  // The limit keeps the product below within int64_t and within the whole numbers a double holds
  // exactly. NaN and infinities are refused here too, and stamp is then left untouched.
  if (!std::isfinite(value) || std::fabs(value) > 1e8) return false;
  // Rounding comes before the split, so a fraction that rounds up to a full day moves on to the
  // next day instead of giving an hour of 24.
  const int64_t ms = Round(value * static_cast<double>(MSecsPerDay));
  stamp.Date = DateDelta + ms / MSecsPerDay;
  // The fraction of a negative value still counts forward from the start of its day: -1.25 gives
  // the day DateDelta - 1 and 06:00, not 18:00 of the day before.
  stamp.Time = (ms < 0 ? -ms : ms) % MSecsPerDay;
  return true;
}

// The moment as milliseconds on one line, so that differences across the
// epoch, where the fraction's sign flips, come out right.
int64_t linearMilliseconds(TDateTime value) noexcept {
  TimeStamp stamp;
  if (!toTimeStamp(value, stamp)) return 0;
  return stamp.Date * MSecsPerDay + stamp.Time;
}

// Row 1 is for leap years. Columns are months 1 to 12, and column 0 is filler so that a month
// indexes directly.
constexpr int32_t kDaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Peels off whole cycles of 400, 100, 4 and 1 years, which have 146097, 36524, 1461 and 365 days.
// The day number must be at least 1, which the callers check.
void decodeDayNumber(int64_t dayNumber, int32_t& year, int32_t& month, int32_t& day) noexcept {
  int64_t t = dayNumber - 1;
  int64_t y = 1;
  y += (t / 146097) * 400;
  t %= 146097;
  int64_t centuries = t / 36524;
  if (centuries == 4) centuries = 3;  // the last day of a 400-year cycle
  t -= centuries * 36524;
  y += centuries * 100;
  y += (t / 1461) * 4;
  t %= 1461;
  int64_t years = t / 365;
  // The last day of a leap year would count as a fifth year. For day number 1461, t is 1460 and
  // 1460 / 365 is 4; held at 3, it leaves t = 365 and gives 0004-12-31.
  if (years == 4) years = 3;
  t -= years * 365;
  y += years;
  year = static_cast<int32_t>(y);
  const bool leap = IsLeapYear(year);
  month = 1;
  while (month < 12 && t >= kDaysBeforeMonth[leap][month + 1]) ++month;
  // t is the zero-based day of the year: 59 in a leap year stays in month 2, as March starts at
  // 60, and gives 59 - 31 + 1 = 29.
  day = static_cast<int32_t>(t - kDaysBeforeMonth[leap][month] + 1);
}

std::string twoDigits(int32_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Pads on the left with zeros; a number already wider than width is kept whole.
std::string padded(int32_t v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

char upperAscii(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Just the text is raised to upper case, so prefix must be given in capitals. at must not exceed
// text.size(), or the unsigned subtraction wraps.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) noexcept {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upperAscii(text[at + i]) != prefix[i]) return false;
  return true;
}

// Holds one decoded moment and a reference to the settings, which must outlive the writer.
class DateTimeWriter {
public:
  DateTimeWriter(TDateTime value, const TFormatSettings& settings) : fSettings(settings) {
    TimeStamp stamp;
    // For a value outside years 1 to 9999 the fields keep their defaults: numbers print as zeros,
    // and month and day names print as nothing.
    if (toTimeStamp(value, stamp) && stamp.Date >= 1 && stamp.Date <= kMaxDateNumber) {
      decodeDayNumber(stamp.Date, fYear, fMonth, fDay);
      fDayOfWeek = static_cast<int32_t>(stamp.Date % 7);  // 0 is Sunday
      fHour = static_cast<int32_t>(stamp.Time / 3600000);
      fMinute = static_cast<int32_t>(stamp.Time / 60000 % 60);
      fSecond = static_cast<int32_t>(stamp.Time / 1000 % 60);
      fMsec = static_cast<int32_t>(stamp.Time % 1000);
    }
  }

  std::string write(std::string_view format) {
    std::string out;
    append(out, format, 0);
    return out;
  }

private:
  void append(std::string& out, std::string_view f, int depth) {
    // Formats may name other formats ("c", "ddddd", "t"); two levels are
    // enough for every sensible setting and stop a self-referring one.
    if (depth > 2) return;
    // Decided for each format string by itself, so a nested time format picks the 12-hour or
    // 24-hour clock from its own am/pm token.
    const bool twelveHour = hasAmPm(f);
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < f.size()) {
      const char raw = f[i];
      char token = upperAscii(raw);
      if (token >= 'A' && token <= 'Z') {
        // An M whose preceding letter token was H means minutes, so "hh:mm" works. Separators and
        // quoted text leave lastToken alone, and the token is stored as N, so a later M is the
        // month again.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      const std::size_t count = runLength(f, i, raw);
      switch (token) {
        case 'Y':
          out += count <= 2 ? twoDigits(fYear % 100) : padded(fYear, 4);
          i += count;
          break;
        case 'M':
          // One or two letters give the number, three the short name, more the long name. Names
          // need a month of at least 1, because the index is fMonth - 1.
          if (count == 1) out += std::to_string(fMonth);
          else if (count == 2) out += twoDigits(fMonth);
          else if (fMonth >= 1) out += count == 3 ? fSettings.ShortMonthNames[fMonth - 1] : fSettings.LongMonthNames[fMonth - 1];
          i += count;
          break;
        case 'D':
          // Up to four letters give the day itself or its name; five expand the short date format
          // and six or more the long one.
          if (count == 1) out += std::to_string(fDay);
          else if (count == 2) out += twoDigits(fDay);
          else if (count == 3) out += dayName(fSettings.ShortDayNames);
          else if (count == 4) out += dayName(fSettings.LongDayNames);
          else if (count == 5) append(out, fSettings.ShortDateFormat, depth + 1);
          else append(out, fSettings.LongDateFormat, depth + 1);
          i += count;
          break;
        case 'H': {
          int32_t h = fHour;
          // Hours 0 and 12 both show as 12, and 13 shows as 1.
          if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
          out += count == 1 ? std::to_string(h) : twoDigits(h);
          i += count;
          break;
        }
        case 'N':
          out += count == 1 ? std::to_string(fMinute) : twoDigits(fMinute);
          i += count;
          break;
        case 'S':
          out += count == 1 ? std::to_string(fSecond) : twoDigits(fSecond);
          i += count;
          break;
        case 'Z':
          out += count == 1 ? std::to_string(fMsec) : padded(fMsec, 3);
          i += count;
          break;
        case 'T':
          append(out, count == 1 ? fSettings.ShortTimeFormat : fSettings.LongTimeFormat, depth + 1);
          i += count;
          break;
        case 'C':
          append(out, fSettings.ShortDateFormat, depth + 1);
          // At exactly midnight the date stands alone, without a space or time.
          if (fHour != 0 || fMinute != 0 || fSecond != 0 || fMsec != 0) {
            out += ' ';
            append(out, fSettings.LongTimeFormat, depth + 1);
          }
          ++i;
          break;
        case 'A':
          i += amPm(out, f, i);
          break;
        case '/':
          out += fSettings.DateSeparator;
          ++i;
          break;
        case ':':
          out += fSettings.TimeSeparator;
          ++i;
          break;
        case '\'':
        case '"': {
          // The text runs to the next quote of the same kind, so the other kind can appear inside
          // it. Without a closing quote, the rest of the format is literal.
          const std::size_t close = f.find(raw, i + 1);
          const std::size_t end = close == std::string_view::npos ? f.size() : close;
          out.append(f.substr(i + 1, end - i - 1));
          i = close == std::string_view::npos ? f.size() : close + 1;
          break;
        }
        default:
          out += raw;
          ++i;
          break;
      }
    }
  }

  static std::size_t runLength(std::string_view f, std::size_t i, char c) noexcept {
    std::size_t n = 1;
    while (i + n < f.size() && upperAscii(f[i + n]) == upperAscii(c)) ++n;
    return n;
  }

  // Steps over quoted text as append does, so an "am/pm" inside quotes does not switch the clock
  // to 12 hours.
  static bool hasAmPm(std::string_view f) noexcept {
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '\'' || f[i] == '"') {
        const std::size_t close = f.find(f[i], i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
      } else if (startsWithNoCase(f, i, "AM/PM") || startsWithNoCase(f, i, "A/P") || startsWithNoCase(f, i, "AMPM")) {
        return true;
      }
    }
    return false;
  }

  // Writes an am/pm token at f[i]; returns the characters it used.
  std::size_t amPm(std::string& out, std::string_view f, std::size_t i) const {
    const bool pm = fHour >= 12;
    if (startsWithNoCase(f, i, "AM/PM")) {
      // For "am/pm" at hour 15 this copies the two characters after the slash, "pm".
      out.append(f.substr(pm ? i + 3 : i, 2));  // the case written in the format
      return 5;
    }
    if (startsWithNoCase(f, i, "A/P")) {
      out += f[pm ? i + 2 : i];
      return 3;
    }
    if (startsWithNoCase(f, i, "AMPM")) {
      out += pm ? fSettings.TimePMString : fSettings.TimeAMString;
      return 4;
    }
    // An A that begins no am/pm token is ordinary text.
    out += f[i];
    return 1;
  }

  const std::string& dayName(const std::array<std::string, 7>& names) const {
    static const std::string none;
    // -1 marks a moment that could not be decoded; the static empty string gives the returned
    // reference something lasting to refer to.
    return fDayOfWeek >= 0 ? names[static_cast<std::size_t>(fDayOfWeek)] : none;
  }

  const TFormatSettings& fSettings;
  int32_t fYear = 0, fMonth = 0, fDay = 0, fDayOfWeek = -1;
  int32_t fHour = 0, fMinute = 0, fSecond = 0, fMsec = 0;
};

}  // namespace

bool IsLeapYear(int32_t year) noexcept { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t DaysInMonth(int32_t year, int32_t month) noexcept {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& date) noexcept {
  // The month is checked before it indexes kDaysBeforeMonth. On failure date keeps its old value.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  const int64_t y = year - 1;
  // Days in the full years before this one, with their leap days, then the days before the month.
  // For 2000-03-01, y is 1999: 729635 + 499 - 19 + 4 + 60 + 1 = 730180.
  const int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeapYear(year)][month] + day;
  date = static_cast<double>(days - DateDelta);
  return true;
}

TDateTime EncodeDate(int32_t year, int32_t month, int32_t day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t msec, TDateTime& time) noexcept {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  // The largest sum, 86399999, fits int32_t, and the result stays below 1; 06:00 gives 21600000
  // milliseconds, or 0.25.
  time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t msec) {
  TDateTime time;
  if (!TryEncodeTime(hour, minute, second, msec, time)) throw EConvertError("Invalid argument to time encode");
  return time;
}

void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day) noexcept {
  year = month = day = 0;
  TimeStamp stamp;
  if (!toTimeStamp(date, stamp) || stamp.Date < 1 || stamp.Date > kMaxDateNumber) return;
  int32_t y, m, d;
  decodeDayNumber(stamp.Date, y, m, d);
  year = static_cast<uint16_t>(y);
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(d);
}

// Unlike DecodeDate this needs no year range, as the time does not depend on the calendar. A value
// toTimeStamp refuses gives all zeros.
void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) noexcept {
  hour = minute = second = msec = 0;
  TimeStamp stamp;
  if (!toTimeStamp(time, stamp)) return;
  hour = static_cast<uint16_t>(stamp.Time / 3600000);
  minute = static_cast<uint16_t>(stamp.Time / 60000 % 60);
  second = static_cast<uint16_t>(stamp.Time / 1000 % 60);
  msec = static_cast<uint16_t>(stamp.Time % 1000);
}

// Returns 1 for Sunday to 7 for Saturday, one more than the writer's fDayOfWeek, and 0 for a value
// outside the years 1 to 9999.
int32_t DayOfWeek(TDateTime date) noexcept {
  TimeStamp stamp;
  if (!toTimeStamp(date, stamp) || stamp.Date < 1 || stamp.Date > kMaxDateNumber) return 0;
  return static_cast<int32_t>(stamp.Date % 7) + 1;
}

// Local time to the millisecond. If the local time cannot be obtained or its date encoded, the
// result falls back to UTC in whole seconds.
TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  const time_t seconds = ts.tv_sec;
  if (!localtime_r(&seconds, &local)) return UnixToDateTime(ts.tv_sec);
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return UnixToDateTime(ts.tv_sec);
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  if (!TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                     static_cast<int32_t>(ts.tv_nsec / 1000000), time))
    time = 0;
  return date + time;
}

TDateTime Date() { return std::trunc(Now()); }

// Reads the clock separately from Date, so a caller that needs both parts of one moment should
// split a single Now.
TDateTime Time() {
  const TDateTime now = Now();
  return now - std::trunc(now);
}

std::string FormatDateTime(std::string_view format, TDateTime dateTime) {
  return FormatDateTime(format, dateTime, FormatSettings);
}

std::string FormatDateTime(std::string_view format, TDateTime dateTime, const TFormatSettings& settings) {
  return DateTimeWriter(dateTime, settings).write(format);
}

int64_t DateTimeToUnix(TDateTime value) noexcept {
  // Subtracts the Unix epoch on the same millisecond line; the division drops part seconds toward
  // zero. No time zone is applied.
  return (linearMilliseconds(value) - (int64_t{DateDelta} + UnixDateDelta) * MSecsPerDay) / 1000;
}

TDateTime UnixToDateTime(int64_t value) noexcept {
  int64_t days = value / 86400;
  int64_t seconds = value % 86400;
  // Division truncates toward zero, so a negative remainder borrows a day: -1 becomes day -1 and
  // second 86399.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  const double day = static_cast<double>(days + UnixDateDelta);
  const double fraction = static_cast<double>(seconds) / 86400.0;
  // Before the epoch the fraction still counts forward from the start of the day.
  return day >= 0 ? day + fraction : day - fraction;
}

// The order of the arguments does not matter, since the sign is dropped.
int64_t MilliSecondsBetween(TDateTime now, TDateTime then) noexcept {
  const int64_t d = linearMilliseconds(now) - linearMilliseconds(then);
  return d < 0 ? -d : d;
}

// Counts completed seconds: 1999 milliseconds give 1.
int64_t SecondsBetween(TDateTime now, TDateTime then) noexcept { return MilliSecondsBetween(now, then) / 1000; }

}  // namespace varnexa
