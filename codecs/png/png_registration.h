#pragma once
// Puts the PNG entry points into the front end's codec table, or takes them
// out again; the other codecs' entries stay as they are.

namespace varnexa {

void VXRegisterPNGCodec();
void VXUnregisterPNGCodec();

}  // namespace varnexa
