#pragma once
// TIPDialogParams: the remembered settings of every page of the processing
// previews dialog and the dialog's last size, addressable by text key and
// stored as a little-endian binary stream (current version 10007; every
// earlier version is read).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "processing/graph_filter.h"

namespace varnexa {

class TMemoryStream;
class TStream;

class VARNEXA_API TIPDialogParams : public TObject {
public:
  TIPDialogParams();
  ~TIPDialogParams() override;
  TIPDialogParams(const TIPDialogParams&) = delete;
  TIPDialogParams& operator=(const TIPDialogParams&) = delete;

  // Every field to its default except the four crop values; empties
  // FFT_Selection.
  void SetDefaultParams();

  // Keys lose their control characters and are upper-cased; unknown keys
  // answer "INVALID PROPERTY" and are ignored when set.
  std::string GetProperty(const std::string& Prop);
  void SetProperty(const std::string& Prop, const std::string& Value);

  void SaveToStream(TStream* Stream);
  // Reads the current layout or any earlier one. Data that ends early raises
  // the stream's EReadError; a length that runs past the end raises
  // EVXException before anything is sized by it. Fields read before the
  // failure keep their new values.
  void LoadFromStream(TStream* Stream);
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName);

  // Setting any of the four empties FFT_Selection: a stored selection
  // belongs to its zone.
  int32_t FFT_Left() const noexcept { return fFFT_Left; }
  void SetFFT_Left(int32_t Value);
  int32_t FFT_Top() const noexcept { return fFFT_Top; }
  void SetFFT_Top(int32_t Value);
  int32_t FFT_Right() const noexcept { return fFFT_Right; }
  void SetFFT_Right(int32_t Value);
  int32_t FFT_Bottom() const noexcept { return fFFT_Bottom; }
  void SetFFT_Bottom(int32_t Value);

  int32_t DialogWidth = -1;
  int32_t DialogHeight = -1;
  int32_t CONTRAST_Contrast = 0;
  int32_t CONTRAST_Brightness = 0;
  int32_t HSV_H = 0, HSV_S = 0, HSV_V = 0;
  int32_t HSL_H = 0, HSL_S = 0, HSL_L = 0;
  int32_t RGB_R = 0, RGB_G = 0, RGB_B = 0;
  TGraphFilter USERFILTER_Values;
  TRGB EQUALIZATION_ThresholdDown, EQUALIZATION_ThresholdUp, EQUALIZATION_EqDown, EQUALIZATION_EqUp;
  bool EQUALIZATION_EqualizeButton = false;
  bool EQUALIZATION_Gray = true;
  bool EQUALIZATION_Blue = false;
  bool EQUALIZATION_Green = false;
  bool EQUALIZATION_Red = false;
  int32_t BUMPMAP_Left = 0, BUMPMAP_Top = 0, BUMPMAP_Width = 150, BUMPMAP_Height = 150;
  TRGB BUMPMAP_Col;
  int32_t BUMPMAP_Src = 0;
  bool BUMPMAP_Auto = true;
  int32_t LENS_Left = 0, LENS_Top = 0, LENS_Width = 150, LENS_Height = 150;
  double LENS_Ref = 1.7;
  bool LENS_Auto = true;
  int32_t WAVE_Amplitude = 10, WAVE_WaveLength = 10, WAVE_Phase = 0;
  bool WAVE_Reflect = false;
  int32_t MORPH_Filter = 0, MORPH_WinSize = 1;
  double ROTATE_Angle = 0;
  bool FLIP_Horz = false, FLIP_Vert = false;
  bool GAMMACORRECTION_Red = true, GAMMACORRECTION_Green = true, GAMMACORRECTION_Blue = true;
  double GAMMACORRECTION_Value = 1.0;
  int32_t SHARPEN_Sharpen = 1, SHARPEN_Size = 4;
  bool FFT_GrayScale = true;
  std::unique_ptr<TMemoryStream> FFT_Selection;
  bool Resize_MaintainAR = true;
  int32_t Resize_HeightPercent = 50, Resize_WidthPercent = 50;
  TColor Shadow_Color = 0;
  int32_t Shadow_Position = -1;
  int32_t Shadow_Radius = 3, Shadow_Offset = 3;
  int32_t AutoEnhance1_Slope = 20, AutoEnhance1_Range = 25, AutoEnhance1_Quality = 5;
  double AutoEnhance3_Gamma = 0;
  int32_t AutoEnhance3_Saturation = 0;
  int32_t Crop_Left = 0, Crop_Top = 0, Crop_Right = 0, Crop_Bottom = 0;
  TColor BackgroundColor = 0;
  // 8-bit text.
  std::string ColorCurve_CurvePoints;
  int32_t ColorCurve_Channel = 0;
  uint8_t Levels_Shadow = 0, Levels_MidTone = 128, Levels_Highlight = 255, Levels_OutShadow = 0,
          Levels_OutHighlight = 255;

private:
  int32_t fFFT_Left = -1;
  int32_t fFFT_Top = -1;
  int32_t fFFT_Right = -1;
  int32_t fFFT_Bottom = -1;
};

}  // namespace varnexa
