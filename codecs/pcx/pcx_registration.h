#pragma once
// Puts the PCX and DCX entry points into the front end's codec table, or takes
// them out again; the other codecs' entries stay as they are.

namespace varnexa {

void VXRegisterPCXCodec();
void VXUnregisterPCXCodec();

}  // namespace varnexa
