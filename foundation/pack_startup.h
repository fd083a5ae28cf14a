#pragma once
// The pack's start-up and finalisation, the run-time bindings the utilities
// own (touch gestures, two-colour gradients), the raised-cosine table and the
// debug log.
//
// Start-up is explicit: an application calls VXPackInitialize before it uses
// any component and VXPackFinalize when it is done (nested pairs are counted,
// so a library built on the pack may call them too). Each module of the pack
// has a fixed place in both orders; a module registers its routines for its
// place with registerModule when it joins the build, so the orders never
// depend on link or registration order. The foundation's own places
// (definitions, utilities, gestures, plug-in libraries) come registered.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TCanvas;

// The places of the pack's modules. Start-up runs the start routines of the
// first eleven in declaration order. Finalisation runs the end routines in
// this order: Gestures, FaxCodec, Viewer, Processing, InputOutput, Formats,
// TextMemo, VectorObjects, Jpeg2000, Utilities, Definitions, GdiPlus,
// PluginLibraries, ImageMagick; then it frees the settings object. The last
// three places have only an end routine.
enum class PackModule : uint8_t {
  GdiPlus,        // the GDI+ binding's handle, usage count and lock
  Definitions,    // VXDefsInitUnit / VXDefsFinUnit
  Utilities,      // VXUtilsInitUnit / VXUtilsFinUnit
  VectorObjects,  // the vector objects' clipboard format and object list
  TextMemo,       // the text memo's clipboard format
  InputOutput,    // the input/output front end
  Formats,        // the format registry and the LZW entry points
  Processing,     // processing tables, filter presets, clipboard formats
  Viewer,         // the settings' grid pen
  FaxCodec,       // the fax codec's decoding tables
  Gestures,       // VXBindGestureFunctions / VXUnbindGestureFunctions
  Jpeg2000,       // end only: shuts the JPEG 2000 library down
  PluginLibraries,  // end only: VXUnloadVXLib and VXUnloadNoctel
  ImageMagick,    // end only: releases the ImageMagick binding
};
inline constexpr int kPackModuleCount = 14;

// Gives Slot its routines, replacing earlier ones; an empty routine runs
// nothing. A start routine for one of the end-only places raises
// EArgumentException. A module registered while the pack is started is
// started by the next start-up; its end routine runs only after its start
// routine ran.
VARNEXA_API void registerModule(PackModule Slot, std::function<void()> Start, std::function<void()> End);

// Runs the start routines when no start-up is in effect, then counts the
// call. A start routine that raises leaves the count as it was and passes the
// exception on; the modules started before it stay started, and the next
// call goes on from the one that failed.
VARNEXA_API void VXPackInitialize();
// Uncounts one VXPackInitialize; the call that brings the count to 0 runs the
// end routines of the started modules, frees the settings object and ends the
// start-up. Without a start-up in effect it does nothing. An end routine that
// raises stops the finalisation there and passes the exception on.
VARNEXA_API void VXPackFinalize();

// The definitions module's routines: nothing to do.
VARNEXA_API void VXDefsInitUnit();
VARNEXA_API void VXDefsFinUnit();
// Creates the settings object, fills the raised-cosine table and lets the
// settings' engine rule ask whether the codec library is available.
VARNEXA_API void VXUtilsInitUnit();
// Frees the settings' DefaultDialogFont.
VARNEXA_API void VXUtilsFinUnit();

// Touch gestures come from the platform layer's gesture source, which the
// widget half installs: binding finds the gesture functions when it is
// there (platform/gui/pointer_input.h); without it gestures are not
// available and the viewer does without them.
VARNEXA_API void VXBindGestureFunctions();
VARNEXA_API void VXUnbindGestureFunctions();
VARNEXA_API bool VXGesturesAvailable();

// 256 entries rising from 0 to 128: entry i is Round(64 - 64 cos(pi i / 255)).
// Filled by VXUtilsInitUnit, read by the per-pixel blending.
VARNEXA_API void VXInitCosineTable();
VARNEXA_API const std::array<int32_t, 256>& RaisedCosineTable();

// Whether two-colour gradients can be drawn: always, since the platform's
// drawing layer fills them and nothing needs to be loaded.
VARNEXA_API bool VXLoadMsImg32();
// Fills Rect with a linear gradient from StartColor to EndColor, left to
// right, or top to bottom when Vertical: the first column (row) has the start
// colour, the last one the end colour. System colours are resolved first.
// False when Canvas is nullptr; a canvas that cannot draw raises as its Handle
// does.
[[nodiscard]] VARNEXA_API bool VXGradientFillRect(const TRect& Rect, TCanvas* Canvas, TColor StartColor, TColor EndColor,
                                      bool Vertical);

// The debug log file, one for the process, named through the input/output
// front end's PrintLogFile. The name is the path the application chooses;
// a relative one is taken from the current folder when it is set. Setting a
// name creates (or truncates) the file, readable by its owner only; an empty
// name turns the log off. Raises EInOutError when the file cannot be created
// (also when the name is a symbolic link, so a link planted in a shared
// folder cannot redirect the writes).
VARNEXA_API void SetDebugLogFile(const std::string& FileName);
// The full path of the debug log, empty while it is off.
VARNEXA_API std::string DebugLogFile();
// Appends "<short date> <long time> : <Message>" as one line to the debug log,
// opening and closing the file for it. Nothing while the log is off. Raises
// EInOutError when the file cannot be opened or written.
VARNEXA_API void VXLogWrite(const std::string& Message);

}  // namespace varnexa
