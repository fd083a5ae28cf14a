// The view's whole state in one stream: the tag "VARNEXAVIEWSTATE", the
// version, one selection stream, the zoom, scroll, display and mouse
// settings, the sizes at save time, and one layered container of every
// layer. ResetState returns a view to an empty default state.
//
// Loading reads the whole stream first (the selection and the layers are
// each read through and checked) and applies it only then: a damaged or cut
// stream raises with the view as it was.

#include <cmath>
#include <cstring>

#include "io/io_params.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_streams_p.h"

namespace varnexa {

namespace {

constexpr char kViewStateTag[16] = {'V', 'A', 'R', 'N', 'E', 'X', 'A', 'V', 'I', 'E', 'W', 'S', 'T', 'A', 'T', 'E'};
constexpr int32_t kViewStateVersion = 86;

[[noreturn]] void damagedViewState(const std::string& What) {
  throw EVXException("Invalid view state stream: " + What);
}

// One byte holding an enumeration's ordinal, refused past its last member.
template <class E>
E readViewStateEnum(TStream& S, E Last, const char* Field) {
  const uint8_t v = S.ReadValue<uint8_t>();
  if (v > uint8_t(Last)) damagedViewState(std::string(Field) + " " + std::to_string(v));
  return static_cast<E>(v);
}

bool readViewStateBool(TStream& S) { return S.ReadValue<uint8_t>() != 0; }

double readViewStateZoom(TStream& S) {
  const double z = S.ReadValue<double>();
  if (!std::isfinite(z) || z <= 0) damagedViewState("zoom");
  return z;
}

// Bits 0..Last of a stored set; bits past the last member carry nothing.
template <class Set, class E>
Set viewStateSetOf(unsigned long long Bits, E Last) {
  const unsigned long long members = (1ULL << (unsigned(Last) + 1)) - 1;
  return Set::FromBits(Bits & members);
}

// Every field after the selection, as the version has it.
struct StoredViewSettings {
  double zoomX = 100, zoomY = 100;
  int32_t viewX = 0, viewY = 0;
  bool legacyBitmap = false;
  TVXHAlign horizAlignment = vxhCenter;
  TVXVAlign vertAlignment = vxvCenter;
  TResampleFilter zoomFilter = rfNone;
  TVXBackgroundStyle backgroundStyle = vxbsSolid;
  bool hasGridKind = false;
  TVXDisplayGridKind gridKind = vxdgNone;
  bool fit = false;
  bool autoStretch = false, autoShrink = false;
  TVXSelectionOptions selectionOptions;
  TVXMouseInteractGeneral mouseInteract;
  bool hasMouseInteractLayers = false;
  TVXMouseInteractLayers mouseInteractLayers;
  bool scrollBarsAlwaysVisible = false;
  bool enableAlphaChannel = false;
  TScrollStyle scrollBars = ssBoth;
  bool hasDisplayOptions = false;
  TVXDisplayOptions displayOptions;
};

StoredViewSettings readViewSettings(TStream& S, int32_t Version) {
  StoredViewSettings v;
  v.zoomX = readViewStateZoom(S);
  v.zoomY = readViewStateZoom(S);
  v.viewX = S.ReadValue<int32_t>();
  v.viewY = S.ReadValue<int32_t>();
  v.legacyBitmap = readViewStateBool(S);
  if (Version >= 2) {
    v.horizAlignment = readViewStateEnum(S, vxhRight, "horizontal alignment");
    v.vertAlignment = readViewStateEnum(S, vxvBottom, "vertical alignment");
  } else {
    const bool centred = readViewStateBool(S);
    v.horizAlignment = centred ? vxhCenter : vxhLeft;
    v.vertAlignment = centred ? vxvCenter : vxvTop;
  }
  v.zoomFilter = readViewStateEnum(S, rfWICFant, "zoom filter");
  v.backgroundStyle = readViewStateEnum(S, vxbsBlurredImage, "background style");
  if (Version >= 3) {
    v.hasGridKind = true;
    v.gridKind = readViewStateEnum(S, vxdgAuto, "grid kind");
  } else {
    (void)S.ReadValue<uint8_t>();
  }
  if (Version < 86) v.fit = readViewStateBool(S);
  v.autoStretch = readViewStateBool(S);
  v.autoShrink = readViewStateBool(S);
  v.selectionOptions =
      viewStateSetOf<TVXSelectionOptions>(S.ReadValue<uint32_t>(), vxsoAutoTerminatePolySelect);
  v.mouseInteract = viewStateSetOf<TVXMouseInteractGeneral>(S.ReadValue<uint32_t>(), miSmoothZoom);
  if (Version >= 86) {
    v.hasMouseInteractLayers = true;
    v.mouseInteractLayers = viewStateSetOf<TVXMouseInteractLayers>(S.ReadValue<uint16_t>(), mlEditLayerPoints);
  }
  v.scrollBarsAlwaysVisible = readViewStateBool(S);
  v.enableAlphaChannel = readViewStateBool(S);
  v.scrollBars = readViewStateEnum(S, ssBoth, "scroll bars");
  if (Version >= 4) {
    v.hasDisplayOptions = true;
    v.displayOptions = viewStateSetOf<TVXDisplayOptions>(S.ReadValue<uint8_t>(), vxdoPaintWhenOffScreen);
  }
  // The sizes at save time: a state loaded into a view of another size
  // keeps that view's size.
  for (int i = 0; i < 4; ++i) (void)S.ReadValue<int32_t>();
  return v;
}

}  // namespace

void TVarnexaView::SaveState(TStream* Stream) {
  if (!Stream) return;
  TStream& s = *Stream;
  s.WriteBuffer(kViewStateTag, sizeof kViewStateTag);
  s.WriteValue<int32_t>(kViewStateVersion);
  SaveSelectionToStream(Stream);
  s.WriteValue<double>(ZoomX());
  s.WriteValue<double>(ZoomY());
  s.WriteValue<int32_t>(ViewX());
  s.WriteValue<int32_t>(ViewY());
  s.WriteValue<uint8_t>(GetLegacyBitmap() ? 1 : 0);
  s.WriteValue<uint8_t>(ImageHorizAlignment());
  s.WriteValue<uint8_t>(ImageVertAlignment());
  s.WriteValue<uint8_t>(ZoomFilter());
  s.WriteValue<uint8_t>(BackgroundStyle());
  s.WriteValue<uint8_t>(DisplayGridKind());
  s.WriteValue<uint8_t>(AutoStretch() ? 1 : 0);
  s.WriteValue<uint8_t>(AutoShrink() ? 1 : 0);
  s.WriteValue<uint32_t>(uint32_t(SelectionOptions().ToBits()));
  s.WriteValue<uint32_t>(uint32_t(MouseInteractGeneral().ToBits()));
  s.WriteValue<uint16_t>(uint16_t(MouseInteractLayers().ToBits()));
  s.WriteValue<uint8_t>(ScrollBarsAlwaysVisible() ? 1 : 0);
  s.WriteValue<uint8_t>(EnableAlphaChannel() ? 1 : 0);
  s.WriteValue<uint8_t>(ScrollBars());
  s.WriteValue<uint8_t>(uint8_t(DisplayOptions().ToBits()));
  s.WriteValue<int32_t>(GetClientWidth());
  s.WriteValue<int32_t>(GetClientHeight());
  s.WriteValue<int32_t>(Width());
  s.WriteValue<int32_t>(Height());
  // Writing the layers may change the current layer; the selection is
  // brought back as it was.
  SaveSelection();
  try {
    LayersSaveToStream(Stream, -1, false, false, false, false, TVXProgressEvent());
  } catch (...) {
    (void)RestoreSelection(true, vxrsMoveToAdapt);
    throw;
  }
  (void)RestoreSelection(true, vxrsMoveToAdapt);
}

// The state replaces FileName only once it is written whole.
void TVarnexaView::SaveState(const std::string& FileName) {
  TSaveFileStream file(FileName);
  SaveState(&file);
  file.Commit();
}

bool TVarnexaView::LoadState(TStream* Stream) {
  if (!Stream) return false;
  TStream& s = *Stream;
  char tag[sizeof kViewStateTag];
  s.ReadBuffer(tag, sizeof tag);
  const int32_t version = s.ReadValue<int32_t>();
  if (std::memcmp(tag, kViewStateTag, sizeof tag) != 0 || version <= 0) return false;

  // The selection is read through here and applied from a copy once the
  // layers are in.
  const int64_t selectionStart = s.Position();
  detail::checkSelectionStream(Stream);
  const int64_t selectionEnd = s.Position();
  TMemoryStream selection;
  s.SetPosition(selectionStart);
  selection.CopyFrom(Stream, selectionEnd - selectionStart);
  const StoredViewSettings v = readViewSettings(s, version);

  // The layers are checked whole before they replace the present ones, so
  // this is the last step that can fail on the stream's account.
  if (!LayersLoadFromStream(Stream, false, TVXProgressEvent())) damagedViewState("no layers");

  selection.SetPosition(0);
  (void)LoadSelectionFromStream(&selection, vxrsMoveToAdapt);
  SaveSelection();
  LockPaint();
  try {
    SetLegacyBitmap(v.legacyBitmap);
    SetImageHorizAlignment(v.horizAlignment);
    SetImageVertAlignment(v.vertAlignment);
    SetZoomX(v.zoomX);
    SetZoomY(v.zoomY);
    SetViewX(v.viewX);
    SetViewY(v.viewY);
    SetZoomFilter(v.zoomFilter);
    SetBackgroundStyle(v.backgroundStyle);
    if (v.hasGridKind) SetDisplayGridKind(v.gridKind);
    SetAutoStretch(v.autoStretch || v.fit);
    SetAutoShrink(v.autoShrink || v.fit);
    SetSelectionOptions(v.selectionOptions);
    SetMouseInteract(v.mouseInteract);
    if (v.hasMouseInteractLayers) SetMouseInteractLayers(v.mouseInteractLayers);
    SetScrollBarsAlwaysVisible(v.scrollBarsAlwaysVisible);
    SetEnableAlphaChannel(v.enableAlphaChannel);
    SetScrollBars(v.scrollBars);
    if (v.hasDisplayOptions) SetDisplayOptions(v.displayOptions);
    (void)RestoreSelection(true, vxrsMoveToAdapt);
  } catch (...) {
    (void)UnlockPaint();
    throw;
  }
  (void)UnlockPaint();
  return true;
}

bool TVarnexaView::LoadState(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadState(&file);
}

void TVarnexaView::ResetState() {
  SetPlaying(false);
  Deselect();
  LayersClear(true);
  Blank();
  if (IOCreated()) IO()->Params()->SetDefaultParams();
  SetZoom(100);
  SetViewX(0);
  SetViewY(0);
  SetImageHorizAlignment(vxhCenter);
  SetImageVertAlignment(vxvCenter);
  if (ProcCreated()) {
    Proc()->ClearAllUndo();
    Proc()->ClearAllRedo();
  }
  if (!GetLegacyBitmap() && OwnBitmap()) (void)OwnBitmap()->SetLocation(vxMemory);
  Update();
}

}  // namespace varnexa
