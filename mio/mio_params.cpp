// TVarnexaMIO: the parameters of every page of a file, read without loading
// the images.

#include <string>

#include "foundation/mem_stream.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_params.h"
#include "mio/varnexa_mio.h"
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

}  // namespace varnexa
