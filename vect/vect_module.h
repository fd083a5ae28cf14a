#pragma once
// The vector-object module's place in the pack's start-up
// (PackModule::VectorObjects). The modules below the vector viewer (the view,
// the input/output front end, the annotations) reach it through hooks; this
// module installs them at its start and takes them out at its end.

namespace varnexa {

void vectStartup();
void vectShutdown();
// Gives the pack's start-up the two routines above.
void registerVectModule();

}  // namespace varnexa
