// TVarnexaIO: the GIF methods, whose results and frame insertion are not the
// one load and save protocol's, and the methods of formats whose codecs this
// build does not have (TIFF, the system imaging component, PDF reading).
// Each of the latter checks the image as the method does and then fails
// naming its format: Aborting set, DoFinishWork, EVXException. The SVG saves
// live here too: they write through the installed SVG writer; so do the
// layered container's loads and saves, through the viewer's hooks, and the
// replacement of TIFF pages, through the page editor and the TIFF codec's
// insertion.

#include "io/codec_registry.h"
#include "io/varnexa_io.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/file_rewrite.h"
#include "foundation/image_limits.h"
#include "foundation/wide_file_stream.h"
#include "io/codec_registry.h"
#include "io/gif_canvas.h"
#include "io/multi_frame_files.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/load_protocol_p.h"
#include "io/layers_file_hooks.h"
#include "io/varnexa_io_hooks.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

std::string codec(const char* Format) { return std::string(Format) + " codec"; }

}  // namespace

// ---- GIF ---------------------------------------------------------------------------------------
// Frame ImageIndex as the logical screen shows it (frames 0 to ImageIndex
// composed), or as stored with GIF_RAWLoad; the result is the file's frame
// count, -1 when the load failed.

namespace {

// Frames 0, 1, ... of the GIF at the stream's position as the screen shows
// them, each handed to Frame (index, image, the file's frame count) until
// Frame answers false, the file ends or a read fails. A file of one frame
// gives that frame as stored, its transparency in Alpha; composed frames
// carry theirs in their alpha channel. L.params describe the last frame.
bool composeGifFrames(detail::CodecLoad& L, std::unique_ptr<TVXMask>& Alpha,
                      const std::function<bool(int32_t i, TVXBitmap& Image, int32_t Count)>& Frame) {
  const detail::CodecDescriptor* gif = detail::findCodec(ioGIF);
  const int64_t start = L.stream.Position();
  const int64_t fileBytes = streamBytesLeft(L.stream);
  // One walk of the file serves every frame up to the last one wanted; a
  // stream the page reader refuses is loaded frame by frame, which tells
  // why.
  std::function<void(detail::CodecLoad&)> frames;
  if (gif->pageReader != nullptr) frames = gif->pageReader(L.stream);
  detail::GifCanvas canvas(fileBytes);
  for (int32_t i = 0;; ++i) {
    TVXBitmap frame;
    L.stream.SetPosition(start);
    L.params.SetImageIndex(i);
    detail::CodecLoad one{L.stream, frame, L.params, L.progress, L.frontEnd, L.fromFile, false, L.metadata};
    if (frames)
      frames(one);
    else
      gif->load(one);
    if (L.progress.Aborting != nullptr && *L.progress.Aborting) return false;
    const int32_t count = L.params.ImageCount();
    if (count <= 1) {
      Alpha = std::move(one.alpha);
      (void)Frame(i, frame, count);
      return true;
    }
    if (one.alpha != nullptr) frame.AlphaChannel()->CopyFromTVXMask(one.alpha.get());
    if (!canvas.compose(frame, L.params, L.progress)) return false;
    if (!Frame(i, canvas.canvas(), count) || i + 1 >= count) return true;
  }
}

// The composing load: the GIF codec reads frames 0 .. target one after the
// other onto a canvas of the screen's size.
void loadComposedGif(detail::CodecLoad& L) {
  const detail::CodecDescriptor* gif = detail::findCodec(ioGIF);
  if (L.paramsOnly) return gif->load(L);
  const int32_t target = L.params.ImageIndex();
  // Composing ends with the image handed over, so it is moved, not copied.
  (void)composeGifFrames(L, L.alpha, [&](int32_t i, TVXBitmap& Image, int32_t Count) {
    if (Count > 1 && i < target && i + 1 < Count) return true;
    detail::moveCanvas(Image, L.bitmap);
    return false;
  });
  L.params.SetImageIndex(target);
}

}  // namespace

// The frames of one file as a playing view shows them, each with the
// parameters its load gave.
struct GifFrameCache {
  struct Frame {
    TVXBitmap image;
    std::unique_ptr<TIOParams> params;
  };
  std::string fileName;
  std::vector<std::unique_ptr<Frame>> frames;
};

namespace {

// Every frame of the file composed in one pass; empty when the file gives
// none. The reader's progress stays silent: the cache is filled between two
// frames of a running animation.
std::shared_ptr<GifFrameCache> readGifFrames(const std::string& FileName, TVarnexaIO& FrontEnd, bool& Aborting) {
  auto cache = std::make_shared<GifFrameCache>();
  cache->fileName = FileName;
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  TIOParams params(nullptr);
  params.NativePixelFormat = FrontEnd.NativePixelFormat();
  TProgressRec progress;
  VXInitNullProgress(Aborting, false, progress);
  TVXBitmap unused;
  detail::CodecLoad load{file, unused, params, progress, &FrontEnd, true};
  std::unique_ptr<TVXMask> alpha;
  const bool read = composeGifFrames(load, alpha, [&](int32_t i, TVXBitmap& Image, int32_t Count) {
    GifFrameCache::Frame& frame = *cache->frames.emplace_back(std::make_unique<GifFrameCache::Frame>());
    if (Count <= 1)
      frame.image.AssignImage(&Image);
    else
      detail::copyCanvas(Image, frame.image);
    if (alpha != nullptr) frame.image.AlphaChannel()->CopyFromTVXMask(alpha.get());
    frame.params = std::make_unique<TIOParams>(nullptr);
    frame.params->Assign(&params);
    frame.params->SetImageIndex(i);
    frame.params->FileName = FileName;
    frame.params->FileType = ioGIF;
    return true;
  });
  if (!read) cache->frames.clear();
  return cache;
}

// A cached frame into the image: a composed frame with its screen's
// transparency, a lone frame as stored with its own.
void copyFrame(TVXBitmap& Source, TVXBitmap& Dest) {
  if (Source.PixelFormat() == vx24RGB && Source.HasAlphaChannel()) return detail::copyCanvas(Source, Dest);
  Dest.AssignImage(&Source);
  if (Source.HasAlphaChannel())
    Dest.AlphaChannel()->AssignImage(Source.AlphaChannel());
  else
    Dest.RemoveAlphaChannel(false, clWhite);
}

}  // namespace

int32_t TVarnexaIO::Impl::loadCachedGifFrame(const std::string& FileName) {
  owner->CheckHasBitmap();
  TIOParams* params = owner->Params();
  const int32_t index = params->GIF_ImageIndex();
  // The cache is judged by its own file name too: the parameters' name is
  // the caller's to change.
  if (documents.gifFrameCache && (params->FileName != FileName || documents.gifFrameCache->fileName != FileName))
    documents.gifFrameCache.reset();
  owner->SetAborting(false);
  try {
    if (!documents.gifFrameCache) {
      bool aborting = false;
      documents.gifFrameCache = readGifFrames(FileName, *owner, aborting);
    }
    const auto count = static_cast<int32_t>(documents.gifFrameCache->frames.size());
    if (index < 0 || index >= count) {
      failWithoutWork();
    } else {
      GifFrameCache::Frame& frame = *documents.gifFrameCache->frames[static_cast<size_t>(index)];
      copyFrame(frame.image, *image.vxBitmap);
      params->Assign(frame.params.get());
      owner->Update();
      owner->ClearModified(false);
    }
  } catch (...) {
    owner->DoImageLoaded();
    owner->DoFinishWork();
    throw;
  }
  owner->DoImageLoaded();
  owner->DoFinishWork();
  return static_cast<int32_t>(documents.gifFrameCache->frames.size());
}

int32_t TVarnexaIO::LoadFromFileGIF(const std::string& FileName) {
  Impl::Attachment& image = fImpl->image;
  if (image.view != nullptr && image.view->IsVarnexaView() && image.view->IsPlaying())
    return fImpl->loadCachedGifFrame(FileName);
  fImpl->documents.gifFrameCache.reset();
  if (!fImpl->gifLoad([&](Impl::CodecReader Reader) { return fImpl->loadFile(FileName, ioGIF, Reader); })) return -1;
  return Params()->ImageCount();
}

int32_t TVarnexaIO::LoadFromStreamGIF(TStream* Stream) {
  fImpl->documents.gifFrameCache.reset();
  if (!fImpl->gifLoad([&](Impl::CodecReader Reader) { return fImpl->loadStream(Stream, ioGIF, Reader); })) return -1;
  return Params()->ImageCount();
}

// The component's background becomes the transparent colour, else the
// screen's.
bool TVarnexaIO::Impl::gifLoad(const std::function<bool(void (*)(detail::CodecLoad&))>& Load) {
  const bool loaded = Load(owner->Params()->GIF_RAWLoad ? nullptr : loadComposedGif);
  if (loaded) {
    const TRGB c =
        owner->Params()->GIF_FlagTranspColor ? owner->Params()->GIF_TranspColor : owner->Params()->GIF_Background;
    owner->SetBackground(static_cast<TColor>(c.r | (c.g << 8) | (c.b << 16)));
  }
  return loaded;
}

void TVarnexaIO::SaveToFileGIF(const std::string& FileName) { fImpl->saveFile(FileName, ioGIF); }

void TVarnexaIO::SaveToStreamGIF(TStream* Stream) { fImpl->saveStream(Stream, ioGIF); }

// The image becomes frame GIF_ImageIndex of the file, the logical screen
// widened to hold it at its place; the result is the new frame's index.
int32_t TVarnexaIO::InsertToFileGIF(const std::string& FileName) {
  CheckHasBitmap();
  const detail::CodecDescriptor& codec = fImpl->saverOf(ioGIF);
  fImpl->widenGIFScreen();
  int32_t frames = 0;
  if (codec.imageCount != nullptr) {
    TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    frames = codec.imageCount(file);
  }
  fImpl->saveFile(FileName, ioGIF, true);
  return fImpl->work.aborting ? 0 : std::clamp(Params()->GIF_ImageIndex(), 0, frames);
}

// Frame GIF_ImageIndex is deleted and the current image inserted in its
// place, both in a copy in memory, which replaces the file only when the
// insertion succeeded: a failed insertion must not cost the file the frame
// it was to replace. The result is the new frame's index, 0 when it failed.
int32_t TVarnexaIO::ReplaceFileGIF(const std::string& FileName) {
  Impl::Work& work = fImpl->work;
  CheckHasBitmap();
  const detail::CodecDescriptor& codec = fImpl->saverOf(ioGIF);
  fImpl->widenGIFScreen();
  int32_t result = 0;
  // The copy lives only in this call: the insertion cannot wait for a thread.
  const bool async = work.asyncMode;
  work.asyncMode = false;
  try {
    rewriteFile(FileName, fmShareDenyWrite, [&](TStream& Data) {
      if (codec.deleteImage != nullptr) (void)codec.deleteImage(Data, Params()->GIF_ImageIndex());
      Data.SetPosition(0);
      const int32_t frames = codec.imageCount != nullptr ? codec.imageCount(Data) : 0;
      Data.SetPosition(0);
      fImpl->syncSave(Data, FileName, codec, true, true);
      if (work.aborting) return false;
      result = std::clamp(Params()->GIF_ImageIndex(), 0, frames);
      return true;
    });
  } catch (...) {
    work.asyncMode = async;
    throw;
  }
  work.asyncMode = async;
  return result;
}

void TVarnexaIO::Impl::widenGIFScreen() {
  TIOParams* params = owner->Params();
  params->GIF_WinWidth = std::max(params->GIF_WinWidth, image.vxBitmap->Width() + params->GIF_XPos);
  params->GIF_WinHeight = std::max(params->GIF_WinHeight, image.vxBitmap->Height() + params->GIF_YPos);
}

// ---- TIFF --------------------------------------------------------------------------------------

// Page TIFF_ImageIndex is deleted and the current image inserted in its
// place. Both steps work on a copy in memory, which replaces the TIFF only
// when the insertion succeeded: a failed insertion must not cost the file
// the page it was to replace. The result is the insertion's (the pages of
// the file after it, 0 when it failed).
int32_t TVarnexaIO::Impl::replaceTIFFPage(TStream& Target) {
  owner->CheckHasBitmap();
  const int64_t start = Target.Position();
  TMemoryStream copy;
  if (Target.Size() > start) copy.CopyFrom(&Target, Target.Size() - start);
  copy.SetPosition(0);
  (void)VXDeleteTIFFPageInStream(&copy, owner->Params()->TIFF_ImageIndex());
  copy.SetPosition(0);
  // The copy lives only in this call: the insertion cannot wait for a thread.
  const bool async = work.asyncMode;
  work.asyncMode = false;
  int32_t result = 0;
  try {
    result = owner->InsertToStreamTIFF(&copy);
  } catch (...) {
    work.asyncMode = async;
    throw;
  }
  work.asyncMode = async;
  if (result <= 0 || work.aborting) return result;
  Target.SetSize(start);
  Target.SetPosition(start);
  Target.WriteBuffer(copy.Memory(), copy.Size());
  return result;
}

int32_t TVarnexaIO::ReplaceFileTIFF(const std::string& FileName) {
  int32_t result = 0;
  rewriteFile(FileName, fmShareExclusive, [&](TStream& Data) {
    result = fImpl->replaceTIFFPage(Data);
    return result > 0 && !fImpl->work.aborting;
  });
  return result;
}

int32_t TVarnexaIO::ReplaceStreamTIFF(TStream* Stream) {
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return 0;
  }
  return fImpl->replaceTIFFPage(*Stream);
}

// ---- SVG ---------------------------------------------------------------------------------------

namespace {

SVGWriter& svgWriter() noexcept {
  static SVGWriter writer = nullptr;
  return writer;
}

}  // namespace

void installSVGWriter(SVGWriter Writer) noexcept { svgWriter() = Writer; }

// No image is needed (a view's layers may make the whole document) and the
// work always runs at once.
void TVarnexaIO::SaveToFileSVG(const std::string& FileName) {
  const SVGWriter writer = svgWriter();
  if (writer == nullptr) fImpl->notAvailable(codec("SVG"));
  SetAborting(false);
  try {
    TProgressRec progress = MakeProgress();
    writer(nullptr, FileName, fImpl->image.view, fImpl->image.vxBitmap, Params()->SVG_ImageCompression, progress);
    Params()->FileName = FileName;
    Params()->FileType = ioSVG;
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TVarnexaIO::SaveToStreamSVG(TStream* Stream) {
  const SVGWriter writer = svgWriter();
  if (writer == nullptr) fImpl->notAvailable(codec("SVG"));
  SetAborting(false);
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return;
  }
  FailureScope failure;
  try {
    TProgressRec progress = MakeProgress();
    // A stream that takes fewer bytes (a full disk) makes the writer's
    // WriteBuffer raise; that is a failed save like any writer's short
    // write: Aborting, with the reason.
    try {
      writer(Stream, {}, fImpl->image.view, fImpl->image.vxBitmap, Params()->SVG_ImageCompression, progress);
    } catch (const EWriteError&) {
      abortWith(progress, "SVG: the stream took fewer bytes than written");
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  fImpl->work.keepFailure(fImpl->work.aborting, failure.reason());
  DoFinishWork();
}

// ---- System imaging ----------------------------------------------------------------------------

// The platform codecs' descriptor of "any image" decodes whatever a
// decoder takes, whatever type was asked for; saving goes to the codec that
// writes the type. Without the platform codecs in the build both raise.
bool TVarnexaIO::LoadFromFileWIC(const std::string& FileName, int32_t /*FileFormat*/) {
  CheckHasBitmap();
  return fImpl->loadFile(FileName, ioOtherWIC);
}

bool TVarnexaIO::LoadFromStreamWIC(TStream* Stream, int32_t /*FileFormat*/) {
  return fImpl->loadStream(Stream, ioOtherWIC);
}

void TVarnexaIO::SaveToFileWIC(const std::string& FileName, int32_t FileFormat) {
  CheckHasBitmap();
  if (detail::findCodec(ioOtherWIC) == nullptr) fImpl->notAvailable(codec("System imaging"));
  fImpl->saveFile(FileName, FileFormat);
}

void TVarnexaIO::SaveToStreamWIC(TStream* Stream, int32_t FileFormat) {
  CheckHasBitmap();
  if (detail::findCodec(ioOtherWIC) == nullptr) fImpl->notAvailable(codec("System imaging"));
  fImpl->saveStream(Stream, FileFormat);
}

// ---- Layers file -------------------------------------------------------------------------------

namespace {

LayersFileHooks& installedLayersHooks() noexcept {
  static LayersFileHooks hooks;
  return hooks;
}

}  // namespace

void installLayersFileHooks(const LayersFileHooks& Hooks) noexcept { installedLayersHooks() = Hooks; }

const LayersFileHooks& layersFileHooks() noexcept { return installedLayersHooks(); }

bool TVarnexaIO::LoadFromFileVXN(const std::string& FileName, bool Append) {
  const LayersFileHooks& hooks = layersFileHooks();
  if (hooks.ReadHeader == nullptr) fImpl->notAvailable(codec("Layers file"));
  fImpl->failWithoutWork();
  bool result = false;
  {
    TVXWideFileStream file(FileName, detail::kLoadFileMode);
    result = LoadFromStreamVXN(&file, Append);
  }
  TIOParams* params = Params();
  if (!(Append && !params->FileName.empty())) params->FileName = FileName;
  return result;
}

bool TVarnexaIO::Impl::readVXNHeaderToParams(TStream* Stream, bool WithThumbnail) {
  failWithoutWork();
  LayersFileHeader header;
  TVXBitmap* thumbnail = WithThumbnail ? image.vxBitmap : nullptr;
  if (!layersFileHooks().ReadHeader(*Stream, header, thumbnail, WithThumbnail)) return false;
  TIOParams* params = owner->Params();
  params->VXN_Compression = header.Compression;
  params->VXN_LayerCount = header.LayerCount;
  params->VXN_Version = header.Version;
  params->VXN_Description.clear();
  params->SetImageCount(1);
  if (header.Version >= 7000) {
    params->VXN_Description = header.Description;
    params->Width = params->OriginalWidth = header.Width;
    params->Height = params->OriginalHeight = header.Height;
  }
  params->FileType = ioVXN;
  owner->SetAborting(false);
  return true;
}

bool TVarnexaIO::LoadFromStreamVXN(TStream* Stream, bool Append) {
  const LayersFileHooks& hooks = layersFileHooks();
  if (hooks.ReadHeader == nullptr || hooks.LoadIntoViewer == nullptr || hooks.LoadMerged == nullptr ||
      hooks.IsLayeredViewer == nullptr)
    fImpl->notAvailable(codec("Layers file"));
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return false;
  }
  SetAborting(false);
  const int64_t start = Stream->Position();
  TIOParams* params = Params();
  params->ResetInfo();
  bool done = false;
  try {
    if (params->VXN_GetThumbnail && fImpl->image.vxBitmap != nullptr) {
      done = fImpl->readVXNHeaderToParams(Stream, true) && fImpl->image.vxBitmap->Width() > 1;
      if (!done) Stream->SetPosition(start);
    } else if (hooks.IsLayeredViewer(fImpl->image.view)) {
      const bool loaded = hooks.LoadIntoViewer(fImpl->image.view, *Stream, Append);
      // The viewer's layers were replaced: its current image is another.
      fImpl->rereadViewerImage();
      SetAborting(!loaded);
      done = true;
    }
    if (!done) {
      CheckHasBitmap();
      if (fImpl->readVXNHeaderToParams(Stream, false)) {
        Stream->SetPosition(start);
        SetAborting(!hooks.LoadMerged(*Stream, *fImpl->image.vxBitmap));
      }
    }
  } catch (...) {
    // A damaged container ends the load as a failed one.
    fImpl->failWithoutWork();
  }
  params->FileName.clear();
  params->FileType = ioVXN;
  Update();
  DoImageLoaded();
  DoFinishWork();
  const bool result = !fImpl->work.aborting;
  if (result) ClearModified(true);
  return result;
}

void TVarnexaIO::SaveToFileVXN(const std::string& FileName) {
  if (layersFileHooks().Save == nullptr) fImpl->notAvailable(codec("Layers file"));
  if (fImpl->image.view == nullptr) throw EVXException("Must be attached to a TVarnexaView to save in VXN format");
  {
    // Layers the hook could not write leave the file that was there.
    TSaveFileStream file(FileName);
    SaveToStreamVXN(&file);
    if (!fImpl->work.aborting) fImpl->commitSave(file);
  }
  Params()->FileName = FileName;
  Params()->FileType = ioVXN;
}

void TVarnexaIO::SaveToStreamVXN(TStream* Stream) {
  const LayersFileHooks& hooks = layersFileHooks();
  if (hooks.Save == nullptr) fImpl->notAvailable(codec("Layers file"));
  if (fImpl->image.view == nullptr) throw EVXException("Must be attached to a TVarnexaView to save in VXN format");
  try {
    if (Stream == nullptr) throw EVXException("No stream to save to");
    hooks.Save(fImpl->image.view, *Stream, Params()->VXN_Compression, Params()->VXN_StoreBackground);
    SetAborting(false);
  } catch (...) {
    fImpl->failWithoutWork();
  }
  DoFinishWork();
}

// ---- PDF reading -------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFilePDF(const std::string& /*FileName*/, int32_t /*Width*/, int32_t /*Height*/,
                                 const std::string& /*Password*/) {
  CheckHasBitmap();
  fImpl->notAvailable("PDF reading");
}

bool TVarnexaIO::LoadFromStreamPDF(TStream* /*Stream*/, int32_t /*Width*/, int32_t /*Height*/,
                                   const std::string& /*Password*/) {
  CheckHasBitmap();
  fImpl->notAvailable("PDF reading");
}

}  // namespace varnexa
