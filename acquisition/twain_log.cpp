// The engine's trace log and the condition-code texts.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "acquisition/vxscan.h"
#include "foundation/log_files.h"
#include "foundation/pack_startup.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace detail {
// The process-wide log name (TVXTwainParams::LogFile).
std::string& twainLogName()
{
  // Built on the first call, so the log name can be set or read whatever order the globals of
  // other units are initialised in. An empty name means that logging is off.
  static std::string Name;
  return Name;
}
}  // namespace detail

// Returns at once while logging is off. Otherwise it appends one line and throws EInOutError when
// the file cannot be opened, written or closed, so with a log set a trace call can end the routine
// that makes it.
void TwainLog(const std::string& Text)
{
  const std::string& Name = detail::twainLogName();
  if (Name.empty())
    return;
  // Reopened for every line, so that each line is on disk when the call
  // returns and the file can be read while the engine runs.
  const int Fd = detail::openLog(Name, O_CREAT | O_APPEND);
  if (Fd < 0)
    throw EInOutError("Cannot open the TWAIN log file \"" + Name + "\": " + SysErrorMessage(errno));
  // One clock reading serves both halves of the stamp; two readings around midnight could pair the
  // old date with the new time.
  const TDateTime T = Now();
  const std::string Line = FormatDateTime("mm/dd/yyyy", T) + " " + FormatDateTime("hh:nn:ss", T) + " : " + Text + "\n";
  const bool Ok = detail::writeAll(Fd, Line);
  // The close comes first in the test, so the descriptor is released even when the write failed.
  if (::close(Fd) != 0 || !Ok)
    throw EInOutError("Cannot write the TWAIN log file \"" + Name + "\"");
}

std::string TwainFormat(const char* Fmt, ...)
{
  // Holds 511 characters and the terminator: vsnprintf cuts a longer text instead of running past
  // the end.
  char Buffer[512];
  va_list Args;
  va_start(Args, Fmt);
  std::vsnprintf(Buffer, sizeof(Buffer), Fmt, Args);
  va_end(Args);
  return Buffer;
}

// Gives a text for any code: those without a case, such as 7 and 8, fall to the default, so 7
// reads "Unknown Condition 7".
std::string ConditionText(uint16_t Code)
{
  switch (Code) {
    case 0: return "Operation worked.";
    case 1: return "General failure. Unload Source immediately.";
    case 2: return "Not enough memory to complete operation.";
    case 3: return "Source Manager unable to find the specified Source.";
    case 4: return "Source is connected to maximum supported number of applications.";
    case 5:
      return "Source or Source Manager reported an error to the user and handled the error; no application "
             "action required.";
    case 6:
      return "Capability not supported by Source or operation (get, set) is not supported on capability, or "
             "capability had dependencies on other capabilities and cannot be operated upon at this time";
    case 9: return "Unrecognized operation triplet.";
    case 10: return "Data parameter out of supported range.";
    case 11: return "Illegal operation for current Source Manager Source state.";
    case 12: return "Unknown destination in DSM_Entry.";
    case 13: return "Capability not supported by Source.";
    case 14: return "Operation not supported on capability.";
    case 15: return "Capability has dependencies on other capabilities and cannot be operated upon at this time.";
    case 16: return "File System operation is denied (file is protected).";
    case 17: return "Operation failed because file already exists.";
    case 18: return "File not found.";
    case 19: return "Operation failed because directory is not empty.";
    case 20:
    case 21: return "Transfer failed because of a feeder error";
    default: return "Unknown Condition " + std::to_string(Code);
  }
}

}  // namespace varnexa
