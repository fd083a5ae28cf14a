#pragma once
// The desktop's stock icons (application, error, question, warning,
// information, logo, shield) by their resource identifiers, drawn from the
// application style's own icons.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

inline constexpr int32_t IDI_APPLICATION = 32512;
inline constexpr int32_t IDI_HAND = 32513;
inline constexpr int32_t IDI_QUESTION = 32514;
inline constexpr int32_t IDI_EXCLAMATION = 32515;
inline constexpr int32_t IDI_ASTERISK = 32516;
inline constexpr int32_t IDI_WINLOGO = 32517;
inline constexpr int32_t IDI_SHIELD = 32518;
inline constexpr int32_t IDI_ERROR = IDI_HAND;
inline constexpr int32_t IDI_WARNING = IDI_EXCLAMATION;
inline constexpr int32_t IDI_INFORMATION = IDI_ASTERISK;

// Draws the stock icon Id, scaled to Width x Height, over white into Bitmap,
// which becomes a 24-bit bitmap of that size. False, with Bitmap untouched,
// for an identifier that names no stock icon, a size outside 1..1024 or
// without a running application.
[[nodiscard]] VARNEXA_API bool VXDrawStockIcon(int32_t Id, TBitmap& Bitmap, int32_t Width, int32_t Height);

}  // namespace varnexa
