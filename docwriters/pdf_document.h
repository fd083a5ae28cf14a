#pragma once
// TVXPaginor: builds one PDF 1.4 document in memory, page by page, and writes
// it with a classic cross-reference table.
//
// Object numbers: 1 Catalog, 2 Resources (shared by every page), 3 Info; each
// page adds its content stream and then its page dictionary; each image its
// soft mask (if any) and then itself; saving adds the page-tree root last.
// Image data is coded straight into the document's spill store (one unlinked
// scratch file per document, see pdf_spill_store.h), so a document of many
// scanned pages holds one page's data in memory at most and one file open
// whatever its number of pages, and leaves nothing behind however the
// process ends.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docwriters/pdf_objects.h"
#include "foundation/definitions.h"
// IVXPDFLayer: the hook the layers implement to draw themselves on a page.
#include "io/document_writers.h"
#include "io/paper_sizes.h"
#include "platform/gui/colors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TFont;
class TIOParams;
class TMemoryStream;
class TStream;
class TVXBitmap;
class TVXPaginor;

// How text is painted; the value is the PDF text rendering mode.
enum TVXPDFRenderingMode : uint8_t { vxpdfFillText, vxpdfStrokeText, vxpdfFillStroke };
// How open line ends are drawn; the value is the PDF line cap.
enum TVXPDFEndingCap : uint8_t { vxpdfButtCaps, vxpdfRoundCaps, vxpdfProjectingSqCaps };

namespace detail {

// Writes the closed outline of Shape fitted into the box (X, Y, Width,
// Height), turned by Angle degrees, into Points (at most Points.size()
// points) and returns how many it wrote; raises when the outline cannot be
// made. The shape catalogue's generator is in place from the start; another
// may be installed in its stead.
using ShapeOutlineGenerator = std::function<int32_t(std::vector<TPoint>& Points, TVXShape Shape, int32_t X,
                                                   int32_t Y, int32_t Width, int32_t Height, int32_t Angle,
                                                   double AspectFactor)>;
// Installs Generator (an empty one uninstalls it); returns the one before.
ShapeOutlineGenerator installShapeOutlineGenerator(ShapeOutlineGenerator Generator);

}  // namespace detail

class VARNEXA_API TVXPaginor : public TObject {
public:
  // An empty document: Catalog, Resources and Info registered.
  TVXPaginor();
  ~TVXPaginor() override;
  TVXPaginor(const TVXPaginor&) = delete;
  TVXPaginor& operator=(const TVXPaginor&) = delete;

  // ---- pages ------------------------------------------------------------------------

  // Adds an empty page of the given size in points and makes it the current
  // page; returns its index (from 0).
  int32_t AddPage(int32_t PaperWidth, int32_t PaperHeight);
  // The same with a named paper size (0 x 0 for vxpAuto and vxpUnknown).
  int32_t AddPage(TIOPDFPaperSize Size);

  // A page of the paper size of IOParams (image size plus margins when that
  // is 0) holding Bitmap fitted into the margin box at its top-left corner.
  // Returns the page index; -1 with Progress.Aborting set when the image's
  // data could not be coded in full, and then neither the page nor the image
  // is left in the document. Raises EVXException for a nil bitmap.
  int32_t AddPageWithImage(TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);
  int32_t AddPageWithImage(TVXBitmap* Bitmap, TIOParams& IOParams);
  // A page of the paper size of IOParams (taken as it stands) on which every
  // visible layer that is not a mask draws itself, bottom layer first.
  // Returns the page index.
  int32_t AddPageWithLayers(const std::vector<IVXPDFLayer*>& LayersList, TIOParams& IOParams,
                            TProgressRec& Progress);
  int32_t AddPageWithLayers(const std::vector<IVXPDFLayer*>& LayersList, TIOParams& IOParams);

  // ---- drawing on the current page -------------------------------------------------

  // Adds Bitmap (vx1g or vx24RGB; other formats are coded from a vx24RGB
  // copy) as an image coded as IOParams.PDF_Compression asks and draws it
  // with its top-left corner at (X, Y) points from the page's top-left
  // corner, Width x Height points (0: the bitmap's size, -1: the aspect kept
  // from the other side), turned by Rotation degrees counter-clockwise about
  // its centre, at Opacity 0..1. Sets IOParams.BitsPerSample and
  // SamplesPerPixel; PDF_Compression is never changed.
  // When the coded data cannot be written in full, Progress.Aborting is set
  // and nothing is added. Raises EVXException for a nil bitmap, when there
  // is no page yet, for coordinates that are not finite numbers and for LZW
  // without an installed encoder; the exceptions of the JPEG writer and of
  // the temporary files pass through, also leaving nothing added.
  void AddImage(double X, double Y, int32_t Width, int32_t Height, TVXBitmap* Bitmap, double Rotation,
                double Opacity, TIOParams& IOParams, TProgressRec& Progress);
  // The same with default parameters but for the compression.
  void AddImage(double X, double Y, int32_t Width, int32_t Height, TVXBitmap* Bitmap, double Rotation,
                double Opacity, TIOPDFCompression Compression);

  // ---- text and vector drawing on the current page ---------------------------------
  //
  // Coordinates are points from the page's top-left corner, y growing
  // downwards. Colours are TColor values, clNone for none; opacities run
  // from 0 to 1. Each call appends one piece of content framed by q and Q,
  // or nothing when it raises: EVXException when there is no page yet and
  // for a coordinate, size, width or opacity that is not a finite number.

  // One line of text in one of the fourteen standard fonts, its top-left
  // corner at (X, Y), turned counter-clockwise by Rotation degrees about its
  // baseline start. Text is UTF-8 and written in WinAnsiEncoding. A FontName
  // that is no base font draws in the document's first font (Helvetica when
  // there is none yet).
  void AddText(double X, double Y, const std::string& Text, double FontSize, const std::string& FontName,
               double Rotation, TColor FillColor, double FillOpacity, TColor BorderColor, double BorderOpacity,
               TVXPDFRenderingMode RenderingMode, double LineWidth);
  // The same in the base font nearest to Font (its name and bold and italic
  // style), filled in the font's colour.
  void AddText(double X, double Y, const std::string& Text, double FontSize, TFont* Font, double Rotation,
               double Opacity);
  // Text wrapped at word boundaries into Rect, measured with the platform's
  // metrics of Font at FontSize pixels. Unrotated text stops at the first
  // line that would cross the bottom edge.
  void AddText(const TRect& Rect, const std::string& Text, double FontSize, TFont* Font, double Rotation,
               double Opacity);
  // A polyline, or a closed polygon when Filled. Nothing is drawn for no
  // points.
  void AddLinePath(const std::vector<TDPoint>& Points, TColor LineColor, double LineWidth, double LineOpacity,
                   TVXPDFEndingCap EndingCap, bool Filled, TColor FillColor, double FillOpacity);
  // The same with the first PointCount points (at most all of them).
  void AddLinePath(const std::vector<TPoint>& Points, int32_t PointCount, TColor LineColor, double LineWidth,
                   double LineOpacity, TVXPDFEndingCap EndingCap, bool Filled, TColor FillColor,
                   double FillOpacity);
  // The ellipse inscribed in the rectangle (X1, Y1) - (X2, Y2).
  void AddEllipse(double X1, double Y1, double X2, double Y2, TColor LineColor, double LineWidth,
                  double LineOpacity, bool Filled, TColor FillColor, double FillOpacity);
  // A catalogue shape in the rectangle, turned by Angle degrees. False, with
  // nothing drawn, when its outline cannot be made (no generator installed,
  // the generator's error, a box beyond whole-point range or of no height).
  [[nodiscard]] bool AddShape(double X1, double Y1, double X2, double Y2, TVXShape Shape, int32_t Angle,
                              TColor LineColor, double LineWidth, double LineOpacity, bool Filled,
                              TColor FillColor, double FillOpacity);

  // ---- saving -----------------------------------------------------------------------

  // Completes the document and writes it at the stream's position. The
  // non-empty texts go into the Info dictionary; a CreationDateTime of 0
  // stands for now. The builder is left as it was before the call, so saving
  // again (also after adding pages) gives a complete document again. Stream
  // errors, short writes included, raise.
  void SaveToStream(TStream* fs, const std::string& PDF_Title, const std::string& PDF_Author,
                    const std::string& PDF_Subject, const std::string& PDF_Keywords, const std::string& PDF_Creator,
                    const std::string& PDF_Producer, TDateTime CreationDateTime);
  // Saves into a new file that replaces FileName once the document is all
  // written. When it cannot be created (EFCreateError) or saving fails, the
  // exception passes and FileName stays as it was.
  void SaveToFile(const std::string& FileName, const std::string& PDF_Title, const std::string& PDF_Author,
                  const std::string& PDF_Subject, const std::string& PDF_Keywords, const std::string& PDF_Creator,
                  const std::string& PDF_Producer, TDateTime CreationDateTime);

  // ---- services of the drawing operations ------------------------------------------

  // Registers Obj: appends it to the object list and numbers it.
  void AddObject(TVXPDFObject* Obj);
  TVXPDFStreamObject* GetPageContent(int32_t Page) const;
  int32_t GetPageCount() const noexcept { return static_cast<int32_t>(fPages.size()); }
  // The page most recently added; -1 before the first.
  int32_t CurrentPage() const noexcept { return fCurrentPage; }
  void AppendToPage(int32_t Page, const std::string& s);
  // Y from the page's top becomes Y from its bottom.
  void FlipY(int32_t Page, double& Y) const;
  // Resources/ExtGState gets Name = << /Key Value >>.
  void AddExtGState(const std::string& Name, const std::string& Key, double Value);
  // "GSS<n>" / "GSF<n>" for n = Trunc(Opacity x 255) clamped to 0..255; the
  // state is added to the resources the first time its level is asked for.
  std::string GetStrokeOpacityState(double Opacity);
  std::string GetFillOpacityState(double Opacity);
  // The page's size in points (x width, y height).
  TDPoint PageSize(int32_t Page) const;

  TVXPDFDictionaryObject* Catalog() const noexcept { return fCatalog.get(); }
  TVXPDFDictionaryObject* Resources() const noexcept { return fResources.get(); }
  TVXPDFDictionaryObject* Info() const noexcept { return fInfo.get(); }
  int32_t ObjectCount() const noexcept { return static_cast<int32_t>(fObjects.size()); }
  int32_t ImageCount() const noexcept { return static_cast<int32_t>(fImages.size()); }
  // Base-font names; a name's position n gives the resource name F<n>.
  std::vector<std::string>& FontList() noexcept { return fFontList; }

protected:
  // A memory stream to receive an image's coded data before it is copied to
  // the spill store; nullptr (the default) codes straight into the store.
  virtual std::unique_ptr<TMemoryStream> NewCodingStream();

  TVXPDFDictionaryObject* CreateCatalog();
  // The steps of saving.
  void SetInfo(const std::string& PDF_Title, const std::string& PDF_Author, const std::string& PDF_Subject,
               const std::string& PDF_Keywords, const std::string& PDF_Creator, const std::string& PDF_Producer,
               TDateTime CreationDateTime);
  void BuildPageTree(TVXPDFDictionaryObject* Root);
  void WriteHeader(TStream* fs);
  void WriteObjects(TStream* fs);
  void WriteXRefAndTrailer(TStream* fs);

private:
  class SaveScope;

  void checkPage(int32_t Page) const;
  // The resource number of a base font, added to the resources on first use.
  int32_t fontNumber(const std::string& FontName);
  std::string opacityState(double Opacity, std::array<bool, 256>& Flags, const char* Prefix, const char* Key);
  // Takes the most recent page out again (its content stream and page
  // dictionary must be the last registered objects).
  void removeLastPage();
  // AddImage without touching the abort flag: false when the coded data
  // could not be written in full (and then nothing was added).
  [[nodiscard]] bool addImage(double X, double Y, int32_t Width, int32_t Height, TVXBitmap* Bitmap,
                              double Rotation, double Opacity, TIOParams& IOParams, TProgressRec& Progress);

  // Where the data of the document's image streams lives until it is saved.
  std::shared_ptr<detail::PdfSpillStore> fSpill;
  std::vector<TVXPDFObject*> fObjects;
  std::vector<std::unique_ptr<TVXPDFDictionaryObject>> fPages;
  std::vector<std::unique_ptr<TVXPDFStreamObject>> fImages;
  std::vector<std::unique_ptr<TVXPDFStreamObject>> fContents;
  std::unique_ptr<TVXPDFDictionaryObject> fResources;
  std::unique_ptr<TVXPDFDictionaryObject> fCatalog;
  std::vector<std::string> fFontList;
  std::unique_ptr<TVXPDFDictionaryObject> fInfo;
  std::array<bool, 256> fStrokeOpacity{};
  std::array<bool, 256> fFillOpacity{};
  std::vector<TDPoint> fPageSizes;
  int32_t fCurrentPage = -1;
};

}  // namespace varnexa
