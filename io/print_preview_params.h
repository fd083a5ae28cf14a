#pragma once
// The settings of the print-preview dialogs: margins, position and size of
// the image on the page, gamma, the thumbnail layout of multi-image
// printing, the heading and the dialog windows' sizes. The dialogs read and
// write them so that choices survive from one opening to the next; an
// application keeps them across runs with SaveToFile / LoadFromFile.

#include <cstdint>
#include <string>

#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

enum TIOPrintPreviewPosition : uint8_t {
  ppTopLeft,
  ppTop,
  ppTopRight,
  ppLeft,
  ppCenter,
  ppRight,
  ppBottomLeft,
  ppBottom,
  ppBottomRight
};
enum TIOPrintPreviewSize : uint8_t {
  psNormal,
  psFitToPage,
  psStretchToPage,
  psFillPage,
  psSpecifiedSize,
  psMultiplePages
};
enum TIOPrintPreviewThumbnailStyle : uint8_t { ptFlat, ptSoftShadow, ptBorder };
enum TVXDialogType : uint8_t { vxdtDialog, vxdtMaxi };

class VARNEXA_API TIOPrintPreviewParams : public TObject {
public:
  TIOPrintPreviewParams() = default;

  double MarginTop = 1.0;
  double MarginLeft = 1.0;
  double MarginRight = 1.0;
  double MarginBottom = 1.0;
  TIOPrintPreviewPosition Position = ppCenter;
  TIOPrintPreviewSize Size = psFitToPage;
  // Inches for psSpecifiedSize, pages for psMultiplePages; -1 not chosen.
  double Width = -1.0;
  double Height = -1.0;
  double Gamma = 1.0;
  bool PrintSelected = false;
  bool PrintThumbnails = false;
  int32_t ThumbnailColumns = 4;
  int32_t ThumbnailRows = 5;
  double ThumbnailSpacing = 0.1;
  TIOPrintPreviewThumbnailStyle ThumbnailStyle = ptSoftShadow;
  bool ThumbnailShowText = true;
  int32_t ContactSheetWidth = 1200;
  int32_t ContactSheetHeight = 800;
  int32_t ContactSheetMargins = 12;
  int32_t ContactSheetSpacing = 6;
  // Percent of the page height.
  int32_t HeadingSize = 5;
  TColor HeadingColor = 0;
  int32_t DlgWidth = 0;
  int32_t DlgHeight = 0;
  bool DlgMaximized = false;
  int32_t MaxiDlgWidth = 0;
  int32_t MaxiDlgHeight = 0;
  bool MaxiDlgMaximized = true;

  // The 132-byte record (tag "VXPP", version 81), little-endian.
  void SaveToStream(TStream* Stream) const;
  // A record of SaveToStream, or the older 86-byte one without tag and
  // version (the fields after PrintSelected then keep their values). The
  // stream's read error when the data ends early.
  void LoadFromStream(TStream* Stream);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);

  // One field by its name (case and control characters ignored); an unknown
  // name reads as "" and is not set.
  std::string GetProperty(const std::string& Prop) const;
  void SetProperty(const std::string& Prop, const std::string& Value);
};

}  // namespace varnexa
