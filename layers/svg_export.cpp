/*
 * Turns layers, shapes, pictures and text into SVG elements and joins them into a document. The
 * element builders return strings and share small helpers for colour, rotation and opacity, which
 * return attribute text that can be appended as it is. An empty string means that there is nothing
 * to write, and callers either skip it or choose another form. VXExportSVG collects the elements
 * of the view's layers, or a single bitmap, and writes the document in one go after they have all
 * been built. Wrapped text is measured on a scratch bitmap and then written line by line through
 * the plain text builder.
 */
#include "layers/svg_export.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/shape_catalogue.h"
#include "foundation/base64.h"
#include "foundation/colour_spaces.h"
#include "foundation/number_texts.h"
#include "io/format_registry.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"
#include "layers/layer_drawing.h"
#include "layers/layer_viewer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"

namespace varnexa {

namespace {

using std::to_string;

std::string px(int32_t v) { return to_string(v) + "px"; }

std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }

// Count is held to the size of the vector, and a negative one counts as zero. Each pair is
// followed by two blanks and the last two are cut off, so (1,2) and (3,4) give "1,2  3,4". No
// points give an empty text, which polyElement passes on as no element.
template <typename P>
std::string pointList(const std::vector<P>& points, int32_t count, auto coord) {
  const int32_t n = std::clamp(count, 0, int32_t(std::min<size_t>(points.size(), size_t(INT32_MAX))));
  std::string s;
  for (int32_t i = 0; i < n; ++i) {
    s += to_string(coord(points[size_t(i)].X)) + "," + to_string(coord(points[size_t(i)].Y)) + "  ";
  }
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

std::string polyElement(const std::string& points, bool closed, int32_t width, TColor border, TColor fill,
                        double angle, const TPoint& center, int32_t alpha) {
  if (points.empty()) return std::string();
  const std::string tail = VXSVGRotate(center, angle) + VXSVGOpacity(alpha);
  if (closed) {
    return "<polygon" + attr("points", points) + attr("stroke", VXSVGColor(border)) +
           attr("stroke-width", px(width)) + attr("fill", VXSVGColor(fill)) + tail + " />";
  }
  // An open line needs the explicit fill of none, because SVG fills a polyline with black by
  // default. The fill colour passed in is therefore used for closed shapes only.
  return "<polyline" + attr("points", points) + attr("stroke", VXSVGColor(border)) +
         attr("stroke-width", px(width)) + " fill=\"none\"" + tail + " />";
}

// The Base64 text of Bitmap saved in FileType, on one line.
std::string base64Picture(TVXBitmap* bitmap, int32_t fileType) {
  auto io = TVarnexaIO::CreateFromBitmap(bitmap);
  TMemoryStream encoded;
  io->SaveToStream(&encoded, fileType);
  const bool failed = io->Aborting() || encoded.Size() == 0;
  // The caller's bitmap is detached before the failure is reported, so that io no longer refers to
  // it when it is destroyed.
  io->SetAttachedVXBitmap(nullptr);
  if (failed) throw EVXException("The picture could not be encoded in file format " + to_string(fileType));
  encoded.SetPosition(0);
  TMemoryStream text;
  // The largest possible line length keeps the encoder from breaking the text, which has to fit
  // into one attribute. A closing line break is cut off below.
  VXBase64EncodeStream(&encoded, &text, std::numeric_limits<int32_t>::max());
  std::string s(static_cast<const char*>(text.Memory()), size_t(text.Size()));
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
  return s;
}

void writeText(TStream* stream, const std::string& s) {
  if (!s.empty()) stream->WriteBuffer(s.data(), int64_t(s.size()));
}

}  // namespace

std::string VXSVGColor(TColor Color) { return Color == clNone ? std::string("none") : VXColorToHTML(Color); }

// SVG turns clockwise for positive angles, so the sign is reversed and the angle rounded to whole
// degrees: 30 around (50, 40) becomes rotate(-30 50 40). Only an angle of exactly 0 leaves the
// attribute out.
std::string VXSVGRotate(const TPoint& Center, double Angle) {
  if (Angle == 0) return std::string();
  return " transform=\"rotate(" + to_string(-Round(Angle)) + " " + to_string(Center.X) + " " + to_string(Center.Y) +
         ")\"";
}

// Full opacity is the SVG default and needs no attribute. Other values are written as a fraction
// with two decimals, so 128 stands for about 0.50.
std::string VXSVGOpacity(int32_t Alpha) {
  if (Alpha == 255) return std::string();
  return "  opacity=\"" + VXFloatToStrDecimals(2, true, static_cast<long double>(Alpha) / 255) + "\"";
}

std::string VXSVGLine(const TPoint& P1, const TPoint& P2, int32_t Width, TColor Color, int32_t Alpha) {
  return " <line" + attr("x1", to_string(P1.X)) + attr("y1", to_string(P1.Y)) + attr("x2", to_string(P2.X)) +
         attr("y2", to_string(P2.Y)) + attr("stroke", VXSVGColor(Color)) + attr("stroke-width", px(Width)) +
         VXSVGOpacity(Alpha) + " />";
}

std::string VXSVGPolylineD(const std::vector<TDPoint>& Points, int32_t Count, bool Closed, int32_t Width,
                           TColor BorderColor, TColor FillColor, double Angle, const TPoint& Center, int32_t Alpha) {
  const std::string pts = pointList(Points, Count, [](double v) { return Round(v); });
  return polyElement(pts, Closed, Width, BorderColor, FillColor, Angle, Center, Alpha);
}

std::string VXSVGPolyline(const std::vector<TPoint>& Points, int32_t Count, bool Closed, int32_t Width,
                          TColor BorderColor, TColor FillColor, double Angle, const TPoint& Center, int32_t Alpha) {
  const std::string pts = pointList(Points, Count, [](int32_t v) { return v; });
  return polyElement(pts, Closed, Width, BorderColor, FillColor, Angle, Center, Alpha);
}

std::string VXSVGShape(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t BorderWidth,
                       TColor BorderColor, TColor FillColor, double Angle, int32_t Alpha, int32_t ShapeModifier) {
  // Nothing would be painted without a visible border and without a fill, so no element is made.
  // VXSVGImage relies on this to leave out its frame.
  if ((BorderWidth == 0 || BorderColor == clNone) && FillColor == clNone) return std::string();
  // Whole-number halves: X 10 and Width 25 give a centre of 22. The ellipse radii below are cut
  // the same way, so a width of 101 gives rx 50.
  const TPoint center{X + Width / 2, Y + Height / 2};
  const std::string tail = VXSVGRotate(center, Angle) + VXSVGOpacity(Alpha);
  const std::string paint = attr("stroke", VXSVGColor(BorderColor)) + attr("stroke-width", px(BorderWidth)) +
                            attr("fill", VXSVGColor(FillColor)) + tail + " />";
  const std::string box =
      attr("x", px(X)) + attr("y", px(Y)) + attr("width", px(Width)) + attr("height", px(Height));
  switch (Shape) {
    case vxsRectangle:
      return "<rect" + box + paint;
    case vxsRoundRect:
      return "<rect" + box + attr("rx", px(20)) + attr("ry", px(20)) + paint;
    case vxsEllipse:
      return "<ellipse" + attr("cx", px(center.X)) + attr("cy", px(center.Y)) + attr("rx", px(Width / 2)) +
             attr("ry", px(Height / 2)) + paint;
    default:
      break;
  }
  // Other shapes as their outline: the installed generator draws each shape
  // in its standard form, a custom parameter goes to the catalogue itself. A
  // shape whose outline cannot be had has no SVG form (the caller then falls
  // back to a picture).
  try {
    // A height of 0 is turned away here because the aspect below divides by it. The missing
    // generator also ends the attempt when a modifier is set, although that path asks the
    // catalogue directly.
    const detail::LayerShapeOutline generator = detail::currentLayerShapeOutline();
    if (!generator || Height == 0) return std::string();
    std::vector<TPoint> points(kVXMaxShapePoints);
    int32_t n = 0;
    if (ShapeModifier != 0)
      VXGetShapePoints(points, n, Shape, X, Y, Width, Height, 0, false, ShapeModifier, double(Width) / Height);
    else
      n = std::clamp(generator(points, Shape, X, Y, Width, Height, 0, double(Width) / Height), 0, kVXMaxShapePoints);
    return VXSVGPolyline(points, n, true, BorderWidth, BorderColor, FillColor, Angle, center, Alpha);
  } catch (const std::exception&) {
    return std::string();
  }
}

// Embeds the picture as a data URI and puts its frame after it, since later SVG elements paint
// over earlier ones. The frame is an unfilled rectangle with the same box, angle and opacity, so
// the two stay aligned when turned. Pictures less than 2 pixels wide or high give no element.
std::string VXSVGImage(TVXBitmap* Bitmap, int32_t ImageFormat, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                       int32_t BorderWidth, TColor BorderColor, double Angle, int32_t Alpha) {
  if (Bitmap == nullptr || Bitmap->Width() < 2 || Bitmap->Height() < 2) return std::string();
  const std::string data = base64Picture(Bitmap, ImageFormat);
  const TVXFileFormatInfo* info = VXFormatInfoOfType(ImageFormat);
  const std::string subtype = info != nullptr ? info->SuitableExtension() : std::string();
  const TPoint center{X + Width / 2, Y + Height / 2};
  return "<image" + attr("x", px(X)) + attr("y", px(Y)) + attr("width", px(Width)) + attr("height", px(Height)) +
         attr("xlink:href", "data:image/" + subtype + ";base64," + data) + VXSVGRotate(center, Angle) +
         VXSVGOpacity(Alpha) + " />" +
         VXSVGShape(vxsRectangle, X, Y, Width, Height, BorderWidth, BorderColor, clNone, Angle, Alpha, 0);
}

// Works byte by byte; apart from the cases below, bytes are copied unchanged, so other UTF-8
// characters survive. The text must not be escaped beforehand, or its ampersands would be escaped
// a second time.
std::string VXSVGEscapeText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '&': out += "&amp;"; break;
      default:
        // The degree sign, U+00B0, is C2 B0 in UTF-8.
        if (uint8_t(c) == 0xC2 && i + 1 < Text.size() && uint8_t(Text[i + 1]) == 0xB0) {
          out += "&#176;";
          ++i;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string VXSVGText(const std::string& Text, TFont* Font, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                      TVXAlignment Alignment, TVXLayout Layout, double Angle, const TPoint& Center, int32_t Margin,
                      int32_t Alpha) {
  if (Font == nullptr) return std::string();
  // The anchor tells SVG which part of the text sits at x, so its width need not be known here.
  // Margin moves only left and right aligned text: X 10, Width 100 and Margin 5 give 15 or 105,
  // centred text stays at 60.
  int32_t x = X + Width / 2;
  const char* anchor = "middle";
  if (Alignment == vxjLeft) {
    x = X + Margin;
    anchor = "start";
  } else if (Alignment == vxjRight) {
    x = X + Width - Margin;
    anchor = "end";
  }
  const int32_t fh = std::abs(Font->Height());
  int32_t y = Y + Height - (Height - fh) / 2;
  if (Layout == vxlTop) y = Y + Margin + fh;
  else if (Layout == vxlBottom) y = Y + Height - Margin;
  // The name is escaped so that a name with quotes or angle brackets keeps
  // the document well-formed.
  std::string family = VXSVGEscapeText(Font->Name());
  // The attribute itself is in double quotes, so a family name with blanks gets single ones.
  if (family.find(' ') != std::string::npos) family = "'" + family + "'";
  family += ", Arial, Helvetica";
  std::string extra;
  if (Font->Style().Contains(fsItalic)) extra += " font-style=\"italic\"";
  if (Font->Style().Contains(fsBold)) extra += " font-weight=\"bold\"";
  extra += VXSVGRotate(Center, Angle) + VXSVGOpacity(Alpha);
  return "<text" + attr("x", px(x)) + attr("y", px(y)) + attr("text-anchor", anchor) +
         " dominant-baseline=\"hanging\"" + attr("font-family", family) +
         attr("font-size", to_string(Font->Size()) + "pt") + attr("fill", VXSVGColor(Font->Color())) + extra + ">" +
         VXSVGEscapeText(Text) + "</text>";
}

namespace {

std::string trimBlanks(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The length of the UTF-8 character that starts at s[i].
size_t charLength(const std::string& s, size_t i) {
  // Continuation bytes have the form 10xxxxxx and belong to the character before them, so C2 B0
  // counts as 2. The result is at least 1, which keeps the wrapping loop moving even on malformed
  // text.
  size_t n = 1;
  while (i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

// Gathers characters into word and words into line, and emits a line when the next word would not
// fit. Blanks and line breaks end a word, and runs of blanks shrink to one. Writing stops at the
// first line that would pass the bottom margin, and what was written up to then is returned.
std::string VXSVGWrappedText(const std::string& Text, TFont* Font, const TRect& Rect, TVXAlignment Alignment,
                             TVXLayout Layout, double Angle, int32_t Margin, int32_t Alpha) {
  if (Font == nullptr) return std::string();
  const std::string whole = trimBlanks(Text);
  if (whole.empty()) return std::string();
  TVXBitmap scratch(100, 100, vx24RGB);
  TCanvas* canvas = scratch.Canvas();
  canvas->Font()->Assign(Font);
  const int32_t right = Rect.Right - Margin;
  const int32_t x0 = Rect.Left + Margin;
  const TPoint center{(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2};
  int32_t y = Rect.Top + Margin;
  int32_t h = 0;
  std::string result;
  // Besides returning the width, this stores the text height in h, which emit needs for its bottom
  // check and line step. A measure must therefore come before the first emit.
  auto measure = [&](const std::string& s) {
    const TSize e = canvas->TextExtent(s);
    h = e.cy;
    return e.cx;
  };
  // Writes one line; false when it no longer fits and the rest is dropped.
  auto emit = [&](const std::string& line) {
    // With Top 0, Bottom 50, Margin 5 and h 15, lines start at 5 and 20; a third at 35 would end
    // at 50, past 45, and is dropped.
    if (y + h > Rect.Bottom - Margin) return false;
    // An empty line writes nothing and leaves y alone, so blank lines in the text take up no
    // height.
    if (line.empty()) return true;
    // When the whole text fits on one line, it is placed in the full box, where Layout can apply.
    // Otherwise each line is set from the top at y, with the margin already taken off the box and
    // passed as 0.
    if (line == whole) {
      result += VXSVGText(line, Font, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, Alignment,
                          Layout, Angle, center, Margin, Alpha);
    } else {
      result += VXSVGText(line, Font, x0, y, Rect.Right - Rect.Left - 2 * Margin, Rect.Bottom - y, Alignment, vxlTop,
                          Angle, center, 0, Alpha);
      y += h;
    }
    return true;
  };
  // The added blank ends the last word, so that it takes the same path as the others.
  const std::string text = Text + " ";
  std::string line, word;
  for (size_t i = 0; i < text.size();) {
    const size_t n = charLength(text, i);
    const std::string ch = text.substr(i, n);
    i += n;
    const bool last = i >= text.size();
    if (ch == " " || ch == "\r" || ch == "\n") {
      const std::string gap = !line.empty() && !word.empty() ? " " : "";
      // The extra X keeps room for about one more character at the right edge.
      const int32_t w = measure(line + gap + word + "X");
      if (Rect.Left + w >= right) {
        if (!emit(line)) return result;
        line = word;
      } else {
        line += gap + word;
      }
      // A line feed ends the line with the word before it, so that the
      // next line starts with the word after it.
      if (ch == "\n") {
        if (!emit(line)) return result;
        line.clear();
      }
      word.clear();
    } else {
      // A word too wide for a line is broken between characters. The waiting line goes out first
      // to keep the text in order. The test for an empty word lets at least one character through,
      // so a box narrower than a character cannot stall the loop.
      if (!word.empty() && Rect.Left + measure(word + ch) >= right) {
        if (!line.empty()) {
          if (!emit(line)) return result;
          line.clear();
        }
        if (!emit(word)) return result;
        word.clear();
      }
      word += ch;
    }
    if (last && !line.empty() && !emit(line)) return result;
  }
  return result;
}

void VXExportSVG(TStream* Stream, const std::string& FileName, IVXLayerViewer* View, TVXBitmap* Bitmap,
                 int32_t ImageFormat, TProgressRec& Progress) {
  std::vector<std::string> lines;
  TVXRectangle box;
  if (View != nullptr) {
    const int32_t count = View->LayersCount();
    for (int32_t i = 0; i < count; ++i) {
      if (Progress.fOnProgress) Progress.fOnProgress(Progress.Sender, int32_t(Round(double(i) / count * 100)));
      TVXLayer* layer = View->Layer(i);
      if (layer == nullptr || !layer->Visible() || layer->IsMask()) continue;
      std::string element = layer->AsSVG();
      if (!element.empty()) lines.push_back(std::move(element));
    }
    box = View->LayersRect(false, false);
  } else if (Bitmap != nullptr) {
    std::string element =
        VXSVGImage(Bitmap, ImageFormat, 0, 0, Bitmap->Width(), Bitmap->Height(), 1, clNone, 0, 255);
    if (!element.empty()) lines.push_back(std::move(element));
    box = TVXRectangle{0, 0, Bitmap->Width(), Bitmap->Height()};
  }
  // Without elements nothing is written, and the caller learns of it through the Aborting flag, if
  // it gave one.
  if (lines.empty()) {
    if (Progress.Aborting != nullptr) *Progress.Aborting = true;
    return;
  }
  // The viewBox starts at the corner of the box, so elements keep their layer coordinates even
  // when these are negative: a box at (-20, 10) of 300 x 200 gives "-20 10 300 200".
  std::string doc = "<svg" + attr("width", px(box.width)) + attr("height", px(box.height)) +
                    attr("viewBox", to_string(box.x) + " " + to_string(box.y) + " " + to_string(box.width) + " " +
                                        to_string(box.height)) +
                    " version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\""
                    " xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n";
  doc += std::string("<!-- Created with Varnexa ") + kVarnexaVersion + " -->\r\n";
  for (const std::string& line : lines) doc += line + "\r\n";
  doc += "</svg>\r\n";
  // A file name takes precedence; Stream is written only when the name is empty.
  if (!FileName.empty()) {
    // The document replaces FileName only once it is written whole.
    TSaveFileStream file(FileName);
    writeText(&file, doc);
    file.Commit();
  } else if (Stream != nullptr) {
    writeText(Stream, doc);
  }
}

}  // namespace varnexa
