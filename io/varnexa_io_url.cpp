// TVarnexaIO::LoadFromURL: the download into memory, then the stream load.

#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_thread.h"
#include "io/load_protocol_p.h"
#include "io/url_download.h"
#include "io/url_download_p.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Fetches the whole resource before any decoding, so a failed download ends here without reaching
// LoadFromStream. In async mode the call is handed to TVXIOThread, and the returned true says
// nothing about whether the image loaded.
bool TVarnexaIO::LoadFromURL(const std::string& URL) {
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveFileRetBool(
        this, [this](const std::string& Address) { return LoadFromURL(Address); }, URL);
    return true;
  }
  SetAborting(false);
  TMemoryStream stream;
  std::string extension;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  FailureScope failure;
  const bool ok = VXDownloadURL(URL, &stream, settings->ProxyAddress, settings->ProxyUser, settings->ProxyPassword,
                                fImpl->work.onIntProgress, this, fImpl->work.aborting.work(), extension);
  if (!ok) {
    fImpl->failWithoutWork();
    detail::logReason("Downloading " + detail::addressForLog(URL), failure.reason());
    DoFinishWork();
    return false;
  }
  stream.SetPosition(0);
  // The content decides the type, and the URL's name is consulted only when detection gives
  // ioNone: data detected as ioPNG under a name ending in .jpg is passed on as ioPNG.
  int32_t type = VXDetectStreamFormat(&stream);
  if (type == ioNone) type = VXFileNameToFileType(URL);
  // Detection may have moved the position, so the load is put back at the first byte.
  stream.SetPosition(0);
  return LoadFromStream(&stream, type);
}

}  // namespace varnexa
