// The DICOM options of the parameter set that live in its tag tree: the
// transfer syntax and the frame time.

#include "io/io_params.h"

#include <array>
#include <cmath>

#include "io/dicom_tags.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// In enumeration order; a UID read from a file is looked up in this order.
constexpr std::array<const char*, 11> kTransferSyntaxUIDs{
    "1.2.840.10008.1.2",      "1.2.840.10008.1.2.1",    "1.2.840.10008.1.2.2",    "1.2.840.10008.1.2.5",
    "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51",
    "1.2.840.10008.1.2.4.91", "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.100",
};

// (0002,0010) transfer syntax, (0018,0040) cine rate, (0008,2144)
// recommended display frame rate, (0018,1063) frame time.
constexpr uint16_t kMetaGroup = 0x0002, kTransferSyntax = 0x0010;
constexpr uint16_t kCineGroup = 0x0018, kCineRate = 0x0040, kFrameTime = 0x1063;
constexpr uint16_t kRateGroup = 0x0008, kDisplayRate = 0x2144;

}  // namespace

std::string dicomCompressionUID(TVXDicomCompression Compression) {
  const auto i = static_cast<size_t>(Compression);
  return i < kTransferSyntaxUIDs.size() ? kTransferSyntaxUIDs[i] : std::string();
}

TVXDicomTags* TIOParams::DICOM_Tags() {
  if (!fDICOM_Tags) {
    fDICOM_Tags = std::make_unique<TVXDicomTags>();
    fDICOM_Tags->SetTagString(kMetaGroup, kTransferSyntax, dicomCompressionUID(fDICOM_Compression), true);
  }
  return fDICOM_Tags.get();
}

void TIOParams::copyDicomTags(const TVXDicomTags& Source) { DICOM_Tags()->Assign(&Source); }

int32_t TIOParams::dicomTagCount() const { return fDICOM_Tags ? fDICOM_Tags->Count() : 0; }

TVXDicomCompression TIOParams::DICOM_Compression() const {
  if (!fDICOM_Tags) return fDICOM_Compression;
  const std::string uid = Trim(fDICOM_Tags->GetTagString(kMetaGroup, kTransferSyntax));
  for (size_t i = 0; i < kTransferSyntaxUIDs.size(); ++i)
    if (uid == kTransferSyntaxUIDs[i]) return static_cast<TVXDicomCompression>(i);
  return fDICOM_Compression;
}

void TIOParams::SetDICOM_Compression(TVXDicomCompression Value) {
  fDICOM_Compression = Value;
  if (fDICOM_Tags) fDICOM_Tags->SetTagString(kMetaGroup, kTransferSyntax, dicomCompressionUID(Value), true);
}

double TIOParams::DICOM_FrameTime() {
  TVXDicomTags* tags = DICOM_Tags();
  const int32_t cineRate = StrToIntDef(Trim(tags->GetTagString(kCineGroup, kCineRate)), 0);
  if (cineRate > 0) return 1000.0 / cineRate;
  const int32_t displayRate = StrToIntDef(Trim(tags->GetTagString(kRateGroup, kDisplayRate)), 0);
  if (displayRate > 0) return 1000.0 / displayRate;
  return static_cast<double>(StrToFloatDef(Trim(tags->GetTagString(kCineGroup, kFrameTime)), 0));
}

void TIOParams::SetDICOM_FrameTime(double Value) {
  TVXDicomTags* tags = DICOM_Tags();
  // A rate needs a positive, finite frame time; any other leaves the rates
  // as they are.
  const double rate = 1000.0 / Value;
  const bool rateValid = Value > 0 && std::isfinite(Value) && rate < 2147483647.0;
  for (const auto& [group, element] : {std::pair{kCineGroup, kCineRate}, std::pair{kRateGroup, kDisplayRate}}) {
    if (rateValid && StrToIntDef(Trim(tags->GetTagString(group, element)), 0) > 0)
      tags->SetTagString(group, element, IntToStr(Round(rate)), true);
  }
  tags->SetTagString(kCineGroup, kFrameTime, FloatToStr(Value), true);
}

}  // namespace varnexa
