/*
 * Wires the codecs, document writers, LZW coders and two front-end hooks into the input/output
 * layer, which reaches them only through registered descriptors and function pointers. The two
 * tables hold functions that build a codec descriptor; registration walks them and hands each
 * result to the codec registry, and removal walks them again using only the file types. Start-up
 * calls the pair through the module table, so removal undoes the groups in the reverse order of
 * registration.
 */
#include "formats/builtin_formats.h"

#include "codecs/bmp/bmp_descriptor.h"
#include "codecs/cameraraw/cameraraw_descriptor.h"
#include "codecs/dicom/dicom_descriptor.h"
#include "codecs/gif/gif_descriptor.h"
#include "codecs/ico/ico_descriptor.h"
#include "codecs/jpeg/jpeg_descriptor.h"
#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "codecs/jpeg2000/jpeg2000_descriptor.h"
#include "codecs/pcx/pcx_descriptor.h"
#include "codecs/png/png_descriptor.h"
#include "codecs/pnm/pnm_descriptor.h"
#include "codecs/psd/psd_descriptor.h"
#include "codecs/rawpixels/rawpixels_descriptor.h"
#include "codecs/targa/targa_descriptor.h"
#include "codecs/tiff/tiff_descriptor.h"
#include "codecs/wic/wic_descriptor.h"
#include "coders/lzw/lzw_codecs.h"
#include "docwriters/docwriters_registration.h"
#include "foundation/pack_startup.h"
#include "io/codec_registry.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "layers/layer_viewer.h"
#include "layers/svg_export.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_clipboard.h"

namespace varnexa {

namespace {

// The formats built into the pack, one line each.
constexpr detail::CodecDescriptor (*kBuiltinCodecs[])() = {
    detail::bmpCodec,
    detail::pxmCodec,
    detail::wbmpCodec,
    detail::targaCodec,
    detail::pcxCodec,
    detail::dcxCodec,
    detail::rawPixelsCodec,
    detail::jpegCodec,
    detail::pngCodec,
    detail::icoCodec,
    detail::curCodec,
    detail::gifCodec,
    detail::tiffCodec,
    detail::jp2Codec,
    detail::j2kCodec,
    detail::cameraRawCodec,
};

// The platform codecs' types, registered where an installed plugin reads
// them.
constexpr detail::CodecDescriptor (*kSystemCodecs[])() = {
    detail::hdpCodec, detail::ddsCodec, detail::heifCodec, detail::webpCodec, detail::otherWICCodec,
    detail::dicomCodec,
    detail::psdCodec,
};

// A metafile pasted from the clipboard, imported by the front end into the
// processing component's bitmap.
bool importClipboardMetafile(TVXBitmap& Bitmap, const std::vector<uint8_t>& Metafile, int32_t Width,
                             int32_t Height, bool WithAlpha, TColor Background) {
  if (Metafile.empty()) return false;
  // The import reads from a stream, so the bytes are copied into one that lives until this
  // function returns.
  TMemoryStream stream;
  stream.Write(Metafile.data(), static_cast<int64_t>(Metafile.size()));
  // Writing leaves the position at the end; without the rewind the import would find nothing to
  // read.
  stream.SetPosition(0);
  const auto io = TVarnexaIO::CreateFromBitmap(&Bitmap);
  return io->ImportMetafile(&stream, Width, Height, WithAlpha, Background);
}

// SVG documents: a viewer with layers gives them all, anything else the
// image alone.
void writeSVG(TStream* Stream, const std::string& FileName, IVXIOViewer* Viewer, TVXBitmap* Image,
              int32_t ImageFormat, TProgressRec& Progress) {
  // The cast yields nullptr both for no viewer and for one without layers, which selects the
  // export of Image alone.
  VXExportSVG(Stream, FileName, dynamic_cast<IVXLayerViewer*>(Viewer), Image, ImageFormat, Progress);
}

}  // namespace

void registerBuiltinFormats() {
  installLzwCoders();
  for (const auto describe : kBuiltinCodecs) detail::registerCodec(describe());
  // A descriptor whose load is nullptr is left out, so the set of system formats can differ
  // between builds or machines.
  for (const auto describe : kSystemCodecs)
    if (const detail::CodecDescriptor codec = describe(); codec.load != nullptr) detail::registerCodec(codec);
  registerDocumentWriters();
  installMetafileImportHook(importClipboardMetafile);
  installSVGWriter(writeSVG);
}

void unregisterBuiltinFormats() {
  installSVGWriter(nullptr);
  installMetafileImportHook(nullptr);
  unregisterDocumentWriters();
  // Types are removed without repeating the load test, so unregisterCodec also receives types that
  // registration skipped.
  for (const auto describe : kSystemCodecs) detail::unregisterCodec(describe().fileType);
  for (const auto describe : kBuiltinCodecs) detail::unregisterCodec(describe().fileType);
  uninstallLzwCoders();
}

// Only stores the routines; nothing is registered until the pack's start-up runs them. The
// Jpeg2000 entry has no start step, just a cleanup.
void registerFormatsModule() {
  registerModule(PackModule::Formats, registerBuiltinFormats, unregisterBuiltinFormats);
  registerModule(PackModule::Jpeg2000, nullptr, j2000Cleanup);
}

}  // namespace varnexa
