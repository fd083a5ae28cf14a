// TVarnexaMIO: the parameters of every page of a file, read without loading
// the images, and TIOMultiParams::Read through a temporary front end.

#include <string>

#include "foundation/mem_stream.h"
#include "io/io_params.h"
#include "io/mio/varnexa_mio.h"
#include "io/multi_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// The temporary single-image front end probes page i; Probe runs its probe.
template <typename Probe>
bool probePages(TVarnexaMIO& Mio, const Probe& probe) {
  Mio.SetAborting(false);
  bool ok = true;
  {
    TVarnexaIO io(nullptr);
    TIOMultiParams* list = Mio.ParamsList();
    int32_t n = 1;
    for (int32_t i = 0; i < n; ++i) {
      io.Params()->SetImageIndex(i);
      ok = probe(io);
      if (!ok) break;
      if (i == 0) {
        n = io.Params()->ImageCount();
        if (list != nullptr) list->Allocate(n);
      }
      if (list == nullptr) continue;
      if (TIOParams* slot = list->GetParams(i)) slot->Assign(io.Params());
    }
  }
  Mio.SetAborting(!ok);
  if (ok) Mio.DoFinishWork();
  return ok;
}

// Reads through a front end without owner and takes over its frame sets.
bool readWithFrontEnd(TIOMultiParams& Target, const detail::MultiParamsSource& Source) {
  TVarnexaMIO mio(nullptr);
  bool ok = false;
  if (Source.stream != nullptr) ok = mio.ParamsFromStream(Source.stream, Source.format);
  else if (Source.buffer != nullptr || Source.fileName == nullptr)
    ok = mio.ParamsFromBuffer(Source.buffer, Source.bufferSize, Source.format);
  else if (Source.byExtension) ok = mio.ParamsFromFile(*Source.fileName, Source.useExtension);
  else ok = mio.ParamsFromFile(*Source.fileName, Source.format);
  if (TIOMultiParams* list = mio.ParamsList()) Target.Assign(list);
  return ok;
}

}  // namespace

bool TVarnexaMIO::ParamsFromFile(const std::string& FileName, int32_t Format) {
  return probePages(*this, [&](TVarnexaIO& io) { return io.ParamsFromFile(FileName, Format); });
}

bool TVarnexaMIO::ParamsFromFile(const std::string& FileName, bool bUseExtension) {
  const int32_t format = bUseExtension ? VXFileTypeFromExtension(FileName, true, false) : 0;
  return ParamsFromFile(FileName, format);
}

// Every page is read from the start of the stream, wherever it stood.
bool TVarnexaMIO::ParamsFromStream(TStream* Stream, int32_t Format) {
  if (Stream == nullptr) {
    fAborting = true;
    return false;
  }
  return probePages(*this, [&](TVarnexaIO& io) {
    Stream->SetPosition(0);
    return io.ParamsFromStream(Stream, Format);
  });
}

bool TVarnexaMIO::ParamsFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fAborting = true;
    return false;
  }
  TVXMemStream stream(Buffer, BufferSize);
  return ParamsFromStream(&stream, Format);
}

void installMultiParamsReading(bool On) { detail::installMultiParamsReader(On ? readWithFrontEnd : nullptr); }

}  // namespace varnexa
