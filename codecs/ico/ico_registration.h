#pragma once
// Puts the icon and cursor entry points into the front end's codec table and
// the icon-handle reader into the bitmap's hooks, or takes them out again;
// the other entries stay as they are.

namespace varnexa {

void VXRegisterICOCodec();
void VXUnregisterICOCodec();

}  // namespace varnexa
