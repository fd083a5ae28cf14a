// Header tokens of portable pixmaps and the content test.

#include "codecs/pnm/pnm_codec.h"
#include "codecs/pnm/pnm_p.h"
#include "foundation/string_routines.h"
#include "platform/rtl/streams.h"

namespace varnexa {

using namespace detail::pnm;

std::string VXPXMReadToken(TStream* Stream) {
  if (Stream == nullptr) return {};
  StreamBytes in(Stream);
  return readToken(in);
}

bool VXIsPXMStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  const int64_t start = Stream->Position();
  int32_t width = -1;
  int32_t height = -1;
  {
    StreamBytes in(Stream);
    bool bilevel = false;
    int32_t field = 0;
    // Enough for a header with a few hundred comment lines; past that the
    // stream is taken for something else.
    for (int32_t tokens = 0; tokens < 501; ++tokens) {
      const std::string token = readToken(in);
      if (token.empty()) break;
      if (token[0] == '#') continue;
      if (field == 0) {
        if (token.size() != 2 || token[0] != 'P' || token[1] < '1' || token[1] > '6') break;
        bilevel = token[1] == '1' || token[1] == '4';
      } else if (field == 1) {
        width = VXStrToIntDefAnsi(token, -1);
      } else if (field == 2) {
        height = VXStrToIntDefAnsi(token, -1);
        if (bilevel) break;
      } else {
        break;
      }
      ++field;
    }
  }
  Stream->SetPosition(start);
  return width > 0 && height > 0;
}

}  // namespace varnexa
