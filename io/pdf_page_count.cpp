#include "io/pdf_page_count.h"

#include <cstdint>
#include <memory>

#include "foundation/dictionary.h"
#include "foundation/stream_records.h"
#include "foundation/wide_file_stream.h"
#include "io/buffered_streams.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// PDF through a further plug-in and through the ImageMagick binding.
constexpr int32_t kPdfPageCountPluginPDF = 0x201E;
constexpr int32_t kPdfPageCountMagickPDF = 0x2004;

int32_t pluginPageCount(TStream* Stream, const std::string& Password, bool WithPassword) {
  TIOParams params(nullptr);
  if (WithPassword && !Password.empty())
    params.Dict()->Insert("PDF:Password", std::make_unique<TVXDictionaryValueWideString>(Password));
  if (!params.Read(Stream, 0)) return 0;
  return params.ImageCount();
}

// The count of the next page-tree root from the reader's position: -1 when
// there is none before the end.
int32_t nextRootCount(TStream& In, int64_t& E) {
  const int64_t end = In.Size();
  for (;;) {
    In.SetPosition(E + 2);
    const int64_t S = VXStreamFind(&In, "<<", end);
    if (S < 0) return -1;
    E = VXStreamFind(&In, ">>", end);
    if (E < 0) return -1;
    In.SetPosition(S);
    const int64_t C = VXStreamFind(&In, "/Count ", E);
    if (C < 0) continue;
    In.SetPosition(S);
    if (VXStreamFind(&In, "/Parent", E) >= 0) continue;
    In.SetPosition(S);
    if (VXStreamFind(&In, "/Type /Pages", E) < 0) continue;
    // The digits after "/Count ": the number ends at any other byte, a line
    // end or ">>" as well as a blank, as writers (ours among them) put it.
    In.SetPosition(C + 7);
    // A count past the 32-bit range is no page count: 0.
    int64_t count = 0;
    char ch = 0;
    while (In.Position() < E && In.Read(&ch, 1) == 1 && ch >= '0' && ch <= '9') {
      count = count * 10 + (ch - '0');
      if (count > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(count);
  }
}

int32_t scanPageCount(TStream* Stream) {
  TVXBufferedReadStream in(Stream, 8192, true);
  int64_t E = -2;
  const int32_t first = nextRootCount(in, E);
  if (first <= 0) return 0;
  // An incremental update may append a new root with another count; the
  // scan cannot tell which one is in force, so such a file is unknown.
  for (int32_t later = nextRootCount(in, E); later >= 0; later = nextRootCount(in, E))
    if (later != first) return 0;
  return first;
}

}  // namespace

int32_t VXPDFStreamPageCount(TStream* Stream, const std::string& Password) {
  if (Stream == nullptr) return 0;
  const int64_t P = Stream->Position();
  int32_t result = 0;
  try {
    if (VXFormatInfoOfType(kPdfPageCountPluginPDF) != nullptr)
      result = pluginPageCount(Stream, Password, true);
    else if (VXFormatInfoOfType(kPdfPageCountMagickPDF) != nullptr)
      result = pluginPageCount(Stream, Password, false);
    else
      result = scanPageCount(Stream);
  } catch (...) {
    Stream->SetPosition(P);
    throw;
  }
  Stream->SetPosition(P);
  return result;
}

int32_t VXPDFFilePageCount(const std::string& FileName, const std::string& Password) {
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return VXPDFStreamPageCount(&file, Password);
}

}  // namespace varnexa
