// TVarnexaProc's hidden data and pixel encryption: whole-image operations
// over the cores of processing/hidden_data.h and processing/pixel_cipher.h.
// Neither uses the selection, and neither raises for a missing image: it
// simply does nothing.

#include <string.h>  // explicit_bzero

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/hidden_data.h"
#include "processing/pixel_cipher.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpWriteHiddenData = 107;
constexpr int32_t kOpEncrypt = 45;
constexpr int32_t kOpDecrypt = 40;

const TVXPixelFormatSet& procHiddenEveryFormat() {
  static const TVXPixelFormatSet formats;
  return formats;
}

// Whether there is an image to work on, asked without the exception the
// layer check raises.
bool hasImage(TVarnexaProc& Proc) {
  if (IVXProcViewer* viewer = Proc.AttachedVarnexa(); viewer != nullptr) {
    viewer->WaitBackgroundLoading();
    if (!viewer->LayerHasBitmap()) return false;
  }
  return Proc.AttachedVXBitmap() != nullptr && !Proc.AttachedVXBitmap()->IsEmpty();
}

// The 16 key bytes of a caller's key, checked before anything changes.
std::span<const uint8_t, 16> checkedKey(std::span<const uint8_t> Passkey, TVXEncryptionAlgorithm Algorithm) {
  if (Passkey.size() < 16) throw EVXException("Encryption key must hold 16 bytes");
  if (Algorithm != vxeaTEA && Algorithm != vxeaTEA2) throw EVXException("Invalid encryption algorithm");
  return Passkey.first<16>();
}

// A key derived from a pass phrase, wiped when the call ends however it ends.
class PhraseKey {
public:
  explicit PhraseKey(const std::string& Phrase) : fKey(VXPassphraseToKey(Phrase)) {}
  ~PhraseKey() { explicit_bzero(fKey.data(), fKey.size()); }
  PhraseKey(const PhraseKey&) = delete;
  PhraseKey& operator=(const PhraseKey&) = delete;

  std::span<const uint8_t> bytes() const { return fKey; }

private:
  std::array<uint8_t, 16> fKey;
};

}  // namespace

// ---- hidden data ----------------------------------------------------------------------------

int32_t TVarnexaProc::WriteHiddenData(const uint8_t* data, int32_t count) {
  if (!hasImage(*this) || !PrepareBitmap(procHiddenEveryFormat(), false)) return 0;
  // Checked before the format conversion, so a refused block leaves the
  // image exactly as it was; the conversion keeps the size.
  if (!VXHiddenDataFits(fWorkingBitmap->Width(), fWorkingBitmap->Height(), count)) return 0;
  if (!PrepareBitmap(detail::rgb24Formats(), false)) return 0;
  if (fAutoUndo) SaveUndo(VXGetMsgWord(VXMsg_WRITEHIDDENDATA), vxuImage, true, kOpWriteHiddenData);
  const bool written = VXWriteHiddenData(fWorkingBitmap, data, count);
  Update();
  DoFinishWork();
  return written ? count : 0;
}

int32_t TVarnexaProc::WriteHiddenText(const std::string& text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
  return WriteHiddenData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

int32_t TVarnexaProc::ReadHiddenData(uint8_t* data, int32_t maxlen) {
  if (!hasImage(*this) || !PrepareBitmap(detail::rgb24Formats(), false)) return 0;
  const int32_t count = VXReadHiddenData(fWorkingBitmap, data, maxlen);
  DoFinishWork();
  return count;
}

std::string TVarnexaProc::ReadHiddenText() {
  const int32_t n = ReadHiddenData(nullptr, 0);
  if (n < 1) return {};
  // n is at most the image's capacity, so the string is no larger than the image.
  std::string text(static_cast<size_t>(n), '\0');
  (void)ReadHiddenData(reinterpret_cast<uint8_t*>(text.data()), n);
  return text;
}

void TVarnexaProc::ClearHiddenText() {
  const int32_t space = GetHiddenDataSpace();
  // An image too small for a header holds no block to clear.
  if (space < 0) return;
  (void)WriteHiddenData(nullptr, space);
  (void)WriteHiddenData(nullptr, 0);
}

int32_t TVarnexaProc::GetHiddenDataSpace() {
  if (!hasImage(*this) || !PrepareBitmap(detail::rgb24Formats(), false)) return 0;
  const int64_t space = VXHiddenDataSpace(fWorkingBitmap);
  return space > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(space);
}

// ---- pixel encryption -----------------------------------------------------------------------

void TVarnexaProc::Encrypt(std::span<const uint8_t> Passkey, TVXEncryptionAlgorithm Algorithm) {
  const std::span<const uint8_t, 16> key = checkedKey(Passkey, Algorithm);
  if (!hasImage(*this)) return;
  if (!beginWholeImage(procHiddenEveryFormat(), VXGetMsgWord(VXMsg_ENCRYPT), kOpEncrypt)) return;
  TProgressRec progress = MakeProgress();
  VXEncryptBitmap(fWorkingBitmap, key, Algorithm, progress);
  endWholeImage();
}

void TVarnexaProc::Encrypt(const std::string& Passkey, TVXEncryptionAlgorithm Algorithm) {
  const PhraseKey key(Passkey);
  Encrypt(key.bytes(), Algorithm);
}

void TVarnexaProc::Decrypt(std::span<const uint8_t> Passkey, TVXEncryptionAlgorithm Algorithm) {
  const std::span<const uint8_t, 16> key = checkedKey(Passkey, Algorithm);
  if (!hasImage(*this)) return;
  if (!beginWholeImage(procHiddenEveryFormat(), VXGetMsgWord(VXMsg_DECRYPT), kOpDecrypt)) return;
  TProgressRec progress = MakeProgress();
  VXDecryptBitmap(fWorkingBitmap, key, Algorithm, progress);
  endWholeImage();
}

void TVarnexaProc::Decrypt(const std::string& Passkey, TVXEncryptionAlgorithm Algorithm) {
  const PhraseKey key(Passkey);
  Decrypt(key.bytes(), Algorithm);
}

}  // namespace varnexa
