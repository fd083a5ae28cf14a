/*
 * Implements the viewer interface in memory, so tests can drive the processing component without a
 * window and then inspect what it did. Layers own the bitmaps and Current picks the one that image
 * requests answer with; the mask, polygon and objects are plain members a test sets directly. Save
 * and load methods come in pairs that must agree byte for byte, and the layer record is the block
 * the layer streams share. Methods that replace, add or drop layers finish their changes first and
 * then call the registered listeners, because a bitmap pointer handed out earlier may be dead by
 * then.
 */
#pragma once
// A viewer stand-in for the processing component's tests: an image, an 8-bit
// selection mask, a few layers and vector objects, each written to streams in
// a small layout of its own, and a log of the calls the component makes.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"

namespace varnexa::testing {

// Move-only because of the unique_ptr, so layers are moved into the vector. Bitmap must not be
// null: image(), LayerHasBitmap() and SaveLayerRecord() dereference it unchecked.
struct FakeLayer {
  int32_t UniqueID = 0;
  int32_t Opacity = 255;
  std::unique_ptr<TVXBitmap> Bitmap;
};

class FakeViewer : public IVXProcViewer {
public:
  // Shared with the test, so events of the component and of the viewer land
  // in one ordered list.
  std::vector<std::string>* Log = nullptr;
  // Listeners receive this object's address as the sender even when OwnedComponent is set; that
  // pointer only changes what ViewerComponent() returns.
  TComponent Component{nullptr};
  // When set, stands for the viewer's component instead of Component.
  TComponent* OwnedComponent = nullptr;
  // Counts calls, not erased entries: unregistering the same handle twice raises it twice.
  int32_t Unregistered = 0;
  std::unique_ptr<TVXMask> Mask = std::make_unique<TVXMask>();
  std::vector<TPoint> Polygon;
  std::vector<FakeLayer> Layers;
  // Index into Layers, which image() uses without a range check. Methods that add or drop layers
  // set or clamp it before they tell the listeners.
  int32_t Current = 0;
  bool Vector = false;
  std::vector<int32_t> Objects;
  TColor Back = 0;
  // Handles only grow and the map is ordered by them, so listeners are called in the order they
  // registered.
  std::map<intptr_t, TVXViewChangeEvent> Listeners;
  // Starts at 1, so 0 is never handed out as a handle.
  intptr_t NextHandle = 1;
  std::vector<int32_t> ChangeSources;
  // When not negative, the length written into the next layer record header.
  int64_t DamageNextLength = -1;
  // Selected layers, by UniqueID.
  std::set<int32_t> SelectedLayers;
  bool AutoUndoByUser = true;
  bool SwapBackground = false;
  bool AlphaEnabled = false;
  TVXSelectionBase SelBase = vxsbBitmap;
  // Client coordinates are bitmap coordinates plus this offset.
  TPoint ClientOffset{};
  double ZoomPercent = 100;
  int32_t DpiX = 200;
  int32_t DpiY = 100;
  int32_t UpdateLocks = 0;
  // Starts above the 100 given to the constructor's layer. Added and stream-loaded layers both
  // draw from it, which keeps their ids distinct.
  int32_t NextUniqueID = 200;
  // Arguments of the last LayersRemoveEx: SaveUndo and SwapBackgroundProps.
  std::vector<std::pair<bool, bool>> Removals;

  // One layer (UniqueID 100) holding Image, and a mask of the same size.
  explicit FakeViewer(std::unique_ptr<TVXBitmap> Image) {
    // The mask takes its size from Image, so this has to run before Image is moved into the layer
    // below; afterwards the pointer is null.
    Mask->AllocateBits(Image->Width(), Image->Height(), 8);
    Mask->Fill(0);
    Mask->SyncRect();
    Layers.push_back(FakeLayer{100, 255, std::move(Image)});
  }
  ~FakeViewer() override {
    // Listeners learn of the going first, as a real viewer tells them.
    auto listeners = Listeners;
    // The body of a destructor runs before the members are destroyed, so Component and the layer
    // bitmaps are still alive during these calls. The true flag marks the viewer as going; the
    // other notifications pass false.
    for (auto& [h, e] : listeners) e(&Component, true);
  }

  void log(const std::string& s) {
    if (Log != nullptr) Log->push_back(s);
  }
  TVXBitmap& image() { return *Layers[Current].Bitmap; }
  // Returns the first match, or -1 when no layer has the id.
  int32_t indexOf(int32_t UniqueID) const {
    for (size_t i = 0; i < Layers.size(); ++i)
      if (Layers[i].UniqueID == UniqueID) return static_cast<int32_t>(i);
    return -1;
  }

  TComponent* ViewerComponent() override { return OwnedComponent != nullptr ? OwnedComponent : &Component; }
  void WaitBackgroundLoading() override {}
  TVXBitmap* CurrentImageBitmap() override { return Layers.empty() ? nullptr : Layers[Current].Bitmap.get(); }
  TBitmap* LegacyBitmap() override { return nullptr; }
  void SetLegacyBitmapMode(bool) override {}
  bool LayerHasBitmap() override { return !Layers.empty() && Layers[Current].Bitmap->Width() > 0; }
  // The event is stored under the current handle and the increment comes after the return value is
  // taken, so the caller gets the very key that UnregisterBitmapChange() erases.
  intptr_t RegisterBitmapChange(TVXViewChangeEvent Event) override {
    Listeners[NextHandle] = std::move(Event);
    return NextHandle++;
  }
  void UnregisterBitmapChange(intptr_t Handle) override {
    ++Unregistered;
    Listeners.erase(Handle);
  }
  TColor Background() override { return Back; }
  void SetBackground(TColor Value) override { Back = Value; }

  bool HasSelection() override { return !Mask->IsEmpty(); }
  TVXMask* SelectionMask() override { return Mask.get(); }
  // The pointer refers to Polygon's own storage, so it holds only until the test changes that
  // vector. An empty polygon gives null and a Count of 0.
  const TPoint* PolySelection(int32_t& Count) override {
    Count = static_cast<int32_t>(Polygon.size());
    return Polygon.empty() ? nullptr : Polygon.data();
  }
  // Writes width and height, then one byte per pixel, row by row: a 4 x 3 mask takes 8 + 12 = 20
  // bytes. LoadSelectionFromStream() reads in the same order.
  void SaveSelectionToStream(TStream* Stream) override {
    Stream->WriteValue<int32_t>(Mask->Width());
    Stream->WriteValue<int32_t>(Mask->Height());
    for (int32_t y = 0; y < Mask->Height(); ++y)
      for (int32_t x = 0; x < Mask->Width(); ++x) Stream->WriteValue<uint8_t>(uint8_t(Mask->GetPixel(x, y)));
  }
  void LoadSelectionFromStream(TStream* Stream) override {
    const int32_t w = Stream->ReadValue<int32_t>();
    const int32_t h = Stream->ReadValue<int32_t>();
    Mask->AllocateBits(w, h, 8);
    Mask->Fill(0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) Mask->SetPixel(x, y, Stream->ReadValue<uint8_t>());
    // Comes after the last pixel write, as in the constructor; keep it there when changing how the
    // mask is filled.
    Mask->SyncRect();
    log("selection loaded");
  }

  void ImageEdited() override { log("edited"); }
  void ImageChanged(int32_t ChangeSource) override { ChangeSources.push_back(ChangeSource); }

  // Record: length (int64, the whole record), UniqueID, Opacity, a pixel flag
  // and, with it, width, height and the vx24RGB pixels.
  int32_t LayersCurrent() override { return Current; }
  int32_t LayersCount() override { return static_cast<int32_t>(Layers.size()); }
  TVXBitmap* LayerBitmap(int32_t Index) override { return Layers.at(Index).Bitmap.get(); }
  void SaveLayerRecord(int32_t Index, TStream* Stream, bool WithPixels) override {
    const FakeLayer& l = Layers.at(Index);
    TVXBitmap& b = *l.Bitmap;
    // The fixed part is 17 bytes. With pixels, width and height bring it to 25, plus 3 per pixel,
    // so a 2 x 2 layer takes 25 + 12 = 37. LayersLoadFromStream() relies on both 17 and 25.
    int64_t length = 8 + 4 + 4 + 1;
    if (WithPixels) length += 8 + int64_t(b.Width()) * b.Height() * 3;
    // Only the number in the header changes; the bytes that follow are those of an intact record.
    // The reset below limits the damage to a single record.
    Stream->WriteValue<int64_t>(DamageNextLength >= 0 ? DamageNextLength : length);
    DamageNextLength = -1;
    Stream->WriteValue<int32_t>(l.UniqueID);
    Stream->WriteValue<int32_t>(l.Opacity);
    Stream->WriteValue<uint8_t>(WithPixels ? 1 : 0);
    if (!WithPixels) return;
    Stream->WriteValue<int32_t>(b.Width());
    Stream->WriteValue<int32_t>(b.Height());
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const TRGB c = b.GetPixels_vx24RGB(x, y);
        Stream->WriteValue<uint8_t>(c.r);
        Stream->WriteValue<uint8_t>(c.g);
        Stream->WriteValue<uint8_t>(c.b);
      }
  }
  bool ReadLayerRecordHeader(TStream* Stream, int64_t& Length, int32_t& UniqueID) override {
    // 12 is the int64 length plus the int32 id. With less left, the stream does not move and both
    // outputs keep their values.
    if (Stream->Size() - Stream->Position() < 12) return false;
    Length = Stream->ReadValue<int64_t>();
    UniqueID = Stream->ReadValue<int32_t>();
    return true;
  }
  int32_t FindLayerByUniqueID(int32_t UniqueID) override { return indexOf(UniqueID); }
  // Expects the stream at the start of a record, so after ReadLayerRecordHeader() the caller has
  // to go back first. The length is read and dropped, which means a wrong one goes unnoticed here.
  void LoadLayerRecord(int32_t Index, TStream* Stream) override {
    FakeLayer& l = Layers.at(Index);
    (void)Stream->ReadValue<int64_t>();
    l.UniqueID = Stream->ReadValue<int32_t>();
    l.Opacity = Stream->ReadValue<int32_t>();
    // A record without pixels updates id and opacity and leaves the layer's present bitmap as it
    // is.
    if (Stream->ReadValue<uint8_t>() == 0) return;
    const int32_t w = Stream->ReadValue<int32_t>();
    const int32_t h = Stream->ReadValue<int32_t>();
    if (!l.Bitmap->Allocate(w, h, vx24RGB)) return;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        TRGB c;
        c.r = Stream->ReadValue<uint8_t>();
        c.g = Stream->ReadValue<uint8_t>();
        c.b = Stream->ReadValue<uint8_t>();
        l.Bitmap->SetPixels_vx24RGB(x, y, c);
      }
  }
  void LayersSaveAll(TStream* Stream) override {
    Stream->WriteValue<int32_t>(LayersCount());
    for (int32_t i = 0; i < LayersCount(); ++i) SaveLayerRecord(i, Stream, true);
  }
  void LayersLoadAll(TStream* Stream) override {
    const int32_t n = Stream->ReadValue<int32_t>();
    Layers.clear();
    for (int32_t i = 0; i < n; ++i) {
      Layers.push_back(FakeLayer{0, 0, std::make_unique<TVXBitmap>()});
      Layers.back().Bitmap->SetLocation(vxMemory);
      LoadLayerRecord(i, Stream);
    }
    // Keeps the index within the new list: Current 2 with two layers loaded becomes 1. No layers
    // gives -1, which CurrentImageBitmap() and LayerHasBitmap() cover by testing for an empty list
    // first.
    Current = std::min(Current, n - 1);
    // The old bitmaps are gone: whoever holds one must look again.
    auto listeners = Listeners;
    for (auto& [h, e] : listeners) e(&Component, false);
  }
  void UpdateView() override { log("view updated"); }

  bool IsVectorView() override { return Vector; }
  void SaveObjectsToStream(TStream* Stream) override {
    Stream->WriteValue<int32_t>(static_cast<int32_t>(Objects.size()));
    for (int32_t o : Objects) Stream->WriteValue<int32_t>(o);
  }
  void LoadObjectsFromStream(TStream* Stream) override {
    // Sizes the list from the stored count first, so the loop below reads exactly that many
    // values.
    Objects.assign(static_cast<size_t>(Stream->ReadValue<int32_t>()), 0);
    for (int32_t& o : Objects) o = Stream->ReadValue<int32_t>();
  }
  // Nothing in the stream separates the two parts, so LoadAllFromStream() must read objects first
  // and layers second, as written here.
  void SaveAllToStream(TStream* Stream) override {
    SaveObjectsToStream(Stream);
    LayersSaveAll(Stream);
  }
  void LoadAllFromStream(TStream* Stream) override {
    LoadObjectsFromStream(Stream);
    LayersLoadAll(Stream);
  }

  // Layers stream: "FKLY", a count, then the layer records with pixels.
  int32_t LayersSelCount(bool CountBackground) override {
    // Layer 0 is the background and counts only on request. Ids in SelectedLayers that match no
    // layer add nothing.
    int32_t n = 0;
    for (size_t i = 0; i < Layers.size(); ++i)
      if ((i > 0 || CountBackground) && SelectedLayers.count(Layers[i].UniqueID) != 0) ++n;
    return n;
  }
  void LayersSaveToStream(TStream* Stream, int32_t CompressionFormat, bool SelectedOnly, bool ExcludeLayer0,
                          bool ExcludeImageLayers, bool SaveThumbnail) override {
    log("layers saved " + std::to_string(CompressionFormat) + (SelectedOnly ? " selected" : "") +
        (ExcludeLayer0 ? " no-background" : "") + (ExcludeImageLayers ? " no-images" : "") +
        (SaveThumbnail ? " thumbnail" : ""));
    // Only SelectedOnly narrows the choice. The other flags and the compression format show up in
    // the log line alone, where a test can check that the component passed them.
    std::vector<int32_t> chosen;
    for (size_t i = 0; i < Layers.size(); ++i)
      if (!SelectedOnly || SelectedLayers.count(Layers[i].UniqueID) != 0) chosen.push_back(static_cast<int32_t>(i));
    Stream->WriteBuffer("FKLY", 4);
    Stream->WriteValue<int32_t>(static_cast<int32_t>(chosen.size()));
    for (int32_t i : chosen) SaveLayerRecord(i, Stream, true);
  }
  bool LayersLoadFromStream(TStream* Stream, bool Append) override {
    char magic[4] = {};
    // 8 bytes are the magic and the count. A shorter stream is refused before anything is read
    // from it.
    if (Stream->Size() - Stream->Position() < 8) return false;
    Stream->ReadBuffer(magic, 4);
    // The four bytes carry no terminator, so the string is built with an explicit length.
    if (std::string(magic, 4) != "FKLY") return false;
    const int32_t n = Stream->ReadValue<int32_t>();
    if (n < 0 || n > 64) return false;
    // Every record is checked against what the stream holds before any is
    // read: a damaged stream leaves the layers as they were.
    const int64_t first = Stream->Position();
    for (int32_t i = 0; i < n; ++i) {
      const int64_t start = Stream->Position();
      // 25 is the size of a record whose bitmap has no pixels, the smallest this format allows.
      if (Stream->Size() - start < 25) return false;
      const int64_t length = Stream->ReadValue<int64_t>();
      if (length < 25 || length > Stream->Size() - start) return false;
      // Skips length, id, opacity and the pixel flag (8 + 4 + 4 + 1) to land on the width.
      Stream->SetPosition(start + 17);
      const int32_t w = Stream->ReadValue<int32_t>();
      const int32_t h = Stream->ReadValue<int32_t>();
      // The length must fit the dimensions exactly: 4 x 3 needs 25 + 36 = 61. This also catches a
      // damaged length that would still fit in the stream. Widening to 64 bits comes first, so the
      // product is not computed in 32 bits.
      if (w < 0 || h < 0 || length != 25 + int64_t(w) * h * 3) return false;
      Stream->SetPosition(start + length);
    }
    Stream->SetPosition(first);
    for (int32_t i = 0; i < n; ++i) {
      Layers.push_back(FakeLayer{0, 0, std::make_unique<TVXBitmap>()});
      Layers.back().Bitmap->SetLocation(vxMemory);
      LoadLayerRecord(static_cast<int32_t>(Layers.size()) - 1, Stream);
      // Replaces the id LoadLayerRecord() just took from the stream, so loading a saved copy of a
      // layer that is still present gives no duplicate id.
      Layers.back().UniqueID = NextUniqueID++;
    }
    if (!Append) log("layers replaced");
    Current = static_cast<int32_t>(Layers.size()) - 1;
    // Listeners run before the final log entry, so anything they log appears ahead of "layers
    // loaded".
    tellBitmapChanged();
    log("layers loaded " + std::to_string(n));
    return true;
  }
  void LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify, bool SwapBackgroundProps,
                      bool UpdateSelection) override {
    Removals.emplace_back(SaveUndo, SwapBackgroundProps);
    log(std::string("layers removed") + (CallLayerNotify ? " notify" : "") + (UpdateSelection ? " selection" : ""));
    // Walks from the last layer down to index 1, so an erase never shifts a layer still to be
    // visited, and layer 0 always stays. With three layers the body sees 2, then 1. A LyrIndex of
    // -2 removes the selected layers; any other value names one index.
    for (size_t i = Layers.size(); i-- > 1;)
      if (LyrIndex == -2 ? SelectedLayers.count(Layers[i].UniqueID) != 0 : int32_t(i) == LyrIndex)
        Layers.erase(Layers.begin() + static_cast<std::ptrdiff_t>(i));
    Current = std::min<int32_t>(Current, static_cast<int32_t>(Layers.size()) - 1);
    tellBitmapChanged();
  }
  int32_t LayersAddImageLayer() override {
    Layers.push_back(FakeLayer{NextUniqueID++, 255, std::make_unique<TVXBitmap>()});
    Layers.back().Bitmap->SetLocation(vxMemory);
    (void)Layers.back().Bitmap->Allocate(4, 4, vx24RGB);
    Current = static_cast<int32_t>(Layers.size()) - 1;
    // The new layer becomes the sole selection, dropping what was selected before.
    SelectedLayers = {Layers.back().UniqueID};
    tellBitmapChanged();
    log("image layer added");
    return Current;
  }
  bool LayersAutoUndoChangesByUser() override { return AutoUndoByUser; }
  bool LayersSwapBackgroundProps() override { return SwapBackground; }
  void CurrentLayerToBitmap(TVXBitmap* Dest) override { Dest->AssignEx(&image(), false); }
  void Blank() override {
    image().Clear();
    log("blanked");
  }
  // A plain counter: balanced calls bring it back to 0, and a negative value means more unlocks
  // than locks.
  void LockUpdate() override { ++UpdateLocks; }
  void UnlockUpdate() override { --UpdateLocks; }
  TVXSelectionBase SelectionBase() override { return SelBase; }
  // Only the offset counts; ZoomPercent and the flag do not. With an offset of 10, screen 25 is
  // bitmap 15, and XBmp2Scr() turns 15 back into 25.
  int32_t XScr2Bmp(int32_t Value, bool) override { return Value - ClientOffset.X; }
  int32_t YScr2Bmp(int32_t Value, bool) override { return Value - ClientOffset.Y; }
  int32_t XBmp2Scr(int32_t Value, bool) override { return Value + ClientOffset.X; }
  int32_t YBmp2Scr(int32_t Value, bool) override { return Value + ClientOffset.Y; }
  double ViewZoom() override { return ZoomPercent; }
  void UpdateRect(const TRect& Rect, bool UpdateNow) override {
    log("update rect " + std::to_string(Rect.Left) + "," + std::to_string(Rect.Top) + "," +
        std::to_string(Rect.Right) + "," + std::to_string(Rect.Bottom) + (UpdateNow ? " now" : ""));
  }
  bool EnableAlphaChannel() override { return AlphaEnabled; }
  int32_t ParamsDpiX() override { return DpiX; }
  int32_t ParamsDpiY() override { return DpiY; }

  void tellBitmapChanged() {
    // A listener may unregister itself while it is being called, which would erase the map entry
    // under the loop; walking a copy avoids that. A listener removed by an earlier one in the same
    // round is still called.
    auto listeners = Listeners;
    for (auto& [h, e] : listeners) e(&Component, false);
  }
};

}  // namespace varnexa::testing
