// The Fourier spectrum: its size rules, the transform against a plain
// O(N^2) DFT of the centred image, the peaks of known patterns, the way back
// to the image, the spectrum picture and the frequency edits against their
// formulas worked out here, and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/gray_level.h"
#include "processing/fourier.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

using FourierPixel = std::function<TRGB(int32_t x, int32_t y)>;

std::unique_ptr<TVXBitmap> fourierImage(int32_t Width, int32_t Height, const FourierPixel& Pixel,
                                        TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, Pixel(x, y));
  if (Format != vx24RGB) {
    EXPECT_TRUE(b->SetPixelFormat(Format));
  }
  return b;
}

// Values spread over every channel, with a white and a black pixel so each
// channel spans 0..255 and the way back needs no stretch.
TRGB fourierScatter(int32_t x, int32_t y) {
  if (x == 0 && y == 0) return TRGB{255, 255, 255};
  if (x == 1 && y == 0) return TRGB{0, 0, 0};
  return TRGB{uint8_t((x * 37 + y * 91 + 11) % 256), uint8_t((x * 53 + y * 17 + 200) % 256),
              uint8_t((x * x * 7 + y * 29 + 3) % 256)};
}

// The channel values a plane is made of: 2 = red, 1 = green, 0 = blue
// (the byte of the pixel), -1 = grey.
double fourierChannel(const TRGB& c, int32_t Channel) {
  switch (Channel) {
    case 2: return c.r;
    case 1: return c.g;
    case 0: return c.b;
    default: return GrayWeights::Current().Level(c);
  }
}

// The spectrum as the formula states it: the channel, placed in the middle
// of the N x N square, divided by its largest value (at least 1), times
// (-1)^(x + y), then X(u, v) = (1 / N) x sum f(x, y) e^(-2 pi i (u x + v y) / N).
std::vector<std::complex<double>> fourierNaiveSpectrum(const FourierPixel& Pixel, int32_t Width, int32_t Height,
                                                       int32_t Channel, int32_t N) {
  const int32_t ox = (N - Width) / 2, oy = (N - Height) / 2;
  double largest = 1.0;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) largest = std::max(largest, fourierChannel(Pixel(x, y), Channel));
  std::vector<std::complex<double>> out(static_cast<size_t>(N) * N);
  for (int32_t v = 0; v < N; ++v)
    for (int32_t u = 0; u < N; ++u) {
      std::complex<double> sum;
      for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
          const int32_t sx = x + ox, sy = y + oy;
          const double f = fourierChannel(Pixel(x, y), Channel) / largest * (((sx + sy) & 1) ? -1.0 : 1.0);
          const double angle = -2.0 * std::numbers::pi * (double(u) * sx + double(v) * sy) / N;
          sum += f * std::complex<double>(std::cos(angle), std::sin(angle));
        }
      out[static_cast<size_t>(v) * N + u] = sum / double(N);
    }
  return out;
}

std::complex<double> fourierAt(float* Re, float* Im) { return {*Re, *Im}; }

// The grey plane's value at (x, y).
std::complex<double> fourierGray(TVXFtImage& Ft, int32_t x, int32_t y) {
  const TVXComplexColor c = Ft.GetComplexImage(x, y);
  return fourierAt(c.real_gray, c.imag_gray);
}

TEST(FourierTest, SizesOfTheSquareAndOfThePreview) {
  struct SquareCase {
    int32_t w, h, n;
  };
  for (const SquareCase& c : {SquareCase{1, 1, 1}, SquareCase{0, 0, 1}, SquareCase{2, 1, 2}, SquareCase{3, 2, 4},
                              SquareCase{300, 200, 512}, SquareCase{200, 512, 512}, SquareCase{513, 1, 1024},
                              SquareCase{INT32_MAX, 5, 1 << 30}}) {
    int32_t n = -7;
    TVXFtImage::CalcFFTImageSize(c.w, c.h, n);
    EXPECT_EQ(n, c.n) << c.w << " x " << c.h;
  }
  struct PreviewCase {
    int32_t w, h, pw, ph;
  };
  for (const PreviewCase& c : {PreviewCase{300, 200, 128, 85}, PreviewCase{1024, 768, 341, 255},
                               PreviewCase{200, 300, 85, 128}, PreviewCase{90, 90, 128, 128},
                               PreviewCase{3000, 100000, 999, 33333}, PreviewCase{0, 0, 0, 128}}) {
    int32_t pw = -1, ph = -1;
    TVXFtImage::CalcSuitableSourceSize(c.w, c.h, pw, ph);
    EXPECT_EQ(pw, c.pw) << c.w << " x " << c.h;
    EXPECT_EQ(ph, c.ph) << c.w << " x " << c.h;
  }

  auto image = fourierImage(300, 200, fourierScatter);
  TVXFtImage ft;
  ft.BuildFT(image.get(), vxitGrayscale);
  EXPECT_EQ(ft.ComplexWidth(), 512);
  EXPECT_EQ(ft.ComplexHeight(), 512);
  EXPECT_EQ(ft.OffsetX(), 106);
  EXPECT_EQ(ft.OffsetY(), 156);
  EXPECT_EQ(ft.Imagetype(), vxitGrayscale);
}

// Every plane at every frequency against the plain DFT, for square and
// padded sizes, N = 1 and N = 2 included.
TEST(FourierTest, SpectrumMatchesAPlainDft) {
  struct DftCase {
    int32_t w, h;
    TVXFtImageType type;
    TVXPixelFormat format;
  };
  for (const DftCase& c : {DftCase{1, 1, vxitRGB, vx24RGB}, DftCase{2, 1, vxitRGB, vx24RGB},
                           DftCase{5, 3, vxitRGB, vx24RGB}, DftCase{8, 8, vxitGrayscale, vx24RGB},
                           DftCase{7, 12, vxitGrayscale, vx24RGB}, DftCase{6, 5, vxitRGB, vx32RGB}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " type " << c.type << " format " << c.format);
    auto image = fourierImage(c.w, c.h, fourierScatter, c.format);
    TVXFtImage ft;
    ft.BuildFT(image.get(), c.type);
    int32_t n = 0;
    TVXFtImage::CalcFFTImageSize(c.w, c.h, n);
    ASSERT_EQ(ft.ComplexWidth(), n);
    const std::vector<int32_t> channels = c.type == vxitRGB ? std::vector<int32_t>{2, 1, 0} : std::vector<int32_t>{-1};
    for (int32_t channel : channels) {
      const auto want = fourierNaiveSpectrum(fourierScatter, c.w, c.h, channel, n);
      for (int32_t v = 0; v < n; ++v)
        for (int32_t u = 0; u < n; ++u) {
          const TVXComplexColor z = ft.GetComplexImage(u, v);
          float* re = channel == 2 ? z.real_Red : channel == 1 ? z.real_Green : channel == 0 ? z.real_Blue : z.real_gray;
          float* im = channel == 2 ? z.imag_Red : channel == 1 ? z.imag_Green : channel == 0 ? z.imag_Blue : z.imag_gray;
          ASSERT_NE(re, nullptr);
          const std::complex<double> got = fourierAt(re, im);
          const std::complex<double> expected = want[static_cast<size_t>(v) * n + u];
          EXPECT_NEAR(got.real(), expected.real(), 1e-5) << "channel " << channel << " at " << u << "," << v;
          EXPECT_NEAR(got.imag(), expected.imag(), 1e-5) << "channel " << channel << " at " << u << "," << v;
        }
    }
    // The planes the type does not have answer nullptr.
    const TVXComplexColor z = ft.GetComplexImage(0, 0);
    if (c.type == vxitRGB) {
      EXPECT_EQ(z.real_gray, nullptr);
      EXPECT_EQ(z.imag_gray, nullptr);
    } else {
      for (float* p : {z.real_Red, z.imag_Red, z.real_Green, z.imag_Green, z.real_Blue, z.imag_Blue})
        EXPECT_EQ(p, nullptr);
    }
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{n, 0}, std::pair{0, n}}) {
      const TVXComplexColor outside = ft.GetComplexImage(x, y);
      EXPECT_EQ(outside.real_Red, nullptr);
      EXPECT_EQ(outside.real_gray, nullptr);
    }
  }
}

// A constant image has only the centre; a cosine of k cycles along x (or y)
// has, beside the centre, exactly the two frequencies k either side of it on
// that axis, each half the cosine's share of the centre.
TEST(FourierTest, KnownPatternsPeakWhereTheyMust) {
  constexpr int32_t kSide = 64;
  constexpr int32_t kCycles = 5;
  const auto cosine = [](int32_t t) {
    return uint8_t(std::lround(128 + 100 * std::cos(2 * std::numbers::pi * kCycles * t / kSide)));
  };
  struct PatternCase {
    const char* name;
    FourierPixel pixel;
    std::vector<std::pair<int32_t, int32_t>> peaks;  // offsets from the centre
  };
  const std::vector<PatternCase> cases = {
      {"constant", [](int32_t, int32_t) { return TRGB{90, 90, 90}; }, {{0, 0}}},
      {"horizontal cosine", [&](int32_t x, int32_t) { const uint8_t v = cosine(x); return TRGB{v, v, v}; },
       {{0, 0}, {kCycles, 0}, {-kCycles, 0}}},
      {"vertical cosine", [&](int32_t, int32_t y) { const uint8_t v = cosine(y); return TRGB{v, v, v}; },
       {{0, 0}, {0, kCycles}, {0, -kCycles}}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = fourierImage(kSide, kSide, c.pixel);
    TVXFtImage ft;
    ft.BuildFT(image.get(), vxitGrayscale);
    ASSERT_EQ(ft.ComplexWidth(), kSide);
    const double centre = std::abs(fourierGray(ft, kSide / 2, kSide / 2));
    EXPECT_GT(centre, 1.0);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const double magnitude = std::abs(fourierGray(ft, x, y));
        bool peak = false;
        for (auto [dx, dy] : c.peaks) peak |= x == kSide / 2 + dx && y == kSide / 2 + dy;
        if (!peak) {
          EXPECT_LT(magnitude, 2e-3 * centre) << x << "," << y;
        } else if (x != kSide / 2 || y != kSide / 2) {
          EXPECT_NEAR(magnitude, centre * 50 / 128, 0.01 * centre) << x << "," << y;
        }
      }
  }
}

// Forward then back: the image again, within one level, for squares and for
// padded sizes with odd sides, grey images as grey and colour as colour.
TEST(FourierTest, InverseGivesTheImageBack) {
  struct RoundCase {
    int32_t w, h;
    TVXFtImageType type;
  };
  for (const RoundCase& c : {RoundCase{16, 16, vxitRGB}, RoundCase{13, 7, vxitRGB}, RoundCase{33, 20, vxitRGB},
                             RoundCase{2, 1, vxitRGB}, RoundCase{17, 31, vxitGrayscale}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    auto image = fourierImage(c.w, c.h, fourierScatter);
    TVXFtImage ft;
    ft.BuildFT(image.get(), c.type);
    TVXBitmap back;
    ft.BuildBitmap(&back);
    ASSERT_EQ(back.Width(), c.w);
    ASSERT_EQ(back.Height(), c.h);
    ASSERT_EQ(back.PixelFormat(), vx24RGB);
    if (c.type == vxitRGB) {
      EXPECT_TRUE(samePixels(back, *image, 1));
    } else {
      auto grey = fourierImage(c.w, c.h, [](int32_t x, int32_t y) {
        const uint8_t v = GrayWeights::Current().Byte(fourierScatter(x, y));
        return TRGB{v, v, v};
      });
      EXPECT_TRUE(samePixels(back, *grey, 1));
    }
  }
}

// Without black or white in the image the way back stretches each channel
// so that its smallest value over the square becomes 0 and its largest
// 255: on an unpadded square, v -> (v - min) x 255 / (max - min).
TEST(FourierTest, InverseStretchesEachChannelOverTheSquare) {
  const FourierPixel narrow = [](int32_t x, int32_t y) {
    return TRGB{uint8_t(100 + (x * 7 + y) % 50), uint8_t(60 + (x + y * 3) % 20), uint8_t(200 + (x * y) % 40)};
  };
  auto image = fourierImage(16, 8, narrow);
  TVXFtImage ft;
  ft.BuildFT(image.get(), vxitRGB);
  TVXBitmap back;
  ft.BuildBitmap(&back);
  // 16 x 8 is padded to 16 x 16 with black, so the minimum is 0 and only
  // the top is stretched: v x 255 / max.
  auto stretched16x8 = fourierImage(16, 8, [&](int32_t x, int32_t y) {
    int32_t top[3] = {0, 0, 0};
    for (int32_t yy = 0; yy < 8; ++yy)
      for (int32_t xx = 0; xx < 16; ++xx) {
        const TRGB c = narrow(xx, yy);
        top[0] = std::max<int32_t>(top[0], c.r);
        top[1] = std::max<int32_t>(top[1], c.g);
        top[2] = std::max<int32_t>(top[2], c.b);
      }
    const TRGB c = narrow(x, y);
    return TRGB{uint8_t(c.b * 255 / top[2]), uint8_t(c.g * 255 / top[1]), uint8_t(c.r * 255 / top[0])};
  });
  EXPECT_TRUE(samePixels(back, *stretched16x8, 1));

  auto square = fourierImage(16, 16, narrow);
  ft.BuildFT(square.get(), vxitRGB);
  ft.BuildBitmap(&back);
  auto stretched = fourierImage(16, 16, [&](int32_t x, int32_t y) {
    int32_t low[3] = {255, 255, 255}, top[3] = {0, 0, 0};
    for (int32_t yy = 0; yy < 16; ++yy)
      for (int32_t xx = 0; xx < 16; ++xx) {
        const TRGB c = narrow(xx, yy);
        const int32_t v[3] = {c.r, c.g, c.b};
        for (int32_t i = 0; i < 3; ++i) {
          low[i] = std::min(low[i], v[i]);
          top[i] = std::max(top[i], v[i]);
        }
      }
    const TRGB c = narrow(x, y);
    const auto s = [&](int32_t v, int32_t i) { return uint8_t((v - low[i]) * 255 / (top[i] - low[i])); };
    return TRGB{s(c.b, 2), s(c.g, 1), s(c.r, 0)};
  });
  EXPECT_TRUE(samePixels(back, *stretched, 1));
}

// The way back keeps the target's alpha channel at the source's size.
TEST(FourierTest, InverseKeepsTheAlphaChannel) {
  auto image = fourierImage(9, 6, fourierScatter);
  image->AlphaChannel()->Fill(0.0);
  image->SetAlpha(3, 2, 200);
  TVXFtImage ft;
  ft.BuildFT(image.get(), vxitRGB);
  auto alpha = std::make_unique<TVXBitmap>(image->AlphaChannel());
  ft.BuildBitmap(image.get());
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_TRUE(sameStoredPixels(*image->AlphaChannel(), *alpha));
  EXPECT_TRUE(samePixels(*image, *fourierImage(9, 6, fourierScatter), 1));
}

// The spectrum picture against ln(sqrt(|z|)) of every frequency, stretched
// from its minimum to its maximum with Trunc, each plane into its channel.
TEST(FourierTest, SpectrumPictureFollowsTheLogMagnitude) {
  for (TVXFtImageType type : {vxitRGB, vxitGrayscale}) {
    SCOPED_TRACE(type);
    auto image = fourierImage(11, 6, fourierScatter);
    TVXFtImage ft;
    ft.BuildFT(image.get(), type);
    // An exact zero takes part as 0.
    ft.ClearZone(0, 0, 0, 0, 0.0f, 0.0f);
    TVXBitmap picture;
    ft.GetFTImage(&picture);
    const int32_t n = ft.ComplexWidth();
    ASSERT_EQ(picture.Width(), n);
    ASSERT_EQ(picture.Height(), n);
    ASSERT_EQ(picture.PixelFormat(), vx24RGB);
    const int32_t planes = type == vxitRGB ? 3 : 1;
    for (int32_t p = 0; p < planes; ++p) {
      const auto valueAt = [&](int32_t x, int32_t y) {
        const TVXComplexColor z = ft.GetComplexImage(x, y);
        const std::complex<double> c = type == vxitGrayscale ? fourierAt(z.real_gray, z.imag_gray)
                                       : p == 0             ? fourierAt(z.real_Red, z.imag_Red)
                                       : p == 1             ? fourierAt(z.real_Green, z.imag_Green)
                                                            : fourierAt(z.real_Blue, z.imag_Blue);
        return std::abs(c) > 0 ? std::log(std::sqrt(std::abs(c))) : 0.0;
      };
      double low = 1e300, top = -1e300;
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          low = std::min(low, valueAt(x, y));
          top = std::max(top, valueAt(x, y));
        }
      if (std::fabs(low) < 0.00001) low = 0;
      const double s = top == low ? 0 : 255 / (top - low);
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const TRGB got = picture.GetPixels_vx24RGB(x, y);
          const int32_t want = std::clamp(static_cast<int32_t>((valueAt(x, y) - low) * s), 0, 255);
          const uint8_t channel = type == vxitGrayscale ? got.r : p == 0 ? got.r : p == 1 ? got.g : got.b;
          EXPECT_NEAR(channel, want, 1) << "plane " << p << " at " << x << "," << y;
          if (type == vxitGrayscale) {
            EXPECT_EQ(got.g, got.r);
            EXPECT_EQ(got.b, got.r);
          }
        }
    }
  }
}

// The high and low passes clear by Trunc(distance from the centre) and leave
// every other frequency as it was; radius 0 parts the mean from the rest.
TEST(FourierTest, PassesClearByTheTruncatedDistance) {
  auto image = fourierImage(12, 10, fourierScatter);
  TVXFtImage original;
  original.BuildFT(image.get(), vxitRGB);
  const int32_t n = original.ComplexWidth();
  for (bool high : {true, false})
    for (int32_t radius : {-1, 0, 1, 3, 5, 100}) {
      SCOPED_TRACE(::testing::Message() << (high ? "high" : "low") << " pass " << radius);
      TVXFtImage ft;
      ft.Assign(&original);
      if (high)
        ft.HiPass(radius);
      else
        ft.LoPass(radius);
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const int32_t distance = static_cast<int32_t>(std::sqrt(double((x - n / 2) * (x - n / 2) + (y - n / 2) * (y - n / 2))));
          const bool cleared = high ? distance <= radius : distance > radius;
          const TVXComplexColor got = ft.GetComplexImage(x, y);
          const TVXComplexColor was = original.GetComplexImage(x, y);
          for (auto [g, w] : {std::pair{got.real_Red, was.real_Red}, std::pair{got.imag_Green, was.imag_Green},
                              std::pair{got.real_Blue, was.real_Blue}, std::pair{got.imag_Blue, was.imag_Blue}})
            EXPECT_EQ(*g, cleared ? 0.0f : *w) << x << "," << y;
        }
    }
}

// A rectangle, however far outside, sets exactly its inclusive part inside
// the square; a mask sets the positions it selects, by 8-bit value or bit.
TEST(FourierTest, ClearZoneSetsTheRectangleOrTheMask) {
  auto image = fourierImage(7, 5, fourierScatter);
  TVXFtImage original;
  original.BuildFT(image.get(), vxitGrayscale);
  const int32_t n = original.ComplexWidth();
  ASSERT_EQ(n, 8);
  struct ZoneCase {
    int32_t x1, y1, x2, y2;
  };
  for (const ZoneCase& c : {ZoneCase{2, 3, 4, 3}, ZoneCase{-5, -5, 1, 2}, ZoneCase{6, 6, 1000, INT32_MAX},
                            ZoneCase{5, 2, 4, 6}, ZoneCase{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    TVXFtImage ft;
    ft.Assign(&original);
    ft.ClearZone(c.x1, c.y1, c.x2, c.y2, 1.5f, -2.0f);
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
        const std::complex<double> want = inside ? std::complex<double>(1.5, -2.0) : fourierGray(original, x, y);
        EXPECT_EQ(fourierGray(ft, x, y), want) << x << "," << y;
      }
  }
  for (int32_t depth : {8, 1}) {
    SCOPED_TRACE(depth);
    TVXMask mask;
    mask.AllocateBits(12, 12, depth);
    mask.SetRectangle(1, 2, 3, 2, 255);
    mask.SetPixel(6, 5, 40);
    mask.SetRectangle(7, 7, 11, 11, 255);  // partly beyond the square
    mask.SyncRect();
    TVXFtImage ft;
    ft.Assign(&original);
    ft.ClearZone(&mask, 0.25f, 0.5f);
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const bool inside = mask.GetPixel(x, y) != 0;
        const std::complex<double> want = inside ? std::complex<double>(0.25, 0.5) : fourierGray(original, x, y);
        EXPECT_EQ(fourierGray(ft, x, y), want) << x << "," << y;
      }
  }
}

// Progress after every column of every plane, Trunc((p x N + c) x 100 /
// (N x planes)), sent by the spectrum; the way back reports the same.
TEST(FourierTest, ProgressFollowsTheColumns) {
  auto image = fourierImage(5, 3, fourierScatter);
  TVXFtImage ft;
  std::vector<int32_t> seen;
  ft.OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, &ft);
    seen.push_back(per);
  };
  std::vector<int32_t> want;
  for (int32_t p = 0; p < 3; ++p)
    for (int32_t c = 0; c < 8; ++c) want.push_back((p * 8 + c) * 100 / 24);
  ft.BuildFT(image.get(), vxitRGB);
  EXPECT_EQ(seen, want);
  seen.clear();
  TVXBitmap back;
  ft.BuildBitmap(&back);
  EXPECT_EQ(seen, want);
}

// The core clears the rectangle given in the preview's spectrum scaled by
// N / N': a 200 x 10 image has N = 256 and a 128-wide preview (N' = 128),
// so k = 2; a 40 x 30 image has N = 64 and N' = 128, so k = 0.5.
TEST(FourierTest, ClearZoneCoreScalesThePreviewRectangle) {
  struct CoreCase {
    int32_t w, h;
    double k;
    bool gray;
  };
  for (const CoreCase& c : {CoreCase{200, 10, 2.0, true}, CoreCase{40, 30, 0.5, false}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const int32_t tx1 = 60, ty1 = 61, tx2 = 67, ty2 = 66;
    auto image = fourierImage(c.w, c.h, fourierScatter);
    TVXFtImage ft;
    ft.BuildFT(image.get(), c.gray ? vxitGrayscale : vxitRGB);
    ft.ClearZone(int32_t(tx1 * c.k), int32_t(ty1 * c.k), int32_t(tx2 * c.k), int32_t(ty2 * c.k), 0, 0);
    TVXBitmap expected;
    ft.BuildBitmap(&expected);

    TObject sender;
    int32_t last = -1;
    VXFTClearZone(image.get(), tx1, ty1, tx2, ty2, c.gray,
                  [&](TObject* Sender, int32_t per) {
                    EXPECT_EQ(Sender, &sender);
                    last = per;
                  },
                  &sender);
    EXPECT_TRUE(sameStoredPixels(*image, expected));
    EXPECT_FALSE(samePixels(*image, *fourierImage(c.w, c.h, fourierScatter), 1));
    EXPECT_GE(last, 90);
  }
}

// What the transform does not take is left alone; a square beyond the
// largest side is refused before anything is allocated, and the edits of an
// empty spectrum do nothing.
TEST(FourierTest, RefusalsLeaveThingsAlone) {
  auto image = fourierImage(6, 4, fourierScatter);
  TVXFtImage ft;
  ft.BuildFT(image.get(), vxitRGB);
  const std::complex<double> kept = fourierAt(ft.GetComplexImage(3, 3).real_Red, ft.GetComplexImage(3, 3).imag_Red);

  auto grey = fourierImage(6, 4, fourierScatter, vx8g);
  TVXBitmap empty;
  ft.BuildFT(grey.get(), vxitGrayscale);
  ft.BuildFT(&empty, vxitGrayscale);
  ft.BuildFT(nullptr, vxitGrayscale);
  EXPECT_EQ(ft.Imagetype(), vxitRGB);
  EXPECT_EQ(fourierAt(ft.GetComplexImage(3, 3).real_Red, ft.GetComplexImage(3, 3).imag_Red), kept);

  TVXBitmap wide;
  wide.SetLocation(vxMemory);
  ASSERT_TRUE(wide.Allocate(kMaxFourierSide + 1, 1, vx24RGB));
  EXPECT_THROW(ft.BuildFT(&wide, vxitGrayscale), EVXException);
  EXPECT_EQ(ft.ComplexWidth(), 8);

  auto before = fourierImage(6, 4, fourierScatter, vx8g);
  VXFTClearZone(grey.get(), 0, 0, 100, 100, false, {}, nullptr);
  EXPECT_TRUE(sameStoredPixels(*grey, *before));
  VXFTClearZone(&empty, 0, 0, 100, 100, false, {}, nullptr);
  VXFTClearZone(nullptr, 0, 0, 100, 100, false, {}, nullptr);

  TVXFtImage blank;
  blank.HiPass(3);
  blank.LoPass(3);
  blank.ClearZone(0, 0, 10, 10, 0, 0);
  TVXBitmap untouched;
  blank.GetFTImage(&untouched);
  blank.BuildBitmap(&untouched);
  EXPECT_TRUE(untouched.IsEmpty());
  EXPECT_EQ(blank.GetComplexImage(0, 0).real_Red, nullptr);
}

// Assign makes planes of its own.
TEST(FourierTest, AssignCopiesThePlanes) {
  auto image = fourierImage(5, 5, fourierScatter);
  TVXFtImage source;
  source.BuildFT(image.get(), vxitGrayscale);
  TVXFtImage copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.ComplexWidth(), source.ComplexWidth());
  EXPECT_EQ(copy.Imagetype(), vxitGrayscale);
  EXPECT_EQ(copy.SourceWidth(), 5);
  EXPECT_EQ(fourierGray(copy, 4, 4), fourierGray(source, 4, 4));
  copy.HiPass(100);
  EXPECT_EQ(fourierGray(copy, 4, 4), std::complex<double>(0, 0));
  EXPECT_NE(fourierGray(source, 4, 4), std::complex<double>(0, 0));
}

}  // namespace
}  // namespace varnexa::testing
