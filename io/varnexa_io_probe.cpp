// TVarnexaIO: probing files for their parameters without loading their
// pixels, and writing metadata into existing JPEG and TIFF files without
// decoding them.

#include <cstdio>
#include <exception>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/file_rewrite.h"
#include "foundation/mem_stream.h"
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/buffered_streams.h"
#include "io/codec_registry.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/tiff_stream_routines.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// The one failure a probe lets through: a plug-in library that is missing
// or outdated is the caller's to know about.
bool isMissingLibrary(const std::exception& Error) {
  // The expected message is rebuilt and compared in full, so an error with any other wording
  // counts as an ordinary failed probe.
  char text[sizeof kRequiredLibraryMessage + sizeof kPluginLibraryVersion];
  std::snprintf(text, sizeof text, kRequiredLibraryMessage, kPluginLibraryVersion);
  return std::string(Error.what()) == text;
}

// The JPEG codec's rewriting of one metadata block (Which of its
// descriptor's members); raises when no JPEG codec is registered.
template <typename Routine>
Routine jpegInjector(Routine detail::CodecDescriptor::*Which) {
  // Both a missing codec and a codec without this routine raise, so callers get a pointer they can
  // call unchecked.
  const detail::CodecDescriptor* jpeg = detail::findCodec(ioJPEG);
  if (jpeg == nullptr || jpeg->*Which == nullptr) throw EVXException("JPEG codec is not available yet");
  return jpeg->*Which;
}

// The lookup is repeated at each call, so a codec registered later is found.
auto exifInjector() { return jpegInjector(&detail::CodecDescriptor::injectExif); }
auto iptcInjector() { return jpegInjector(&detail::CodecDescriptor::injectIptc); }

// The whole file in memory, the injection's copy into a second memory
// stream, and, only when the copy succeeded, the copy in the file's place
// (see rewriteFile).
template <typename Copy>
bool rewriteJpegFile(const std::string& FileName, Copy&& CopyInjected) {
  bool ok = false;
  rewriteFile(FileName, fmShareDenyWrite, [&](TStream& Data) {
    TMemoryStream output;
    // Sized ahead to the input's length to spare regrowth. The valid length is therefore the final
    // position, not the size: if 98000 bytes are written for a file of 100000, only 98000 go back.
    output.SetSize(Data.Size());
    output.SetPosition(0);
    ok = CopyInjected(Data, output);
    if (!ok) return false;
    // Emptied first, or a shorter result would leave the old file's tail behind it. This point is
    // reached only after a successful copy.
    Data.SetSize(0);
    Data.WriteBuffer(output.Memory(), output.Position());
    return true;
  });
  return ok;
}

}  // namespace

// ---- probing -----------------------------------------------------------------------------------------

bool TVarnexaIO::Impl::probeParams(const std::string* FileName, TStream* Stream, int32_t Format) {
  // Serves files and streams alike: FileName set means the file is opened here, otherwise Stream
  // is read and must not be null.
  TIOParams* params = owner->Params();
  if (Format == ioNone) {
    try {
      // An error while detecting counts as an unknown format, which ends the probe with false.
      Format = FileName != nullptr ? VXDetectFileFormat(*FileName, 2) : VXDetectStreamFormat(Stream);
    } catch (const std::exception&) {
      Format = ioNone;
    }
  }
  if (Format == ioNone) {
    params->FileType = ioNone;
    owner->DoFinishWork();
    return false;
  }
  // Set before reading, so the codec finds the format in the parameters; a failed probe sets it
  // back to ioNone.
  params->FileType = Format;
  params->ResetInfo();
  // A probe on the caller's thread while background work holds the
  // component keeps a flag of its own: the component's belongs to that work.
  const bool here = worksHere();
  bool ownFlag = false;
  bool* aborting = here ? work.aborting.work() : &ownFlag;
  auto mark = [&](bool Value) {
    if (here)
      setWorkAborting(Value);
    else
      ownFlag = Value;
  };
  // Stays true until the stream is open, so a file that can't be opened leaves the flag standing
  // as the sign of failure.
  mark(true);
  TProgressRec progress;
  VXInitNullProgress(aborting, false, progress);
  bool result = true;
  try {
    std::unique_ptr<TVXWideFileStream> file;
    if (FileName != nullptr) {
      file = std::make_unique<TVXWideFileStream>(*FileName, fmOpenRead | fmShareDenyNone);
      Stream = file.get();
    }
    TVXBufferedReadStream buffered(Stream, 8192, VXGetGlobalSettings()->UseRelativeStreams);
    mark(false);
    // The reader fills a scratch image: the current image stays as it is.
    TVXBitmap scratch;
    // A registered codec comes first, then the format table's reader. A format with only the
    // placeholder reader counts as unreadable, and the probe fails.
    if (const detail::CodecDescriptor* codec = detail::findCodec(Format); codec != nullptr && codec->load != nullptr) {
      detail::CodecLoad load{.stream = buffered,
                             .bitmap = scratch,
                             .params = *params,
                             .progress = progress,
                             .frontEnd = owner,
                             .fromFile = FileName != nullptr,
                             .paramsOnly = true};
      codec->load(load);
    } else if (const TVXFileFormatInfo* info = VXFormatInfoOfType(Format);
               info != nullptr && info->ReadFunction != nullptr && info->ReadFunction != &VXPlaceholderRead) {
      info->ReadFunction(buffered, scratch, *params, progress, true);
    } else {
      result = false;
    }
  } catch (const std::exception& Error) {
    // The end of work is reported before the exception leaves, because the call at the end of the
    // method is then skipped.
    if (isMissingLibrary(Error)) {
      owner->DoFinishWork();
      throw;
    }
    result = false;
  }
  // A codec can report failure through the flag without throwing, so both are tested.
  if (!result || *aborting) {
    params->FileType = ioNone;
    result = false;
    if (!here) failWithoutWork();
  }
  // Recorded even when reading failed, but not when no format was found, since that case returns
  // earlier.
  if (FileName != nullptr) params->FileName = *FileName;
  owner->DoFinishWork();
  return result;
}

bool TVarnexaIO::ParamsFromFile(const std::string& FileName, int32_t Format) {
  return fImpl->probeParams(&FileName, nullptr, Format);
}

bool TVarnexaIO::ParamsFromFile(const std::string& FileName, bool bUseExtension) {
  // With bUseExtension the name decides the format and the content is not examined; an extension
  // that yields ioNone still falls back to detection in probeParams.
  return fImpl->probeParams(&FileName, nullptr, bUseExtension ? VXFileNameToFileType(FileName) : ioNone);
}

bool TVarnexaIO::ParamsFromFileFormat(const std::string& FileName, int32_t Format) {
  return ParamsFromFile(FileName, Format);
}

bool TVarnexaIO::ParamsFromStream(TStream* Stream, int32_t Format) {
  // Checked here because probeParams reads the stream without testing it.
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    Params()->FileType = ioNone;
    DoFinishWork();
    return false;
  }
  return fImpl->probeParams(nullptr, Stream, Format);
}

bool TVarnexaIO::ParamsFromStreamFormat(TStream* Stream, int32_t Format) { return ParamsFromStream(Stream, Format); }

bool TVarnexaIO::ParamsFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fImpl->failWithoutWork();
    return false;
  }
  // Lives until the probe returns, which is as long as it is read.
  TVXMemStream stream(Buffer, BufferSize);
  return ParamsFromStream(&stream, Format);
}

// ---- metadata injection ------------------------------------------------------------------------------

bool TVarnexaIO::InjectJpegIPTC(const std::string& FileName) {
  // Looked up before anything else, so a missing codec raises with the file untouched and no work
  // begun.
  const auto inject = iptcInjector();
  // Clears what an earlier run left in the flag, before MakeProgress hands that same flag to the
  // codec.
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  bool ok = false;
  try {
    ok = rewriteJpegFile(FileName, [&](TStream& In, TMemoryStream& Out) {
      return inject(&In, &Out, Params()->IPTC_Info(), progress);
    });
  } catch (...) {
    // The end of work is reported on failure too, so whoever waits for it is not left hanging.
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return ok;
}

bool TVarnexaIO::InjectJpegEXIF(const std::string& FileName) {
  // Follows the same course as InjectJpegIPTC, but the routine takes the whole parameter set and
  // not just the IPTC block.
  const auto inject = exifInjector();
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  bool ok = false;
  try {
    ok = rewriteJpegFile(FileName, [&](TStream& In, TMemoryStream& Out) {
      return inject(&In, &Out, *Params(), progress);
    });
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return ok;
}

// Works from stream to stream with a flag and progress record of its own. The component's abort
// flag is not touched, and no progress or end of work is reported.
bool TVarnexaIO::InjectJpegIPTCStream(TStream* InputStream, TStream* OutputStream) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  return iptcInjector()(InputStream, OutputStream, Params()->IPTC_Info(), progress);
}

bool TVarnexaIO::InjectJpegEXIFStream(TStream* InputStream, TStream* OutputStream) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  return exifInjector()(InputStream, OutputStream, *Params(), progress);
}

bool TVarnexaIO::InjectTIFFEXIF(const std::string& FileName, int32_t pageIndex) {
  // The same name serves as input and output, so the result replaces the file. All three overloads
  // end in this one routine.
  return VXInjectTIFFEXIF(nullptr, nullptr, FileName, FileName, pageIndex, *Params());
}

bool TVarnexaIO::InjectTIFFEXIF(const std::string& InputFileName, const std::string& OutputFileName,
                                int32_t pageIndex) {
  return VXInjectTIFFEXIF(nullptr, nullptr, InputFileName, OutputFileName, pageIndex, *Params());
}

bool TVarnexaIO::InjectTIFFEXIF(TStream* InputStream, TStream* OutputStream, int32_t pageIndex) {
  return VXInjectTIFFEXIF(InputStream, OutputStream, std::string(), std::string(), pageIndex, *Params());
}

}  // namespace varnexa
