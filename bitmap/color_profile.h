#pragma once
// TVXICC: one ICC colour profile, kept as the bytes stored in a file, with the
// few header facts callers show (colour spaces, copyright and description
// texts) and the conversion of pixel rows from this profile to another one.
//
// The colour-management engine opens the bytes when they arrive. Before it
// sees them, the bytes must pass our own structural checks (header size and
// signature, tag table within the declared size); bytes that fail stay held
// (Raw, SaveToStream) but the profile is not valid and converts nothing.
//
// Pixel rows are handed to the engine as records of four 16-bit words per
// pixel; 8-bit channels are widened by v x 257 and narrowed back by taking the
// high byte. Layouts are TVXCMSColorSpace values, passed as integers where a
// caller may hold any number: a number outside the enumeration is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXBaseBitmap;

class VARNEXA_API TVXICC : public TObject {
public:
  // UseLCMS has no effect: every profile uses the same engine.
  explicit TVXICC(bool UseLCMS = false);
  ~TVXICC() override;
  TVXICC(const TVXICC&) = delete;
  TVXICC& operator=(const TVXICC&) = delete;

  // Releases transform and engine profile and frees the bytes; IsApplied
  // becomes false. The texts stay until the next load.
  void Clear() noexcept;
  // Whether the engine has opened the profile.
  bool IsValid() const noexcept { return fMSProfile != nullptr; }

  // Clear, then a copy of the bytes, opened. nullptr, 0 bytes or more than
  // 2^31 - 1 bytes leave the profile empty.
  void LoadFromBuffer(const void* Buffer, size_t BufferLen);
  // Clear, then StandardICC false: a 32-bit little-endian length and that
  // many bytes; true: the rest of the stream from its position. A length
  // that is negative or runs past the stream's end raises EReadError
  // "Stream read error" before anything is allocated, as a short read would.
  void LoadFromStream(TStream* Stream, bool StandardICC);
  // The whole file, opened for reading with writes denied to others.
  void LoadFromFile(const std::string& FileName);
  // StandardICC false: the length as a 32-bit little-endian number, then the
  // bytes; true: the bytes only.
  void SaveToStream(TStream* Stream, bool StandardICC) const;

  // Clear, then a copy of Source's bytes, opened (IsApplied is not copied).
  // nullptr and this change nothing.
  void Assign(const TVXICC* Source);
  // The built-in profiles. When the engine could not make one the profile
  // stays empty.
  void Assign_sRGBProfile();
  void Assign_AdobeRGB1998();
  void Assign_CMYKProfile();
  // These only clear the profile.
  void Assign_LabProfile(double WhitePoint_x, double WhitePoint_y, double WhitePoint_Y_);
  void Assign_LabProfileFromTemp(int32_t TempK);
  void Assign_LabProfileD50();
  void Assign_XYZProfile();

  // Whether pixels of layout InputFormat suit the profile's data colour
  // space; true when the header gave none.
  bool CheckTransform(TVXCMSColorSpace InputFormat) const noexcept;
  bool CheckTransform(int32_t InputFormat) const noexcept;

  // Makes or reuses the transform from this profile to Destination. The
  // current one is reused only when it was made to the same destination
  // profile (the same bytes opened by the same object) with the same four
  // numbers; otherwise it is released and a new one made. The engine always
  // converts perceptually; Intent and Flags are only recorded. True when a
  // transform exists.
  [[nodiscard]] bool InitTransform(TVXICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent,
                                   int32_t Flags);
  bool IsTransforming() const noexcept { return fMSTransform != nullptr; }
  // Releases the transform; when there was one IsApplied becomes true.
  void FreeTransform() noexcept;

  // Converts ImageWidth pixels of one row (InitTransform first, with the same
  // numbers). InputBuffer and OutputBuffer may be the same row. False, with
  // the output untouched, when there is no transform or an argument is bad.
  [[nodiscard]] bool Transform(TVXICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent,
                               int32_t Flags, const void* InputBuffer, void* OutputBuffer, int32_t ImageWidth);
  // Sizes DestinationBitmap to SourceBitmap (keeping its pixel format) and
  // converts row by row from the top, stopping at the first row that fails.
  // The last row's result; false for no rows, or when a layout needs more
  // bytes than a row of its bitmap holds.
  [[nodiscard]] bool Apply(TVXBaseBitmap* SourceBitmap, int32_t SourceFormat, TVXBaseBitmap* DestinationBitmap,
                           int32_t DestinationFormat, TVXICC* DestinationProfile, int32_t Intent, int32_t Flags);
  // The same, converting every row of Bitmap in place.
  [[nodiscard]] bool Apply2(TVXBaseBitmap* Bitmap, int32_t SourceFormat, int32_t DestinationFormat,
                            TVXICC* DestinationProfile, int32_t Intent, int32_t Flags);
  // Converts Bitmap to DestPixelFormat through DestProfile. Both formats must
  // be one of vx8g, vx16g, vx24RGB, vxCMYK, vx48RGB and vxCIELab. A failing
  // row stops the work and leaves the bitmap as it was: false.
  [[nodiscard]] bool ConvertBitmap(TVXBaseBitmap* Bitmap, TVXPixelFormat DestPixelFormat, TVXICC* DestProfile);

  const std::vector<uint8_t>& Raw() const noexcept { return fRaw; }
  int32_t RawLength() const noexcept { return static_cast<int32_t>(fRaw.size()); }
  // The engine's transform; nullptr when none.
  void* MSTransform() const noexcept { return fMSTransform; }
  bool IsApplied() const noexcept { return fApplied; }
  const std::string& Copyright() const noexcept { return fCopyright; }
  const std::string& Description() const noexcept { return fDescription; }
  // The 4-character data colour space and connection space signatures.
  const std::string& InputColorSpace() const noexcept { return fInputColorSpace; }
  const std::string& OutputColorSpace() const noexcept { return fOutputColorSpace; }

  // Runs the current transform, without making one, over Width pixels, when
  // it was made for the same kinds of colour as InputFormat and OutputFormat
  // (RGB for vxcmsBGR when it was made for vxcmsRGB, and so on). Only reads
  // the transform, so several threads may use it at once. False, with the
  // output untouched, otherwise.
  [[nodiscard]] bool transformWithCurrent(int32_t InputFormat, int32_t OutputFormat, const void* InputBuffer,
                                          void* OutputBuffer, int32_t Width) const;

private:
  void open();
  void readHeaderFacts();
  void releaseTransform() noexcept;
  void loadBytes(std::vector<uint8_t>&& Bytes);

  std::vector<uint8_t> fRaw;
  void* fMSProfile = nullptr;
  // Tells one opening of a profile from every other in the process (0: not
  // open), so a transform knows whether its destination is still the
  // profile it was made for.
  uint64_t fOpenId = 0;
  bool fApplied = false;
  int32_t fInputFormat = 0;
  int32_t fOutputFormat = 0;
  int32_t fIntent = 0;
  int32_t fFlags = 0;
  uint64_t fDestinationId = 0;
  void* fMSTransform = nullptr;
  std::string fCopyright;
  std::string fDescription;
  std::string fInputColorSpace;
  std::string fOutputColorSpace;
};

}  // namespace varnexa
