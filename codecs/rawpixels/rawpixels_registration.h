#pragma once
// Puts the raw pixel data entry points into the front end's codec table, or takes
// them out again; the other codecs' entries stay as they are.

namespace varnexa {

void VXRegisterRawPixelsCodec();
void VXUnregisterRawPixelsCodec();

}  // namespace varnexa
