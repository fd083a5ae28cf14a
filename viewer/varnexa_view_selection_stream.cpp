// The selection stream of TVarnexaView (outline and mask together), loading
// it back fitted to the current image, merging, and the stack of saved
// selections.
//
// Layout (little-endian Int32 unless noted): version 100001, mask width and
// height, the outline record, Selected (1 byte), the current layer's PosX
// and PosY, the outline kind (from 100001), bits per pixel, the mask's box
// X1 Y1 X2 Y2, Full (1 byte), then the mask's rows as it stores them. An
// older stream starts with the mask width (no version field).

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "layers/layer.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/varnexa_view_streams_p.h"

namespace varnexa {

namespace {

constexpr int32_t kOldestVersion = 100000;
constexpr int32_t kNewestVersion = 101001;

[[noreturn]] void damaged(const std::string& What) { throw EVXException("Invalid selection stream: " + What); }

// One selection stream read completely before the view changes.
struct StoredSelection {
  int32_t version = 0;
  int32_t maskWidth = 0;
  int32_t maskHeight = 0;
  std::unique_ptr<TVXVectorizedSelection> outline;
  bool selected = false;
  int32_t layerPosX = 0;
  int32_t layerPosY = 0;
  int32_t outlineKind = 0;
  std::unique_ptr<TVXMask> mask;
};

StoredSelection readSelection(TStream* Stream) {
  StoredSelection s;
  const int64_t start = Stream->Position();
  s.version = Stream->ReadValue<int32_t>();
  if (s.version < kOldestVersion || s.version > kNewestVersion) {
    s.version = 0;
    Stream->SetPosition(start);
  }
  s.maskWidth = Stream->ReadValue<int32_t>();
  s.maskHeight = Stream->ReadValue<int32_t>();
  if (s.maskWidth < 0 || s.maskHeight < 0 || int64_t{s.maskWidth} * s.maskHeight > kMaxImagePixels)
    damaged("mask size " + std::to_string(s.maskWidth) + " x " + std::to_string(s.maskHeight));
  s.outline = std::make_unique<TVXVectorizedSelection>(nullptr, 0, 0, true, true);
  s.outline->LoadPointsFromStream(Stream, s.version);
  // Outlines never leave the image they were made on.
  for (int32_t i = 0; i < s.outline->Count(); ++i) {
    const TPoint p = s.outline->Point(i);
    if (!s.outline->IsBreak(i) && (p.X < 0 || p.Y < 0 || p.X > s.maskWidth || p.Y > s.maskHeight))
      damaged("outline point outside the mask");
  }
  s.selected = Stream->ReadValue<uint8_t>() != 0;
  s.layerPosX = Stream->ReadValue<int32_t>();
  s.layerPosY = Stream->ReadValue<int32_t>();
  if (s.version >= kSelectionStreamVersion) s.outlineKind = Stream->ReadValue<int32_t>();
  const int32_t bpp = Stream->ReadValue<int32_t>();
  if (bpp != 1 && bpp != 8) damaged("mask depth " + std::to_string(bpp));
  s.mask = std::make_unique<TVXMask>();
  s.mask->AllocateBits(s.maskWidth, s.maskHeight, bpp);
  for (int32_t i = 0; i < 4; ++i) (void)Stream->ReadValue<int32_t>();
  const bool full = Stream->ReadValue<uint8_t>() != 0;
  const int64_t bytes = int64_t{s.maskHeight} * s.mask->Rowlen();
  const int64_t left = streamBytesLeft(*Stream);
  if (left >= 0 && bytes > left) damaged("mask rows beyond the end of the stream");
  if (bytes > 0) Stream->ReadBuffer(s.mask->Bits(), bytes);
  // The rows decide the box: a stored box that disagrees is not trusted.
  s.mask->SyncRect();
  s.mask->SetFull(full);
  s.mask->SyncFull();
  return s;
}

// The mask value of (x, y) at full strength for the depth Depth.
int32_t normalisedValue(TVXMask& Mask, int32_t x, int32_t y, int32_t Depth) {
  const int32_t v = Mask.GetPixel(x, y);
  if (v == 0) return 0;
  if (Mask.BitsPerPixel() == 1) return Depth == 1 ? 1 : 255;
  return v;
}

}  // namespace

void detail::checkSelectionStream(TStream* Stream) { (void)readSelection(Stream); }

void TVarnexaView::SaveSelectionToStream(TStream* Stream) {
  auto& sel = fImpl->sel;
  TVXMask& m = *sel.mask;
  Stream->WriteValue<int32_t>(kSelectionStreamVersion);
  Stream->WriteValue<int32_t>(m.Width());
  Stream->WriteValue<int32_t>(m.Height());
  sel.vectorized->SavePointsToStream(Stream);
  Stream->WriteValue<uint8_t>(sel.selected ? 1 : 0);
  TVXLayer* layer = CurrentLayer();
  Stream->WriteValue<int32_t>(layer ? layer->PosX() : 0);
  Stream->WriteValue<int32_t>(layer ? layer->PosY() : 0);
  Stream->WriteValue<int32_t>(sel.vectorized->OutlineKind);
  Stream->WriteValue<int32_t>(m.BitsPerPixel());
  for (int32_t v : {m.X1(), m.Y1(), m.X2(), m.Y2()}) Stream->WriteValue<int32_t>(v);
  Stream->WriteValue<uint8_t>(m.Full() ? 1 : 0);
  const int64_t bytes = int64_t{m.Height()} * m.Rowlen();
  if (bytes > 0) Stream->WriteBuffer(m.Bits(), bytes);
}

// The selection replaces FileName only once it is written whole.
void TVarnexaView::SaveSelectionToFile(const std::string& FileName) {
  TSaveFileStream stream(FileName);
  SaveSelectionToStream(&stream);
  stream.Commit();
}

bool TVarnexaView::LoadSelectionFromStream(TStream* Stream, TVXRSOptions Options) {
  auto& sel = fImpl->sel;
  StoredSelection s = readSelection(Stream);
  // The drawing state stays with the view's outline object.
  TVXVectorizedSelection& old = *sel.vectorized;
  s.outline->Canvas = old.Canvas;
  s.outline->Color1 = old.Color1;
  s.outline->Color2 = old.Color2;
  s.outline->Animated = old.Animated;
  s.outline->Sizeable = old.Sizeable;
  s.outline->ShowCenter = old.ShowCenter;
  s.outline->AnimationCounter = old.AnimationCounter;
  s.outline->OutlineKind = s.outlineKind;
  sel.vectorized = std::move(s.outline);
  sel.maskDepth = s.mask->BitsPerPixel();
  sel.mask = std::move(s.mask);
  sel.selected = s.selected;

  const int32_t W = fImpl->selImageWidth(), H = fImpl->selImageHeight();
  TVXMask& m = *sel.mask;
  LockUpdate();
  try {
    if (Options == vxrsSyncLayers) {
      sel.vectorized->Clear();
      // From the layer position at save time to the current one; what
      // leaves the image is cut.
      TVXLayer* layer = CurrentLayer();
      const int64_t dx = int64_t{s.layerPosX} - (layer ? layer->PosX() : 0);
      const int64_t dy = int64_t{s.layerPosY} - (layer ? layer->PosY() : 0);
      auto moved = std::make_unique<TVXMask>();
      moved->AllocateBits(W, H, m.BitsPerPixel());
      if (!m.IsEmpty())
        for (int32_t y = m.Y1(); y <= m.Y2(); ++y)
          for (int32_t x = m.X1(); x <= m.X2(); ++x) {
            const int64_t nx = x + dx, ny = y + dy;
            const int32_t v = m.GetPixel(x, y);
            if (v != 0 && nx >= 0 && ny >= 0 && nx < W && ny < H)
              moved->SetPixel(static_cast<int32_t>(nx), static_cast<int32_t>(ny), m.BitsPerPixel() == 1 ? 1 : v);
          }
      moved->SyncRect();
      moved->SyncFull();
      sel.mask = std::move(moved);
    } else if (W == m.Width() && H == m.Height()) {
    } else if (m.IsEmpty()) {
      m.AllocateBits(W, H, m.BitsPerPixel());
    } else {
      if (Options == vxrsMoveToAdapt) {
        int32_t mx = 0, my = 0;
        if (W < m.X2()) mx = (W - (m.X2() - m.X1() + 1)) - m.X1();
        if (H < m.Y2()) my = (H - (m.Y2() - m.Y1() + 1)) - m.Y1();
        if (mx != 0 || my != 0) MoveSelection(mx, my, false);
      }
      sel.mask->Resize(W, H);
      sel.mask->SyncFull();
      sel.mask->SyncRect();
    }
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  if (sel.mask->IsEmpty())
    Deselect();
  else
    sel.selected = true;
  sel.vectorized->NeedsRedraw = true;
  sel.vectorized->Visible = sel.selected;
  fImpl->paint.updateBackBuffer = true;
  UnlockUpdate();
  Update();
  return true;
}

bool TVarnexaView::LoadSelectionFromFile(const std::string& FileName, TVXRSOptions Options) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadSelectionFromStream(&stream, Options);
}

bool TVarnexaView::MergeSelectionFromStream(TStream* Stream) {
  StoredSelection s = readSelection(Stream);
  fImpl->sel.vectorized->Clear();
  fImpl->sel.vectorized->OutlineKind = 0;
  TVXMask& m = *fImpl->sel.mask;
  fImpl->fitMaskToImage();
  // The stored values join at the view's depth: a set bit of a 1-bit mask
  // is a full value.
  const bool bothFull = m.Full() && s.mask->Full();
  const int32_t depth = m.BitsPerPixel();
  TVXMask& t = *s.mask;
  if (!t.IsEmpty())
    for (int32_t y = t.Y1(); y <= std::min(t.Y2(), m.Height() - 1); ++y)
      for (int32_t x = t.X1(); x <= std::min(t.X2(), m.Width() - 1); ++x) {
        const int32_t v = normalisedValue(t, x, y, depth);
        if (v > normalisedValue(m, x, y, depth)) m.SetPixel(x, y, v);
      }
  m.SyncFull();
  m.SetFull(m.Full() && bothFull);
  SelectCustom();
  return true;
}

bool TVarnexaView::MergeSelectionFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return MergeSelectionFromStream(&stream);
}

void TVarnexaView::SaveSelection() {
  auto stream = std::make_unique<TMemoryStream>();
  SaveSelectionToStream(stream.get());
  fImpl->sel.saved.push_back(std::move(stream));
}

bool TVarnexaView::RestoreSelection(bool Remove, TVXRSOptions Options) {
  if (fImpl->sel.saved.empty()) return false;
  TMemoryStream* top = fImpl->sel.saved.back().get();
  top->SetPosition(0);
  const bool result = LoadSelectionFromStream(top, Options);
  if (Remove) fImpl->sel.saved.pop_back();
  return result;
}

bool TVarnexaView::DiscardSavedSelection() {
  if (fImpl->sel.saved.empty()) return false;
  fImpl->sel.saved.pop_back();
  return true;
}

}  // namespace varnexa
