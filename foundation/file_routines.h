#pragma once
// File names, file facts and file times.
//
// Paths are UTF-8 with "/" as the only delimiter: a backslash or a colon is
// an ordinary character of a Linux file name. VXExtractFileDrive alone reads
// Windows-form texts (drive letters, \\server\share), which can reach the
// pack inside documents and file lists; a Linux path has no drive.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"

namespace varnexa {

// The extension of FileName in lower case, with or without its leading ".";
// empty when there is none.
VARNEXA_API std::string VXExtractFileExtLower(std::string_view FileName, bool WithDot);
VARNEXA_API std::string VXExtractFileExtLowerAnsi(std::string_view FileName, bool WithDot);
VARNEXA_API std::u16string VXExtractFileExtLowerWide(std::u16string_view FileName, bool WithDot);

// Whether FileName's extension is Extension (given with its dot), ignoring case.
VARNEXA_API bool VXIsExtension(std::string_view FileName, std::string_view Extension);

// Whether Extension (with or without its dot) is among the entries of List,
// separated by ";" and written "*.jpg" or ".jpg", ignoring case. "*.*" (alone,
// optionally with a closing ";") lets every extension pass; an empty
// extension passes nothing else.
VARNEXA_API bool VXExtensionInList(std::string_view Extension, std::string_view List);
VARNEXA_API bool VXFileNameInExtList(std::string_view FileName, std::string_view List);

// Folder with a trailing "/"; an empty folder stays empty (it means "here",
// not the root).
VARNEXA_API std::string VXIncludeTrailingPathDelimiter(std::string_view Folder);

// "C:" of "C:\x", "\\srv\share" of "\\srv\share\dir\f.txt"; empty for
// anything else, every Linux path included.
VARNEXA_API std::string VXExtractFileDrive(std::string_view Path);

// Up to and including the last "/".
VARNEXA_API std::string VXExtractFilePath(std::string_view FileName);
// After the last "/".
VARNEXA_API std::string VXExtractFileName(std::string_view FileName);
// The name without folder and extension.
VARNEXA_API std::string VXExtractFileNameNoExt(std::string_view FileName);

// Whether an entry other than a folder exists at FileName. A link counts by
// itself, so a dangling link exists, while a link to a folder does not. With
// the settings' UseDefaultFileExists: the run-time library's FileExists (a
// regular file after following links) instead.
VARNEXA_API bool VXFileExists(std::string_view FileName);
VARNEXA_API bool VXFileExistsWide(std::u16string_view FileName);

// Size in bytes of the regular file (links followed); 0 for anything else
// or when it cannot be read.
VARNEXA_API int64_t VXGetFileSize(std::string_view FileName);

// Whether Path (links followed) is a folder.
VARNEXA_API bool VXIsFolder(std::string_view Path);

// Size (0 for a folder), creation and last-write time in local time. The
// creation time is the file system's birth time where it keeps one, else the
// last-write time. False, with all outputs 0, when the entry cannot be read.
[[nodiscard]] VARNEXA_API bool VXGetFileInfo(std::string_view FileName, int64_t& Size, TDateTime& Created,
                                 TDateTime& Modified);

// A moment as a count of 100-nanosecond intervals since 1601-01-01 UTC, the
// form file times take in the pack's stored formats.
using TFileTime = uint64_t;

// File time to local time, to the millisecond; 0 for 0 or a moment outside
// the years 1..9999.
VARNEXA_API TDateTime VXFileTimeToDateTime(TFileTime FileTime);
// Local time to file time; 0 for a moment before 1601 or one that cannot be
// converted.
VARNEXA_API TFileTime VXDateTimeToFileTime(TDateTime DateTime);

// High * 2^32 + Low.
VARNEXA_API int64_t VXMakeInt64(uint32_t High, uint32_t Low);

}  // namespace varnexa
