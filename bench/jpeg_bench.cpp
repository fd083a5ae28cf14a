// Decoding and encoding a 6000 x 4000 photo-like image through the pack's
// JPEG codec (memory streams in, memory streams out) and through libjpeg
// directly with the same settings (quality 80, 4:2:0, accurate integer DCT,
// blue-green-red rows), in the same run. The pack's overhead is the ratio of
// the two; the goal is within 10 %.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace {

using namespace varnexa;

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// Smooth gradients with some texture, so the coder has real work.
TVXBitmap& sourceImage() {
  static TVXBitmap image;
  if (image.IsEmpty()) {
    if (!image.Allocate(kWidth, kHeight, vx24RGB)) return image;
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = static_cast<uint8_t*>(image.ScanLine(y));
      for (int32_t x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        row[3 * x] = static_cast<uint8_t>((x / 24 + noise) & 0xFF);
        row[3 * x + 1] = static_cast<uint8_t>((y / 16 + noise) & 0xFF);
        row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 40 + noise) & 0xFF);
      }
    }
  }
  return image;
}

std::vector<uint8_t> encodeDirect(TVXBitmap& Image) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A buffer large enough for any result, kept from run to run, so libjpeg
  // never has to grow and copy it.
  static std::vector<unsigned char> buffer(static_cast<size_t>(kWidth) * kHeight * 3);
  unsigned char* out = buffer.data();
  unsigned long outSize = static_cast<unsigned long>(buffer.size());
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = static_cast<JDIMENSION>(Image.Width());
  c.image_height = static_cast<JDIMENSION>(Image.Height());
  c.in_color_space = JCS_EXT_BGR;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  c.dct_method = JDCT_ISLOW;
  jpeg_set_quality(&c, 80, TRUE);
  c.comp_info[0].h_samp_factor = 2;
  c.comp_info[0].v_samp_factor = 2;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    auto* row = static_cast<JSAMPROW>(Image.ScanLine(static_cast<int32_t>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  if (out != buffer.data()) std::free(out);
  return bytes;
}

const std::vector<uint8_t>& encodedImage() {
  static const std::vector<uint8_t> bytes = encodeDirect(sourceImage());
  return bytes;
}

void BM_PackEncode(benchmark::State& state) {
  TVXBitmap& image = sourceImage();
  VXGetGlobalSettings()->SetJPEGEngine(vxenNative);
  for (auto _ : state) {
    TMemoryStream stream;
    TIOParams params(nullptr);
    params.JPEG_Quality = 80;
    params.JPEG_CromaSubsampling = ioJPEG_HIGH;
    params.JPEG_DCTMethod = ioJPEG_ISLOW;
    params.JPEG_ColorSpace = ioJPEG_YCbCr;
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    VXWriteJPEGStream(&stream, &image, params, progress);
    benchmark::DoNotOptimize(stream.Size());
    if (aborting) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_LibjpegEncode(benchmark::State& state) {
  TVXBitmap& image = sourceImage();
  for (auto _ : state) benchmark::DoNotOptimize(encodeDirect(image).size());
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_PackDecode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encodedImage();
  VXGetGlobalSettings()->SetJPEGEngine(vxenNative);
  // One bitmap for every run, as the direct path keeps one buffer: a viewer
  // reading image after image into its bitmap.
  TVXBitmap bitmap;
  for (auto _ : state) {
    TBytesStream stream(bytes);
    TIOParams params(nullptr);
    params.JPEG_Scale = ioJPEG_FULLSIZE;
    params.JPEG_DCTMethod = ioJPEG_ISLOW;
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    benchmark::DoNotOptimize(VXReadJPEGStream(&stream, nullptr, &bitmap, params, progress, false, false, false,
                                              false, false, false, -1, false));
    if (aborting) state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_LibjpegDecode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = encodedImage();
  // One buffer for every run: a fresh 72 MB block per image would time the
  // system's page faults (the pack's bitmap storage comes back from the heap
  // warm).
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = pixels.data() + static_cast<size_t>(d.output_scanline) * kWidth * 3;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

BENCHMARK(BM_PackEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibjpegEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PackDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
