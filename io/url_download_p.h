#pragma once
// Internal settings of the download routine.

#include <string>

namespace varnexa::detail {

// A PEM file of certificates that https downloads trust in place of the
// system's list (empty: the system's list). For deployments with their own
// certificate authority, and for tests against a local server.
void setDownloadCertificateFile(const std::string& FileName);

// Whether the download library is started (between VXLoadDownloadLibrary, or
// the first download, and VXFreeDownloadLibrary).
bool downloadLibraryLoaded();

// URL without the "user:password@" of its host part, for logs.
std::string addressForLog(const std::string& URL);

}  // namespace varnexa::detail
