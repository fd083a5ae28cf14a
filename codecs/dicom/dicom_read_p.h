#pragma once
// The per-call state of a DICOM read, shared by the element reader and the
// pixel decoder.

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/dicom/dicom_format_p.h"
#include "foundation/definitions.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

namespace detail::dicom {

struct Fragment {
  int64_t pos = 0;
  int64_t length = 0;
};

class TDicomReadContext {
public:
  TDicomReadContext(TStream& Stream_, TIOParams& IOParams_, TProgressRec& Progress_);

  TIOParams& IOParams;
  TVXBitmap* Bitmap = nullptr;
  TProgressRec& Progress;
  TStream& Stream;
  // Where the file begins (the stream's position when the read started) and
  // where it ends; element positions are the stream's own.
  int64_t StreamStart = 0;
  int64_t StreamSize = 0;
  int32_t SamplesPerPixel = 1;
  std::string PhotometricInterpretation;
  int32_t PlanarConfiguration = 0;
  int32_t FrameCount = 1;
  int32_t PixelRepresentation = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsAllocated = 0;
  int32_t BitsStored = 0;
  int32_t HighBit = 0;
  int32_t BytesPerChannel = 1;
  std::vector<uint16_t> RMap, GMap, BMap;
  double WindowCenter = 0;
  double WindowWidth = 0;
  double RescaleIntercept = 0;
  double RescaleSlope = 1;
  int32_t PaletteEntriesCount = 0;
  int32_t PaletteFirstMapped = 0;
  int32_t PaletteDepth = 0;
  bool Implicit = false;
  bool LittleEndian = true;
  std::string TransferSyntax;
  int64_t ImagePos = 0;

  // Ours: where the reading stands and what the pixel data are.
  bool MetaDone = false;
  bool HasPixelData = false;
  bool Encapsulated = false;
  bool PixelBytesSwapped = false;
  int64_t PixelLength = 0;
  std::vector<Fragment> Fragments;

  int32_t BitsAllocatedHint() const;
  // Fills the image fields from the tag tree and the parameters; false
  // (after abortWith) for a description the decoder cannot use.
  [[nodiscard]] bool ReadTags(TIOParams& Params);
  void GetImage(TVXBitmap& DstBitmap, TIOParams& Params, bool Preview);
};

// Four upper-case hexadecimal digits.
std::string hex4(uint16_t Value);
// The first value of a decimal text with backslash-separated values.
double firstDecimal(const std::string& Text, double Default);

}  // namespace detail::dicom

bool VXDicomReadPreamble(detail::dicom::TDicomReadContext& Context);
[[nodiscard]] bool VXDicomReadElements(detail::dicom::TDicomReadContext& Context, TIOParams& IOParams);

}  // namespace varnexa
