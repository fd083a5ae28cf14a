// The windowless rich text, and the layout and drawing of a text document
// into a device context that it shares with the rich-edit control.

#include "platform/gui/rich_text.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/rich_text_bridge_p.h"
#include "platform/gui/rtf_document_p.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace rtf {

// Lays a text document out in twips and draws it into a device context by way of an off-screen
// bitmap. formatRange serves both jobs: it measures on a copy, returns the rectangle used and,
// when asked to render, has paintOverDC fetch the context's pixels, let drawDocument paint over
// them and copy them back. TRichText keeps one document that LoadRichText and SetPlainText refill;
// its size queries call formatRange without a context, PaintTo with one. SetDefaultFont has to
// come before SetPlainText for the text to carry that font, because the format is stamped on as
// the text goes in.
TRect formatRange(const QTextDocument& Document, HDC DC, const TRect& RectTwips, bool Render, double ScaleX,
                  double ScaleY, bool StraightAlpha) {
  const int32_t dpiX = DC ? std::max(1, GetDeviceCaps(DC, LOGPIXELSX)) : 96;
  const int32_t dpiY = DC ? std::max(1, GetDeviceCaps(DC, LOGPIXELSY)) : 96;
  // The negated comparisons catch NaN as well; one bad factor resets both.
  if (!(ScaleX > 0) || !(ScaleY > 0) || !std::isfinite(ScaleX) || !std::isfinite(ScaleY)) ScaleX = ScaleY = 1;
  // Laid out on a copy: the width and margin set here must not reach the
  // document the caller shows.
  std::unique_ptr<QTextDocument> doc(Document.clone());
  doc->setDocumentMargin(0);
  // Document units are 1/96 inch.
  const double unitsPerTwip = 96.0 / 1440.0;
  const int32_t widthTwips = RectTwips.Right - RectTwips.Left;
  // A width of -1 turns wrapping off.
  doc->setTextWidth(widthTwips > 0 ? widthTwips * unitsPerTwip : -1);
  const QSizeF used = doc->documentLayout()->documentSize();
  // With a wrap width set, the document size takes in that whole width, so the width the lines
  // really use comes from idealWidth.
  const double usedWidth = widthTwips > 0 ? doc->idealWidth() : used.width();
  TRect result;
  result.Left = RectTwips.Left;
  result.Top = RectTwips.Top;
  // The cap keeps the sum inside int32_t: PaintTo passes a Left of at most 1e9, so the edge ends
  // at 2e9 at most.
  result.Right = RectTwips.Left + int32_t(std::lround(std::min(usedWidth / unitsPerTwip, 1.0e9)));
  result.Bottom = RectTwips.Top + int32_t(std::lround(std::min(used.height() / unitsPerTwip, 1.0e9)));
  // A rectangle without height sets no limit, which is how measure gets the full text height.
  if (RectTwips.Bottom > RectTwips.Top) result.Bottom = std::min(result.Bottom, RectTwips.Bottom);
  if (!Render || !DC) return result;
  // Pixels of the context covered.
  const double sx = dpiX / 1440.0 * ScaleX, sy = dpiY / 1440.0 * ScaleY;
  // At 96 dpi and scale 2 a pixel is 7.5 twips, so a Left of 1500 twips lands on pixel 200.
  const int32_t x = int32_t(std::lround(RectTwips.Left * sx)), y = int32_t(std::lround(RectTwips.Top * sy));
  // The wrap width is covered, not the used width, because centred or right-aligned lines may sit
  // anywhere in it.
  const double wd = std::ceil((widthTwips > 0 ? widthTwips : result.Right - result.Left) * sx);
  const double hd = std::ceil((result.Bottom - result.Top) * sy);
  if (!(wd < 65536) || !(hd < 65536)) return result;
  const int32_t w = std::max(1, int32_t(wd)), h = std::max(1, int32_t(hd));
  // At 4 bytes a pixel this holds the bitmap to 256 MB. The product is taken in 64 bits, since
  // 65535 x 65535 overflows 32; the measured rectangle is still returned.
  if (int64_t(w) * h > 64LL * 1024 * 1024) return result;
  // The text is drawn over what the context holds there.
  paintOverDC(DC, x, y, w, h, StraightAlpha, [&](QPainter& Painter) {
    // From here on the painter counts in document units, so the clip below divides the pixel size
    // by the same factors.
    Painter.scale(sx / unitsPerTwip, sy / unitsPerTwip);
    drawDocument(Painter, *doc, QRectF(0, 0, w / (sx / unitsPerTwip), h / (sy / unitsPerTwip)));
  });
  return result;
}

bool paintOverDC(HDC DC, int32_t X, int32_t Y, int32_t W, int32_t H, bool StraightAlpha,
                 const std::function<void(QPainter&)>& Paint) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = W;
  // A negative height makes the rows run top-down, the order QImage expects.
  info.bmiHeader.biHeight = -H;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib) DeleteObject(dib);
    return false;
  }
  HDC memory = CreateCompatibleDC(DC);
  HBITMAP previous = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, W, H, DC, X, Y, SRCCOPY);
  {
    // The image wraps the bitmap's memory without copying it. The inner scope ends the painter,
    // and then the image, before the pixels are copied back and the bitmap is deleted.
    QImage image(static_cast<uchar*>(bits), W, H, qsizetype(W) * 4,
                 StraightAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    Paint(painter);
  }
  BitBlt(DC, X, Y, W, H, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a context, so the earlier one goes back
  // first.
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(dib);
  return true;
}

void drawDocument(QPainter& Painter, const QTextDocument& Document, const QRectF& Clip) {
  QAbstractTextDocumentLayout::PaintContext context;
  // Text without a colour of its own takes the palette's, so black is set here instead of whatever
  // the desktop theme supplies.
  context.palette.setColor(QPalette::Text, Qt::black);
  context.clip = Clip;
  Painter.setClipRect(context.clip);
  Document.documentLayout()->draw(&Painter, context);
}

}  // namespace rtf

namespace {

// Twips of a pixel count at 96 pixels per inch, without overflowing.
int32_t rtxTwips(int32_t Pixels) { return int32_t(std::clamp<int64_t>(int64_t(Pixels) * 15, -(1 << 30), 1 << 30)); }

}  // namespace

struct TRichText::Impl {
  QTextDocument document;
  // Held beside the document's default font because a QFont has no colour; SetDefaultFont updates
  // both.
  TCharFormat2 defaultFormat = rtf::plainCharFormat();

  Impl() { document.setDocumentMargin(0); }

  int32_t measure(int32_t Width, bool Height) const {
    const TRect used = rtf::formatRange(document, nullptr, TRect{0, 0, Width > 0 ? rtxTwips(Width) : 0, 0}, false,
                                        1, 1, false);
    // Twips back to whole pixels, a started pixel counting.
    const int32_t twips = Height ? used.Bottom - used.Top : used.Right - used.Left;
    // Rounds up: 15 twips give 1 pixel, 16 give 2.
    return (twips + 14) / 15;
  }
};

TRichText::TRichText() {
  // Fonts and text layout need the toolkit's application object.
  detail::ensureGuiApplication();
  fImpl = std::make_unique<Impl>();
}

// Defined here, where Impl is a complete type, as unique_ptr needs for deleting it.
TRichText::~TRichText() = default;

bool TRichText::LoadRichText(const std::string& Rtf) {
  rtf::Document model;
  // Parsed into a separate model first, so a failure returns before the document is touched.
  if (!rtf::readRtf(Rtf, model)) return false;
  fImpl->document.clear();
  QTextCursor c(&fImpl->document);
  rtf::insertRtfModel(c, model, false);
  return true;
}

void TRichText::SetPlainText(const std::string& Text) {
  QString text = QString::fromStdString(Text);
  // CR LF goes first; otherwise its CR would become a second LF and add an empty paragraph.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  fImpl->document.clear();
  QTextCursor c(&fImpl->document);
  QTextCharFormat cf;
  rtf::applyCharFormat(cf, fImpl->defaultFormat);
  c.insertText(text, cf);
}

std::string TRichText::PlainText() const {
  QString text = fImpl->document.toPlainText();
  text.replace(QChar(QChar::LineSeparator), QChar(0x0B));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
  return text.toStdString();
}

std::string TRichText::RichText() const { return rtf::writeRtf(rtf::toRtfModel(fImpl->document, 0, -1)); }

bool TRichText::Empty() const { return fImpl->document.isEmpty(); }

void TRichText::SetDefaultFont(const TFont& Font) {
  TCharFormat2& d = fImpl->defaultFormat;
  rtf::setFaceName(d, Font.Name());
  // Heights are twips, 20 to a point: size 9 or -9 gives 180, and size 0 counts as 12 points, 240.
  d.yHeight = std::clamp(Font.Size() == 0 ? 12 : std::abs(Font.Size()), 1, 1638) * 20;
  // The record still holds the previous font's bits, so they are cleared before the new ones are
  // set.
  d.dwEffects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_AUTOCOLOR);
  const TFontStyles style = Font.Style();
  if (style.Contains(fsBold)) d.dwEffects |= CFE_BOLD;
  if (style.Contains(fsItalic)) d.dwEffects |= CFE_ITALIC;
  if (style.Contains(fsUnderline)) d.dwEffects |= CFE_UNDERLINE;
  if (style.Contains(fsStrikeOut)) d.dwEffects |= CFE_STRIKEOUT;
  d.bUnderlineType = style.Contains(fsUnderline) ? CFU_UNDERLINE : CFU_UNDERLINENONE;
  d.wWeight = style.Contains(fsBold) ? 700 : 400;
  const TColor color = Font.Color();
  if (color == clWindowText || color == clDefault) d.dwEffects |= CFE_AUTOCOLOR;
  else d.crTextColor = COLORREF(ColorToRGB(color)) & 0x00FFFFFF;
  QFont qfont;
  qfont.setFamily(QString::fromStdString(Font.Name()));
  qfont.setPointSizeF(d.yHeight / 20.0);
  qfont.setBold(style.Contains(fsBold));
  qfont.setItalic(style.Contains(fsItalic));
  qfont.setUnderline(style.Contains(fsUnderline));
  qfont.setStrikeOut(style.Contains(fsStrikeOut));
  fImpl->document.setDefaultFont(qfont);
}

// Points to pixels at 96 per inch, rounded: 12 points give 16, 10 points give 13.
int32_t TRichText::DefaultFontHeight() const { return MulDiv(fImpl->defaultFormat.yHeight / 20, 96, 72); }

int32_t TRichText::TextWidth() const { return fImpl->measure(0, false); }

int32_t TRichText::TextHeight(int32_t Width) const { return fImpl->measure(Width, true); }

void TRichText::PaintTo(HDC DC, const TRect& Rect, double ScaleX, double ScaleY, bool StraightAlpha) {
  // formatRange reads a missing width as no wrapping and a missing height as no limit, so empty
  // rectangles must stop here.
  if (!DC || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  if (!(ScaleX > 0) || !(ScaleY > 0) || !std::isfinite(ScaleX) || !std::isfinite(ScaleY)) return;
  const int32_t dpiX = std::max(1, GetDeviceCaps(DC, LOGPIXELSX));
  const int32_t dpiY = std::max(1, GetDeviceCaps(DC, LOGPIXELSY));
  // The rectangle in twips of the context at scale: its pixels divided by
  // the scale, then by the context's pixels per twip.
  const auto twips = [](int32_t Pixels, double Scale, int32_t Dpi) {
    return int32_t(std::clamp(std::round(Pixels * 1440.0 / Dpi / Scale), -1.0e9, 1.0e9));
  };
  const TRect r{twips(Rect.Left, ScaleX, dpiX), twips(Rect.Top, ScaleY, dpiY), twips(Rect.Right, ScaleX, dpiX),
                twips(Rect.Bottom, ScaleY, dpiY)};
  // formatRange multiplies by the same scale again, so the pixel rectangle comes back while the
  // layout shrinks: 400 pixels at 96 dpi and scale 2 wrap at 3000 twips, the width of 200 pixels.
  rtf::formatRange(fImpl->document, DC, r, true, ScaleX, ScaleY, StraightAlpha);
}

}  // namespace varnexa
