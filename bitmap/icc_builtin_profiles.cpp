#include "bitmap/icc_builtin_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace varnexa::detail {

namespace {

constexpr const char* kCopyright = "No copyright, use freely";

struct ContextDeleter {
  void operator()(cmsContext c) const noexcept { cmsDeleteContext(c); }
};
struct ProfileDeleter {
  void operator()(void* p) const noexcept { cmsCloseProfile(p); }
};
struct TransformDeleter {
  void operator()(void* t) const noexcept { cmsDeleteTransform(t); }
};
struct PipelineDeleter {
  void operator()(cmsPipeline* p) const noexcept { cmsPipelineFree(p); }
};
struct MLUDeleter {
  void operator()(cmsMLU* m) const noexcept { cmsMLUfree(m); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
using Profile = std::unique_ptr<void, ProfileDeleter>;
using Transform = std::unique_ptr<void, TransformDeleter>;
using Pipeline = std::unique_ptr<cmsPipeline, PipelineDeleter>;
using MLU = std::unique_ptr<cmsMLU, MLUDeleter>;

bool writeText(cmsHPROFILE h, cmsTagSignature Tag, const char* Text) {
  MLU mlu(cmsMLUalloc(cmsGetProfileContextID(h), 1));
  return mlu && cmsMLUsetASCII(mlu.get(), "en", "US", Text) && cmsWriteTag(h, Tag, mlu.get());
}

std::vector<uint8_t> saveToBytes(cmsHPROFILE h) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(h, nullptr, &size) || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(h, bytes.data(), &size) || size != bytes.size()) return {};
  return bytes;
}

std::vector<uint8_t> makeSRGB() {
  const Context ctx(cmsCreateContext(nullptr, nullptr));
  if (!ctx) return {};
  const Profile h(cmsCreate_sRGBProfileTHR(ctx.get()));
  if (!h) return {};
  cmsSetProfileVersion(h.get(), 2.1);
  if (!writeText(h.get(), cmsSigProfileDescriptionTag, "sRGB IEC61966-2.1") ||
      !writeText(h.get(), cmsSigCopyrightTag, kCopyright))
    return {};
  return saveToBytes(h.get());
}

std::vector<uint8_t> makeWorkingRGB() {
  const Context ctx(cmsCreateContext(nullptr, nullptr));
  if (!ctx) return {};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(ctx.get(), 563.0 / 256.0);
  if (!gamma) return {};
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  const Profile h(cmsCreateRGBProfileTHR(ctx.get(), &d65, &primaries, curves));
  cmsFreeToneCurve(gamma);
  if (!h) return {};
  cmsSetProfileVersion(h.get(), 2.1);
  if (!writeText(h.get(), cmsSigProfileDescriptionTag, "RGB working space, Adobe RGB (1998) compatible") ||
      !writeText(h.get(), cmsSigCopyrightTag, kCopyright))
    return {};
  return saveToBytes(h.get());
}

// ---- the CMYK profile --------------------------------------------------------

constexpr double kDotGain = 0.15;

// Paper covered by the dots of a nominal ink amount, and its inverse (the
// smaller root of the parabola, which lies in 0..1 for a in 0..1).
double coverage(double x) { return x + 4 * kDotGain * x * (1 - x); }
double nominalAmount(double a) {
  const double p = 1 + 4 * kDotGain;
  return (p - std::sqrt(std::max(0.0, p * p - 16 * kDotGain * a))) / (8 * kDotGain);
}

uint16_t toWord(double v) { return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }

// Linear sRGB and D50 L*a*b*, by the colorants of the engine's own sRGB
// profile, so the tables agree with the sRGB profile they are used with.
class Colorimetry {
public:
  bool init(cmsContext ctx) {
    const Profile srgb(cmsCreate_sRGBProfileTHR(ctx));
    const Profile xyz(cmsCreateXYZProfileTHR(ctx));
    if (!srgb || !xyz) return false;
    // The sRGB curves map 0 and 1 onto themselves, so the unit colours give
    // the columns of the linear matrix.
    const Transform toXYZ(cmsCreateTransformTHR(ctx, srgb.get(), TYPE_RGB_DBL, xyz.get(), TYPE_XYZ_DBL,
                                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
    if (!toXYZ) return false;
    for (int column = 0; column < 3; ++column) {
      double rgb[3] = {0, 0, 0};
      rgb[column] = 1;
      cmsCIEXYZ out;
      cmsDoTransform(toXYZ.get(), rgb, &out, 1);
      m_[0][column] = out.X;
      m_[1][column] = out.Y;
      m_[2][column] = out.Z;
    }
    return invert();
  }

  cmsCIELab lab(const std::array<double, 3>& rgb) const {
    const cmsCIEXYZ xyz{m_[0][0] * rgb[0] + m_[0][1] * rgb[1] + m_[0][2] * rgb[2],
                        m_[1][0] * rgb[0] + m_[1][1] * rgb[1] + m_[1][2] * rgb[2],
                        m_[2][0] * rgb[0] + m_[2][1] * rgb[1] + m_[2][2] * rgb[2]};
    cmsCIELab out;
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &xyz);
    return out;
  }

  std::array<double, 3> linearRGB(const cmsCIELab& lab) const {
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    std::array<double, 3> rgb{};
    for (int i = 0; i < 3; ++i) rgb[i] = inv_[i][0] * xyz.X + inv_[i][1] * xyz.Y + inv_[i][2] * xyz.Z;
    return rgb;
  }

private:
  bool invert() {
    const auto& a = m_;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::fabs(det) < 1e-9) return false;
    inv_[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    inv_[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inv_[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inv_[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    inv_[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inv_[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inv_[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    inv_[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inv_[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return true;
  }

  double m_[3][3] = {};
  double inv_[3][3] = {};
};

// Neither table works on ink amounts; the dot gain and a change of scale
// live in the curves around them, whose 4096 entries follow them closely:
//  - the CMYK-to-Lab table is indexed by u = 1 - cube root(1 - a) for each
//    coverage a: L* follows the cube root of the light, so it is nearly
//    linear in u and the interpolation between nodes stays close to the
//    model (its input curves turn amounts into u);
//  - the Lab-to-CMYK table gives coverages, which are ratios of quantities
//    smooth in L*a*b*; they are stored over -0.5..1.5, so that beyond the
//    edge of the printable colours they go on smoothly and the nodes on
//    either side interpolate truly (its output curves hold them to 0..1 and
//    turn them into amounts).
constexpr double kStoredLow = -0.5;
constexpr double kStoredSpan = 2.0;
constexpr cmsUInt32Number kCurveEntries = 4096;

// The share of paper an ink leaves uncovered, 1 - a, from u.
double uncovered(cmsUInt16Number u) { return std::pow(1 - u / 65535.0, 3); }
double scaleOfAmount(double x) { return 1 - std::cbrt(1 - coverage(x)); }

// The four u (0..65535 each) to v2-encoded L*a*b*.
cmsInt32Number sampleCMYKToLab(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo) {
  const auto* colorimetry = static_cast<const Colorimetry*>(Cargo);
  const double black = uncovered(In[3]);
  std::array<double, 3> rgb{};
  for (int i = 0; i < 3; ++i) rgb[i] = uncovered(In[i]) * black;
  const cmsCIELab lab = colorimetry->lab(rgb);
  cmsFloat2LabEncodedV2(Out, &lab);
  return TRUE;
}

// v2-encoded L*a*b* to the stored form of the four coverages, by full black
// replacement.
cmsInt32Number sampleLabToCMYK(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo) {
  const auto* colorimetry = static_cast<const Colorimetry*>(Cargo);
  cmsCIELab lab;
  cmsLabEncoded2FloatV2(&lab, In);
  const std::array<double, 3> rgb = colorimetry->linearRGB(lab);
  const double light = std::max({rgb[0], rgb[1], rgb[2]});
  std::array<double, 4> coverages{0, 0, 0, 1};
  if (light > 1e-6) {
    for (int i = 0; i < 3; ++i) coverages[i] = 1 - rgb[i] / light;
    coverages[3] = 1 - light;
  }
  for (int i = 0; i < 4; ++i) Out[i] = toWord((coverages[i] - kStoredLow) / kStoredSpan);
  return TRUE;
}

// v2-encoded L*a*b* to 0 inside the printable colours, 65535 outside.
cmsInt32Number sampleGamut(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo) {
  constexpr double slack = 1e-3;
  const auto* colorimetry = static_cast<const Colorimetry*>(Cargo);
  cmsCIELab lab;
  cmsLabEncoded2FloatV2(&lab, In);
  const std::array<double, 3> rgb = colorimetry->linearRGB(lab);
  const bool inside = std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -slack && v <= 1 + slack; });
  Out[0] = inside ? 0 : 65535;
  return TRUE;
}

struct CurveDeleter {
  void operator()(cmsToneCurve* c) const noexcept { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveDeleter>;

// The same tabulated curve on every channel; nullptr when the engine cannot
// make it.
template <typename F>
cmsStage* curveStage(cmsContext ctx, cmsUInt32Number Channels, F Function) {
  std::vector<cmsUInt16Number> table(kCurveEntries);
  for (cmsUInt32Number i = 0; i < kCurveEntries; ++i) table[i] = toWord(Function(i / double(kCurveEntries - 1)));
  const Curve curve(cmsBuildTabulatedToneCurve16(ctx, kCurveEntries, table.data()));
  if (!curve) return nullptr;
  std::vector<cmsToneCurve*> curves(Channels, curve.get());
  return cmsStageAllocToneCurves(ctx, Channels, curves.data());
}

bool append(cmsPipeline* Pipeline, cmsStage* Stage) {
  if (!Stage) return false;
  if (cmsPipelineInsertStage(Pipeline, cmsAT_END, Stage)) return true;
  cmsStageFree(Stage);
  return false;
}

// Pre and Post are the curves before and after the table (nullptr: none).
bool writeTable(cmsHPROFILE h, cmsTagSignature Tag, cmsUInt32Number GridPoints, cmsUInt32Number Inputs,
                cmsUInt32Number Outputs, cmsSAMPLER16 Sampler, const Colorimetry& Cargo, double (*Pre)(double),
                double (*Post)(double)) {
  const cmsContext ctx = cmsGetProfileContextID(h);
  const Pipeline pipeline(cmsPipelineAlloc(ctx, Inputs, Outputs));
  if (!pipeline) return false;
  if (Pre && !append(pipeline.get(), curveStage(ctx, Inputs, Pre))) return false;
  cmsStage* table = cmsStageAllocCLut16bit(ctx, GridPoints, Inputs, Outputs, nullptr);
  if (!append(pipeline.get(), table)) return false;
  if (!cmsStageSampleCLut16bit(table, Sampler, const_cast<Colorimetry*>(&Cargo), 0)) return false;
  if (Post && !append(pipeline.get(), curveStage(ctx, Outputs, Post))) return false;
  return cmsWriteTag(h, Tag, pipeline.get());
}

double storedCoverageToAmount(double v) {
  return nominalAmount(std::clamp(v * kStoredSpan + kStoredLow, 0.0, 1.0));
}

std::vector<uint8_t> makeCMYK() {
  const Context ctx(cmsCreateContext(nullptr, nullptr));
  if (!ctx) return {};
  Colorimetry colorimetry;
  if (!colorimetry.init(ctx.get())) return {};
  const Profile h(cmsCreateProfilePlaceholder(ctx.get()));
  if (!h) return {};
  cmsSetProfileVersion(h.get(), 2.2);
  cmsSetDeviceClass(h.get(), cmsSigOutputClass);
  cmsSetColorSpace(h.get(), cmsSigCmykData);
  cmsSetPCS(h.get(), cmsSigLabData);
  cmsSetHeaderRenderingIntent(h.get(), INTENT_PERCEPTUAL);
  // One table per direction serves all three intents: the model has no gamut
  // to compress, every sRGB colour being printable.
  const bool ok =
      writeText(h.get(), cmsSigProfileDescriptionTag, "Generic CMYK: ideal inks, 15% dot gain") &&
      writeText(h.get(), cmsSigCopyrightTag, kCopyright) &&
      cmsWriteTag(h.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
      writeTable(h.get(), cmsSigAToB0Tag, 17, 4, 3, sampleCMYKToLab, colorimetry, scaleOfAmount, nullptr) &&
      writeTable(h.get(), cmsSigBToA0Tag, 45, 3, 4, sampleLabToCMYK, colorimetry, nullptr, storedCoverageToAmount) &&
      writeTable(h.get(), cmsSigGamutTag, 17, 3, 1, sampleGamut, colorimetry, nullptr, nullptr) &&
      cmsLinkTag(h.get(), cmsSigAToB1Tag, cmsSigAToB0Tag) && cmsLinkTag(h.get(), cmsSigAToB2Tag, cmsSigAToB0Tag) &&
      cmsLinkTag(h.get(), cmsSigBToA1Tag, cmsSigBToA0Tag) && cmsLinkTag(h.get(), cmsSigBToA2Tag, cmsSigBToA0Tag);
  return ok ? saveToBytes(h.get()) : std::vector<uint8_t>{};
}

}  // namespace

const std::vector<uint8_t>& builtinSRGBProfile() {
  static const std::vector<uint8_t> bytes = makeSRGB();
  return bytes;
}

const std::vector<uint8_t>& builtinWorkingRGBProfile() {
  static const std::vector<uint8_t> bytes = makeWorkingRGB();
  return bytes;
}

const std::vector<uint8_t>& builtinCMYKProfile() {
  static const std::vector<uint8_t> bytes = makeCMYK();
  return bytes;
}

}  // namespace varnexa::detail
