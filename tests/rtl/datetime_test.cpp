/*
 * Checks the conversions between calendar fields, TDateTime serials, formatted text and Unix
 * seconds. A serial counts days from 1899-12-30, and the size of its fraction is the time of day
 * even when the serial is negative. Dates and times are encoded separately and added to build a
 * full moment, which is then decoded, formatted or compared. Several tests go there and back, so
 * encoder and decoder check each other, while fixed serials pin the scale itself.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace varnexa {
namespace {

TEST(DateTime, EncodeKnownDates) {
  struct Case {
    int32_t y, m, d;
    double serial;
  };
  // The rows pin day 0 and both its sides: 1900-01-01 is two days after 1899-12-30 and so gives 2,
  // while the day before gives -1. Years 1 and 9999 are the ends of the accepted range.
  const Case cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, 25569}, {2000, 2, 29, 36585},
      {2024, 3, 1, 45352}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    uint16_t y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, EveryDayDecodesToWhatEncodedIt) {
  // The years cover the leap rules: 400, 1600 and 2000 are leap centuries, 100, 1900 and 2100 are
  // not. DaysInMonth bounds the inner loop, so 29 February is tried only where it exists.
  for (int32_t y : {1, 4, 100, 399, 400, 1600, 1900, 2000, 2023, 2024, 2100, 9999})
    for (int32_t m = 1; m <= 12; ++m)
      for (int32_t d = 1; d <= DaysInMonth(y, m); ++d) {
        uint16_t yy, mm, dd;
        DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
      }
}

TEST(DateTime, InvalidDatesAndTimes) {
  struct Case {
    int32_t y, m, d;
  };
  for (const Case c : {Case{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1},
                       {10000, 1, 1}, {2024, 1, 0}}) {
    // The 7 is a marker: a failed try must leave the caller's value alone, where the throwing form
    // reports the same input as EConvertError.
    TDateTime untouched = 7;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, untouched));
    EXPECT_EQ(untouched, 7);
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  // A month outside 1 to 12 has 0 days, so a loop over its days runs no times.
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

TEST(DateTime, DecodeTimeRoundsToTheMillisecond) {
  uint16_t h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ((std::array<int, 4>{h, n, s, ms}), (std::array<int, 4>{13, 45, 30, 250}));
  // Just short of midnight rounds into the next day instead of giving 24:00.
  const TDateTime almost = 1.0 - 0.2 / MSecsPerDay;
  DecodeTime(almost, h, n, s, ms);
  // The fields are unsigned, so a sum of 0 proves that each one is 0.
  EXPECT_EQ(h + n + s + ms, 0);
  uint16_t y, m, d;
  DecodeDate(almost, y, m, d);
  EXPECT_EQ(d, 31);  // 1899-12-31
  // Before the epoch the fraction is still the time of day.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  // The day comes from the whole part, -1, and the time from the fraction taken as positive: 0.25
  // of a day is 06:00. So -1.25 is 1899-12-29 06:00, not six hours before that day.
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(d, 29);
  // NaN and serials beyond year 9999 have no date. Decoding them fills the fields with zeros and
  // does not throw.
  DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d);
  EXPECT_EQ(y + m + d, 0);
  DecodeDate(1e12, y, m, d);
  EXPECT_EQ(y + m + d, 0);
}

TEST(DateTime, Formatting) {
  const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  const TFormatSettings s = TFormatSettings::Invariant();
  struct Case {
    const char* format;
    const char* text;
  };
  // The meaning of mm depends on what precedes it: after yyyy it is the month, even with a colon
  // between, and after hh it is the minutes. An am/pm marker switches the hour to twelve-hour
  // form, so 14 becomes 2, and its letters keep the case used in the format. Quoted text is copied
  // as it stands.
  const Case cases[] = {
      {"yyyy:mm:dd hh:nn:ss", "2024:03:05 14:07:09"},
      {"yyyy-mm-dd\"T\"hh:nn:ss.zzz", "2024-03-05T14:07:09.045"},
      {"d/m/yy", "5/3/24"},
      {"hh:mm", "14:07"},  // m after an hour means minutes
      {"mmm mmmm ddd dddd", "Mar March Tue Tuesday"},
      {"h:nn am/pm", "2:07 pm"},
      {"h A/P", "2 P"},
      {"hh AMPM", "02 PM"},
      {"'yyyy' yyyy", "yyyy 2024"},
      {"ddddd", "03/05/2024"},
      {"c", "03/05/2024 14:07:09"},
      {"tt", "14:07:09"},
      {"s.z", "9.45"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, t, s), c.text) << c.format;

  TFormatSettings dotted = s;
  // In a format, the slash and colon stand for the configured separators, so changing the settings
  // changes the text while the format stays the same.
  dotted.DateSeparator = '.';
  dotted.TimeSeparator = '-';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t, dotted), "05.03.2024 14-07");
  // A format that names itself stops instead of recursing for ever.
  TFormatSettings loop = s;
  loop.ShortDateFormat = "ddddd";
  EXPECT_NO_THROW(FormatDateTime("ddddd", t, loop));
  // Infinity has no date either, so the year prints as zeros.
  EXPECT_EQ(FormatDateTime("yyyy", std::numeric_limits<double>::infinity(), s), "0000");
}

TEST(DateTime, UnixTimeAndDifferences) {
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0)), 1000000000);
  EXPECT_EQ(UnixToDateTime(1000000000), EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0));
  // The serial -1.25 lies 25570 days before 1970 plus six hours: -25570 * 86400 + 21600 =
  // -2209226400.
  EXPECT_EQ(DateTimeToUnix(-1.25), -2209226400);  // 1899-12-29 06:00
  // The two large negative values are 18:00 and 12:00 on 1899-12-29, where the serial is negative
  // and has a fraction. The last value is the final second of year 9999.
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{86399}, int64_t{-2209183200}, int64_t{-2209204800},
                    int64_t{253402300799}})
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(v)), v) << v;

  const TDateTime a = EncodeDate(2024, 1, 1) + EncodeTime(0, 0, 10, 0);
  const TDateTime b = EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 50, 0);
  EXPECT_EQ(SecondsBetween(a, b), 20);
  // Swapping the arguments gives the same result, since the difference has no sign.
  EXPECT_EQ(SecondsBetween(b, a), 20);
  EXPECT_EQ(SecondsBetween(a, a + 0.999 / 86400), 0);  // whole seconds only
  // Across the epoch, where the fraction's meaning turns.
  EXPECT_EQ(SecondsBetween(-1.25, 0.25), 86400);
}

TEST(DateTime, NowIsTheLocalClock) {
  const std::time_t before = std::time(nullptr);
  const TDateTime now = Now();
  std::tm local{};
  localtime_r(&before, &local);
  uint16_t y, m, d;
  DecodeDate(now, y, m, d);
  EXPECT_EQ(y, local.tm_year + 1900);
  // Dropping the fraction of a present-day serial leaves midnight of the same day, which is what
  // Date returns.
  EXPECT_EQ(Date(), std::trunc(now));
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}

}  // namespace
}  // namespace varnexa
