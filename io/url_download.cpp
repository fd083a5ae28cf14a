/*
 * Downloads one http, https or ftp address into a stream through libcurl, which is opened at run
 * time by way of a table of function pointers. VXDownloadURL splits the address, starts the
 * library, sets up one easy handle and runs the transfer on the calling thread. While it runs,
 * libcurl calls back into writeBlock, headerLine and transferInfo, which share one Transfer record
 * holding the byte count, the limits and the reason for an early end. After the transfer that
 * record is examined before libcurl's own result code, because a callback that stops the transfer
 * shows up there as a general error. The started flag and the certificate file are shared by all
 * downloads and guarded by gLibraryMutex.
 */
#include "io/url_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>

#include "foundation/failure.h"
#include "foundation/string_routines.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/url_download_p.h"
#include "platform/rtl/shared_library.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// A long, not an int: curl_easy_setopt is variadic and reads this option as a long. The 0L and 1L
// literals further down have the same reason.
constexpr long kMaxRedirects = 10;

// libcurl, opened at the first download: a program that never downloads
// maps none of it (nor the TLS, Kerberos and directory libraries it pulls
// in).
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  bool ok = false;
  std::string failure;

  // The chain stops at the first entry that cannot be bound, so the pointers after it stay null.
  // Nothing may be called through the table unless ok is true. The failure text is copied because
  // the library object is local.
  Curl() {
    SharedLibrary library;
    ok = library.openSystem({"libcurl.so.4"}) && library.bind(global_init, "curl_global_init") &&
         library.bind(global_cleanup, "curl_global_cleanup") && library.bind(easy_init, "curl_easy_init") &&
         library.bind(easy_cleanup, "curl_easy_cleanup") && library.bind(easy_setopt, "curl_easy_setopt") &&
         library.bind(easy_perform, "curl_easy_perform") && library.bind(easy_getinfo, "curl_easy_getinfo") &&
         library.bind(easy_strerror, "curl_easy_strerror");
    failure = library.failure();
  }
};

// The static is built once, thread-safely, at the first call. A failed opening is therefore kept
// for the life of the process and not tried again.
const Curl& libcurl() {
  static const Curl entries;
  return entries;
}

// Guards the two variables below. It is not recursive, so a function that holds it must not call
// VXLoadDownloadLibrary or the detail functions.
std::mutex gLibraryMutex;
bool gLibraryStarted = false;
std::string gCertificateFile;

struct AddressParts {
  std::string scheme;
  std::string host;
  std::string path;
  std::string user;
  std::string password;
  long port = 0;
};

// Splits the address into its parts and returns false when no host or no path is found. The number
// from VXIsURL selects the scheme, its default port and the length of the prefix to cut: 7, 8 or 6
// characters. Parts may be partly filled when the result is false.
bool parseAddress(const std::string& URL, AddressParts& Parts) {
  std::string rest;
  switch (VXIsURL(URL)) {
    case 1:
      Parts.scheme = "http";
      Parts.port = 80;
      rest = URL.substr(7);
      break;
    case 2:
      Parts.scheme = "https";
      Parts.port = 443;
      rest = URL.substr(8);
      break;
    case 3:
      Parts.scheme = "ftp";
      Parts.port = 21;
      rest = URL.substr(6);
      break;
    default:
      return false;
  }
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return false;
  std::string host = rest.substr(0, slash);
  Parts.path = rest.substr(slash);
  // The last '@' ends the credentials and the first ':' splits them, so a password may contain
  // both characters. From "u:p:q@h:8080" come user "u", password "p:q" and the rest "h:8080". A
  // user without a colon is refused.
  if (const size_t at = host.rfind('@'); at != std::string::npos) {
    const size_t colon = host.find(':');
    if (colon == std::string::npos || colon > at) return false;
    Parts.user = host.substr(0, colon);
    Parts.password = host.substr(colon + 1, at - colon - 1);
    host = host.substr(at + 1);
  }
  if (const size_t colon = host.find(':'); colon != std::string::npos) {
    const std::string portText = host.substr(colon + 1);
    // The limit of five digits keeps std::stol from overflowing and throwing; values from 65536 to
    // 99999 still pass here and are caught by the range check below.
    const bool numeric = !portText.empty() && portText.size() <= 5 &&
                         std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); });
    Parts.port = numeric ? std::stol(portText) : 80;
    if (Parts.port > 65535) Parts.port = 80;
    host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  Parts.host = host;
  return true;
}

// "." and the lower-case extension when the registry knows it, else empty:
// the text comes from the server and may be used in file names.
std::string knownExtension(std::string Ext) {
  Ext = LowerCase(Ext);
  if (Ext.empty() || Ext.size() > 10) return {};
  if (!std::all_of(Ext.begin(), Ext.end(), [](unsigned char c) { return std::isalnum(c); })) return {};
  if (VXFormatInfoOfExtension(Ext) == nullptr) return {};
  return "." + Ext;
}

// Takes the subtype, without parameters or trailing blanks, as the candidate extension:
// "image/png; q=1" gives "png". A subtype with a sign in it, such as "svg+xml", fails the
// letters-and-digits test of knownExtension and gives an empty result.
std::string extensionOfContentType(const char* ContentType) {
  if (ContentType == nullptr) return {};
  std::string type = ContentType;
  const size_t slash = type.find('/');
  if (slash == std::string::npos) return {};
  std::string sub = type.substr(slash + 1);
  sub = sub.substr(0, sub.find(';'));
  while (!sub.empty() && std::isspace(static_cast<unsigned char>(sub.back()))) sub.pop_back();
  return knownExtension(sub);
}

std::string extensionOfPath(const std::string& Path) {
  const size_t dot = Path.rfind('.');
  // A slash after the last dot means that the dot belongs to a directory: "/a.b/file" has no
  // extension.
  if (dot == std::string::npos || Path.find('/', dot) != std::string::npos) return {};
  return knownExtension(Path.substr(dot + 1));
}

// The download limits of the global settings, read once per download.
struct Limits {
  long connectSeconds = 0;
  long lowSpeedBytes = 0;
  long lowSpeedSeconds = 0;
  int64_t maxSize = 0;

  static Limits fromSettings() {
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    Limits l;
    l.connectSeconds = std::max<long>(settings->DownloadConnectTimeout, 0);
    // The two low-speed values work as a pair, since libcurl needs both to detect a stalled
    // transfer. If either is not positive, both stay 0 and the check is off.
    if (settings->DownloadLowSpeedLimit > 0 && settings->DownloadLowSpeedTime > 0) {
      l.lowSpeedBytes = settings->DownloadLowSpeedLimit;
      l.lowSpeedSeconds = settings->DownloadLowSpeedTime;
    }
    l.maxSize = std::max<int64_t>(settings->DownloadMaxSize, 0);
    return l;
  }
};

// Records why a download failed (for the front end's debug log) and gives
// the download's result.
bool downloadFailed(std::string_view Reason) {
  noteFailure("download " + std::string(Reason));
  return false;
}

// The state of one download, reached by the callbacks through their user pointer. It holds
// borrowed pointers, so the stream, the progress function and the abort flag must outlive the
// transfer.
struct Transfer {
  CURL* curl = nullptr;
  TStream* stream = nullptr;
  const TVXProgressEvent* onProgress = nullptr;
  TObject* sender = nullptr;
  bool* aborting = nullptr;
  bool stopped = false;
  // Above 0: the most bytes the body may have; tooLarge tells that a block
  // would have passed it, which ended the transfer before it was written.
  int64_t maxSize = 0;
  bool tooLarge = false;
  // The Content-Length of the latest response head; -1 without one.
  int64_t announced = -1;
  int64_t received = 0;
  std::exception_ptr error;

  bool abortRequested() const { return aborting != nullptr && *aborting; }
};

// Writes one block of the body and reports progress. Returning a count other than the one offered
// makes libcurl end the transfer, so each early exit returns 0 after recording its reason in the
// Transfer.
size_t writeBlock(char* Data, size_t Size, size_t Count, void* User) {
  auto* t = static_cast<Transfer*>(User);
  const size_t bytes = Size * Count;
  // Subtracting avoids an overflowing sum, and the cast is sound because received never passes
  // maxSize. With a limit of 1000 and 900 received, a block of 200 exceeds the remaining 100 and
  // is refused whole.
  if (t->maxSize > 0 && bytes > static_cast<uint64_t>(t->maxSize - t->received)) {
    t->tooLarge = true;
    return 0;
  }
  try {
    t->stream->WriteBuffer(Data, static_cast<int64_t>(bytes));
    t->received += static_cast<int64_t>(bytes);
    curl_off_t total = -1;
    // Progress needs a known total length; without one the function is not called. For 512 of 2048
    // bytes it gets 25.
    if (*t->onProgress && libcurl().easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) == CURLE_OK &&
        total > 0)
      (*t->onProgress)(t->sender, static_cast<int32_t>(static_cast<double>(t->received) * (100.0 / total)));
  } catch (...) {
    // An exception must not unwind through libcurl's C frames, so it is stored here and thrown
    // again once easy_perform has returned.
    t->error = std::current_exception();
    return 0;
  }
  // Tested after the write, so the block at hand is already in the stream when the transfer stops.
  if (t->abortRequested()) {
    t->stopped = true;
    return 0;
  }
  return bytes;
}

// Keeps the announced length for the reason of a refusal: libcurl refuses a
// length beyond the limit while it reads the head, before it makes the
// length known.
size_t headerLine(char* Data, size_t Size, size_t Count, void* User) {
  auto* t = static_cast<Transfer*>(User);
  const size_t bytes = Size * Count;
  const std::string_view line(Data, bytes);
  constexpr std::string_view kLength = "content-length:";
  // A status line opens a new response head, as after a redirect, so the length from the previous
  // head is forgotten.
  if (line.starts_with("HTTP/")) {
    t->announced = -1;
  } else if (line.size() > kLength.size() &&
             std::equal(kLength.begin(), kLength.end(), line.begin(),
                        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    int64_t value = 0;
    bool digits = false;
    for (char c : line.substr(kLength.size())) {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        // Stops before the next digit could overflow the 64-bit value; the digits read so far are
        // kept.
        if (value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (c - '0');
        digits = true;
      } else if (digits || !std::isspace(static_cast<unsigned char>(c))) {
        break;
      }
    }
    t->announced = digits ? value : -1;
  }
  return bytes;
}

// libcurl also calls this while no data arrives, so an abort takes effect during connecting or a
// stall, when writeBlock is not reached. A nonzero result ends the transfer.
int transferInfo(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(User);
  if (t->abortRequested()) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

// Owns the easy handle and releases it on every way out, including a rethrown exception. Create it
// only after the library has started, because easy_init is a null pointer when binding failed.
struct EasyHandle {
  CURL* curl = libcurl().easy_init();
  ~EasyHandle() {
    if (curl != nullptr) libcurl().easy_cleanup(curl);
  }
};

// Why a transfer that libcurl ended with Code failed.
std::string transferFailure(CURL* Curl, CURLcode Code, const Limits& Limit, const Transfer& T,
                            const char* Message) {
  switch (Code) {
    case CURLE_OPERATION_TIMEDOUT: {
      // A connection that was never made has no connect time.
      curl_off_t connected = 0;
      if (libcurl().easy_getinfo(Curl, CURLINFO_CONNECT_TIME_T, &connected) != CURLE_OK || connected == 0)
        return Limit.connectSeconds > 0
                   ? "timed out: no connection within " + std::to_string(Limit.connectSeconds) + " s"
                   : std::string("timed out: no connection");
      return "timed out: fewer than " + std::to_string(Limit.lowSpeedBytes) + " bytes a second for " +
             std::to_string(Limit.lowSpeedSeconds) + " s";
    }
    case CURLE_FILESIZE_EXCEEDED: {
      const std::string limit = "the limit of " + std::to_string(Limit.maxSize) + " bytes";
      // With no announced length the value is -1, which never exceeds the limit, so the general
      // text below is used.
      if (T.announced > Limit.maxSize)
        return "too large: the server announces " + std::to_string(T.announced) + " bytes, more than " + limit;
      return "too large: the body exceeds " + limit;
    }
    default:
      return "failed: " + std::string(Message != nullptr && *Message != 0 ? Message : libcurl().easy_strerror(Code));
  }
}

}  // namespace

namespace detail {
void setDownloadCertificateFile(const std::string& FileName) {
  std::lock_guard lock(gLibraryMutex);
  gCertificateFile = FileName;
}

bool downloadLibraryLoaded() {
  std::lock_guard lock(gLibraryMutex);
  return gLibraryStarted;
}

// Removes the user and password from an address so that it can be logged. The backward search
// starts just before the path, so an '@' inside the path is not taken for the end of the
// credentials.
std::string addressForLog(const std::string& URL) {
  const size_t scheme = URL.find("://");
  if (scheme == std::string::npos) return URL;
  const size_t hostStart = scheme + 3;
  const size_t hostEnd = std::min(URL.find('/', hostStart), URL.size());
  const size_t at = URL.rfind('@', hostEnd - 1);
  if (at == std::string::npos || at < hostStart) return URL;
  return URL.substr(0, hostStart) + URL.substr(at + 1);
}
}  // namespace detail

// Does nothing when already started, which keeps global_init and global_cleanup paired. If
// global_init fails the flag stays false and the next call tries again.
void VXLoadDownloadLibrary() {
  std::lock_guard lock(gLibraryMutex);
  if (gLibraryStarted) return;
  gLibraryStarted = libcurl().ok && libcurl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

// The mutex is not held during a transfer, so this must be called when no download is running. A
// later download starts the library again.
void VXFreeDownloadLibrary() {
  std::lock_guard lock(gLibraryMutex);
  if (!gLibraryStarted) return;
  libcurl().global_cleanup();
  gLibraryStarted = false;
}

// Returns false with the reason noted for a refused or failed download; a null stream gives false
// without a note. Exceptions from the stream or the progress function reach the caller. The body
// is written as it arrives, so a failed download can leave part of it in the stream.
bool VXDownloadURL(const std::string& URL, TStream* Stream, const std::string& ProxyAddress,
                   const std::string& ProxyUser, const std::string& ProxyPassword, const TVXProgressEvent& OnProgress,
                   TObject* Sender, bool* Aborting, std::string& Extension) {
  Extension.clear();
  if (Stream == nullptr) return false;
  AddressParts parts;
  if (!parseAddress(URL, parts))
    return downloadFailed("failed: not an http, https or ftp address with a host, a path and, for a user, a password");
  VXLoadDownloadLibrary();
  std::string certificates;
  {
    // Held just long enough to check the flag and copy the file name, so a long transfer does not
    // block other threads.
    std::lock_guard lock(gLibraryMutex);
    if (!gLibraryStarted)
      return downloadFailed("failed: the download library could not be started" +
                            (libcurl().ok ? std::string() : " (" + libcurl().failure + ")"));
    certificates = gCertificateFile;
  }
  EasyHandle handle;
  CURL* curl = handle.curl;
  if (curl == nullptr) return downloadFailed("failed: the download library could not be started");
  const Limits limits = Limits::fromSettings();

  std::string path = parts.path;
  if (parts.scheme == "ftp") Extension = extensionOfPath(path);
  // Rebuilt without the credentials, which are passed as separate options below, and with the port
  // spelled out.
  const std::string address = parts.scheme + "://" + parts.host + ":" + std::to_string(parts.port) + path;

  Transfer t;
  t.curl = curl;
  t.stream = Stream;
  t.onProgress = &OnProgress;
  t.sender = Sender;
  t.aborting = Aborting;
  t.maxSize = limits.maxSize;
  char message[CURL_ERROR_SIZE] = {};

  libcurl().easy_setopt(curl, CURLOPT_URL, address.c_str());
  libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // Applies the same restriction to redirect targets, so a server cannot send the transfer on to
  // another scheme such as file.
  libcurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  libcurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  libcurl().easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  libcurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  libcurl().easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/4.*");
  libcurl().easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  libcurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBlock);
  libcurl().easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  libcurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerLine);
  libcurl().easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
  libcurl().easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // libcurl leaves progress off by default; without this line transferInfo would not be called.
  libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  libcurl().easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  libcurl().easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  // A server that never answers, or trickles, ends the transfer; a body
  // larger than the limit is refused on its announced length before any of
  // it is read, and otherwise as it arrives (writeBlock).
  if (limits.connectSeconds > 0) libcurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  libcurl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  libcurl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  if (limits.maxSize > 0) libcurl().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxSize));
  if (!certificates.empty()) libcurl().easy_setopt(curl, CURLOPT_CAINFO, certificates.c_str());
  // The server's credentials and the proxy's are kept apart: neither is
  // ever sent to the other.
  if (!parts.user.empty()) {
    libcurl().easy_setopt(curl, CURLOPT_USERNAME, parts.user.c_str());
    libcurl().easy_setopt(curl, CURLOPT_PASSWORD, parts.password.c_str());
  }
  if (!ProxyAddress.empty()) {
    libcurl().easy_setopt(curl, CURLOPT_PROXY, ProxyAddress.c_str());
    if (!ProxyUser.empty()) {
      libcurl().easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
      libcurl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
    }
  } else {
    libcurl().easy_setopt(curl, CURLOPT_PROXY, "");
  }

  const CURLcode code = libcurl().easy_perform(curl);
  // Checked first because the result code would show this merely as a write error.
  if (t.error) std::rethrow_exception(t.error);
  // A requested abort is not a failure: the result is true with a partial body in the stream, so
  // the caller has to look at its own abort flag.
  if (t.stopped) return true;
  if (t.tooLarge)
    return downloadFailed("too large: the body exceeds the limit of " + std::to_string(limits.maxSize) + " bytes");
  if (code != CURLE_OK) return downloadFailed(transferFailure(curl, code, limits, t, message));
  if (parts.scheme != "ftp") {
    long status = 0;
    libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // An answer such as 404 still completes with CURLE_OK, so the status needs its own test. By
    // then the error page has been written to the stream.
    if (status >= 400 || status < 100)
      return downloadFailed("failed: the server answered with HTTP status " + std::to_string(status));
    char* contentType = nullptr;
    // The text belongs to the easy handle, so the extension is taken from it before the handle is
    // released.
    if (libcurl().easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK)
      Extension = extensionOfContentType(contentType);
  }
  return true;
}

}  // namespace varnexa
