#pragma once
// Pixel encryption: the pixel bytes of an image, and then its alpha channel,
// enciphered in place under a 128-bit key so that the image shows noise
// until it is deciphered with the same key.
//
// This hides pixels from view; it is NOT a modern cipher and makes no
// security claim. The block cipher is a 32-cycle TEA-like Feistel network
// whose round function differs from published TEA, the short piece at the
// end of a row is only combined with the key bytes by exclusive or, and a
// wrong key gives noise rather than an error. The cipher is fixed: images
// encrypted with it are stored files that must decrypt later, so the round
// function, the block layout and the pass-phrase multipliers never change.
//
// Every row's pixel bytes, (width x bits per pixel + 7) div 8 of them, are
// cut into 8-byte blocks (two little-endian 32-bit words) from the row's
// start; a shorter last piece of n bytes is combined with the first n key
// bytes. vxeaTEA enciphers every block with the key; vxeaTEA2 keys every
// block with four draws of a TVXRandomGenerator seeded by the key words (a
// fresh generator for the image and another for the alpha channel). The
// alignment bytes after the pixel bytes of a row are never touched, so a
// lossless save keeps an encrypted image decryptable.
//
// The key is used for the call only: it is never stored, logged or shown,
// and the copies made here are wiped before returning.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// The key a pass phrase gives: words k0..k3 start at 0 and every byte c of
// the phrase updates each as ki := ki x mi + c (mod 2^32), with four fixed
// distinct odd multipliers m0 < m1 < m2 < m3; the result holds k0..k3 as
// little-endian words. The empty phrase gives the all-zero key.
VARNEXA_API std::array<uint8_t, 16> VXPassphraseToKey(std::string_view Phrase);

// Enciphers, or deciphers, the pixel bytes of Bitmap (any pixel format) and
// then those of its alpha channel when it has one. Progress's event (when
// set) hears Trunc(r / H x 100) after every row r of each of the two. A
// missing or empty bitmap, or an Algorithm outside the enumeration, is left
// alone. Decryption with the key and algorithm of the encryption restores
// every byte.
VARNEXA_API void VXEncryptBitmap(TVXBitmap* Bitmap, std::span<const uint8_t, 16> Key,
                                 TVXEncryptionAlgorithm Algorithm, TProgressRec& Progress);
VARNEXA_API void VXDecryptBitmap(TVXBitmap* Bitmap, std::span<const uint8_t, 16> Key,
                                 TVXEncryptionAlgorithm Algorithm, TProgressRec& Progress);

}  // namespace varnexa
