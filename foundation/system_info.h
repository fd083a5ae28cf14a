#pragma once
// What the pack asks the system about itself and about files: the operating
// system, processors and memory, key states, folders and read-only files,
// temporary file names, and console commands run for their output.
//
// Every routine reports failure by its result (false, 0, an empty text,
// vxosUnknown) and raises nothing, except createTempFile, which hands out
// a file and so raises when it cannot make one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/enumerations.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// The Windows version the pack runs on. No Windows runs here, so the answer
// is always vxosUnknown; the settings store it in OpSys when created.
VARNEXA_API TVXOpSys VXDetectOpSys();

// True when the settings' OpSys is vxosWinVista or later, vxosUnknown
// included: an unknown system is taken to be a modern one.
VARNEXA_API bool VXIsWindowsVistaOrNewer();

// The number of processors this process may run on, counted once and kept in
// the settings' DefaultCoresCount; a value already there (also one the
// application set) is returned unchanged. At least 1.
VARNEXA_API int32_t VXGetCoreCount();

// Worker threads for processing an image of Width x Height pixels: 1 below
// the settings' ImageProcThreadsMinSize pixels, otherwise the smaller of
// ImageProcMaxThreads and VXGetCoreCount.
VARNEXA_API int32_t VXGetThreadCount(int32_t Width, int32_t Height);

// Bytes of physical memory: available for new allocations (without swapping)
// when Available is true, else installed. 0 when the system does not say.
VARNEXA_API uint64_t VXGetPhysicalMemory(bool Available);

// Whether the key of a virtual-key code is down now.
VARNEXA_API bool VXIsKeyDown(int32_t VirtKey);
// The shift state of the keyboard now: Control, Shift and Alt.
VARNEXA_API TShiftState VXGetKeyboardShift();

// Whether Path (links followed) is a folder.
VARNEXA_API bool VXIsDirectory(std::string_view Path);

// Whether Path exists and this process may not write to it (no write
// permission for us, or a read-only file system).
VARNEXA_API bool VXIsReadOnlyFile(std::string_view Path);

// Linux files carry no version resource, so Version is left as it is (the
// callers pass it empty).
VARNEXA_API void VXGetFileVersion(std::string_view FileName, std::string& Version);

// Folder + Prefix + "-" + eight upper-case hexadecimal digits + Extension,
// naming no entry at the time of the call. An empty Prefix is "~vxtemp", an
// empty Extension ".tmp", an empty Folder the settings' DefTempPath or else
// the system's temporary folder ($TMPDIR, else /tmp); a "/" is put after the
// folder when it has none.
//
// This is only a name: another program may take it before the caller
// creates the file. Callers that need the file use createTempFile.
VARNEXA_API std::string VXGetTempFileName(std::string_view Prefix, std::string_view Folder, std::string_view Extension);

// Creates a new, empty file with a name as VXGetTempFileName makes it, in one
// step that fails when the name exists (the next name is then tried), and
// returns it opened for reading and writing (exclusively among the files this
// process opens) with its name in FileName. The file is readable and writable
// by its owner only, and stays when the stream goes. Raises EFCreateError
// "Cannot create file "<name>". <reason>" when it cannot be created.
VARNEXA_INTERNAL_API std::unique_ptr<TFileStream> createTempFile(std::string_view Prefix, std::string_view Folder,
                                              std::string_view Extension, std::string& FileName);

// Opens a new scratch file for reading and writing that has no name, in the
// folder VXGetTempFileName draws names in (Prefix as there): made with
// O_TMPFILE where the file system has it, else under a fresh name (created
// in one step that refuses an existing name, so nothing planted there is
// opened) removed at once. The file goes with its last descriptor however
// the process ends, a kill included. FileName gets the name drawn, which no
// file bears. Raises EInOutError "Unable to create <name>: <reason>".
VARNEXA_INTERNAL_API int createNamelessTempFile(std::string_view Prefix, std::string& FileName);

// Reloads the current printer's default settings, keeping copies,
// orientation and job title; EPrinter when that printer is gone.
VARNEXA_API void VXResetPrinterDevMode();

// Default time limit of VXRunCommand: 10 minutes.
inline constexpr uint32_t kRunCommandTimeLimitMs = 10 * 60 * 1000;

// Runs CommandLine, unchanged, through the system's command interpreter
// (/bin/sh -c) in WorkFolder (the current folder when empty) and returns
// what it wrote to standard output and standard error, interleaved as
// written, in Output. Standard input is /dev/null, so a command never waits
// for the caller's terminal. Output is empty when the command cannot be
// started (also when WorkFolder does not exist).
//
// The call returns when the command has ended and closed its output. When
// that takes longer than TimeLimitMs milliseconds (0: no limit), the command
// and every process it started in its process group are killed and Output
// holds what they wrote until then.
VARNEXA_API void VXRunCommand(const std::string& CommandLine, const std::string& WorkFolder, std::string& Output,
                  uint32_t TimeLimitMs = kRunCommandTimeLimitMs);

}  // namespace varnexa
