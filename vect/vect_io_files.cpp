// The input/output front end's vector-object files (VXV) and vector
// advanced files (ALL): loaded into an attached vector viewer, or into a
// temporary one whose objects are drawn onto its background, and written
// by the attached viewer.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "io/vector_file_hooks.h"
#include "platform/gui/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_module_p.h"

namespace varnexa {

namespace {

constexpr int32_t kVectFilesVXV = 25;
constexpr int32_t kVectFilesAll = 27;

TVarnexaVect* vectFilesViewer(IVXIOViewer* Viewer) {
  return Viewer != nullptr && Viewer->IsVectorView() ? dynamic_cast<TVarnexaVect*>(Viewer) : nullptr;
}

std::unique_ptr<TVarnexaVect> vectFilesTemporaryViewer() {
  return std::unique_ptr<TVarnexaVect>(TVarnexaVect::CreateInternal(nullptr, 0));
}

// The background's size for Vect's objects: the right and bottom of their
// extent. An extent without width or height (no objects, or all of them
// left of or above the image) keeps the background's size. False, with the
// reason noted, when the objects reach further than an image may be large.
bool vectFilesBackgroundSize(TVarnexaVect& Vect, TVXBitmap* Background, int32_t& Width, int32_t& Height) {
  const TRect extent = Vect.ObjectsExtents();
  const int32_t keptWidth = Background != nullptr ? Background->Width() : 0;
  const int32_t keptHeight = Background != nullptr ? Background->Height() : 0;
  Width = extent.Right > 0 ? extent.Right : std::max(1, keptWidth);
  Height = extent.Bottom > 0 ? extent.Bottom : std::max(1, keptHeight);
  if (int64_t{Width} * Height > kMaxImagePixels) {
    noteFailure("the vector objects reach to " + std::to_string(Width) + " x " + std::to_string(Height) +
                " pixels, more than an image may have");
    return false;
  }
  return true;
}

// Background becomes Width x Height in 24 bits, white and fully
// transparent. False, with the reason noted, when there is no memory for it.
bool vectFilesWhitenBackground(TVXBitmap& Background, int32_t Width, int32_t Height) {
  if (!Background.Allocate(Width, Height, vx24RGB)) {
    noteFailure("no memory for a background of " + std::to_string(Width) + " x " + std::to_string(Height) +
                " pixels");
    return false;
  }
  Background.Fill(static_cast<double>(clWhite));
  Background.AlphaChannel()->Fill(0.0);
  return true;
}

bool vectFilesLoadIntoViewer(IVXIOViewer* Viewer, TStream& Stream, int32_t FileType) {
  TVarnexaVect* vect = vectFilesViewer(Viewer);
  if (vect == nullptr) return false;
  // The layers are read and checked before they replace the viewer's.
  if (FileType == kVectFilesAll) return vect->LoadFromStreamAll(&Stream);
  if (FileType != kVectFilesVXV) return false;
  TVXBitmap* background = vect->GetVXBitmap();
  if (background == nullptr) return false;
  // The objects are read once in a viewer of their own, so that a block
  // that is damaged, or reaches too far for a background, or a background
  // there is no memory for, leave the viewer's objects as they were.
  const int64_t start = Stream.Position();
  TVXBitmap whitened;
  {
    std::unique_ptr<TVarnexaVect> probe = vectFilesTemporaryViewer();
    if (!probe->LoadFromStreamVXV(&Stream, false)) return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!vectFilesBackgroundSize(*probe, background, width, height)) return false;
    if (!vectFilesWhitenBackground(whitened, width, height)) return false;
  }
  Stream.SetPosition(start);
  if (!vect->LoadFromStreamVXV(&Stream, false)) return false;
  background = vect->GetVXBitmap();
  if (background == nullptr) return false;
  background->AssignEx(&whitened, false);
  vect->Update();
  return true;
}

bool vectFilesLoadDrawn(TStream& Stream, int32_t FileType, TVXBitmap& Bitmap) {
  std::unique_ptr<TVarnexaVect> vect = vectFilesTemporaryViewer();
  if (FileType == kVectFilesVXV) {
    if (!vect->LoadFromStreamVXV(&Stream, false)) return false;
    TVXBitmap* background = vect->GetVXBitmap();
    if (background == nullptr) return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!vectFilesBackgroundSize(*vect, background, width, height)) return false;
    if (!vectFilesWhitenBackground(*background, width, height)) return false;
  } else if (FileType == kVectFilesAll) {
    if (!vect->LoadFromStreamAll(&Stream)) return false;
    vect->LayersMergeAll(false);
  } else {
    return false;
  }
  // Every object onto the one background: the layers an object names may
  // be merged away or may never have come with the file.
  vect->SetObjAnchorToLayers(false);
  vect->CopyObjectsToBack(true, true);
  TVXBitmap* drawn = vect->GetVXBitmap();
  if (drawn == nullptr) return false;
  Bitmap.AssignEx(drawn, false);
  return true;
}

void vectFilesSaveViewer(IVXIOViewer* Viewer, const std::string& FileName, int32_t FileType) {
  TVarnexaVect* vect = vectFilesViewer(Viewer);
  if (vect == nullptr) throw EInvalidCast("Invalid class typecast");
  if (FileType == kVectFilesVXV)
    vect->SaveToFileVXV(FileName, -3);
  else if (FileType == kVectFilesAll)
    vect->SaveToFileAll(FileName, -1);
}

}  // namespace

void installVectFileHooks(bool Install) {
  VectorFileHooks hooks;
  if (Install) {
    hooks.LoadIntoViewer = vectFilesLoadIntoViewer;
    hooks.LoadDrawn = vectFilesLoadDrawn;
    hooks.SaveViewer = vectFilesSaveViewer;
  }
  installVectorFileHooks(hooks);
}

}  // namespace varnexa
