#include "viewer/viewer_module.h"

#include <memory>

#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_style_hook.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_layer_stream.h"

namespace varnexa {

namespace {

// ---- the layered container for the input/output front end ----

bool readLayersHeader(TStream& Stream, LayersFileHeader& Header, TVXBitmap* Thumbnail, bool GetThumbnail) {
  TVXLayersHeader header;
  bool storeBackground = true;
  if (!VXReadLayersHeader(&Stream, header, Header.Width, Header.Height, Header.Description, storeBackground,
                          Thumbnail, GetThumbnail))
    return false;
  Header.Version = header.Version;
  Header.Compression = header.CompressionFormat;
  Header.LayerCount = header.LayerCount;
  return true;
}

TVarnexaView* layeredView(IVXIOViewer* Viewer) {
  return Viewer != nullptr && Viewer->IsVarnexaView() ? dynamic_cast<TVarnexaView*>(Viewer) : nullptr;
}

bool isLayeredViewer(IVXIOViewer* Viewer) { return layeredView(Viewer) != nullptr; }

bool loadLayersIntoViewer(IVXIOViewer* Viewer, TStream& Stream, bool Append) {
  TVarnexaView* view = layeredView(Viewer);
  return view != nullptr && view->LayersLoadFromStream(&Stream, Append);
}

bool loadLayersMerged(TStream& Stream, TVXBitmap& Bitmap) {
  TVarnexaView view(nullptr);
  if (!view.LayersLoadFromStream(&Stream, false)) return false;
  view.LayersMergeAll(true);
  TVXLayer* merged = view.Layer(0);
  if (merged == nullptr || merged->GetBitmap() == nullptr) return false;
  Bitmap.Assign(merged->GetBitmap());
  return true;
}

void saveLayers(IVXIOViewer* Viewer, TStream& Stream, int32_t Compression, bool StoreBackground) {
  TVarnexaView* view = layeredView(Viewer);
  if (view == nullptr) throw EVXException("Must be attached to a TVarnexaView to save in VXN format");
  view->LayersSaveToStream(&Stream, Compression, false, !StoreBackground, false, true);
}

}  // namespace

void VXViewerStartup() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // A start-up after a shut-down finds the pen freed.
  if (settings->GridPen() == nullptr) settings->SetGridPen(new TPen());
  TPen* pen = settings->GridPen();
  pen->SetMode(pmNot);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  RegisterStyleHook(kVXViewStyleHookKey,
                    [](TWinControl* Control) { return std::make_unique<TVarnexaStyleHook>(Control); });
  LayersFileHooks layers;
  layers.ReadHeader = readLayersHeader;
  layers.IsLayeredViewer = isLayeredViewer;
  layers.LoadIntoViewer = loadLayersIntoViewer;
  layers.LoadMerged = loadLayersMerged;
  layers.Save = saveLayers;
  installLayersFileHooks(layers);
}

void VXViewerShutdown() {
  installLayersFileHooks(LayersFileHooks{});
  UnregisterStyleHook(kVXViewStyleHookKey);
  VXGetGlobalSettings()->SetGridPen(nullptr);
}

void registerViewerModule() { registerModule(PackModule::Viewer, VXViewerStartup, VXViewerShutdown); }

}  // namespace varnexa
