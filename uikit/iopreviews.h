#pragma once
// TfIOPreviews: the modal form in which the user picks the save parameters
// of one format while seeing the image as it will look after saving and the
// size of the file. The front ends open it from DoPreviews; what the user
// confirms lands in the front end's TIOParams.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/enumerations.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TImageControl;
class TTimer;
class TVarnexaView;

// The form's pages, in the order of its page control.
enum IOPreviewsPage : uint8_t {
  pageJPEG, pageTIFF, pageGIF, pageBMP, pagePCX, pagePNG, pageTGA, pageJ2000, pageJPEGSimple, pageTIFFSimple,
  pageGIFSimple, pageNone
};

class VARNEXA_API TfIOPreviews : public TForm {
public:
  explicit TfIOPreviews(TComponent* AOwner);
  ~TfIOPreviews() override;

  // The background picture, filling the form under the other controls.
  TImageControl* Image1 = nullptr;

  // Set by the opener before the form is shown.
  TIOParams* Params = nullptr;  // the front end's set, not owned
  bool DefaultLockPreview = false;
  TVXDitherMethod DitherMethod = vxThreshold;
  bool Simplified = false;
  TPreviewParams PreviewParams;

  // Working copies of the edited values, named after what they mirror.
  int32_t JPEG_Quality = 0;
  int32_t JPEG_Photometric = 0;
  TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
  bool JPEG_OptimalHuffman = false;
  int32_t JPEG_Smooth = 0;
  bool JPEG_Progressive = false;
  double J2000_Rate = 0;
  TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_GRAYLEV;
  TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
  int32_t TIFF_ImageIndex = 0;
  TIOTIFFPhotometInterpret TIFF_PhotometInterpret = ioTIFF_WHITEISZERO;
  int32_t TIFF_XPos = 0;
  int32_t TIFF_YPos = 0;
  std::string TIFF_DocumentName;
  std::string TIFF_ImageDescription;
  std::string TIFF_PageName;
  int32_t TIFF_PageNumber = 0;
  int32_t TIFF_PageCount = 0;
  int32_t TIFF_BitsPerSample = 8;
  int32_t TIFF_SamplesPerPixel = 3;
  TTIFFLZWDecompFunc TIFF_LZWDecompFunc = nullptr;
  TTIFFLZWCompFunc TIFF_LZWCompFunc = nullptr;
  int32_t GIF_ImageIndex = 0;
  int32_t GIF_XPos = 0;
  int32_t GIF_YPos = 0;
  int32_t GIF_DelayTime = 0;
  bool GIF_FlagTranspColor = false;
  TRGB GIF_TranspColor;
  bool GIF_Interlaced = false;
  TRGB GIF_Background;
  int32_t GIF_BitsPerSample = 8;
  TGIFLZWDecompFunc GIF_LZWDecompFunc = nullptr;
  TGIFLZWCompFunc GIF_LZWCompFunc = nullptr;
  TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
  int32_t BMP_BitsPerPixel = 3;
  TIOPCXCompression PCX_Compression = ioPCX_UNCOMPRESSED;
  int32_t PCX_BitsPerPixel = 3;
  int32_t PNG_Colors = 2;
  bool PNG_Interlaced = false;
  TRGB PNG_Background;
  TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
  int32_t PNG_Compression = 0;
  int32_t TGA_Colors = 2;
  TRGB TGA_Background;
  bool TGA_Compressed = false;
  std::string TGA_Name;
  std::string TGA_Description;

  // Stores the page set; ppAUTO adds the page of Params's file type. False
  // when nothing is left to show.
  bool SetPreviewParams(TPreviewParams pp);
  // Params into the working copies.
  void ResetParameters();
  // The working copies of the active page into its controls.
  void ApplyParameters();
  // The texts in the current language.
  void UpdateLanguage();
  // Whether the apply button is shown.
  void SetApplyButtonVisible(bool Value);

  TVarnexaView* vxnSource() const noexcept { return fSource.get(); }
  TVarnexaView* vxnPreview() const noexcept { return fPreview.get(); }

  // The page shown (pageNone before the first activation).
  IOPreviewsPage ActivePage() const;
  // Encodes the source with the working copies of the active page, shows the
  // size and, decoded again, the result.
  void ComputeResult();
  // The size of the last encoded result in bytes (-1 before any).
  int64_t CompressedSize() const noexcept { return fCompressedSize; }
  // The texts of the size labels of the active page.
  std::string OriginalSizeText() const;
  std::string CompressedSizeText() const;
  // Writes the working copies of the active page into Params (OK and
  // the apply button).
  void WriteParameters();
  // What the form's first activation does; DoPreviews runs it when the form
  // is shown, and a caller showing the form another way may run it first.
  void Activate();

protected:
  void DoShow() override;

private:
  struct Controls;
  void buildControls();
  void pageChanged();
  void controlChanged();
  bool readPage(IOPreviewsPage Page);
  void writeInto(TIOParams& Target, IOPreviewsPage Page) const;
  void layout();
  void choosePages();
  bool lzwAvailable() const;

  std::unique_ptr<Controls> fControls;
  std::unique_ptr<TVarnexaView> fSource;
  std::unique_ptr<TVarnexaView> fPreview;
  bool fActivated = false;
  bool fPagesChosen = false;
  bool fWriteBack = false;
  bool fLayingOut = false;
  int64_t fCompressedSize = -1;
  double fProgressOffset = 0;
  double fProgressDivisor = 1;
};

}  // namespace varnexa
