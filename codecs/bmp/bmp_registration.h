#pragma once
// Puts the BMP entry points into the front end's codec table, or takes
// them out again; the other codecs' entries stay as they are.

namespace varnexa {

void VXRegisterBMPCodec();
void VXUnregisterBMPCodec();

}  // namespace varnexa
