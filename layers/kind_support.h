#pragma once
// Helpers the point and text kinds (line, polyline, angle, text) share: the
// bitmap a render draws into, the owner's effective resolution, the bounds
// of a kind's part of a stored record, the label font defaults and the PDF
// size of a font. Private to the layers folder.

#include <cstdint>
#include <memory>
#include <string>

#include "layers/layer_types.h"
#include "platform/gui/colors.h"
#include "foundation/enumerations.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

namespace varnexa {

class IVXLayerViewer;
class TFont;
class TStream;
class TStrings;
class TVXBitmap;
class TVXCanvas;
class TVXPaginor;

namespace detail {

// Dest becomes a Width x Height drawing target (each at least 1; created
// when nullptr, otherwise reused in place): 32 bits with a fully
// transparent alpha in the fourth bytes when EnableAlpha (the canvas
// composes source-over into them), else 24 bits on white. Returns the
// canvas to draw on; raises when the bitmap cannot be had.
TVXCanvas& prepareKindTarget(TVXBitmap*& Dest, int32_t Width, int32_t Height, bool EnableAlpha);
// After drawing: the fourth bytes become the alpha channel (EnableAlpha) or
// the picture is flattened on white.
void finishKindTarget(TVXBitmap* Dest, bool EnableAlpha);

// The resolution measures are taken at: the owner's I/O parameters' DpiX
// and DpiY (96 without owner or parameters, or for a value below 1), times
// the owner's measuring scale ScaleX and ScaleY.
void ownerResolution(IVXLayerViewer* Owner, double& DpiX, double& DpiY);

// A font of Name at Size points, black, no style, default character set.
void setLabelFont(TFont& Font, const std::string& Name, int32_t Size);
// The PDF size of Font at placement scale Scale: its size in points
// scaled by Scale and by the font's pixels per inch / 72 (page points stand
// for bitmap pixels).
double pdfFontSize(TFont& Font, double Scale);

// A shape on a PDF page in the box (X1, Y1) - (X2, Y2), turned by Angle:
// rectangles and ellipses are drawn as paths of their own, so they need no
// installed outline generator; other shapes go through the page's catalogue
// shapes (nothing drawn without a generator).
void addPdfShape(TVXPaginor& Dest, double X1, double Y1, double X2, double Y2, TVXShape Shape, int32_t Angle,
                 TColor LineColor, double LineWidth, double LineOpacity, bool Filled, TColor FillColor,
                 double FillOpacity);

// A kind's font by key: addFontProperties appends "VXLP_FontName",
// "VXLP_FontSize" and "VXLP_FontColor" (in that order) to Props;
// setFontProperty sets the one Key names (false for any other key; a value
// that does not convert raises EConvertError).
void addFontProperties(TStrings* Props, TFont& Font);
bool setFontProperty(TFont& Font, const std::string& Key, const std::string& Value);

// The layer alpha of SVG elements: Transparency, or Round(Opacity x 255)
// while Transparency is 255.
int32_t svgAlpha(int32_t Transparency, double Opacity);

// The stream a kind's record is read from or written to; nullptr raises
// "Stream expected, nil given".
TStream& streamOf(TStream* Stream);
// v rounded half to even and clamped into the 32-bit range; 0 for a value
// that is not finite.
int32_t roundInt(double v);

// The stream a kind's part of a record is read through: the parent stream's
// positions, but its end is the record's end, so no read (a file-format
// reader's among them) passes the record.
class RecordPartStream : public TStream {
public:
  RecordPartStream(TStream& Parent, int64_t End) : fParent(Parent), fEnd(End) {}
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;

private:
  TStream& fParent;
  int64_t fEnd;
};

// A kind's part of a record, handed to the kind by the record frame
// (TVXLayer::LoadFromStream): it starts where the common part ended and
// ends at the record's end (the size field, checked against the stream).
// Every read stays within it; one that would pass the end raises
// EVXException with the kind's text for damaged data (Damaged).
class KindRecordBounds {
public:
  KindRecordBounds(TStream& Stream, int64_t Start, int32_t Size, const char* Damaged);
  // Raises unless Count more bytes lie within the record.
  void need(int64_t Count);
  // Raises the kind's damaged-data error.
  [[noreturn]] void damaged() const;
  // Reads one value of the record: a byte, a signed 32-bit integer, a
  // double (one that is not finite raises), a stored wide string, Count
  // raw bytes; skip passes Count bytes.
  uint8_t u8();
  int32_t i32();
  double f64();
  std::string wideText();
  void bytes(void* Buffer, int64_t Count);
  // A stored font into Font.
  void font(TFont& Font);
  void skip(int64_t Count);
  // The part as a stream, for readers that take one.
  TStream& stream() noexcept { return fPart; }
  // Leaves the parent stream at the record's end.
  void finish();

private:
  TStream& fStream;
  RecordPartStream fPart;
  int64_t fEnd;
  const char* fDamaged;
};

// The value of a stored ordinal when it lies within 0..Last, else raises
// "VXN File has been corrupted".
uint8_t storedOrdinal(uint8_t Value, uint8_t Last);

}  // namespace detail
}  // namespace varnexa
