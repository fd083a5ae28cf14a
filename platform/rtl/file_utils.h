#pragma once
// File names, files and folders, operating-system errors and the environment.

#include <string>
#include <string_view>

#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr char PathDelim = '/';

VARNEXA_API std::string IncludeTrailingPathDelimiter(std::string_view path);
// Removes one trailing delimiter, if there is one.
VARNEXA_API std::string ExcludeTrailingPathDelimiter(std::string_view path);
// Everything up to and including the last delimiter.
VARNEXA_API std::string ExtractFilePath(std::string_view fileName);
// As ExtractFilePath without the trailing delimiter, except for the root "/".
VARNEXA_API std::string ExtractFileDir(std::string_view fileName);
VARNEXA_API std::string ExtractFileName(std::string_view fileName);
// From the last "." of the name part on, with the dot; empty when there is none.
VARNEXA_API std::string ExtractFileExt(std::string_view fileName);
// Replaces (or appends) the extension; extension carries its dot.
VARNEXA_API std::string ChangeFileExt(std::string_view fileName, std::string_view extension);

// A regular file (after following links).
VARNEXA_API bool FileExists(std::string_view fileName);
VARNEXA_API bool DirectoryExists(std::string_view directory);
// Creates directory and every missing parent; true when it exists afterwards.
[[nodiscard]] VARNEXA_API bool ForceDirectories(std::string_view directory);
// Removes a file (not a folder).
[[nodiscard]] VARNEXA_API bool DeleteFile(std::string_view fileName);
// Fails, as the original platform does, when newName already exists instead
// of silently replacing it.
[[nodiscard]] VARNEXA_API bool RenameFile(std::string_view oldName, std::string_view newName);
VARNEXA_API std::string GetCurrentDir();
// The full path of a name: a relative name is taken from the working folder,
// and "." and ".." are resolved by text. An empty name stays empty.
VARNEXA_API std::string ExpandFileName(std::string_view fileName);

// The system's text for an errno value.
VARNEXA_API std::string SysErrorMessage(int errorCode);
// Raise EOSError "System Error.  Code: <n>.\n<text>" for errno, or for errorCode.
[[noreturn]] VARNEXA_API void RaiseLastOSError();
[[noreturn]] VARNEXA_API void RaiseLastOSError(int errorCode);

// The value of an environment variable; empty when it is not set.
VARNEXA_API std::string GetEnvironmentVariable(std::string_view name);

}  // namespace varnexa
