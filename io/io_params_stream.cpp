// The parameter stream of a TIOParams: a flat little-endian sequence opened
// by the magic "VXIOPARAMSMAGIC" and a version number, the dictionary, the
// metadata directory, then the fields of the field table
// (io_params_fields.cpp) in its order, each read only when the stored version
// is high enough for it; this system writes version 91 with every field.
//
// A load reads into a copy of the set and the set takes the result only
// when the whole stream has been read: a truncated or malformed stream
// leaves it as it was. Every length and count is checked against the bytes
// the stream holds before it sizes anything, and every enumeration ordinal
// against its type.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "foundation/definitions.h"
#include "foundation/dictionary.h"
#include "foundation/failure.h"
#include "foundation/stream_records.h"
#include "foundation/stream_routines.h"
#include "foundation/wide_file_stream.h"
#include "io/annotations.h"
#include "io/codec_registry.h"
#include "io/dicom_tags.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_params_fields_p.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using detail::ParamsReader;
using detail::ParamsWriter;

const std::string kParamsMagic = "VXIOPARAMSMAGIC";

const char* const kWrongMagic =
    "Invalid TIOParams stream. You cannot use TIOParams.LoadFromStream or LoadFromFile to load parameters from "
    "image files.";

[[noreturn]] void malformed(const std::string& Reason) { detail::paramsStreamMalformed(Reason); }

// A progress record without events, with its own failure flag; neither may
// move while the record points at the flag.
struct QuietProgress {
  QuietProgress() { VXInitProgressRec(nullptr, &aborting, rec, TVXProgressEvent{}); }
  QuietProgress(const QuietProgress&) = delete;
  QuietProgress& operator=(const QuietProgress&) = delete;
  bool aborting = false;
  TProgressRec rec;
};

// The metadata directory of the stream: the TIFF codec writes the set's metadata
// tags (EXIF and GPS directories, XMP, IPTC, texts) with no image. Empty
// when no TIFF codec is registered or it cannot write them.
std::string metadataDirectory(TIOParams& Params) {
  const detail::CodecDescriptor* tiff = detail::findCodec(ioTIFF);
  if (tiff == nullptr || tiff->save == nullptr) return {};
  TMemoryStream block;
  TVXBitmap none;
  QuietProgress progress;
  detail::CodecSave save{.stream = block, .bitmap = none, .params = Params, .progress = progress.rec,
                         .metadataOnly = true};
  {
    // A failure here leaves the metadata out; it does not end the save.
    ToleratedFailures tolerated;
    tiff->save(save);
  }
  if (progress.aborting || block.Size() <= 0) return {};
  return std::string(static_cast<const char*>(block.Memory()), static_cast<std::size_t>(block.Size()));
}

// Reads the metadata directory into Params through the TIFF codec
// (parameters only). The directory has no image, so the reader ends its
// page with a failure after it has read the metadata: that failure is
// expected and passed over. The reader checks everything against the
// block, which holds exactly the bytes the stream gave for it. Without a
// TIFF codec the bytes are passed over.
void readMetadataDirectory(const TVXArrayOfByte& Bytes, TIOParams& Params) {
  const detail::CodecDescriptor* tiff = detail::findCodec(ioTIFF);
  if (Bytes.empty() || tiff == nullptr || tiff->load == nullptr) return;
  TMemoryStream block;
  block.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  block.SetPosition(0);
  TVXBitmap none;
  QuietProgress progress;
  detail::CodecLoad load{.stream = block, .bitmap = none, .params = Params, .progress = progress.rec,
                         .paramsOnly = true};
  ToleratedFailures tolerated;
  tiff->load(load);
}

}  // namespace

// ---- TIOParams -------------------------------------------------------------------------------

void TIOParams::SaveToStream(TStream* Stream) {
  if (Stream == nullptr) throw EVXException("Parameter stream: stream expected, nil given");
  ParamsWriter w(*Stream, detail::kIOParamsStreamVersion);
  w.astr(kParamsMagic);
  w.i32(detail::kIOParamsStreamVersion);
  w.wstr(fDict->Dump(vxplJSON));
  const std::string metadata = metadataDirectory(*this);
  w.i32(static_cast<int32_t>(metadata.size()));
  if (!metadata.empty()) Stream->WriteBuffer(metadata.data(), static_cast<int64_t>(metadata.size()));
  detail::writeParamsFields(*this, *Stream, detail::kIOParamsStreamVersion);
}

void TIOParams::LoadFromStream(TStream* Stream, bool CheckMagicString) {
  if (Stream == nullptr) throw EVXException("Parameter stream: stream expected, nil given");
  const std::span<const detail::IOParamsField> fields = detail::ioParamsFields();
  // The stream is read into a copy; the set takes it only at the end.
  TIOParams t(nullptr);
  t.Assign(this);
  for (const detail::IOParamsField& f : fields)
    if (f.Read != nullptr && f.Copy == detail::CopyGroup::kNone) f.CopyFrom(t, *this);
  try {
    if (CheckMagicString) {
      std::string magic;
      try {
        magic = ParamsReader(*Stream, 0).astr();
      } catch (const Exception&) {
        throw EVXException(kWrongMagic);
      }
      if (magic != kParamsMagic) throw EVXException(kWrongMagic);
    }
    const int32_t version = ParamsReader(*Stream, 0).i32();
    if (version < 0) malformed("the version " + std::to_string(version) + " is negative");
    ParamsReader r(*Stream, version);

    t.fDict->Clear();
    if (r.has(51)) {
      const std::string json = r.wstr();
      if (!json.empty() && !t.fDict->Parse(json)) malformed("the dictionary does not parse");
    }
    if (r.has(43)) readMetadataDirectory(r.block(r.i32(), "the metadata directory"), t);
    for (const detail::IOParamsField& f : fields)
      if (f.Read != nullptr && r.has(f.Since)) f.Read(r, t, f.Name);
  } catch (const EVXException&) {
    throw;
  } catch (const Exception& e) {
    // The readers of the records and objects raise stream errors of their
    // own: one failure kind for the caller.
    malformed(e.Message());
  }

  // What the stream does not hold stays as it was, whatever the metadata
  // reader set in the copy.
  for (const detail::IOParamsField& f : fields)
    if (f.Since == detail::kNotStored && f.Copy != detail::CopyGroup::kNone) f.CopyFrom(t, *this);
  // The stored values are taken as they are: Assign runs the coupled
  // setters, so the fields they touch are put back afterwards.
  const double exifX = t.EXIF_XResolution();
  const double exifY = t.EXIF_YResolution();
  const int32_t exifOrientation = t.EXIF_Orientation();
  Assign(&t);
  fDpiX = t.fDpiX;
  fDpiY = t.fDpiY;
  storeEXIF_XResolution(exifX);
  storeEXIF_YResolution(exifY);
  fTIFF_Orientation = t.fTIFF_Orientation;
  storeEXIF_Orientation(exifOrientation);
  // Stored, but no copy takes them (the per-format views of the image index
  // and count, MEDIAFILE_FrameDelayTime).
  for (const detail::IOParamsField& f : fields)
    if (f.Read != nullptr && f.Copy == detail::CopyGroup::kNone) f.CopyFrom(*this, t);
}

// The parameters go to a new file that replaces FileName once they are all
// written; a save that raises keeps the file that was there.
void TIOParams::SaveToFile(const std::string& FileName) {
  TSaveFileStream file(FileName);
  SaveToStream(&file);
  file.Commit();
}

void TIOParams::LoadFromFile(const std::string& FileName, bool CheckMagicString) {
  TVXWideFileStream file(FileName, static_cast<uint16_t>(fmOpenRead | fmShareDenyWrite));
  LoadFromStream(&file, CheckMagicString);
}

}  // namespace varnexa
