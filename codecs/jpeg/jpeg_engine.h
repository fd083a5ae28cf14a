#pragma once
// The JPEG engines: one abstract interface shaped like the libjpeg 6b call
// sequence (one operation per library call), served by the linked libjpeg
// (TVXNativeJPEG) or by the optional codec library (TVXLibJPEG). The reader
// and writer pick one per call from the global ActiveJPEGEngine and drive it
// as a libjpeg client would.
//
// Errors. A library error sets the caller's abort flag (unless
// DisableAbortings was called) and raises EVXJpegException with the
// library's message, from the engine operation that met it; no exception and
// no longjmp ever crosses a frame of the library. The one exception is the
// error "Application transferred too few scanlines": it only sets the flag,
// and the library finishes normally, so a caller may stop reading early and
// still finish the decompression.
//
// Pixel order of the native engine: colour rows are blue, green, red whenever
// the library converts colours (to or from YCbCr or grayscale); rows of an
// image whose JPEG colour space is itself RGB are exchanged as stored, red
// first.
//
// The lossless-transform operations of the interface are not here: the
// transforms (codecs/jpeg/jpeg_transform.h) go through the library's own
// transform API.

#include <cstdint>
#include <memory>

#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/definitions.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// The libjpeg colour-space codes 0 to 5.
enum VXJ_COLOR_SPACE : uint8_t { VXJCS_UNKNOWN, VXJCS_GRAYSCALE, VXJCS_RGB, VXJCS_YCbCr, VXJCS_CMYK, VXJCS_YCCK };
enum VXJ_DCT_METHOD : uint8_t { VXJDCT_ISLOW, VXJDCT_IFAST, VXJDCT_FLOAT };
// Declared for completeness; the pack never dithers JPEG output.
enum VXJ_DITHER_MODE : uint8_t { VXJDITHER_NONE, VXJDITHER_ORDERED, VXJDITHER_FS };

// A pointer to an array of row pointers, as libjpeg takes them.
using JSampArray = uint8_t**;

namespace detail {

// The frame header as the decoder read it: what the size gate weighs
// before anything is allocated for the image.
struct JpegFrameLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t components = 0;
  // Sum over the components of horizontal x vertical sampling factor, and
  // the largest factors.
  int32_t samplingSum = 0;
  int32_t maxH = 1;
  int32_t maxV = 1;
  bool progressive = false;
  bool arithmetic = false;
};

}  // namespace detail

class VARNEXA_API TVXGenericJPEG : public TObject {
public:
  // ---- decompression objects ----
  virtual void Decomp_AllocDecompStruct() = 0;
  virtual void Decomp_FreeDecompStruct() = 0;
  virtual void CreateErrorManager(pboolean aborting) = 0;
  virtual void FreeErrorManager() = 0;
  virtual void Decomp_SetErrorManager() = 0;
  virtual void DisableAbortings() = 0;
  virtual int32_t GetNumWarnings() = 0;
  virtual int32_t GetErrMsgCode() = 0;
  virtual void Decomp_CreateDecompress() = 0;
  virtual void Decomp_DestroyDecompress() = 0;

  // ---- decompression reading ----
  virtual void Decomp_SetupReadStream(TStream* stream, pboolean aborting) = 0;
  virtual void Decomp_CleanupReadStream() = 0;
  virtual void Decomp_ReadHeader(bool requireImage) = 0;
  virtual void Decomp_SaveMarkers(int32_t markerCode, uint32_t lengthLimit) = 0;
  virtual void Decomp_StartDecompress() = 0;
  virtual uint32_t Decomp_GetOutputWidth() = 0;
  virtual uint32_t Decomp_GetOutputHeight() = 0;
  virtual int32_t Decomp_GetOutputComponents() = 0;
  virtual uint32_t Decomp_GetOutputScanline() = 0;
  virtual uint32_t Decomp_ReadScanlines(JSampArray scanlines, uint32_t max_lines) = 0;

  // ---- decompression parameters ----
  virtual void Decomp_FinishDecompress() = 0;
  virtual void Decomp_SetOutColorSpace(VXJ_COLOR_SPACE Value) = 0;
  virtual VXJ_COLOR_SPACE Decomp_GetOutColorSpace() = 0;
  virtual VXJ_COLOR_SPACE Decomp_GetJpegColorSpace() = 0;
  virtual void Decomp_SetDCTMethod(VXJ_DCT_METHOD Value) = 0;
  virtual uint8_t Decomp_GetDensityUnit() = 0;
  virtual uint16_t Decomp_GetXDensity() = 0;
  virtual uint16_t Decomp_GetYDensity() = 0;
  virtual bool Decomp_GetProgressiveMode() = 0;
  virtual uint32_t Decomp_GetImageWidth() = 0;
  virtual uint32_t Decomp_GetImageHeight() = 0;
  virtual void Decomp_SetScale(uint32_t num, uint32_t den) = 0;
  // The frame header after Decomp_ReadHeader; false when the engine has
  // none to tell.
  virtual bool frameLayout(detail::JpegFrameLayout& /*Layout*/) { return false; }

  // ---- marker cursor over the saved markers ----
  virtual void Decomp_GetMarkerList() = 0;
  virtual uint8_t GetMarkerID() = 0;
  virtual void* GetMarkerData() = 0;
  virtual uint32_t GetMarkerLength() = 0;
  virtual void GetMarkerNext() = 0;
  virtual bool HasMarkers() = 0;

  // ---- compression objects and header ----
  virtual void Comp_AllocCompStruct() = 0;
  virtual void Comp_FreeCompStruct() = 0;
  virtual void Comp_SetErrorManager() = 0;
  virtual void Comp_CreateCompress() = 0;
  virtual void Comp_DestroyCompress() = 0;
  virtual void Comp_SetupWriteStream(TStream* stream, pboolean aborting) = 0;
  virtual void Comp_CleanupWriteStream() = 0;
  virtual void Comp_SetImageWidth(uint32_t Value) = 0;
  virtual void Comp_SetImageHeight(uint32_t Value) = 0;
  virtual void Comp_SetInputComponents(int32_t Value) = 0;
  virtual void Comp_SetInColorSpace(VXJ_COLOR_SPACE Value) = 0;
  virtual void Comp_SetColorSpace(VXJ_COLOR_SPACE Value) = 0;
  virtual void Comp_SetDefaults() = 0;

  // ---- compression parameters and writing ----
  virtual void Comp_SetDensityUnit(uint8_t Value) = 0;
  virtual void Comp_SetXDensity(uint16_t Value) = 0;
  virtual void Comp_SetYDensity(uint16_t Value) = 0;
  virtual void Comp_SetDCTMethod(VXJ_DCT_METHOD Value) = 0;
  virtual void Comp_SetOptimizeCoding(bool Value) = 0;
  virtual void Comp_SetSmoothingFactor(int32_t Value) = 0;
  virtual void Comp_SetQuality(int32_t quality, bool baseline) = 0;
  virtual void Comp_SetSampleFactor(int32_t componentIndex, int32_t H, int32_t V) = 0;
  virtual void Comp_SetWriteJFIFHeader(bool Value) = 0;
  virtual void Comp_SimpleProgression() = 0;
  virtual void Comp_StartCompress(bool writeAllTables) = 0;
  virtual void Comp_WriteMarker(int32_t markerID, const void* markerPtr, uint32_t markerLength) = 0;
  virtual uint32_t Comp_GetNextScanlineIndex() = 0;
  virtual uint32_t Comp_WriteScanlines(JSampArray scanlines, uint32_t maxLines) = 0;
  virtual void Comp_FinishCompress() = 0;
};

// The engine over the linked libjpeg (Debian's libjpeg62-turbo, 6b API).
class VARNEXA_API TVXNativeJPEG : public TVXGenericJPEG {
public:
  TVXNativeJPEG();
  ~TVXNativeJPEG() override;
  TVXNativeJPEG(const TVXNativeJPEG&) = delete;
  TVXNativeJPEG& operator=(const TVXNativeJPEG&) = delete;

  void Decomp_AllocDecompStruct() override;
  void Decomp_FreeDecompStruct() override;
  void CreateErrorManager(pboolean aborting) override;
  void FreeErrorManager() override;
  void Decomp_SetErrorManager() override;
  void DisableAbortings() override;
  int32_t GetNumWarnings() override;
  int32_t GetErrMsgCode() override;
  void Decomp_CreateDecompress() override;
  void Decomp_DestroyDecompress() override;
  void Decomp_SetupReadStream(TStream* stream, pboolean aborting) override;
  void Decomp_CleanupReadStream() override;
  void Decomp_ReadHeader(bool requireImage) override;
  void Decomp_SaveMarkers(int32_t markerCode, uint32_t lengthLimit) override;
  void Decomp_StartDecompress() override;
  uint32_t Decomp_GetOutputWidth() override;
  uint32_t Decomp_GetOutputHeight() override;
  int32_t Decomp_GetOutputComponents() override;
  uint32_t Decomp_GetOutputScanline() override;
  uint32_t Decomp_ReadScanlines(JSampArray scanlines, uint32_t max_lines) override;
  void Decomp_FinishDecompress() override;
  void Decomp_SetOutColorSpace(VXJ_COLOR_SPACE Value) override;
  VXJ_COLOR_SPACE Decomp_GetOutColorSpace() override;
  VXJ_COLOR_SPACE Decomp_GetJpegColorSpace() override;
  void Decomp_SetDCTMethod(VXJ_DCT_METHOD Value) override;
  uint8_t Decomp_GetDensityUnit() override;
  uint16_t Decomp_GetXDensity() override;
  uint16_t Decomp_GetYDensity() override;
  bool Decomp_GetProgressiveMode() override;
  uint32_t Decomp_GetImageWidth() override;
  uint32_t Decomp_GetImageHeight() override;
  void Decomp_SetScale(uint32_t num, uint32_t den) override;
  bool frameLayout(detail::JpegFrameLayout& Layout) override;
  void Decomp_GetMarkerList() override;
  uint8_t GetMarkerID() override;
  void* GetMarkerData() override;
  uint32_t GetMarkerLength() override;
  void GetMarkerNext() override;
  bool HasMarkers() override;
  void Comp_AllocCompStruct() override;
  void Comp_FreeCompStruct() override;
  void Comp_SetErrorManager() override;
  void Comp_CreateCompress() override;
  void Comp_DestroyCompress() override;
  void Comp_SetupWriteStream(TStream* stream, pboolean aborting) override;
  void Comp_CleanupWriteStream() override;
  void Comp_SetImageWidth(uint32_t Value) override;
  void Comp_SetImageHeight(uint32_t Value) override;
  void Comp_SetInputComponents(int32_t Value) override;
  void Comp_SetInColorSpace(VXJ_COLOR_SPACE Value) override;
  void Comp_SetColorSpace(VXJ_COLOR_SPACE Value) override;
  void Comp_SetDefaults() override;
  void Comp_SetDensityUnit(uint8_t Value) override;
  void Comp_SetXDensity(uint16_t Value) override;
  void Comp_SetYDensity(uint16_t Value) override;
  void Comp_SetDCTMethod(VXJ_DCT_METHOD Value) override;
  void Comp_SetOptimizeCoding(bool Value) override;
  void Comp_SetSmoothingFactor(int32_t Value) override;
  void Comp_SetQuality(int32_t quality, bool baseline) override;
  void Comp_SetSampleFactor(int32_t componentIndex, int32_t H, int32_t V) override;
  void Comp_SetWriteJFIFHeader(bool Value) override;
  void Comp_SimpleProgression() override;
  void Comp_StartCompress(bool writeAllTables) override;
  void Comp_WriteMarker(int32_t markerID, const void* markerPtr, uint32_t markerLength) override;
  uint32_t Comp_GetNextScanlineIndex() override;
  uint32_t Comp_WriteScanlines(JSampArray scanlines, uint32_t maxLines) override;
  void Comp_FinishCompress() override;

  struct Impl;

private:
  std::unique_ptr<Impl> fImpl;
};

// The engine of the optional codec library. The library is never present on
// this platform: every creating operation raises EVXJpegException with the
// required-library text; the others do nothing and answer 0.
class VARNEXA_API TVXLibJPEG : public TVXGenericJPEG {
public:
  void Decomp_AllocDecompStruct() override;
  void Decomp_FreeDecompStruct() override {}
  void CreateErrorManager(pboolean aborting) override;
  void FreeErrorManager() override {}
  void Decomp_SetErrorManager() override {}
  void DisableAbortings() override {}
  int32_t GetNumWarnings() override { return 0; }
  int32_t GetErrMsgCode() override { return 0; }
  void Decomp_CreateDecompress() override;
  void Decomp_DestroyDecompress() override {}
  void Decomp_SetupReadStream(TStream* stream, pboolean aborting) override;
  void Decomp_CleanupReadStream() override {}
  void Decomp_ReadHeader(bool) override {}
  void Decomp_SaveMarkers(int32_t, uint32_t) override {}
  void Decomp_StartDecompress() override {}
  uint32_t Decomp_GetOutputWidth() override { return 0; }
  uint32_t Decomp_GetOutputHeight() override { return 0; }
  int32_t Decomp_GetOutputComponents() override { return 0; }
  uint32_t Decomp_GetOutputScanline() override { return 0; }
  uint32_t Decomp_ReadScanlines(JSampArray, uint32_t) override { return 0; }
  void Decomp_FinishDecompress() override {}
  void Decomp_SetOutColorSpace(VXJ_COLOR_SPACE) override {}
  VXJ_COLOR_SPACE Decomp_GetOutColorSpace() override { return VXJCS_UNKNOWN; }
  VXJ_COLOR_SPACE Decomp_GetJpegColorSpace() override { return VXJCS_UNKNOWN; }
  void Decomp_SetDCTMethod(VXJ_DCT_METHOD) override {}
  uint8_t Decomp_GetDensityUnit() override { return 0; }
  uint16_t Decomp_GetXDensity() override { return 0; }
  uint16_t Decomp_GetYDensity() override { return 0; }
  bool Decomp_GetProgressiveMode() override { return false; }
  uint32_t Decomp_GetImageWidth() override { return 0; }
  uint32_t Decomp_GetImageHeight() override { return 0; }
  void Decomp_SetScale(uint32_t, uint32_t) override {}
  void Decomp_GetMarkerList() override {}
  uint8_t GetMarkerID() override { return 0; }
  void* GetMarkerData() override { return nullptr; }
  uint32_t GetMarkerLength() override { return 0; }
  void GetMarkerNext() override {}
  bool HasMarkers() override { return false; }
  void Comp_AllocCompStruct() override;
  void Comp_FreeCompStruct() override {}
  void Comp_SetErrorManager() override {}
  void Comp_CreateCompress() override;
  void Comp_DestroyCompress() override {}
  void Comp_SetupWriteStream(TStream* stream, pboolean aborting) override;
  void Comp_CleanupWriteStream() override {}
  void Comp_SetImageWidth(uint32_t) override {}
  void Comp_SetImageHeight(uint32_t) override {}
  void Comp_SetInputComponents(int32_t) override {}
  void Comp_SetInColorSpace(VXJ_COLOR_SPACE) override {}
  void Comp_SetColorSpace(VXJ_COLOR_SPACE) override {}
  void Comp_SetDefaults() override {}
  void Comp_SetDensityUnit(uint8_t) override {}
  void Comp_SetXDensity(uint16_t) override {}
  void Comp_SetYDensity(uint16_t) override {}
  void Comp_SetDCTMethod(VXJ_DCT_METHOD) override {}
  void Comp_SetOptimizeCoding(bool) override {}
  void Comp_SetSmoothingFactor(int32_t) override {}
  void Comp_SetQuality(int32_t, bool) override {}
  void Comp_SetSampleFactor(int32_t, int32_t, int32_t) override {}
  void Comp_SetWriteJFIFHeader(bool) override {}
  void Comp_SimpleProgression() override {}
  void Comp_StartCompress(bool) override {}
  void Comp_WriteMarker(int32_t, const void*, uint32_t) override {}
  uint32_t Comp_GetNextScanlineIndex() override { return 0; }
  uint32_t Comp_WriteScanlines(JSampArray, uint32_t) override { return 0; }
  void Comp_FinishCompress() override {}

  // Raises EVXJpegException with the required-library text when the codec
  // library is not available.
  static void RequireLibrary();
};

// The engine for ActiveJPEGEngine: vxenNative (and the system component,
// which this platform does not have) the native one, every other value the
// library one.
std::unique_ptr<TVXGenericJPEG> createJPEGEngine();

}  // namespace varnexa
