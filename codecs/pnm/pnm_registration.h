#pragma once
// Puts the portable pixmap and WBMP entry points into the front end's codec table, or takes
// them out again; the other codecs' entries stay as they are.

namespace varnexa {

void VXRegisterPNMCodec();
void VXUnregisterPNMCodec();

}  // namespace varnexa
