#pragma once
// A forward-only folder listing with filters, sizes and times: the folder
// view and the multi-image container's fill-from-folder read folders
// through it.
//
// The path given is a folder followed by a name pattern ("/photos/*.*",
// "/photos/*.jpg"): "*" stands for any run of characters, "?" for one, "*.*"
// for every name (also those without a dot), and letters match ignoring
// case as the pattern's users expect. A pattern without wildcards names one
// entry. Entries come in the order the file system lists them.
//
// Hidden entries are those whose name starts with ".", the Linux convention.
// A link counts as what it points to (a link to a folder is a folder); a
// dangling link is a file.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStrings;

class VARNEXA_API TVXDirContent : public TObject {
public:
  // An invalid folder or pattern gives a listing whose first GetItem returns
  // false.
  TVXDirContent(const std::string& dir, bool CheckDirLinks);
  ~TVXDirContent() override;
  TVXDirContent(const TVXDirContent&) = delete;
  TVXDirContent& operator=(const TVXDirContent&) = delete;

  // The next entry that is not "." or "..", is a file with bGetFiles or a
  // folder with bGetDirs, and is not hidden unless bGetHidden. Its name goes
  // to sFilename and its facts to the properties. False when the listing has
  // ended; the name, size and dates are cleared first in any case.
  [[nodiscard]] bool GetItem(std::string& sFilename, bool bGetFiles, bool bGetDirs, bool bGetHidden);

  bool IsFolder() const noexcept { return fIsDir; }
  bool IsHiddenFile() const noexcept { return fIsHidden; }
  // 0 for a folder.
  int64_t FileSizeBytes() const noexcept { return fFileSizeBytes; }
  // Local time. The creation time is the file system's birth time where it
  // keeps one, else the last-write time. 0 when a time cannot be converted.
  TDateTime CreateDate() const noexcept { return fCreateDate; }
  TDateTime EditDate() const noexcept { return fEditDate; }
  TDateTime AccessDate() const noexcept { return fAccessDate; }
  // Asks for shortcut files (desktop entries of type Link, ".desktop") to
  // count as folders exactly when their target is one; the entry is listed
  // by the file and folder filters as the file it is. Symbolic links always
  // count as what they point to.
  bool CheckLinks() const noexcept { return fCheckLinks; }
  void SetCheckLinks(bool Value) noexcept { fCheckLinks = Value; }

  // Clears strings and adds the names of the accepted entries of path,
  // each after the folder of path and a "/" when IncludePath is set.
  static void PopulateStrings(const std::string& path, TStrings* strings, bool bGetFiles, bool bGetDirs,
                              bool bGetHidden, bool IncludePath);

private:
  struct Search;

  std::unique_ptr<Search> fHandle;
  bool fIsDir = false;
  bool fIsHidden = false;
  int64_t fFileSizeBytes = 0;
  TDateTime fCreateDate = 0;
  TDateTime fEditDate = 0;
  TDateTime fAccessDate = 0;
  std::string fDirectory;
  bool fCheckLinks = false;
};

// The folder of path with a trailing "/" and the name of the first accepted
// entry, or empty when there is none.
VARNEXA_API std::string VXFindFirstFile(const std::string& path, bool bGetFiles, bool bGetDirs, bool bGetHidden);

}  // namespace varnexa
