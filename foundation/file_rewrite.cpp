#include "foundation/file_rewrite.h"

#include "foundation/wide_file_stream.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa {

void rewriteFile(const std::string& FileName, uint16_t ShareMode, const std::function<bool(TStream&)>& Edit) {
  // Held open for writing until the end, so that the share mode keeps others
  // away as it did when the edit wrote into the file itself.
  TVXWideFileStream original(FileName, static_cast<uint16_t>(fmOpenReadWrite | ShareMode));
  TMemoryStream edited;
  edited.LoadFromStream(&original);
  edited.SetPosition(0);
  if (!Edit(edited)) return;
  TSaveFileStream file(FileName);
  file.WriteBuffer(edited.Memory(), edited.Size());
  file.Commit();
}

}  // namespace varnexa
