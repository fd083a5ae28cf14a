#pragma once
// Numbers as the user reads them (the process-wide separators), file sizes,
// and reals as fractions for the rational tags of image files.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

// Value with the thousands separator, no decimals. With Digits > 0 only that
// many leading digits survive: the value is first rounded (halves to even) to
// a multiple of 10^k, k being the length of its decimal text (the sign
// included) minus Digits, when k is positive.
VARNEXA_API std::string VXIntToStrGrouped(int64_t Value, int32_t Digits);

// Value with Decimals decimals (Format "%.nf"). With TrimZeros, when the text
// has the decimal separator, trailing zeros go and then a bare separator.
VARNEXA_API std::string VXFloatToStrAnsi(int32_t Decimals, bool TrimZeros, double Value);

// Value with thousands separators, cut (not rounded) to Decimals decimals;
// below 1 the decimals grow past the leading zeros, up to ten, so small
// values keep their first significant digits (0.000123 at 2 decimals gives
// 0.00012). TrimZeros as in VXFloatToStrAnsi.
VARNEXA_API std::string VXFloatToStrDecimals(int32_t Decimals, bool TrimZeros, long double Value);

// Size + " bytes" below Threshold, else whole kibibytes (cut) + " KB", both
// grouped.
VARNEXA_API std::string VXBytesToText(int64_t Size, int64_t Threshold);

// Bytes (or KB from 1024) below 10 MiB, MB with up to two decimals below
// 1 GiB, GB with up to two decimals from there.
VARNEXA_API std::string VXFileSizeToText(int64_t Size);

// The fraction Numerator / Denominator nearest to Value by continued
// fractions, stopping once within Tolerance or when a term would leave the
// 32-bit range. Integral values give n / 1. Magnitudes below 1e-19 give
// +-1 / 999999999, and magnitudes no 32-bit numerator can hold (beyond
// 2147483647) give +-999999999 / 1, the marker of a value too large. NaN gives
// 0 / 1.
VARNEXA_API void VXFloatToRational(int32_t& Numerator, int32_t& Denominator, double Value, double Tolerance);

}  // namespace varnexa
