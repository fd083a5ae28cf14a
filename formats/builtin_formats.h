#pragma once
// The file formats whose codecs are built into the pack: their entry points
// handed to the input/output front end, which never links the codecs itself.

namespace varnexa {

// Fills the front end's codec slots of every built-in codec, its document
// writers (PDF and PostScript) and the settings' LZW entry points.
void VXRegisterBuiltinCodecs();
// Empties them again (LZW entries an application replaced stay).
void VXUnregisterBuiltinCodecs();
// Gives the pack's start-up the two routines above for the formats' place;
// an application that loads or saves files calls it (with
// VXRegisterIOModule) before VXPackInitialize.
void VXRegisterFormatsModule();

}  // namespace varnexa
