#pragma once
// Puts the Targa entry points into the front end's codec table, or takes
// them out again; the other codecs' entries stay as they are.

namespace varnexa {

void VXRegisterTargaCodec();
void VXUnregisterTargaCodec();

}  // namespace varnexa
