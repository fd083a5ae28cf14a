#pragma once
// Downloads of http, https and ftp addresses into a stream, shared by the
// single-image front end, the multi-image front end and the multi-image
// container.

#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Appends the resource at URL to Stream and hands back in Extension an
// extension (".png") that the server's content type names, but only one of
// a format the registry knows; empty otherwise. For ftp it is the path's
// lower-case extension when the registry knows it.
//
// "user:password@host" in the address gives the server's credentials; the
// proxy (an address "host:port", empty for none) gets ProxyUser and
// ProxyPassword, each only where it belongs. Redirects are followed.
// With an announced length, OnProgress receives Trunc(received * (100 /
// length)) after each block. Setting *Aborting stops the transfer; the
// bytes received so far stay in Stream and the result is True.
//
// False: not an http, https or ftp address, no "/" after the host, "@"
// without ":" in the host part, no connection, a transfer error, or an HTTP
// status of 400 or above (an error page is not an image). Also False past
// the download limits of the global settings (DownloadConnectTimeout,
// DownloadLowSpeedLimit and DownloadLowSpeedTime, DownloadMaxSize): no
// connection in time, a server too slow for too long, or a body announced
// or received beyond the size limit, which is refused before it is stored,
// so Stream then holds at most DownloadMaxSize bytes. Every False records
// its reason with noteFailure ("download timed out: ...", "download too
// large: ...").
VARNEXA_API bool VXDownloadURL(const std::string& URL, TStream* Stream, const std::string& ProxyAddress,
                   const std::string& ProxyUser, const std::string& ProxyPassword, const TVXProgressEvent& OnProgress,
                   TObject* Sender, bool* Aborting, std::string& Extension);

// Starts (and ends) the download library once per process; downloads start
// it themselves when needed.
VARNEXA_API void VXLoadDownloadLibrary();
VARNEXA_API void VXFreeDownloadLibrary();

}  // namespace varnexa
