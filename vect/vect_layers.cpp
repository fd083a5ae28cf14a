// TVarnexaVect's conversion between its objects and the layers of a
// single-image viewer: every object kind has one layer kind that stands for
// it, and the properties are carried over one by one in both directions.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/plane_geometry.h"
#include "foundation/vxsettings.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtl_math.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// The layer kind that stands for an object kind; false for the kinds that
// have none (no-kind and user-defined objects).
bool layerConvLayerKind(TVXVObjectKind Kind, TVXLayerKind& LayerKind) noexcept {
  switch (Kind) {
    case vxkLINE:
    case vxkRULER:
    case vxkLINELABEL: LayerKind = vxlkLine; return true;
    case vxkBOX:
    case vxkELLIPSE: LayerKind = vxlkShape; return true;
    case vxkARC:
    case vxkPOLYLINE: LayerKind = vxlkPolyline; return true;
    case vxkBITMAP: LayerKind = vxlkImage; return true;
    case vxkTEXT:
    case vxkMEMO: LayerKind = vxlkText; return true;
    case vxkANGLE: LayerKind = vxlkAngle; return true;
    default: return false;
  }
}

// The object kind a layer becomes; false for the layers that are left out.
bool layerConvObjectKind(TVXLayer* Layer, bool IncludeImageLayers, TVXVObjectKind& Kind) {
  switch (Layer->Kind()) {
    case vxlkImage:
      Kind = vxkBITMAP;
      return IncludeImageLayers;
    case vxlkShape: {
      const TVXShape shape = static_cast<TVXShapeLayer*>(Layer)->Shape();
      if (shape != vxsEllipse && shape != vxsRectangle && shape != vxsRoundRect) return false;
      Kind = shape == vxsEllipse ? vxkELLIPSE : vxkBOX;
      return true;
    }
    case vxlkLine: {
      auto* line = static_cast<TVXLineLayer*>(Layer);
      const TVXLineLabelPos pos = line->LabelPosition();
      if (line->IsRuler() && (pos == vxlpAbove || pos == vxlpBelow))
        Kind = vxkRULER;
      else if (!line->LabelText().empty() && pos != vxlpHide)
        Kind = vxkLINELABEL;
      else
        Kind = vxkLINE;
      return true;
    }
    case vxlkPolyline: Kind = vxkPOLYLINE; return true;
    case vxlkText: Kind = vxkTEXT; return true;
    case vxlkAngle: Kind = vxkANGLE; return true;
  }
  return false;
}

TColor layersColourOrNone(bool Clear, TColor Colour) noexcept { return Clear ? clNone : Colour; }

std::string layersFaceNameOf(const LOGFONT& Font) {
  return std::string(Font.lfFaceName, strnlen(Font.lfFaceName, LF_FACESIZE));
}

TFontStyles layersStylesOf(const LOGFONT& Font) {
  TFontStyles styles;
  if (Font.lfWeight >= 700) styles.Include(fsBold);
  if (Font.lfItalic != 0) styles.Include(fsItalic);
  if (Font.lfUnderline != 0) styles.Include(fsUnderline);
  if (Font.lfStrikeOut != 0) styles.Include(fsStrikeOut);
  return styles;
}

// A layer font from an object's font: the face, the height (or, for angle
// labels, a size of at least 3 points) when it is not 0, the styles and the
// colour. Starts from the layer's own font, so what the object does not say
// stays the layer's.
void layersFontFromObject(const LOGFONT& Source, TColor Colour, bool HeightAsSize, TFont* LayerFont, TFont& Result) {
  Result.Assign(LayerFont);
  Result.SetName(layersFaceNameOf(Source));
  if (Source.lfHeight != 0) {
    if (HeightAsSize) {
      const int64_t size = std::max<int64_t>(3, std::llabs(int64_t{Source.lfHeight}));
      Result.SetSize(static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max())));
    } else {
      Result.SetHeight(Source.lfHeight);
    }
  }
  Result.SetStyle(layersStylesOf(Source));
  Result.SetColor(Colour);
}

// An object's font from a layer font: face (cut at a character boundary to
// fit the record), styles (bold is weight 700, otherwise 400) and height.
void layerConvObjectFont(TFont* Source, LOGFONT& Font) {
  const std::string& face = Source->Name();
  size_t n = std::min(face.size(), size_t(LF_FACESIZE - 1));
  while (n > 0 && n < face.size() && (uint8_t(face[n]) & 0xC0) == 0x80) --n;
  std::memset(Font.lfFaceName, 0, sizeof Font.lfFaceName);
  std::memcpy(Font.lfFaceName, face.data(), n);
  const TFontStyles styles = Source->Style();
  Font.lfWeight = styles.Contains(fsBold) ? 700 : 400;
  Font.lfItalic = styles.Contains(fsItalic) ? 1 : 0;
  Font.lfUnderline = styles.Contains(fsUnderline) ? 1 : 0;
  Font.lfStrikeOut = styles.Contains(fsStrikeOut) ? 1 : 0;
  Font.lfHeight = Source->Height();
}

// Object texts keep line feeds only.
std::u16string layerConvObjectText(const std::string& Text) {
  std::u16string text = Utf8ToUtf16(Text);
  text.erase(std::remove(text.begin(), text.end(), u'\r'), text.end());
  return text;
}

// One polyline point in the 0..1000 range of its base box; a base of no
// extent on an axis puts every point at 0 there.
int32_t layersRangeOf(int32_t P, int32_t Base1, int32_t Base2) {
  const int64_t extent = int64_t{Base2} - Base1;
  if (extent == 0) return 0;
  const double v = (double(P) - Base1) / double(extent) * 1000.0;
  return static_cast<int32_t>(std::clamp<int64_t>(Round(v), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t layersClampToInt(double V) {
  if (!(V > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (!(V < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Round(V));
}

// The point appended to a polyline record, as the store adds points: equal
// to the last one it is dropped; the rectangle grows to take it in and the
// base box follows the rectangle.
void layerConvAddPolylinePoint(TVXVObject& Obj, int32_t X, int32_t Y) {
  const int32_t count = std::clamp<int32_t>(Obj.PolyPointsCount, 0, static_cast<int32_t>(Obj.PolyPoints.size()));
  if (count > 0 && Obj.PolyPoints[size_t(count) - 1] == TPoint{X, Y}) return;
  if (count + 1 > Obj.PolyPointsAllocated) Obj.PolyPointsAllocated = (count + 1) * 2;
  Obj.PolyPoints.resize(size_t(count));
  Obj.PolyPoints.push_back(TPoint{X, Y});
  Obj.PolyPointsCount = count + 1;
  Obj.x1 = std::min(Obj.x1, X);
  Obj.y1 = std::min(Obj.y1, Y);
  Obj.x2 = std::max(Obj.x2, X);
  Obj.y2 = std::max(Obj.y2, Y);
  Obj.PolyBaseX1 = Obj.x1;
  Obj.PolyBaseY1 = Obj.y1;
  Obj.PolyBaseX2 = Obj.x2;
  Obj.PolyBaseY2 = Obj.y2;
}

// The three points of an angle record, with the rectangle round the vertex.
void layerConvSetAnglePoints(TVXVObject& Obj, const std::array<TPoint, 3>& Points) {
  for (size_t i = 0; i < 3; ++i) Obj.AnglePoints[i] = Points[i];
  const TPoint v = Points[1];
  const int64_t hw = std::llabs(int64_t{v.X} - std::max(Points[0].X, Points[2].X));
  const int64_t hh = std::llabs(int64_t{v.Y} - std::max(Points[0].Y, Points[2].Y));
  auto clampInt = [](int64_t x) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  Obj.x1 = clampInt(v.X - hw);
  Obj.y1 = clampInt(v.Y - hh);
  Obj.x2 = clampInt(v.X + hw);
  Obj.y2 = clampInt(v.Y + hh);
}

}  // namespace

// ---- objects to layers -------------------------------------------------------------

void TVarnexaVect::copyObjectsToLayers(TVarnexaView* Dest) {
  Dest->LockUpdate();
  try {
    for (int32_t h : fObj) objectToLayer(fObjHeap[static_cast<size_t>(h)], Dest);
  } catch (...) {
    Dest->UnlockUpdate();
    throw;
  }
  Dest->UnlockUpdate();
  Dest->Update();
}

void TVarnexaVect::objectToLayer(const TVXVObject& Obj, TVarnexaView* Dest) {
  TVXLayerKind kind = vxlkImage;
  if (!layerConvLayerKind(Obj.Kind, kind)) return;
  const int32_t index = Dest->LayersAddEx(kind, 0, 0, 0, 0, nullptr, true, false, false, true);
  TVXLayer* layer = Dest->GetLayer(index);

  // The box in bitmap pixels: the corners, widened for texts, memos,
  // rulers, angles and line labels by the extent their drawing measures.
  TVXVObject measured = Obj;
  const TRect drawn = measureObjectBox(measured, ObjDrawMapping{1, false});
  const int64_t left = drawn.Left, right = drawn.Right;
  const int64_t top = drawn.Top, bottom = drawn.Bottom;
  const auto boxWidth = static_cast<int32_t>(std::min<int64_t>(right - left + 1, std::numeric_limits<int32_t>::max()));
  const auto boxHeight = static_cast<int32_t>(std::min<int64_t>(bottom - top + 1, std::numeric_limits<int32_t>::max()));
  layer->SetWidth(boxWidth);
  layer->SetHeight(boxHeight);
  layer->SetPosX(static_cast<int32_t>(left));
  layer->SetPosY(static_cast<int32_t>(top));

  layer->SetVisible(Obj.Style.Contains(vxvsVisible));
  layer->SetSelectable(Obj.Style.Contains(vxvsSelectable));
  layer->SetTransparency(Obj.Transparency);
  layer->SetLocked(!(Obj.Style.Contains(vxvsMoveable) && Obj.Style.Contains(vxvsSizeable)));
  layer->SetOperation(Obj.BlendOperation);
  layer->SetUserDataLen(0);
  layer->SetName(Obj.Name.value_or(std::string()));
  layer->SetGroupIndex(Obj.GroupIndex);
  layer->SetAspectRatioLocked(Obj.AspectRatio);
  layer->SetTag(Obj.ID);
  if (Obj.Kind != vxkMEMO) layer->SetBorderColor(layersColourOrNone(Obj.PenStyle == psClear, Obj.PenColor));
  layer->SetBorderWidth(Obj.PenWidth);
  layer->SetFillColor(layersColourOrNone(Obj.BrushStyle == bsClear, Obj.BrushColor));
  if (Obj.softShadow && layer->SoftShadow) layer->SoftShadow->Assign(*Obj.softShadow);

  const std::string text = Utf16ToUtf8(Obj.Text.value_or(std::u16string()));
  switch (kind) {
    case vxlkImage: {
      TVXBitmap* picture = Obj.BitmapIdx >= 0 && Obj.BitmapIdx < BitmapsCount()
                               ? fBitmaps[static_cast<size_t>(Obj.BitmapIdx)].fBitmap.get()
                               : nullptr;
      if (picture != nullptr) {
        layer->GetBitmap()->AssignEx(picture, true);
        layer->LayerChange(true);
      }
      layer->SetBorderWidth(Obj.BitmapBorder ? std::min(1, Obj.PenWidth) : 0);
      break;
    }
    case vxlkShape:
      static_cast<TVXShapeLayer*>(layer)->SetShape(Obj.Kind == vxkBOX ? vxsRectangle : vxsEllipse);
      break;
    case vxlkLine: {
      auto* line = static_cast<TVXLineLayer*>(layer);
      const bool ruler = Obj.Kind == vxkRULER;
      // The two end points are the line layer's geometry: the line runs from
      // (x1, y1), where the begin shape sits, to (x2, y2), whatever its
      // slant and length.
      line->SetPoints(double(Obj.x1), double(Obj.y1), double(Obj.x2), double(Obj.y2), vxpbBitmap, false, true);
      line->SetLabelFillColor(layersColourOrNone(Obj.LabelBrushStyle == bsClear, Obj.LabelBrushColor));
      switch (Obj.LabelBorder) {
        case vxlNone: line->SetLabelBorderWidth(0); break;
        case vxlRectangle: line->SetLabelShape(vxsRectangle); break;
        case vxlRoundRect: line->SetLabelShape(vxsRoundRect); break;
        case vxlEllipse: line->SetLabelShape(vxsEllipse); break;
      }
      if (Obj.LogFont) {
        TFont font;
        layersFontFromObject(*Obj.LogFont, Obj.PenColor, false, line->LabelFont(), font);
        line->SetLabelFont(&font);
      }
      line->SetIsRuler(ruler);
      line->SetLabelText(text);
      line->SetLabelAlignment(Obj.TextAlign);
      if (Obj.Kind == vxkLINE)
        line->SetLabelPosition(vxlpHide);
      else if (ruler)
        line->SetLabelPosition(vxlpBelow);
      else
        line->SetLabelPosition(Obj.LabelPosition == vxlBegin ? vxlpAtStart : vxlpAtEnd);
      if (ruler) line->SetRulerUnits(Obj.RulerUnit);
      line->SetReadOnly(!Obj.TextEditable);
      line->SetStartShape(ruler ? vxesBar : Obj.BeginShape == vxsNone ? vxesNone : vxesArrow);
      line->SetEndShape(ruler ? vxesBar : Obj.EndShape == vxsNone ? vxesNone : vxesArrow);
      line->SetShapeSize(Obj.ShapeHeight);
      break;
    }
    case vxlkPolyline: {
      auto* poly = static_cast<TVXPolylineLayer*>(layer);
      poly->ClearAllPoints();
      // The box just set is the one the range points refer to: settled
      // now, it is not refitted to the points afterwards (a quarter arc
      // stays a quarter of the ellipse in the object's box).
      poly->Update();
      if (Obj.Kind == vxkARC) {
        const double a1 = VXRadToDeg(Obj.a1), a2 = VXRadToDeg(Obj.a2);
        double sweep = a1 + 360.0 - a2;
        if (sweep >= 360.0) sweep -= 360.0;
        // Equal start and end angles draw the whole ellipse.
        if (std::fabs(sweep) < 1e-9) sweep = 360.0;
        poly->SetPoints(-a1, sweep, 0);
      } else {
        const int32_t count =
            std::clamp<int32_t>(Obj.PolyPointsCount, 0, static_cast<int32_t>(Obj.PolyPoints.size()));
        for (int32_t i = 0; i < count; ++i) {
          const TPoint p = Obj.PolyPoints[static_cast<size_t>(i)];
          poly->AddPoint(layersRangeOf(p.X, Obj.PolyBaseX1, Obj.PolyBaseX2),
                         layersRangeOf(p.Y, Obj.PolyBaseY1, Obj.PolyBaseY2), vxpbRange, false);
        }
        poly->SetPolylineClosed(Obj.PolyClosed);
      }
      break;
    }
    case vxlkAngle: {
      auto* angle = static_cast<TVXAngleLayer*>(layer);
      const std::array<TPoint, 3> points{Obj.AnglePoints[0], Obj.AnglePoints[1], Obj.AnglePoints[2]};
      angle->SetPoints(points, vxpbBitmap);
      if (Obj.LogFont) {
        TFont font;
        layersFontFromObject(*Obj.LogFont, Obj.PenColor, true, angle->LabelFont(), font);
        angle->SetLabelFont(&font);
      }
      angle->SetLabelDecimalPlaces(FloatDigits());
      break;
    }
    case vxlkText: {
      auto* textLayer = static_cast<TVXTextLayer*>(layer);
      if (Obj.LogFont) {
        TFont font;
        layersFontFromObject(*Obj.LogFont, Obj.PenColor, false, textLayer->Font(), font);
        textLayer->SetFont(&font);
      }
      textLayer->SetText(text);
      textLayer->SetAutoSize(Obj.TextAutoSize);
      textLayer->SetReadOnly(!Obj.TextEditable);
      textLayer->SetAlignment(Obj.TextAlign);
      if (Obj.Kind == vxkMEMO)
        textLayer->SetBorderColor(layersColourOrNone(Obj.MemoBorderStyle == psClear, Obj.MemoBorderColor));
      textLayer->SetWidth(boxWidth);
      textLayer->SetHeight(boxHeight);
      textLayer->SizeToText(true);
      break;
    }
  }
}

// ---- layers to objects -------------------------------------------------------------

void TVarnexaVect::CopyAllLayersFrom(TVarnexaView* Src, bool IncludeLayer0, bool IncludeImageLayers) {
  if (Src == nullptr) return;
  LockUpdate();
  try {
    for (int32_t i = 0; i < Src->LayersCount(); ++i) {
      if (i == 0 && !IncludeLayer0) continue;
      TVXLayer* layer = Src->GetLayer(i);
      TVXVObjectKind kind = vxkNONE;
      if (!layerConvObjectKind(layer, IncludeImageLayers, kind)) continue;
      layerToObject(layer, kind);
    }
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
}

void TVarnexaVect::layerToObject(TVXLayer* Layer, TVXVObjectKind Kind) {
  // The box and the points of a layer in line before they are read.
  Layer->Update();
  const int32_t hobj = AddNewObject(false);
  SetObjKind(hobj, Kind);
  TVXVObject& obj = *GetObjRecord(hobj);

  // Geometry. A box object's x2 and y2 are its last pixels (the object is
  // |x2 - x1| + 1 wide), so the layer's box ends one pixel before
  // PosX + Width.
  switch (Layer->Kind()) {
    case vxlkLine: {
      auto* line = static_cast<TVXLineLayer*>(Layer);
      const TPoint p1 = line->LinePoint1(), p2 = line->LinePoint2();
      obj.x1 = p1.X;
      obj.y1 = p1.Y;
      obj.x2 = p2.X;
      obj.y2 = p2.Y;
      break;
    }
    case vxlkAngle: {
      std::array<TPoint, 3> points{};
      static_cast<TVXAngleLayer*>(Layer)->GetPointEx(points, vxpbBitmap);
      layerConvSetAnglePoints(obj, points);
      break;
    }
    default: {
      const int64_t x = Layer->PosX(), y = Layer->PosY();
      const int64_t w = std::max(Layer->Width(), 1), h = std::max(Layer->Height(), 1);
      obj.x1 = static_cast<int32_t>(x);
      obj.y1 = static_cast<int32_t>(y);
      obj.x2 = static_cast<int32_t>(std::min<int64_t>(x + w - 1, std::numeric_limits<int32_t>::max()));
      obj.y2 = static_cast<int32_t>(std::min<int64_t>(y + h - 1, std::numeric_limits<int32_t>::max()));
      break;
    }
  }

  TVXVStyle style;
  if (Layer->Visible()) style.Include(vxvsVisible);
  if (Layer->Selectable()) style.Include(vxvsSelectable);
  if (!Layer->Locked()) {
    style.Include(vxvsMoveable);
    style.Include(vxvsSizeable);
  }
  obj.Style = style;
  obj.Transparency = Layer->Transparency();
  obj.BlendOperation = Layer->Operation();
  obj.Name = Layer->Name();
  obj.GroupIndex = Layer->GroupIndex();
  obj.AspectRatio = Layer->AspectRatioLocked();
  obj.ID = Layer->Tag();
  const TColor border = Layer->BorderColor();
  if (border == clNone) {
    obj.PenStyle = psClear;
  } else {
    obj.PenStyle = psSolid;
    obj.PenColor = border;
  }
  obj.PenWidth = Layer->BorderWidth();
  const TColor fill = Layer->FillColor();
  if (fill == clNone) {
    obj.BrushStyle = bsClear;
  } else {
    obj.BrushStyle = bsSolid;
    obj.BrushColor = fill;
  }
  if (Layer->SoftShadow) {
    if (!obj.softShadow) obj.softShadow.emplace();
    obj.softShadow->Assign(*Layer->SoftShadow);
  }

  switch (Layer->Kind()) {
    case vxlkImage: {
      const bool framed = Layer->BorderWidth() != 0 && Layer->BorderColor() != clNone;
      obj.BitmapBorder = framed;
      if (framed) obj.PenWidth = Layer->BorderWidth();
      // The picture last: the record is not touched after it.
      SetObjBitmap(hobj, Layer->GetBitmap());
      break;
    }
    case vxlkShape: break;
    case vxlkLine: {
      auto* line = static_cast<TVXLineLayer*>(Layer);
      const TColor labelFill = line->LabelFillColor();
      if (labelFill == clNone) {
        obj.LabelBrushStyle = bsClear;
      } else {
        obj.LabelBrushStyle = bsSolid;
        obj.LabelBrushColor = labelFill;
      }
      if (line->LabelBorderWidth() == 0 || line->LabelBorderColor() == clNone) {
        obj.LabelBorder = vxlNone;
      } else {
        switch (line->LabelShape()) {
          case vxsEllipse: obj.LabelBorder = vxlEllipse; break;
          case vxsRectangle: obj.LabelBorder = vxlRectangle; break;
          case vxsRoundRect: obj.LabelBorder = vxlRoundRect; break;
          default: break;
        }
      }
      if (obj.LogFont) layerConvObjectFont(line->LabelFont(), *obj.LogFont);
      obj.Text = layerConvObjectText(line->LabelText());
      obj.TextAlign = line->LabelAlignment();
      if (Kind == vxkRULER) {
        obj.RulerType = vxrtQuoteCenter;
      } else if (line->LabelPosition() == vxlpAtStart) {
        obj.LabelPosition = vxlBegin;
      } else if (line->LabelPosition() == vxlpAtEnd) {
        obj.LabelPosition = vxlEnd;
      }
      obj.TextEditable = !line->ReadOnly();
      obj.BeginShape = line->StartShape() == vxesNone ? vxsNone : vxsOutArrow;
      obj.EndShape = line->EndShape() == vxesNone ? vxsNone : vxsOutArrow;
      obj.ShapeHeight = line->ShapeSize();
      if (Kind == vxkRULER) {
        obj.RulerUnit = line->RulerUnits();
        SetFloatDigits(VXGetGlobalSettings()->MeasureDecimalPlaces);
      }
      break;
    }
    case vxlkPolyline: {
      auto* poly = static_cast<TVXPolylineLayer*>(Layer);
      const double px = Layer->PosX(), py = Layer->PosY();
      const double w = Layer->Width(), h = Layer->Height();
      for (int32_t i = 0; i < poly->PointCount(); ++i) {
        const TDPoint p = poly->GetPointEx(i, vxpbRange);
        layerConvAddPolylinePoint(obj, layersClampToInt(p.X * w / 1000.0 + px), layersClampToInt(p.Y * h / 1000.0 + py));
      }
      obj.PolyClosed = poly->PolylineClosed();
      break;
    }
    case vxlkAngle: break;
    case vxlkText: {
      auto* textLayer = static_cast<TVXTextLayer*>(Layer);
      if (obj.LogFont) layerConvObjectFont(textLayer->Font(), *obj.LogFont);
      obj.PenColor = textLayer->Font()->Color();
      obj.Text = layerConvObjectText(textLayer->Text());
      obj.TextAutoSize = textLayer->AutoSize();
      obj.TextEditable = !textLayer->ReadOnly();
      obj.TextAlign = textLayer->Alignment();
      textLayer->SizeToText(true);
      break;
    }
  }
}

}  // namespace varnexa
