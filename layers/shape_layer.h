#pragma once
// TVXShapeLayer: one shape of the catalogue drawn in the layer's box with a
// border, a fill colour or gradient, rotation and opacity. It holds no
// pixels; the base class caches its rendering and its outline.

#include <cstdint>
#include <string>

#include "foundation/enumerations.h"
#include "layers/layer.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXShapeLayer : public TVXLayer {
public:
  // The settings' default layer shape in a 100 x 100 box, black border of
  // 1, red fill.
  explicit TVXShapeLayer(IVXLayerViewer* Owner);

  TVXShape Shape() const noexcept { return fState.Shape; }
  // Every assignment invalidates the rendering, also of the same value.
  void SetShape(TVXShape Value);
  // The shape's own parameter (sweep, sides, points or teeth).
  int32_t ShapeModifier() const noexcept { return fState.ShapeModifier; }
  void SetShapeModifier(int32_t Value);

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                      bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) override;
  std::string GetAsSVG() override;
  // Smoothed layers below a million pixels render at twice the size and are
  // scaled down with the owner's merge filter.
  void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) override;
  // As a vector shape on the page, or as an embedded picture when the page
  // builder cannot draw the shape.
  bool AddToPDF(TVXPaginor* Dest) override;

protected:
  double ShapeAspectRatio() const override;
  void LoadKindFromStream(detail::KindRecordBounds& Part, int32_t Version) override;
  const char* KindRecordDamageText() const override;
  void AssignKind(TVXLayer* Source) override;
  void SwapKind(TVXLayer* Other) override;
  void GetKindProperties(TStrings* Props) override;
  bool SetKindProperty(const std::string& Key, const std::string& Value) override;

private:
  void setKindDefaults();

  // The shape's own state; copied and swapped as a whole.
  struct State {
    TVXShape Shape = vxsEllipse;
    int32_t ShapeModifier = 0;
  };
  State fState;
};

}  // namespace varnexa
