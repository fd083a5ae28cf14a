// Layer properties by key: the common keys of every kind as key=value
// lines, read by GetProperties and applied by SetProperties. The kinds add
// their own group through GetKindProperties / SetKindProperty.

#include <functional>

#include "foundation/colour_spaces.h"
#include "foundation/text_conversions.h"
#include "layers/layer.h"
#include "layers/layer_property_values.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_utils.h"
#include "platform/rtl/update_scope.h"

namespace varnexa {

// ---- value texts ------------------------------------------------------------------

namespace detail {

// The overload follows the type of the argument, so the key table passes an enumeration as
// int32_t{...} to get its ordinal, while a bool comes out as True or False and not as 1 or 0.
std::string propertyText(int32_t Value) { return IntToStr(Value); }
std::string propertyText(bool Value) { return Value ? "True" : "False"; }
std::string propertyText(double Value) { return FloatToStr(static_cast<long double>(Value)); }
std::string propertyColorText(TColor Value) { return ColorToString(Value); }

int32_t propertyInt(const std::string& Value) { return StrToInt(Value); }
bool propertyBool(const std::string& Value) { return VXStrToBool(Value); }
// TryStrToFloat reports a bad text through its result. It is turned into an EConvertError here so
// that SetProperties can abandon the key in its one catch block.
double propertyDouble(const std::string& Value) {
  double v = 0;
  if (!TryStrToFloat(Value, v)) throw EConvertError("'" + Value + "' is not a valid floating point value");
  return v;
}

// The two random forms are matched as exact texts before StringToColor sees them. A fresh colour
// is drawn each time the value is applied and the layer stores that colour, so GetProperties later
// writes the colour drawn and not "-1" or "-2".
TColor propertyColor(const std::string& Value) {
  if (Value == "-1") return VXRandomColor(false);
  if (Value == "-2") return VXRandomColor(true);
  return StringToColor(Value);
}

// Last is the highest ordinal accepted, itself included: with Last 3, "3" gives 3 while "4" and
// "-1" raise. The test is made on the 32-bit number, because after the narrowing 256 would pass as
// 0.
uint8_t propertyOrdinal(const std::string& Value, uint8_t Last) {
  const int32_t v = StrToInt(Value);
  // An ordinal outside the enumeration would index past the tables that
  // serve it: the value is refused like one that does not convert.
  if (v < 0 || v > Last) throw EConvertError("'" + Value + "' is not a valid value of the property");
  return static_cast<uint8_t>(v);
}

std::string encodeLineBreaks(const std::string& Text) {
  return StringReplace(Text, "\r\n", "/**/", TReplaceFlags{rfReplaceAll});
}

std::string decodeLineBreaks(const std::string& Text) {
  return StringReplace(Text, "/**/", "\r\n", TReplaceFlags{rfReplaceAll});
}

}  // namespace detail

using namespace detail;

// ---- the common keys --------------------------------------------------------------

// One common key: whether GetProperties writes it for a layer, its text, and
// how a value is applied.
struct TVXLayer::PropertyKey {
  // Compared through SameText, so the case of a key does not matter when it is applied.
  const char* Name;
  // Asked by GetProperties alone. SetProperties does not look at it, so a key that is not written
  // for a kind can still be applied to it.
  std::function<bool(const TVXLayer&)> Written;
  std::function<std::string(TVXLayer&)> Read;
  // Converts the text before it stores anything, so a value that raises leaves the field as it
  // was.
  std::function<void(TVXLayer&, const std::string&)> Apply;
};

namespace {

bool always(const TVXLayer&) { return true; }
// Goes together with the break in the table loop of SetProperties: the border keys of a line layer
// are neither written nor applied through this table. Both places must name the same keys.
bool notLine(const TVXLayer& L) { return L.Kind() != vxlkLine; }
// Limits the writing only: a VXLP_RotateCenterX line given to a layer of another kind is still
// applied to its field.
bool imageOnly(const TVXLayer& L) { return L.Kind() == vxlkImage; }

}  // namespace

// Built once, on the first call, and shared by all layers: the functions capture nothing and
// receive the layer as an argument. The order here is the order of the lines in GetProperties, and
// so the order in which a saved list is applied again; width and height thus come before
// VXLP_AspectRatioLocked and are set under the lock state the layer had before. The effect colours
// are kept as TRGB, unlike the other colours, hence the conversion in both directions.
const std::vector<TVXLayer::PropertyKey>& TVXLayer::propertyKeys() {
  using L = TVXLayer;
  static const std::vector<PropertyKey> keys = {
      {"VXLP_Width", always, [](L& l) { return propertyText(l.Width()); },
       [](L& l, const std::string& v) { l.SetWidth(propertyInt(v)); }},
      {"VXLP_Height", always, [](L& l) { return propertyText(l.Height()); },
       [](L& l, const std::string& v) { l.SetHeight(propertyInt(v)); }},
      {"VXLP_PosX", always, [](L& l) { return propertyText(l.PosX()); },
       [](L& l, const std::string& v) { l.SetPosX(propertyInt(v)); }},
      {"VXLP_PosY", always, [](L& l) { return propertyText(l.PosY()); },
       [](L& l, const std::string& v) { l.SetPosY(propertyInt(v)); }},
      {"VXLP_Visible", always, [](L& l) { return propertyText(l.fVisible); },
       [](L& l, const std::string& v) { l.fVisible = propertyBool(v); }},
      {"VXLP_VisibleBox", always, [](L& l) { return propertyText(l.fVisibleBox); },
       [](L& l, const std::string& v) { l.fVisibleBox = propertyBool(v); }},
      {"VXLP_Selectable", always, [](L& l) { return propertyText(l.fSelectable); },
       [](L& l, const std::string& v) { l.fSelectable = propertyBool(v); }},
      {"VXLP_Transparency", always, [](L& l) { return propertyText(l.fTransparency); },
       [](L& l, const std::string& v) { l.fTransparency = propertyInt(v); }},
      {"VXLP_Opacity", always, [](L& l) { return propertyText(l.fOpacity); },
       [](L& l, const std::string& v) { l.fOpacity = propertyDouble(v); }},
      {"VXLP_FillOpacity", always, [](L& l) { return propertyText(l.fFillOpacity); },
       [](L& l, const std::string& v) { l.fFillOpacity = propertyDouble(v); }},
      {"VXLP_Cropped", always, [](L& l) { return propertyText(l.fCropped); },
       [](L& l, const std::string& v) { l.fCropped = propertyBool(v); }},
      {"VXLP_Locked", always, [](L& l) { return propertyText(l.fLocked); },
       [](L& l, const std::string& v) { l.fLocked = propertyBool(v); }},
      {"VXLP_Operation", always, [](L& l) { return propertyText(int32_t{l.fOperation}); },
       [](L& l, const std::string& v) { l.fOperation = TVXRenderOperation(propertyOrdinal(v, vxlLuminosity2)); }},
      {"VXLP_Name", always, [](L& l) { return l.fName; }, [](L& l, const std::string& v) { l.fName = v; }},
      {"VXLP_IsMask", always, [](L& l) { return propertyText(l.fIsMask); },
       [](L& l, const std::string& v) { l.fIsMask = propertyBool(v); }},
      {"VXLP_MaskInverted", always, [](L& l) { return propertyText(l.fMaskInverted); },
       [](L& l, const std::string& v) { l.fMaskInverted = propertyBool(v); }},
      {"VXLP_DrawOuter", always, [](L& l) { return propertyText(l.fDrawOuter); },
       [](L& l, const std::string& v) { l.fDrawOuter = propertyBool(v); }},
      {"VXLP_AlphaEdgeFeathering", always, [](L& l) { return propertyText(l.fAlphaEdgeFeathering); },
       [](L& l, const std::string& v) { l.fAlphaEdgeFeathering = propertyInt(v); }},
      {"VXLP_GroupIndex", always, [](L& l) { return propertyText(l.fGroupIndex); },
       [](L& l, const std::string& v) { l.fGroupIndex = propertyInt(v); }},
      {"VXLP_Selected", always, [](L& l) { return propertyText(l.fSelected); },
       [](L& l, const std::string& v) { l.fSelected = propertyBool(v); }},
      {"VXLP_AspectRatioLocked", always, [](L& l) { return propertyText(l.fAspectRatioLocked); },
       [](L& l, const std::string& v) { l.SetAspectRatioLocked(propertyBool(v)); }},
      {"VXLP_BorderColor", notLine, [](L& l) { return propertyColorText(l.fBorderColor); },
       [](L& l, const std::string& v) { l.fBorderColor = propertyColor(v); }},
      {"VXLP_BorderWidth", notLine, [](L& l) { return propertyText(l.fBorderWidth); },
       [](L& l, const std::string& v) { l.fBorderWidth = propertyInt(v); }},
      {"VXLP_FillColor", always, [](L& l) { return propertyColorText(l.fFillColor); },
       [](L& l, const std::string& v) { l.fFillColor = propertyColor(v); }},
      {"VXLP_FillColor2", always, [](L& l) { return propertyColorText(l.fFillColor2); },
       [](L& l, const std::string& v) { l.fFillColor2 = propertyColor(v); }},
      {"VXLP_FillGradient", always, [](L& l) { return propertyText(int32_t{l.fFillGradient}); },
       [](L& l, const std::string& v) { l.fFillGradient = TVXLayerGradient(propertyOrdinal(v, grdNone)); }},
      {"VXLP_AntiAlias", always, [](L& l) { return propertyText(l.fAntiAlias); },
       [](L& l, const std::string& v) { l.fAntiAlias = propertyBool(v); }},
      {"VXLP_Rotate", always, [](L& l) { return propertyText(l.Rotate()); },
       [](L& l, const std::string& v) { l.SetRotate(propertyDouble(v)); }},
      {"VXLP_RotateCenterX", imageOnly, [](L& l) { return propertyText(l.fRotateCenterX); },
       [](L& l, const std::string& v) { l.fRotateCenterX = propertyDouble(v); }},
      {"VXLP_RotateCenterY", imageOnly, [](L& l) { return propertyText(l.fRotateCenterY); },
       [](L& l, const std::string& v) { l.fRotateCenterY = propertyDouble(v); }},
      {"VXLP_Flip", always, [](L& l) { return propertyText(int32_t{l.fFlip}); },
       [](L& l, const std::string& v) { l.fFlip = TFlipDir(propertyOrdinal(v, fdNone)); }},
      {"VXLP_SoftShadowEnabled", always, [](L& l) { return propertyText(l.SoftShadow->Enabled); },
       [](L& l, const std::string& v) { l.SoftShadow->Enabled = propertyBool(v); }},
      {"VXLP_SoftShadowRadius", always, [](L& l) { return propertyText(l.SoftShadow->Radius); },
       [](L& l, const std::string& v) { l.SoftShadow->Radius = propertyDouble(v); }},
      {"VXLP_SoftShadowOffsetX", always, [](L& l) { return propertyText(l.SoftShadow->OffsetX); },
       [](L& l, const std::string& v) { l.SoftShadow->OffsetX = propertyInt(v); }},
      {"VXLP_SoftShadowOffsetY", always, [](L& l) { return propertyText(l.SoftShadow->OffsetY); },
       [](L& l, const std::string& v) { l.SoftShadow->OffsetY = propertyInt(v); }},
      {"VXLP_SoftShadowIntensity", always, [](L& l) { return propertyText(l.SoftShadow->Intensity); },
       [](L& l, const std::string& v) { l.SoftShadow->Intensity = propertyInt(v); }},
      {"VXLP_SoftShadowColor", always,
       [](L& l) { return propertyColorText(VXSwapRedBlue(l.SoftShadow->ShadowColor)); },
       [](L& l, const std::string& v) { l.SoftShadow->ShadowColor = VXColorToRGB(propertyColor(v)); }},
      {"VXLP_InnerGlowEnabled", always, [](L& l) { return propertyText(l.InnerGlow->Enabled); },
       [](L& l, const std::string& v) { l.InnerGlow->Enabled = propertyBool(v); }},
      {"VXLP_InnerGlowRadius", always, [](L& l) { return propertyText(l.InnerGlow->Radius); },
       [](L& l, const std::string& v) { l.InnerGlow->Radius = propertyDouble(v); }},
      {"VXLP_InnerGlowOffsetX", always, [](L& l) { return propertyText(l.InnerGlow->OffsetX); },
       [](L& l, const std::string& v) { l.InnerGlow->OffsetX = propertyInt(v); }},
      {"VXLP_InnerGlowOffsetY", always, [](L& l) { return propertyText(l.InnerGlow->OffsetY); },
       [](L& l, const std::string& v) { l.InnerGlow->OffsetY = propertyInt(v); }},
      {"VXLP_InnerGlowColor", always,
       [](L& l) { return propertyColorText(VXSwapRedBlue(l.InnerGlow->ShadowColor)); },
       [](L& l, const std::string& v) { l.InnerGlow->ShadowColor = VXColorToRGB(propertyColor(v)); }},
  };
  return keys;
}

// ---- reading and setting ----------------------------------------------------------

void TVXLayer::GetProperties(TStrings* Props) {
  if (!Props) return;
  // Lives until the method returns, so it spans the clearing, the common lines and the lines of
  // the kind.
  detail::UpdateScope<TStrings> update(*Props);
  Props->Clear();
  // The separator is taken from the list itself, and SetProperties asks its list the same way, so
  // a list with another separator can still be read back.
  for (const PropertyKey& key : propertyKeys())
    if (key.Written(*this)) Props->Add(std::string(key.Name) + Props->NameValueSeparator() + key.Read(*this));
  GetKindProperties(Props);
}

// This version writes the group of image layers and adds nothing for other kinds. VXLP_RestoreSize
// has no line here: it is an action, and writing it would resize the layer whenever the list is
// applied.
void TVXLayer::GetKindProperties(TStrings* Props) {
  if (fKind != vxlkImage) return;
  const char sep = Props->NameValueSeparator();
  Props->Add(std::string("VXLP_ImageResampleFilter") + sep + propertyText(int32_t{fResampleFilter}));
  Props->Add(std::string("VXLP_ImageUseResampleFilter") + sep + propertyText(fUseResampleFilter));
}

// Returns whether the key was taken, which is a separate matter from a bad value: that raises and
// ends up in the catch block of SetProperties.
bool TVXLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (fKind != vxlkImage) return false;
  if (SameText(Key, "VXLP_ImageResampleFilter")) {
    fResampleFilter = TResampleFilter(propertyOrdinal(Value, rfWICFant));
  } else if (SameText(Key, "VXLP_ImageUseResampleFilter")) {
    fUseResampleFilter = propertyBool(Value);
  } else if (SameText(Key, "VXLP_RestoreSize")) {
    // The value is ignored; naming the key is enough to trigger the action.
    RestoreSize();
  } else {
    return false;
  }
  return true;
}

void TVXLayer::SetProperties(TStrings* Props) {
  if (!Props) return;
  const char sep = Props->NameValueSeparator();
  // Each line is a call of its own. A value that does not convert therefore drops only its own
  // line, the later lines are still applied, and LayerChange runs once per line and not once for
  // the list.
  for (int32_t i = 0; i < Props->Count(); ++i) {
    const std::string line = Props->Strings(i);
    // Splits at the first separator, so the value may hold more of them: with "=" the line
    // "VXLP_Name=a=b" sets the name to "a=b". A line without a separator is passed on as an empty
    // key, which the other overload ignores.
    const std::size_t at = line.find(sep);
    if (at == std::string::npos)
      SetProperties(std::string(), std::string());
    else
      SetProperties(line.substr(0, at), line.substr(at + 1));
  }
}

// Tries the handlers in a fixed order: the action keys and the box keys of an angle layer, then
// the common table, then the group of the kind. The first one that takes the key ends the search.
void TVXLayer::SetProperties(const std::string& PropName, const std::string& Value) {
  // Both sides are trimmed, so "VXLP_Width = 20" works, and a name loses the spaces at its ends.
  const std::string key = Trim(PropName);
  const std::string value = Trim(Value);
  if (key.empty()) return;
  try {
    bool matched = false;
    // Like the two aspect ratio actions below, this key needs no value and has no entry in the
    // table, so GetProperties never writes it.
    if (SameText(key, "VXLP_LAYER_CACHE_CLEAR")) {
      FreeCache();
      matched = true;
    } else if (fKind == vxlkAngle && (SameText(key, "VXLP_Width") || SameText(key, "VXLP_Height") ||
                                      SameText(key, "VXLP_PosX") || SameText(key, "VXLP_PosY"))) {
      // The angle layer's box keys write its frame.
      matched = SetKindProperty(key, value);
    } else if (SameText(key, "VXLP_RestorePreferredAspectRatio")) {
      RestoreAspectRatio(true);
      matched = true;
    } else if (SameText(key, "VXLP_RestoreAspectRatio")) {
      RestoreAspectRatio(false);
      matched = true;
    }
    // An angle layer whose SetKindProperty refused a box key arrives here unmatched, and the key
    // then goes through the common table like that of any other kind.
    if (!matched) {
      // A line layer leaves this loop at its border keys with matched still false, which is what
      // sends them on to SetKindProperty below.
      for (const PropertyKey& k : propertyKeys()) {
        if (!SameText(key, k.Name)) continue;
        // A line layer's border keys belong to its own group.
        if (fKind == vxlkLine && (SameText(key, "VXLP_BorderColor") || SameText(key, "VXLP_BorderWidth"))) break;
        k.Apply(*this, value);
        matched = true;
        break;
      }
    }
    // The result is dropped, so a key that nothing recognises is passed over without an error.
    if (!matched) (void)SetKindProperty(key, value);
  } catch (const std::exception&) {
    // A value that does not convert abandons the call: what was applied
    // before stays, nothing is notified.
    return;
  }
  // Runs once the value is in place, for the action keys as well as for the stored ones. An empty
  // key and a failed conversion return earlier and do not get here.
  LayerChange(true);
}

}  // namespace varnexa
