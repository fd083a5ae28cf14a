#pragma once
// The file formats whose codecs are built into the pack: each codec folder's
// descriptor handed to the input/output front end, which never links the
// codecs itself.

namespace varnexa {

// Registers the descriptor of every built-in codec, the document writers
// (PDF and PostScript) and the settings' LZW entry points.
void registerBuiltinFormats();
// Takes them out again (LZW entries an application replaced stay).
void unregisterBuiltinFormats();
// Gives the pack's start-up the two routines above for the formats' place;
// a program that links the pack's libraries one by one calls it (with
// registerIoModule) before VXPackInitialize.
void registerFormatsModule();

}  // namespace varnexa
