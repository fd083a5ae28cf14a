/*
 * Edits four tone curves (combined, red, green, blue) as points joined by a natural cubic spline,
 * and turns each curve into a 256-entry table that recolours 24-bit images. Edits change the
 * points of the shown channel; RebuildCurve then refreshes its spline and table, redraws the
 * picture and recolours the preview viewer. Update is the full refresh: preview copy, histograms,
 * background, then curve, each step using the one before. Drawing goes through two buffers, a
 * background that changes rarely and a picture with the curve on top, which Paint copies to the
 * screen. Text and file loading validate everything before replacing a curve.
 */
#include "uikit/vxxColorCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/fitting.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/application.h"
#include "processing/image_statistics.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

constexpr const char* kCcurveTextError = "Unsupported curve format";
constexpr const char* kCcurveFileError = "Unsupported file format";
// Written as the first word of a curve file, and the one version the loader accepts.
constexpr uint16_t kCcurveFileVersion = 4;

// The lines of a text as a string list takes them: split at CR LF, CR or LF.
std::vector<std::string> ccurveLines(const std::string& Text) {
  // Empty lines in the middle are kept, so the position of each value survives: "0,,5", once its
  // commas are line breaks, gives three entries, the second empty.
  std::vector<std::string> lines;
  if (Text.empty()) return lines;
  std::string line;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char ch = Text[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
      if (ch == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      line += ch;
    }
  }
  // A text ending in a line break has no empty line after it.
  if (!line.empty() || (Text.back() != '\r' && Text.back() != '\n')) lines.push_back(line);
  return lines;
}

// Turns a separator into line breaks so that ccurveLines can split at it. Line breaks already in
// the text therefore separate values too.
std::string ccurveReplace(const std::string& Text, char From) {
  std::string out;
  out.reserve(Text.size());
  for (char ch : Text) {
    if (ch == From)
      out += "\r\n";
    else
      out += ch;
  }
  return out;
}

// Points that a spline can join: 2 to 32 of them, levels 0..255, X
// strictly rising (equal X would divide by a zero interval).
bool ccurvePointsSound(const std::array<TPoint, TVXColorCurve::kMaxCurvePoints>& Points, int32_t Count) {
  // The count is tested first because it bounds the loop over a fixed-size array.
  if (Count < 2 || Count > TVXColorCurve::kMaxCurvePoints) return false;
  for (int32_t i = 0; i < Count; ++i) {
    const TPoint& p = Points[size_t(i)];
    if (p.X < 0 || p.X > 255 || p.Y < 0 || p.Y > 255) return false;
    if (i > 0 && p.X <= Points[size_t(i - 1)].X) return false;
  }
  return true;
}

// High byte first: 255 is stored as 00 FF. Only the low 16 bits of Value are kept.
void ccurvePutWord(std::vector<uint8_t>& Out, int32_t Value) {
  Out.push_back(uint8_t((Value >> 8) & 0xFF));
  Out.push_back(uint8_t(Value & 0xFF));
}

// Reads one big-endian word; false at the end of the stream.
bool ccurveGetWord(TStream* Stream, uint16_t& Value) {
  uint8_t b[2];
  // A single leftover byte counts as the end too, so a truncated word is never used.
  if (Stream->Read(b, 2) != 2) return false;
  Value = uint16_t((b[0] << 8) | b[1]);
  return true;
}

}  // namespace

TVXColorCurve::TVXColorCurve(TComponent* AOwner)
    : TCustomControl(AOwner),
      fSource(std::make_unique<TVXBitmap>()),
      fPreview(std::make_unique<TVXBitmap>()),
      fBackground(std::make_unique<TBitmap>()),
      fPicture(std::make_unique<TBitmap>()) {
  // The base setter is named on purpose: this class's own SetColor can start an Update, and the
  // buffers and curves are not set up yet.
  TControl::SetColor(clBtnFace);
  SetBounds(Left(), Top(), 272, 272);
  recreateBuffers();
  for (ChannelCurve& c : fCurves) resetChannel(c);
}

TVXColorCurve::~TVXColorCurve() {
  // The viewer may outlive the editor, and its OnResize handler captures this. Left in place, it
  // would call into a destroyed object.
  if (fPreviewView != nullptr) {
    fPreviewView->RemoveFreeNotification(this);
    fPreviewView->OnResize = nullptr;
  }
}

// ---- curves -----------------------------------------------------------------

void TVXColorCurve::resetChannel(ChannelCurve& C) {
  // The neutral curve: two points on the diagonal and a table that maps every level to itself. The
  // table is written directly, so the channel is usable before any rebuild.
  C.Count = 2;
  C.Points[0] = TPoint{0, 0};
  C.Points[1] = TPoint{255, 255};
  for (int32_t i = 0; i < 256; ++i) C.LUT[size_t(i)] = uint8_t(i);
  ComputeSpline(C);
}

// Solves for the second derivative at each point, with zero at both ends, by eliminating forwards
// and substituting backwards through a tridiagonal system. Points must rise strictly in X, because
// the widths are divisors. With two points no inner equation exists, the derivatives stay zero and
// the curve is a straight line.
void TVXColorCurve::ComputeSpline(ChannelCurve& C) {
  const int32_t n = C.Count;
  std::array<float, kMaxCurvePoints> d{}, r{};
  C.Widths.fill(0);
  C.Derivs.fill(0);
  if (n < 2) return;
  for (int32_t i = 0; i < n - 1; ++i) C.Widths[size_t(i)] = float(C.Points[size_t(i + 1)].X - C.Points[size_t(i)].X);
  const auto& p = C.Points;
  auto& h = C.Widths;
  // One equation per inner point: d is the diagonal, r is six times the change of slope. For 0,0
  // then 128,192 then 255,255 the widths are 128 and 127, d is 510 and r is 6 * (63/127 -
  // 192/128), about -6.02.
  for (int32_t i = 1; i < n - 1; ++i) {
    d[size_t(i)] = 2.0f * float(p[size_t(i + 1)].X - p[size_t(i - 1)].X);
    r[size_t(i)] = 6.0f * (float(p[size_t(i + 1)].Y - p[size_t(i)].Y) / h[size_t(i)] -
                           float(p[size_t(i)].Y - p[size_t(i - 1)].Y) / h[size_t(i - 1)]);
  }
  // Forward elimination starts at 2 because the first inner equation has no inner neighbour before
  // it. Each pass uses the already reduced row above, so the order matters.
  for (int32_t i = 2; i < n - 1; ++i) {
    r[size_t(i)] -= r[size_t(i - 1)] * h[size_t(i - 1)] / d[size_t(i - 1)];
    d[size_t(i)] -= h[size_t(i - 1)] * h[size_t(i - 1)] / d[size_t(i - 1)];
  }
  auto& z = C.Derivs;
  z[0] = 0;
  z[size_t(n - 1)] = 0;
  // Runs from right to left, since each value needs its right neighbour's. In the three-point
  // example this gives -6.02 / 510, about -0.0118; the negative sign bends the curve upwards.
  for (int32_t i = n - 2; i >= 1; --i) z[size_t(i)] = (r[size_t(i)] - h[size_t(i)] * z[size_t(i + 1)]) / d[size_t(i)];
}

// Value of the segment between points i and i + 1. It needs Widths and Derivs from ComputeSpline
// for the current points, and i below Count - 1. With the points 0,0 and 128,192 and a right
// derivative of -0.0118, x = 64 gives t = 0.5: 96 from the straight line plus about 12.1 from the
// bend, so 108.1. At both ends of a segment the bend is zero and the point's own Y comes out.
float TVXColorCurve::SplineValue(const ChannelCurve& C, int32_t i, float x) {
  const float h = C.Widths[size_t(i)];
  const float t = (x - float(C.Points[size_t(i)].X)) / h;
  const float u = 1.0f - t;
  return u * float(C.Points[size_t(i)].Y) + t * float(C.Points[size_t(i + 1)].Y) +
         h * h * ((t * t * t - t) * C.Derivs[size_t(i + 1)] + (u * u * u - u) * C.Derivs[size_t(i)]) / 6.0f;
}

// Fills all 256 entries for one channel: the spline between the outer points and a constant level
// beyond them. Points must already lie in 0..255, as X serves directly as the table index.
void TVXColorCurve::buildTable(ChannelCurve& C) {
  ComputeSpline(C);
  const int32_t n = C.Count;
  if (n < 2) return;
  // A spline can swing above 255 or below 0 between points that are themselves in range. Without
  // the clamp the cast to a byte would wrap such a level round to the other end.
  auto level = [](float v) { return uint8_t(std::clamp<int64_t>(Trunc(double(v)), 0, 255)); };
  for (int32_t i = 0; i < n - 1; ++i)
    for (int32_t x = C.Points[size_t(i)].X; x <= C.Points[size_t(i + 1)].X; ++x)
      C.LUT[size_t(x)] = level(SplineValue(C, i, float(x)));
  const TPoint first = C.Points[0];
  const TPoint last = C.Points[size_t(n - 1)];
  for (int32_t x = 0; x < first.X; ++x) C.LUT[size_t(x)] = uint8_t(first.Y);
  // At the last point the spline equals that point's Y, so the table continues without a step.
  const uint8_t end = level(SplineValue(C, n - 2, float(last.X)));
  for (int32_t x = last.X + 1; x < 256; ++x) C.LUT[size_t(x)] = end;
}

TPoint TVXColorCurve::GetCurvePoint(TVXCurveChannel Channel, int32_t Idx) const {
  // The mask keeps the index inside the four curves whatever value is passed in. An index outside
  // the points yields 0,0, which is also a valid point, so callers should check
  // GetCurvePointCount.
  const ChannelCurve& c = fCurves[size_t(Channel) & 3];
  if (Idx < 0 || Idx >= c.Count) return TPoint{0, 0};
  return c.Points[size_t(Idx)];
}

int32_t TVXColorCurve::GetCurvePointCount(TVXCurveChannel Channel) const { return fCurves[size_t(Channel) & 3].Count; }

const std::array<uint8_t, 256>& TVXColorCurve::GetCurveLUT(TVXCurveChannel Channel) const {
  return fCurves[size_t(Channel) & 3].LUT;
}

void TVXColorCurve::report(const std::string& Text) const {
  switch (ErrorAction) {
    case vxeaSilent:
      break;
    case vxeaBeep:
      MessageBeep(3);
      break;
    case vxeaVerbose:
      Application()->MessageBox(Text, {}, true);
      break;
  }
}

// OnChange runs synchronously, inside the call that edited the curve.
void TVXColorCurve::changed() {
  CurveChanged = true;
  if (OnChange) OnChange(this);
}

// Inserts a point into the shown channel at its sorted place and returns its index, or -1 when the
// curve is full. A point with the same X is overwritten instead, which works even on a full curve
// and keeps X strictly rising.
int32_t TVXColorCurve::AddCurvePoint(const TPoint& pt) {
  ChannelCurve& c = fCurves[fChannel];
  // Levels outside 0..255 would index past the table.
  const TPoint p{std::clamp(pt.X, 0, 255), std::clamp(pt.Y, 0, 255)};
  // Ends at the first point whose X is not smaller. With points at 0 and 255, a new X of 128 stops
  // at index 1, and the old end point then moves to index 2.
  int32_t idx = 0;
  while (idx < c.Count && c.Points[size_t(idx)].X < p.X) ++idx;
  if (idx < c.Count && c.Points[size_t(idx)].X == p.X) {
    c.Points[size_t(idx)].Y = p.Y;
  } else {
    if (c.Count >= kMaxCurvePoints) {
      report(Format("You cannot add more than %d points", {kMaxCurvePoints}));
      return -1;
    }
    // Shifts from the back, so no point is overwritten before it has been copied.
    for (int32_t i = c.Count; i > idx; --i) c.Points[size_t(i)] = c.Points[size_t(i - 1)];
    c.Points[size_t(idx)] = p;
    ++c.Count;
  }
  changed();
  RebuildCurve();
  Invalidate();
  return idx;
}

void TVXColorCurve::DeleteCurvePoint(int32_t idx) {
  ChannelCurve& c = fCurves[fChannel];
  // The outer points stay, so a curve keeps at least the two points the spline needs. An index of
  // -1 is refused here too.
  if (idx <= 0 || idx >= c.Count - 1 || c.Count <= 2) {
    report("You cannot delete the first and last points.");
    return;
  }
  for (int32_t i = idx; i < c.Count - 1; ++i) c.Points[size_t(i)] = c.Points[size_t(i + 1)];
  --c.Count;
  // The indices after the removed point have moved, so the old selection would name another point.
  fSelected = -1;
  RebuildCurve();
  changed();
  Invalidate();
}

void TVXColorCurve::ResetChannelCurve(TVXCurveChannel Channel) {
  fSelected = -1;
  resetChannel(fCurves[size_t(Channel) & 3]);
  // Redraws the shown channel even if another one was reset. The call still matters then, because
  // the preview is recoloured with the tables of all four channels.
  RebuildCurve();
  changed();
  Invalidate();
}

void TVXColorCurve::ResetAllCurves() {
  fSelected = -1;
  for (ChannelCurve& c : fCurves) resetChannel(c);
  RebuildCurve();
  changed();
  Invalidate();
}

bool TVXColorCurve::CurveSpecified() const {
  for (const ChannelCurve& c : fCurves)
    if (c.Count > 2 || c.Points[0].Y != 0 || c.Points[1].Y != 255) return true;
  return false;
}

// Takes over the first Channels curves, which the caller must have checked, and leaves the others
// as they are. It does not call changed().
void TVXColorCurve::commitCurves(const std::array<ChannelCurve, 4>& Curves, int32_t Channels) {
  for (int32_t ch = 0; ch < Channels; ++ch) {
    fCurves[size_t(ch)] = Curves[size_t(ch)];
    // Every replaced channel needs its table built here: RebuildCurve builds only the shown one,
    // while ApplyCurve reads all four.
    buildTable(fCurves[size_t(ch)]);
  }
  fSelected = -1;
  RebuildCurve();
  Invalidate();
}

// ---- curve text -------------------------------------------------------------

std::string TVXColorCurve::WriteCurveToStr() const {
  // Channels are joined by bars in the order combined, red, green, blue, and points are written as
  // X,Y. A neutral channel reads "0,0,255,255".
  std::string out;
  for (size_t ch = 0; ch < 4; ++ch) {
    if (ch > 0) out += '|';
    const ChannelCurve& c = fCurves[ch];
    for (int32_t i = 0; i < c.Count; ++i) {
      if (i > 0) out += ',';
      out += std::to_string(c.Points[size_t(i)].X) + ',' + std::to_string(c.Points[size_t(i)].Y);
    }
  }
  return out;
}

void TVXColorCurve::ReadCurveFromStr(const std::string& s) {
  // Everything is read and checked before any curve changes, so a bad text
  // leaves all four curves as they were.
  const std::vector<std::string> channels = ccurveLines(Trim(ccurveReplace(s, '|')));
  // Fewer than four channels are fine; those not given keep their curves. An empty text has no
  // channels, so it replaces nothing and only clears the selection.
  if (channels.size() > 4) throw EVXException(kCcurveTextError);
  std::array<ChannelCurve, 4> curves = fCurves;
  for (size_t ch = 0; ch < channels.size(); ++ch) {
    // For example "0,0,128,200,255,255" gives six values and so three points.
    const std::vector<std::string> values = ccurveLines(Trim(ccurveReplace(channels[ch], ',')));
    // An odd last value is ignored.
    const size_t pairs = values.size() / 2;
    if (pairs < 2 || pairs > size_t(kMaxCurvePoints)) throw EVXException(kCcurveTextError);
    ChannelCurve& c = curves[ch];
    c.Count = int32_t(pairs);
    // Text that is no number becomes 0. In an X after the first point this breaks the rising order
    // and is rejected below; in a Y it passes as level 0.
    for (size_t i = 0; i < pairs; ++i)
      c.Points[i] = TPoint{StrToIntDef(Trim(values[2 * i]), 0), StrToIntDef(Trim(values[2 * i + 1]), 0)};
    if (!ccurvePointsSound(c.Points, c.Count)) throw EVXException(kCcurveTextError);
  }
  commitCurves(curves, int32_t(channels.size()));
}

// ---- curve file -------------------------------------------------------------

void TVXColorCurve::SaveCurveToStream(TStream* Stream) const {
  // Collected in memory first, so the stream gets the whole curve set in one write. Four neutral
  // curves give 54 bytes: a header of 4 and five curves of 10.
  std::vector<uint8_t> bytes;
  ccurvePutWord(bytes, kCcurveFileVersion);
  // Number of curves that follow: the four edited ones and the neutral one appended at the end.
  ccurvePutWord(bytes, 5);
  for (const ChannelCurve& c : fCurves) {
    ccurvePutWord(bytes, c.Count);
    for (int32_t i = 0; i < c.Count; ++i) {
      // The file holds the output level before the input level, the reverse of the text form. The
      // loader reads the pairs in the same order.
      ccurvePutWord(bytes, c.Points[size_t(i)].Y);
      ccurvePutWord(bytes, c.Points[size_t(i)].X);
    }
  }
  // A fifth, neutral curve, as curve files usually carry.
  for (int32_t w : {2, 0, 0, 255, 255}) ccurvePutWord(bytes, w);
  Stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TVXColorCurve::SaveCurveToFile(const std::string& ACVFilename) const {
  if (ACVFilename.empty()) return;
  TSaveFileStream stream(ACVFilename);
  SaveCurveToStream(&stream);
  // Reached only when the writing raised no exception.
  stream.Commit();
}

void TVXColorCurve::LoadCurveFromStream(TStream* Stream) {
  // The whole file is checked before anything changes: a damaged file
  // leaves the curves as they were.
  uint16_t version = 0;
  uint16_t curveCount = 0;
  if (!ccurveGetWord(Stream, version) || version != kCcurveFileVersion) throw EVXException(kCcurveFileError);
  // The count only has to be present. Four curves are read whatever it says, so the stream is left
  // standing before the fifth curve that SaveCurveToStream writes.
  if (!ccurveGetWord(Stream, curveCount)) throw EVXException(kCcurveFileError);
  std::array<ChannelCurve, 4> curves = fCurves;
  for (ChannelCurve& c : curves) {
    uint16_t count = 0;
    // The upper limit must be checked before the loop, which fills a fixed-size array of
    // kMaxCurvePoints entries.
    if (!ccurveGetWord(Stream, count) || count < 2 || count > kMaxCurvePoints) throw EVXException(kCcurveFileError);
    c.Count = count;
    for (int32_t i = 0; i < c.Count; ++i) {
      uint16_t out = 0;
      uint16_t in = 0;
      if (!ccurveGetWord(Stream, out) || !ccurveGetWord(Stream, in)) throw EVXException(kCcurveFileError);
      // Only the low byte of each level counts.
      c.Points[size_t(i)] = TPoint{in & 0xFF, out & 0xFF};
    }
    if (!ccurvePointsSound(c.Points, c.Count)) throw EVXException(kCcurveFileError);
  }
  // Sets CurveChanged and fires OnChange for the load, which commitCurves does not do.
  ResetAllCurves();
  commitCurves(curves, 4);
}

void TVXColorCurve::LoadCurveFromFile(const std::string& ACVFilename) {
  TFileStream stream(ACVFilename, fmOpenRead | fmShareDenyWrite);
  LoadCurveFromStream(&stream);
}

// ---- source, preview and histograms -------------------------------------------

void TVXColorCurve::AssignSource(TObject* Source) {
  fSource->Assign(Source);
  // The histograms and the tables work on 24-bit pixels; a source that
  // cannot be converted is left empty.
  if (!fSource->IsEmpty() && fSource->PixelFormat() != vx24RGB && !fSource->SetPixelFormat(vx24RGB))
    fSource->FreeImage(true);
  // A new source counts as unedited, although the curves themselves are kept. Both ready flags
  // must be cleared before Update, which redoes only what is not ready.
  CurveChanged = false;
  fPreviewReady = false;
  fHistogramsReady = false;
  Update();
}

void TVXColorCurve::Clear() {
  fSource->FreeImage(true);
  // Zeroed by hand, because CalcHistograms returns at once for an empty source and would leave the
  // old counts. A maximum of 0 also stops DrawBackground from drawing a histogram.
  for (auto& h : fHistograms) h.fill(0);
  fHistogramMax.fill(0);
  CurveChanged = false;
  fPreviewReady = false;
  fHistogramsReady = false;
  Update();
}

// Recolours Bitmap in place; an empty one first receives a copy of the source. Images that are not
// 24-bit are left unchanged.
void TVXColorCurve::ApplyCurve(TVXBitmap* Bitmap) {
  if (Bitmap == nullptr) return;
  if (Bitmap->IsEmpty()) Bitmap->Assign(fSource.get());
  if (Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const auto& rgb = fCurves[vxccRGB].LUT;
  std::array<uint8_t, 256> red{}, green{}, blue{};
  for (size_t i = 0; i < 256; ++i) {
    // Two tables are folded into one lookup per pixel, the channel's own curve first and the
    // combined curve on its result. If red maps 100 to 120 and the combined curve maps 120 to 140,
    // red[100] is 140.
    red[i] = rgb[fCurves[vxccRed].LUT[i]];
    green[i] = rgb[fCurves[vxccGreen].LUT[i]];
    blue[i] = rgb[fCurves[vxccBlue].LUT[i]];
  }
  const int32_t w = Bitmap->Width();
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    PRGB px = Bitmap->GetPPixels_vx24RGB(0, y);
    for (int32_t x = 0; x < w; ++x) {
      px[x].r = red[px[x].r];
      px[x].g = green[px[x].g];
      px[x].b = blue[px[x].b];
    }
  }
}

void TVXColorCurve::CalcHistograms() {
  if (fSource->IsEmpty()) return;
  // The preview copy is often smaller and so quicker to count. It never has the curves applied, so
  // the histogram shows the levels that go into a curve.
  TVXBitmap* from = fPreviewReady ? fPreview.get() : fSource.get();
  for (auto& h : fHistograms) h.fill(0);
  if (from->PixelFormat() == vx24RGB) {
    // The channels through the histogram core; the combined channel is the
    // plain mean of the three, which the core's weighted gray is not.
    TVXHistogram hist;
    VXCalcHistogram(from, 0, 0, from->Width(), from->Height(), nullptr,
                    TVXHistogramContent{vxhcRed, vxhcGreen, vxhcBlue}, hist);
    for (size_t i = 0; i < 256 && i < hist.size(); ++i) {
      // The counts are 64 bits wide in the core and 32 here, so they stop at the largest value
      // instead of wrapping to a small one.
      fHistograms[1][i] = uint32_t(std::min<uint64_t>(hist[i].R, UINT32_MAX));
      fHistograms[2][i] = uint32_t(std::min<uint64_t>(hist[i].G, UINT32_MAX));
      fHistograms[3][i] = uint32_t(std::min<uint64_t>(hist[i].B, UINT32_MAX));
    }
    for (int32_t y = 0; y < from->Height(); ++y) {
      const PRGB px = from->GetPPixels_vx24RGB(0, y);
      for (int32_t x = 0; x < from->Width(); ++x) {
        // The sum is an int, so three bytes cannot overflow it: 10, 20 and 33 count at level 21.
        uint32_t& slot = fHistograms[0][size_t((px[x].r + px[x].g + px[x].b) / 3)];
        if (slot != UINT32_MAX) ++slot;
      }
    }
  }
  for (size_t k = 0; k < 4; ++k) fHistogramMax[k] = *std::max_element(fHistograms[k].begin(), fHistograms[k].end());
  fHistogramsReady = true;
}

void TVXColorCurve::PreparePreview() {
  // Not from inside the viewer's own Update (a handler it reached): its
  // image is not replaced under it. The copy stays not ready, so the next
  // Update of the editor makes it.
  if (fSource->IsEmpty() || fPreviewView == nullptr || fPreviewView->InsideUpdate()) return;
  int32_t w = fSource->Width();
  int32_t h = fSource->Height();
  const int32_t vw = fPreviewView->Width();
  const int32_t vh = fPreviewView->Height();
  // The source keeps its size when it is smaller than the viewer both ways, as 200 by 100 is in
  // 400 by 300. Otherwise it is fitted to the viewer.
  if (!fPreviewFullSize && !(w < vw && h < vh)) {
    const TSize fit = VXFittedSize(w, h, vw, vh, false, false);
    // A very long, thin image could otherwise be fitted to a height or width of 0.
    w = std::max(1, fit.cx);
    h = std::max(1, fit.cy);
  }
  fPreview->Assign(fSource.get());
  if (w != fPreview->Width() || h != fPreview->Height())
    fPreview->Resample(w, h, fPreviewView->ZoomFilter(), true, false);
  // The viewer gets its own copy; fPreview stays without curves as the starting point for every
  // later recolouring.
  fPreviewView->GetVXBitmap()->Assign(fPreview.get());
  fPreviewView->Update();
  fPreviewReady = true;
}

void TVXColorCurve::previewResized(TObject*) {
  if (fPreviewFullSize) return;
  fPreviewReady = false;
  PreparePreview();
}

// Moves the editor to another viewer, or to none with nullptr. It occupies the viewer's OnResize,
// so a handler set there before is replaced.
void TVXColorCurve::SetPreviewVarnexaView(TVarnexaView* Value) {
  if (fPreviewView != nullptr && fPreviewView != Value) {
    fPreviewView->RemoveFreeNotification(this);
    fPreviewView->OnResize = nullptr;
  }
  fPreviewView = Value;
  if (fPreviewView != nullptr) {
    fPreviewView->OnResize = [this](TObject* Sender) { previewResized(Sender); };
    // Asks to be told when the viewer is destroyed; Notification then drops the pointer.
    fPreviewView->FreeNotification(this);
  }
  Update();
}

void TVXColorCurve::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fPreviewView) {
    fPreviewView = nullptr;
    fPreviewReady = false;
  }
}

void TVXColorCurve::SetPreviewFullSize(bool Value) {
  if (Value == fPreviewFullSize) return;
  fPreviewFullSize = Value;
  fPreviewReady = false;
  PreparePreview();
}

// ---- properties -------------------------------------------------------------

void TVXColorCurve::SetChannel(TVXCurveChannel Value) {
  // A value past the last channel must be refused here, because fChannel is used elsewhere as an
  // array index without a mask.
  if (Value == fChannel || Value > vxccBlue) return;
  fChannel = Value;
  // The selection is an index into the old channel's points and means nothing in the new one.
  fSelected = -1;
  Update();
}

void TVXColorCurve::SetMargin(int32_t Value) {
  if (Value == fMargin || Value < 0) return;
  fMargin = Value;
  Update();
}

void TVXColorCurve::SetDisplayOptions(TVXCurveDisplayOptions Value) {
  if (Value == fDisplayOptions) return;
  fDisplayOptions = Value;
  Update();
}

void TVXColorCurve::SetParentColor(bool Value) {
  if (Value == fParentColor) return;
  fParentColor = Value;
  // The toolkit's windows have no transparent style to be made again with:
  // the background drawing alone decides what lies outside the plot.
  Update();
}

void TVXColorCurve::SetColor(TColor Value) {
  if (Value == TControl::Color()) return;
  TControl::SetColor(Value);
  if (ComponentState().Contains(csDesigning)) Update();
}

// ---- drawing ----------------------------------------------------------------

int32_t TVXColorCurve::curveToScreenX(int32_t x) const {
  // Levels 0..255 are spread over the plot inside the margin and a one-pixel frame. With a width
  // of 272 and a margin of 8, level 0 falls on 9 and level 255 on 263.
  const int32_t m = fMargin;
  return std::clamp(int32_t(Round(double(x) * (Width() - 2 * (m + 1)) / 255.0)) + m + 1, 0, Width());
}

int32_t TVXColorCurve::curveToScreenY(int32_t y) const {
  // Screen Y grows downwards, so the level is flipped: 255 is at the top of the plot.
  const int32_t m = fMargin;
  return std::clamp(int32_t(Round(double(255 - y) * (Height() - 2 * (m + 1)) / 255.0)) + m + 1, 0, Height());
}

int32_t TVXColorCurve::screenToCurveX(int32_t sx) const {
  const double span = (Width() - 2.0 * (fMargin + 1)) / 255.0;
  // A margin that leaves no room for the plot makes the span zero or negative. Level 0 is returned
  // instead of dividing by it.
  if (span <= 0) return 0;
  return int32_t(std::clamp<int64_t>(Round((sx - fMargin - 1) / span), 0, 255));
}

int32_t TVXColorCurve::screenToCurveY(int32_t sy) const {
  const double span = (Height() - 2.0 * (fMargin + 1)) / 255.0;
  if (span <= 0) return 0;
  return int32_t(std::clamp<int64_t>(255 - Round((sy - fMargin - 1) / span), 0, 255));
}

void TVXColorCurve::recreateBuffers() {
  const int32_t w = std::max(1, Width());
  const int32_t h = std::max(1, Height());
  fBackground->SetPixelFormat(pf24bit);
  fBackground->SetSize(w, h);
  fPicture->SetPixelFormat(pf24bit);
  fPicture->SetSize(w, h);
  // Resizing makes the old picture useless, so Paint has to rebuild it before copying it.
  fPictureReady = false;
}

// Draws what lies under the curve into its own buffer: fills, histogram, guidelines, diagonal and
// frames. Moving a point then needs only a copy of this buffer, not a new histogram drawing.
void TVXColorCurve::DrawBackground() {
  if (fBackground->Width() != std::max(1, Width()) || fBackground->Height() != std::max(1, Height()))
    recreateBuffers();
  const bool enabled = Enabled();
  const int32_t w = Width();
  const int32_t h = Height();
  const int32_t m = fMargin;
  TCanvas* gdi = fBackground->Canvas();
  gdi->Brush()->SetStyle(bsSolid);
  const TRect plot{m, m, w - m, h - m};
  if (!fParentColor) {
    gdi->Brush()->SetColor(enabled ? TControl::Color() : clBtnFace);
    gdi->FillRect(TRect{0, 0, w, h});
  } else {
    // The toolkit's windows are not transparent: the parent's colour stands
    // in for what would show through.
    gdi->Brush()->SetColor(Parent() != nullptr ? Parent()->Color() : TControl::Color());
    gdi->FillRect(TRect{0, 0, w, h});
  }
  if (fParentColor || (m > 0 && TControl::Color() != fBackgroundColor)) {
    gdi->Brush()->SetColor(enabled ? fBackgroundColor : clBtnFace);
    gdi->FillRect(plot);
  }

  TVXCanvas vx(gdi, true, true);
  vx.Pen()->SetWidth(1.0f);
  vx.Pen()->SetStyle(psSolid);
  vx.Brush()->SetStyle(bsClear);
  const size_t ch = size_t(fChannel);
  // The test for a positive maximum also protects the division by it below.
  if (fDisplayOptions.Contains(coHistogram) && fHistogramMax[ch] > 0) {
    static constexpr TColor kTints[4] = {0xC0C0C0, 0xBEBEFF, 0xBEDCBE, 0xFFDCBE};
    const TColor c = enabled ? kTints[ch] : clGray;
    const TColor fill = VXAverageColor(c, fBackgroundColor);
    // Level reached by the tallest bar. A histogram height of 80 gives 204, and a count of half
    // the maximum then reaches 102.
    const int32_t top = MulDiv(255, fHistogramHeight, 100);
    std::vector<TPoint> outline;
    // Goes by screen column, not by level, so a plot wider than 256 pixels has no gaps between the
    // bars.
    for (int32_t sx = m + 2; sx <= w - m - 1; ++sx) {
      const uint32_t count = fHistograms[ch][size_t(screenToCurveX(sx))];
      const auto level = int32_t(int64_t(count) * top / fHistogramMax[ch]);
      const int32_t sy = curveToScreenY(level);
      vx.Pen()->SetColor(fill);
      vx.MoveTo(sx, curveToScreenY(0));
      vx.LineTo(sx, sy);
      outline.push_back(TPoint{sx, sy});
    }
    vx.Pen()->SetColor(c);
    if (outline.size() >= 2) vx.Polyline(outline);
  }
  if (enabled && fDisplayOptions.Contains(coGuidelines)) {
    vx.Pen()->SetColor(fGuidelineColor);
    vx.Pen()->SetStyle(psDot);
    for (int32_t i = 1; i <= 3; ++i) {
      // Quarter lines at the levels 64, 128 and 191.
      const auto level = int32_t(Round(i * 255.0 / 4));
      vx.MoveTo(m + 1, curveToScreenY(level));
      vx.LineTo(w - m - 1, curveToScreenY(level));
      vx.MoveTo(curveToScreenX(level), m + 1);
      vx.LineTo(curveToScreenX(level), h - m - 1);
    }
    vx.Pen()->SetStyle(psSolid);
  }
  if (enabled && fDisplayOptions.Contains(coDiagonal)) {
    vx.Pen()->SetColor(fGuidelineColor);
    vx.MoveTo(m + 1, h - m - 2);
    vx.LineTo(w - m - 1, m);
  }
  vx.Brush()->SetStyle(bsClear);
  if (fDisplayOptions.Contains(coBorder) && m > 0) {
    vx.Pen()->SetColor(enabled ? fBorderColor : cl3DDkShadow);
    vx.Rectangle(0, 0, w, h);
  }
  if (fDisplayOptions.Contains(coFrame)) {
    vx.Pen()->SetColor(enabled ? fFrameColor : cl3DDkShadow);
    vx.Rectangle(m, m, w - m, h - m);
  }
}

// Draws the shown channel's curve and points over a copy of the background, refreshes its table
// and recolours the preview. This is also where a dragged point takes effect, since MouseMove
// changes only the point itself.
void TVXColorCurve::RebuildCurve() {
  if (fBackground->Width() != std::max(1, Width()) || fBackground->Height() != std::max(1, Height())) {
    recreateBuffers();
    DrawBackground();
  }
  fPictureReady = true;
  ChannelCurve& c = fCurves[fChannel];
  ComputeSpline(c);
  fPicture->Canvas()->Draw(0, 0, fBackground.get());
  TVXCanvas vx(fPicture->Canvas(), true, true);
  vx.Pen()->SetStyle(psSolid);
  vx.Pen()->SetWidth(1.0f);
  vx.Pen()->SetColor(Enabled() ? fCurveColor : cl3DDkShadow);

  // The polyline keeps one point per run of nearly equal steps: a straight
  // stretch of the curve becomes one segment.
  std::vector<TPoint> line;
  auto add = [&](int32_t cx, int32_t cy) {
    const TPoint p{curveToScreenX(cx), curveToScreenY(cy)};
    const size_t n = line.size();
    if (cx != 255 && n >= 2) {
      const TPoint last = line[n - 1];
      const int32_t px = last.X - line[n - 2].X, py = last.Y - line[n - 2].Y;
      const int32_t nx = p.X - last.X, ny = p.Y - last.Y;
      // The last point is replaced when the new step differs from the stored one by at most 2
      // pixels each way, or when both run in the same direction. The cross product tests the
      // direction without dividing, so steps of zero width are no problem. Input level 255 skips
      // this test and is always added, so the line reaches its end.
      if (p == last || (std::abs(nx - px) <= 2 && std::abs(ny - py) <= 2) ||
          int64_t(nx) * py == int64_t(ny) * px) {
        line[n - 1] = p;
        return;
      }
    }
    line.push_back(p);
  };
  const int32_t n = c.Count;
  auto level = [](float v) { return int32_t(std::clamp<int64_t>(Trunc(double(v)), 0, 255)); };
  if (n >= 2) {
    // Draws the level stretch before the first point, matching what the table holds there.
    if (c.Points[0].X > 0) add(0, c.Points[0].Y);
    add(c.Points[0].X, c.Points[0].Y);
    for (int32_t i = 0; i < n - 1; ++i)
      for (int32_t x = c.Points[size_t(i)].X; x <= c.Points[size_t(i + 1)].X; ++x) {
        const int32_t y = level(SplineValue(c, i, float(x)));
        c.LUT[size_t(x)] = uint8_t(y);
        add(x, y);
      }
    if (c.Points[size_t(n - 1)].X < 255) add(255, c.Points[size_t(n - 1)].Y);
  }
  if (line.size() >= 2) vx.Polyline(line);

  if (Enabled()) {
    vx.Pen()->SetColor(fPointColor);
    if (fPointFill == clNone) {
      vx.Brush()->SetStyle(bsClear);
    } else {
      vx.Brush()->SetStyle(bsSolid);
      vx.Brush()->SetColor(fPointFill);
    }
    // A size of 7 gives 3, so the marker runs from px - 3 to px + 4, which is 7 wide.
    const int32_t s = fPointSize / 2;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t px = curveToScreenX(c.Points[size_t(i)].X);
      const int32_t py = curveToScreenY(c.Points[size_t(i)].Y);
      if (fPointShape == vxpsCircle)
        vx.Ellipse(px - s, py - s, px + s + 1, py + s + 1);
      else
        vx.Rectangle(px - s, py - s, px + s + 1, py + s + 1);
    }
  }
  // The table's ends, left and right of the outer points.
  buildTable(c);

  if (fPreviewView != nullptr && fPreviewReady) {
    // Painting is held back so that the viewer does not show the image without curves between the
    // two steps. Each time starts from the clean copy, as applying the curves to the previous
    // result would add them up.
    fPreviewView->LockPaint();
    fPreviewView->GetVXBitmap()->Assign(fPreview.get());
    ApplyCurve(fPreviewView->GetVXBitmap());
    fPreviewView->UnlockPaint();
  }
}

void TVXColorCurve::DrawSight() {
  const int32_t m = fMargin;
  const int32_t x = fMouse.X;
  const int32_t y = fMouse.Y;
  // Nothing is drawn outside the plot. After the mouse has left, fMouse is -1,-1, which fails this
  // test for every margin.
  if (!(m < x && x <= Width() - m && m < y && y <= Height() - m)) return;
  // Drawn on the control itself and not into fPicture, so the next Paint removes the old cross by
  // copying the picture.
  TCanvas* c = Canvas();
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(fSightColor);
  c->MoveTo(m + 1, y);
  c->LineTo(Width() - m, y);
  c->MoveTo(x, m + 1);
  c->LineTo(x, Height() - m);
}

void TVXColorCurve::Update() {
  TCustomControl::Update();
  // The order counts: the histograms may be taken from the preview copy, the background draws the
  // histograms, and RebuildCurve copies the background and recolours the preview.
  if (!fPreviewReady) PreparePreview();
  if (!fHistogramsReady) CalcHistograms();
  DrawBackground();
  RebuildCurve();
  Invalidate();
}

void TVXColorCurve::Paint() {
  // Curve changes that only cleared the flag are worked out here, so several mouse moves between
  // two paints cost one rebuild.
  if (!fPictureReady) RebuildCurve();
  Canvas()->Draw(0, 0, fPicture.get());
  if (Enabled() && fDisplayOptions.Contains(coCursorSight)) DrawSight();
}

void TVXColorCurve::Resize() {
  TCustomControl::Resize();
  Update();
}

void TVXColorCurve::EnabledChanged() {
  TCustomControl::EnabledChanged();
  Update();
}

// ---- mouse ------------------------------------------------------------------

void TVXColorCurve::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  fMouse = TPoint{X, Y};
  const int32_t cx = screenToCurveX(X);
  const int32_t cy = screenToCurveY(Y);
  fSelected = -1;
  const ChannelCurve& c = fCurves[fChannel];
  // The distance is measured in levels, not pixels: a point size of 7 catches clicks up to 4
  // levels away. The first point within reach wins.
  const int32_t reach = fPointSize / 2 + 1;
  for (int32_t i = 0; i < c.Count; ++i) {
    const TPoint p = c.Points[size_t(i)];
    if (std::abs(p.X - cx) <= reach && std::abs(p.Y - cy) <= reach) {
      fSelected = i;
      if (OnCurveEdit) OnCurveEdit(this, ctPointSelected, i);
      break;
    }
  }
  if (Button == mbLeft && fSelected < 0 && EditingOptions.Contains(cePointAddition)) {
    // The new point stays selected, so holding the button down drags it straight on.
    fSelected = AddCurvePoint(TPoint{cx, cy});
    if (OnCurveEdit) OnCurveEdit(this, ctPointAdded, fSelected);
  } else if (Button == mbRight && fSelected >= 0 && EditingOptions.Contains(cePointRemoval)) {
    // Kept in a local because DeleteCurvePoint resets fSelected.
    const int32_t idx = fSelected;
    DeleteCurvePoint(idx);
    if (OnCurveEdit) OnCurveEdit(this, ctPointRemoved, idx);
  }
}

void TVXColorCurve::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  fMouse = TPoint{X, Y};
  ChannelCurve& c = fCurves[fChannel];
  const bool adjust = EditingOptions.Contains(cePointAdjustment);
  const bool movement = EditingOptions.Contains(cePointMovement);
  if (Shift.Contains(ssLeft) && fSelected >= 0 && fSelected < c.Count && (adjust || movement)) {
    TPoint& p = c.Points[size_t(fSelected)];
    int32_t nx = screenToCurveX(X);
    const int32_t ny = screenToCurveY(Y);
    if (c.Count >= 2) {
      // A point must stay strictly between its neighbours, since equal X values would give a zero
      // width in the spline. With neighbours at 100 and 140, a mouse at 145 leaves X as it was
      // while Y can still follow. The outer points are bounded on one side only.
      const bool aboveLeft = fSelected == 0 || nx > c.Points[size_t(fSelected - 1)].X;
      const bool belowRight = fSelected == c.Count - 1 || nx < c.Points[size_t(fSelected + 1)].X;
      if (!aboveLeft || !belowRight) nx = p.X;
    }
    if (movement) p.X = nx;
    if (adjust) p.Y = ny;
    if (OnCurveEdit) OnCurveEdit(this, ctPointMoved, fSelected);
    changed();
    fPictureReady = false;
    Invalidate();
  } else if (fDisplayOptions.Contains(coCursorSight)) {
    Invalidate();
  }
}

void TVXColorCurve::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // Brings the table and the preview up to date at once, without waiting for the next paint.
  RebuildCurve();
  Invalidate();
}

void TVXColorCurve::WndProc(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    // The picture covers the whole control; nothing is erased first.
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_MOUSELEAVE) {
    // A position outside every plot, so the sight disappears. The message still goes on to the
    // base class, unlike the erase message above.
    fMouse = TPoint{-1, -1};
    if (fDisplayOptions.Contains(coCursorSight)) Invalidate();
  }
  TCustomControl::WndProc(Message);
}

}  // namespace varnexa
