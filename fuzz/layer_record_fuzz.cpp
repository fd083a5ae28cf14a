// Layer records from outside bytes: the record header, the common part of a
// layer record (with a kind part of one int32), a shape layer's record and a
// legacy image layer record either load or raise, without huge allocations
// or reads past the data.

#include <cstdint>
#include <exception>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "platform/rtl/streams.h"
#include "tests/support/fake_layer_viewer.h"

using namespace varnexa;

namespace {

class FuzzLayer : public TVXLayer {
public:
  explicit FuzzLayer(IVXLayerViewer* Owner) : TVXLayer(Owner) {
    SetDefaults();
    fUpdating = false;
  }
  void RenderToBitmap(TVXBitmap*&, int32_t, int32_t, bool, bool, bool, uint8_t, bool) override {}
  std::string GetAsSVG() override { return {}; }
  void CopyToBitmap(TVXBitmap*&, int32_t, int32_t, bool, bool) override {}
  void LoadFromStream(TStream* Stream) override {
    fUpdating = true;
    try {
      (void)LoadCommonFromStream(Stream);
      (void)Stream->ReadValue<int32_t>();
    } catch (...) {
      fUpdating = false;
      throw;
    }
    fUpdating = false;
  }
  void SaveToStream(TStream* Stream, bool, int32_t) override {
    const int64_t start = BeginRecord(Stream);
    SaveCommonToStream(Stream);
    Stream->WriteValue<int32_t>(0);
    EndRecord(Stream, start);
  }
  bool AddToPDF(TVXPaginor*) override { return false; }
};

// An owner with one image to load legacy layers into.
using FuzzViewer = testing::FakeLayerViewer;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    TBytesStream s(bytes);
    int32_t recordSize = 0;
    TVXLayerKind kind = vxlkImage;
    TGUID guid;
    VXReadLayerRecordHeader(&s, true, recordSize, kind, guid);
  } catch (const std::exception&) {
  }
  try {
    TBytesStream s(bytes);
    FuzzLayer layer(nullptr);
    layer.LoadFromStream(&s);
    // What was read must write back.
    TBytesStream out;
    layer.SaveToStream(&out, false, 0);
  } catch (const std::exception&) {
  }
  try {
    TBytesStream s(bytes);
    TVXShapeLayer layer(nullptr);
    layer.LoadFromStream(&s);
    TBytesStream out;
    layer.SaveToStream(&out, false, 0);
  } catch (const std::exception&) {
  }
  // The first byte picks the legacy version and image form.
  if (size > 0) {
    const int32_t version = data[0] % 12;
    const int32_t format = (data[0] & 0x80) ? -1 : -2;
    try {
      TBytesStream s(std::vector<uint8_t>(data + 1, data + size));
      FuzzViewer viewer;
      FuzzLayer layer(&viewer);
      layer.LoadFromLegacyStream(&s, version, format);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
