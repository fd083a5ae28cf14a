#include "foundation/image_limits.h"

#include <exception>
#include <string>

#include "foundation/failure.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Ratios and reductions beyond these are no coding's. The bounds keep every
// product below 2^63: a row of at most 2^28 x 8 pixels of 2^16 bits; coded
// pixels at most 2^28 x 8^2 = 2^34, times 2^16 bits, over 8, plus a byte a
// row, times 2^8 stored bytes.
constexpr int64_t kMaxRatioDecoded = int64_t{1} << 40;
constexpr int64_t kMaxRatioStored = 256;
constexpr int64_t kMaxReduction = 8;

std::string sizeText(int64_t Width, int64_t Height) { return std::to_string(Width) + " x " + std::to_string(Height); }

bool refuse(TProgressRec& Progress, const ImageClaim& Claim, const std::string& What) noexcept {
  try {
    abortWith(Progress, std::string(Claim.codec) + ": " + What);
  } catch (const std::exception&) {
    // Without memory for the text the refusal still stands.
    abortWith(Progress, {});
  }
  return false;
}

bool ratioInRange(const CodingRatio& Ratio) noexcept {
  return Ratio.decoded >= 1 && Ratio.decoded <= kMaxRatioDecoded && Ratio.stored >= 1 &&
         Ratio.stored <= kMaxRatioStored;
}

// The reduced side: ceil(Side / Reduction).
int64_t reduced(int64_t Side, int64_t Reduction) noexcept { return Side / Reduction + (Side % Reduction != 0); }

enum class Verdict : uint8_t { Fits, NoPixels, TooMany, BadBits, BadRatio };

// Everything but the data: the size, the limit, the bits and the ratio.
Verdict weigh(const ImageClaim& Claim) noexcept {
  if (Claim.width <= 0 || Claim.height <= 0) return Verdict::NoPixels;
  if (Claim.reduction < 1 || Claim.reduction > kMaxReduction) return Verdict::BadRatio;
  // Division first: the product is never formed when it would pass the
  // limit (or overflow).
  const int64_t width = reduced(Claim.width, Claim.reduction);
  const int64_t height = reduced(Claim.height, Claim.reduction);
  if (width > kMaxImagePixels / height) return Verdict::TooMany;
  if (Claim.bitsPerPixel < 1 || Claim.bitsPerPixel > kMaxClaimBitsPerPixel) return Verdict::BadBits;
  if (!ratioInRange(Claim.ratio)) return Verdict::BadRatio;
  return Verdict::Fits;
}

}  // namespace

int64_t leastStoredBytes(const ImageClaim& Claim) noexcept {
  if (weigh(Claim) != Verdict::Fits) return -1;
  const int64_t rowBits = Claim.width * Claim.bitsPerPixel;
  const int64_t decoded = Claim.height * (rowBits / 8 + (rowBits % 8 != 0));
  const int64_t numerator = decoded * Claim.ratio.stored;
  const int64_t denominator = Claim.ratio.decoded;
  return numerator / denominator + (numerator % denominator != 0);
}

bool checkImageClaim(TProgressRec& Progress, const ImageClaim& Claim) noexcept {
  try {
    const std::string size = sizeText(Claim.width, Claim.height);
    switch (weigh(Claim)) {
      case Verdict::NoPixels: return refuse(Progress, Claim, "a " + size + " image has no pixels");
      case Verdict::TooMany: {
        std::string image = "the " + size + " image";
        if (Claim.reduction > 1)
          image += " decoded at 1/" + std::to_string(Claim.reduction) + " (" +
                   sizeText(reduced(Claim.width, Claim.reduction), reduced(Claim.height, Claim.reduction)) + ")";
        return refuse(Progress, Claim,
                      image + " exceeds the limit of " + std::to_string(kMaxImagePixels) + " pixels");
      }
      case Verdict::BadBits:
        return refuse(Progress, Claim, std::to_string(Claim.bitsPerPixel) + " bits per pixel cannot be read");
      case Verdict::BadRatio:
        return refuse(Progress, Claim,
                      "no coding makes " + std::to_string(Claim.ratio.decoded) + " bytes of " +
                          std::to_string(Claim.ratio.stored) + " at a reduction of " +
                          std::to_string(Claim.reduction));
      case Verdict::Fits: break;
    }
    if (Claim.available < 0) return true;
    const int64_t slack = Claim.slack > 0 ? Claim.slack : 0;
    // least - slack, not available + slack: a stream near 2^63 bytes would
    // overflow the sum.
    const int64_t needed = leastStoredBytes(Claim) - slack;
    if (needed <= Claim.available) return true;
    return refuse(Progress, Claim,
                  std::to_string(Claim.available) + " bytes cannot hold the " + size + " image (it needs at least " +
                      std::to_string(needed) + ")");
  } catch (const std::exception&) {
    abortWith(Progress, {});
    return false;
  }
}

int64_t streamBytesLeft(TStream& Stream) noexcept {
  try {
    const int64_t position = Stream.Position();
    const int64_t size = Stream.Size();
    if (position < 0 || size < 0) return -1;
    return size > position ? size - position : 0;
  } catch (...) {
    return -1;
  }
}

}  // namespace varnexa
