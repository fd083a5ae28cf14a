/*
 * Connects the viewer to the file and annotation code through two tables of hooks. The functions
 * in the tables either turn the general object they are given into a TVarnexaView, or load the
 * stream into a temporary view without an owner when only the resulting picture is wanted.
 * viewerStartup prepares the shared grid pen, registers the style hook and installs both tables;
 * viewerShutdown undoes this in reverse order.
 */
#include "viewer/viewer_module.h"

#include <memory>

#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/layers_file_hooks.h"
#include "io/varnexa_io.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "viewer/annotation_layers_p.h"
#include "viewer/varnexa_style_hook.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_layer_stream.h"

namespace varnexa {

namespace {

// ---- the layered container for the input/output front end ----

bool readLayersHeader(TStream& Stream, LayersFileHeader& Header, TVXBitmap* Thumbnail, bool GetThumbnail) {
  TVXLayersHeader header;
  // The reader needs somewhere to put this flag; its value is not passed on.
  bool storeBackground = true;
  if (!VXReadLayersHeader(&Stream, header, Header.Width, Header.Height, Header.Description, storeBackground,
                          Thumbnail, GetThumbnail))
    return false;
  // Copied only after a successful read, so a failure leaves these three fields as the caller had
  // them.
  Header.Version = header.Version;
  Header.Compression = header.CompressionFormat;
  Header.LayerCount = header.LayerCount;
  return true;
}

// Null for a missing viewer as well as for one of another kind, so callers test a single result.
TVarnexaView* layeredView(IVXIOViewer* Viewer) {
  return Viewer != nullptr && Viewer->IsVarnexaView() ? dynamic_cast<TVarnexaView*>(Viewer) : nullptr;
}

bool isLayeredViewer(IVXIOViewer* Viewer) { return layeredView(Viewer) != nullptr; }

bool loadLayersIntoViewer(IVXIOViewer* Viewer, TStream& Stream, bool Append) {
  TVarnexaView* view = layeredView(Viewer);
  return view != nullptr && view->LayersLoadFromStream(&Stream, Append);
}

// Flattens the stream in a temporary view, whose layer 0 is read after the merge. Bitmap is
// assigned last, so it is unchanged whenever the result is false.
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
  // There is no result to report failure through, so an unsuitable viewer raises.
  if (view == nullptr) throw EVXException("Must be attached to a TVarnexaView to save in VXN format");
  // StoreBackground is negated because this parameter has the opposite sense.
  view->LayersSaveToStream(&Stream, Compression, false, !StoreBackground, false, true);
}

// ---- the layers of the pack's own annotation block ----

bool isLayerView(TObject* View) { return dynamic_cast<TVarnexaView*>(View) != nullptr; }

void saveAnnotationLayers(TObject* View, TStream& Body) {
  // The reference cast throws for an object of another class, so View must be one that isLayerView
  // accepts.
  dynamic_cast<TVarnexaView&>(*View).LayersSaveToStream(&Body, -1, false, false, true, false);
}

// A damaged stream adds none of its layers: those read before the damage
// are taken out again.
bool loadAnnotationLayers(TObject* View, TStream& Body) {
  TVarnexaView& view = dynamic_cast<TVarnexaView&>(*View);
  // The count before loading marks where the added layers begin. If 3 layers grow to 5 before the
  // load fails, indexes 4 and 3 are removed, last first, and the original three keep their places.
  const int32_t before = view.LayersCount();
  auto removeAdded = [&] {
    while (view.LayersCount() > before) view.LayersRemoveEx(view.LayersCount() - 1, false, false, false, true);
  };
  bool loaded = false;
  try {
    loaded = view.LayersLoadFromStream(&Body, true);
  } catch (...) {
    // An exception skips the test of the result below, so the clean-up is repeated here before the
    // same exception goes on to the caller.
    removeAdded();
    throw;
  }
  if (!loaded) removeAdded();
  return loaded;
}

void drawAnnotationLayers(TStream& Body, TVXBitmap& Target) {
  TVarnexaView view(nullptr);
  // Raised before anything is drawn, so Target still holds its original picture.
  if (!view.LayersLoadFromStream(&Body, true)) throw EVXException("Damaged annotation layers");
  TVXLayer* background = view.Layer(0);
  if (background == nullptr || background->GetBitmap() == nullptr) return;
  // Layer 0 takes a copy of Target after the load, so the final drawing puts the annotation layers
  // over the existing picture and writes the result back to it.
  background->GetBitmap()->AssignEx(&Target, true);
  // The view draws the union of its layers from the destination's corner:
  // cut to the image, layers reaching beyond it cannot move the picture.
  view.SetLayersCropped(true);
  view.LayersDrawTo(&Target, false);
}

}  // namespace

void viewerStartup() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // A start-up after a shut-down finds the pen freed.
  if (settings->GridPen() == nullptr) settings->SetGridPen(new TPen());
  TPen* pen = settings->GridPen();
  // pmNot inverts the pixels under the line, whatever the pen's colour. These settings are applied
  // on each start-up, also to a pen that already exists.
  pen->SetMode(pmNot);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  // The factory makes a separate hook object for the control it is given.
  RegisterStyleHook(kVXViewStyleHookKey,
                    [](TWinControl* Control) { return std::make_unique<TVarnexaStyleHook>(Control); });
  LayersFileHooks layers;
  layers.ReadHeader = readLayersHeader;
  layers.IsLayeredViewer = isLayeredViewer;
  layers.LoadIntoViewer = loadLayersIntoViewer;
  layers.LoadMerged = loadLayersMerged;
  layers.Save = saveLayers;
  installLayersFileHooks(layers);
  AnnotationLayerHooks annotations;
  annotations.IsLayerView = isLayerView;
  annotations.SaveLayers = saveAnnotationLayers;
  annotations.LoadLayers = loadAnnotationLayers;
  annotations.DrawLayers = drawAnnotationLayers;
  annotations.MarksToLayers = detail::imagingMarksToLayers;
  annotations.LayersToMarks = detail::imagingLayersToMarks;
  annotations.DrawMarks = detail::drawImagingMarks;
  installAnnotationLayerHooks(annotations);
}

void viewerShutdown() {
  // Empty tables replace the installed ones, so the front ends no longer hold this module's
  // functions.
  installAnnotationLayerHooks(AnnotationLayerHooks{});
  installLayersFileHooks(LayersFileHooks{});
  UnregisterStyleHook(kVXViewStyleHookKey);
  VXGetGlobalSettings()->SetGridPen(nullptr);
}

// The two functions are registered as a pair: what the first installs, the second takes back.
void registerViewerModule() { registerModule(PackModule::Viewer, viewerStartup, viewerShutdown); }

}  // namespace varnexa
