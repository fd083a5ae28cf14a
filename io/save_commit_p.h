#pragma once
// The last step of the front end's saves to a named file.

#include "io/varnexa_io.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa::detail {

// Puts the saved file in place. When that fails the old file stays, the
// save counts as failed (Aborting) and the failure is raised.
inline void commitSave(TVarnexaIO& IO, TSaveFileStream& File) {
  try {
    File.Commit();
  } catch (...) {
    IO.SetAborting(true);
    throw;
  }
}

}  // namespace varnexa::detail
