#pragma once
// Base64 text (RFC 4648, standard alphabet, "=" padding) of stream contents,
// in which images travel inside text documents.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Encodes Source from its position to its end into Destination. Lines end
// with CR LF after the first group whose count reaches LineLength / 4 (76
// gives lines of 76 characters, 77 of 80; 0 or less a line per group), and
// the last line ends with CR LF too. An empty source writes nothing.
VARNEXA_API void VXBase64EncodeStream(TStream* Source, TStream* Destination, int32_t LineLength);

// Decodes the Base64 text from Source's position to its end into
// Destination: exactly the encoded bytes, nothing appended. Spaces, CR, LF
// and backspaces between characters are skipped (the characters
// VXIsSpaceChar names); tabs are not. Malformed text raises EConvertError
// naming the fault and its offset: a character outside the alphabet, "="
// anywhere but in the last group, a last group of fewer than four
// characters, or one "=" where two belong. The unused low bits of a padded
// group are ignored, as RFC 4648 allows. Some bytes of the groups before the
// fault may have been written by then: a caller that catches the error must
// discard Destination's content.
VARNEXA_API void VXBase64DecodeStream(TStream* Source, TStream* Destination);

}  // namespace varnexa
