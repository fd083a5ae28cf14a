#include "codecs/pcx/pcx_descriptor.h"

#include <algorithm>
#include <cstring>

#include "codecs/pcx/pcx_codec.h"
#include "foundation/failure.h"
#include "io/codec_support.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

namespace {

// A caller's stream carries the 12-byte stream header when the front end's
// StreamHeaders is set; a file never does.
bool framed(bool OnFile, const TVarnexaIO* FrontEnd) {
  return !OnFile && FrontEnd != nullptr && FrontEnd->StreamHeaders();
}

void readPcx(CodecLoad& L, int64_t Size) {
  VXReadPCXStream(&L.stream, &L.bitmap, L.params, Size, L.progress, false);
}

void loadPcx(CodecLoad& L) {
  TStream& stream = L.stream;
  if (!framed(L.fromFile, L.frontEnd)) return readPcx(L, remainingBytes(stream));
  const int64_t start = stream.Position();
  int64_t size = 0;
  if (readStreamHeader(stream, "PCX2", size)) {
    readPcx(L, std::min(size, remainingBytes(stream)));
    stream.SetPosition(start + kStreamHeaderSize + size);
    return;
  }
  // The older header is 4 bytes long ("PCX" and a version) and tells no size.
  uint8_t header[kStreamHeaderSize] = {};
  if (stream.Read(header, kStreamHeaderSize) != kStreamHeaderSize || std::memcmp(header, "PCX", 3) != 0)
    return abortWith(L.progress, "PCX: the stream header is missing");
  stream.SetPosition(start + 4);
  readPcx(L, remainingBytes(stream));
}

void savePcx(CodecSave& S) {
  auto write = [&S] { VXWritePCXStream(&S.stream, &S.bitmap, S.params, S.progress); };
  if (framed(S.toFile, S.frontEnd))
    writeFramed(S.stream, "PCX2", S.progress, write);
  else
    write();
}

void loadDcx(CodecLoad& L) { VXReadDCXStream(&L.stream, &L.bitmap, L.params, false, L.progress); }

// A save replaces whatever the stream held by one single-page DCX, so its
// page is page 0 whatever DCX_ImageIndex says (an index past the end of the
// new container would add no page at all); an insertion adds the page at
// DCX_ImageIndex to the DCX the stream holds.
void saveDcx(CodecSave& S) {
  if (S.insert) return VXWriteDCXStream(&S.stream, &S.bitmap, S.params, S.progress);
  S.stream.SetSize(0);
  S.stream.SetPosition(0);
  const int32_t index = S.params.DCX_ImageIndex();
  S.params.SetDCX_ImageIndex(0);
  try {
    VXWriteDCXStream(&S.stream, &S.bitmap, S.params, S.progress);
  } catch (...) {
    S.params.SetDCX_ImageIndex(index);
    throw;
  }
  S.params.SetDCX_ImageIndex(index);
}

bool testDcx(TStream& Stream) { return VXIsDCXStream(&Stream); }

int32_t dcxPages(TStream& Stream) { return VXDCXPageCount(&Stream); }

}  // namespace

CodecDescriptor pcxCodec() {
  return {.fileType = ioPCX,
          .name = "PCX",
          .load = loadPcx,
          .save = savePcx,
          .keep = kKeepTrueColourOrBilevel};
}

CodecDescriptor dcxCodec() {
  return {.fileType = ioDCX,
          .name = "DCX",
          .load = loadDcx,
          .save = saveDcx,
          .test = testDcx,
          .imageCount = dcxPages,
          .pages = {.fileCount = MultiImageRules::fcCounted, .insertsPages = true}};
}

}  // namespace varnexa::detail
