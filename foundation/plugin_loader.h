#pragma once
// The two optional plug-in libraries: Noctel (computer vision) and VXLib
// (faster JPEG and PNG codecs, lossless JPEG transforms, camera raw). Nothing
// requires them; callers ask whether one is available and otherwise use the
// pack's own code. Every step of loading is recorded in the settings'
// DLLLoadingLog.
//
// Files. The libraries are shared objects named lib<name>.so after the base
// names the pack has always used: libnoctel-mp.so, libnoctel.so,
// libnoctel32.so, libvxlib.so and libvxlib32.so, tried in that order by both
// loaders. A loader stops at the first file that answers with the expected
// version and opens no further one; a file of another version is kept only
// when none answers (see Versions). They are looked for only
// in the folder of the running executable, or by the dynamic linker's own
// search of the system library path (LD_LIBRARY_PATH, the caller's run path,
// the linker cache and the system folders), which never includes the current
// folder on its own. A file is opened with every symbol bound at once, so a
// library with missing dependencies is refused at load, not at first call.
//
// Binary interface. A library exports, with C linkage, its version entry
// point: "NoctelGetVersion" or "VXLibGetVersion", taking nothing and
// returning its version as a NUL-terminated text ("5.4.2.0"). A file that
// does not export its library's entry point is not that library.
//
// Versions. A shared object carries no version resource; the file version of
// a loaded library is the text its version entry point reports when loaded,
// and the availability check asks the library object again. Both must be
// "5.4.2.0".
//
// Skipped files. Every file a load opens and does not take is written to the
// pack's debug log (VXLogWrite) with its name and the reason: the dynamic
// linker's error text, the missing entry point, or the version it reported.
// A candidate that simply is not there is not.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

// The version of both libraries the pack is built for.
inline constexpr char kPluginLibraryVersion[] = "5.4.2.0";

// The text an operation raises when it cannot go on without a library that
// is missing or outdated, to be formatted with kPluginLibraryVersion.
inline constexpr char kRequiredLibraryMessage[] =
    "A required library file (libnoctel.so, libnoctel32.so, libvxlib.so or libvxlib32.so) was not found, "
    "or is outdated (Version expected: %s)";

// The names of the version entry points.
inline constexpr char kNoctelVersionSymbol[] = "NoctelGetVersion";
inline constexpr char kVXLibVersionSymbol[] = "VXLibGetVersion";

namespace detail {

// One loaded library file. The file stays loaded while any reference to its
// object lives, so a caller holding one can go on using it after the loader
// let the library go.
class PluginLibrary {
public:
  PluginLibrary(void* handle, const char* (*versionEntry)());
  virtual ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The library's own version text; empty when it reports none.
  std::string Version() const;

private:
  void* fHandle;
  const char* (*fVersionEntry)();
};

}  // namespace detail

// An image of the vision library: Height rows of Width pixels, each of
// Channels elements of ElementType (kNoctelElement8 ... in
// vision_pixel_types.h), RowLength bytes from one row to the next. An image
// made over someone else's memory refers to it while it lives.
class VARNEXA_API TNoctelImage {
public:
  virtual ~TNoctelImage() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual uint32_t ElementType() const = 0;
  virtual int32_t Channels() const = 0;
  virtual int64_t RowLength() const = 0;
  // The first byte of row y (0 is the top row).
  virtual const uint8_t* Row(int32_t y) const = 0;
  // The image's alpha (one 8-bit channel of the same size), nullptr when it
  // has none.
  virtual const TNoctelImage* Alpha() const = 0;
};

// The vision library object.
class VARNEXA_API TNoctelBase : public detail::PluginLibrary {
public:
  using PluginLibrary::PluginLibrary;
  // An image of the library over the caller's rows (top row first, at Data,
  // RowLength bytes apart), which must stay in place while the image is
  // used; DpiX is its horizontal resolution, 0 when unknown. nullptr when
  // the library cannot make one.
  virtual std::unique_ptr<TNoctelImage> CreateImageOver(int32_t Width, int32_t Height, uint32_t ElementType,
                                                        int32_t Channels, int64_t RowLength, void* Data,
                                                        int32_t DpiX);
};

// The codec library object.
class VARNEXA_API TVXLib : public detail::PluginLibrary {
public:
  using PluginLibrary::PluginLibrary;
};

// A rectangle in the form the vision library takes.
struct VARNEXA_API NoctelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
VARNEXA_API NoctelRect VXMakeNoctelRect(int32_t x, int32_t y, int32_t width, int32_t height);

// Appends Message and CR LF to the settings' DLLLoadingLog while the log holds
// at most 2000 bytes; once a line takes it past that, it stops growing.
VARNEXA_API void VXAddToDLLLoadingLog(const std::string& Message);

// Loads one library. Reload unloads it first. Where chooses the search:
// "exe" (in any case) the executable's folder, another non-empty text that
// file name itself (the caller's choice: a relative name with a "/" is taken
// from the current folder, one without from the system library path), empty
// the system library path. Failing to load is no error: the library stays
// as it was. The two loads run under one lock.
VARNEXA_API void VXLoadNoctel(const std::string& Where, bool Reload);
VARNEXA_API void VXLoadVXLib(const std::string& Where, bool Reload);

// The library object, loading from the system library path first when none
// is loaded; nullptr when there is none.
VARNEXA_API std::shared_ptr<TNoctelBase> VXGetNoctelLibrary();
VARNEXA_API std::shared_ptr<TVXLib> VXGetVXLibInterface();

// Whether the library is loaded (loading it first when not: from the
// executable's folder when UseExeFolder, else from the system library path)
// and both its file and its own version are kPluginLibraryVersion. A library
// of another version stays loaded and every question logs the mismatch again.
VARNEXA_API bool VXIsNoctelAvailable(bool UseExeFolder);
VARNEXA_API bool VXIsVXLibAvailable(bool UseExeFolder);

// Lets the library go; nothing when none is loaded.
VARNEXA_API void VXUnloadNoctel();
VARNEXA_API void VXUnloadVXLib();

namespace detail {

// The file names a load tries, in order, for a Where as VXLoadNoctel takes it.
// exeFolder ends with "/".
std::vector<std::string> pluginCandidates(const std::string& where, const std::string& exeFolder);
// The folder the "exe" search uses: the running executable's, with a
// trailing "/", unless a test chose another one with setExecutableFolder
// (an empty folder returns to the executable's).
std::string executableFolder();
void setExecutableFolder(const std::string& folder);

// What the settings' engine rule asks before it hands a format to the codec
// library: whether the library is available (VXIsVXLibAvailable with the
// executable's folder) and its codec objects can be used. This build binds
// none of them, so the answer is false and an available library is written
// to the debug log as not used; the pack's own codecs go on serving every
// format. Outside the span openCodecLibraryQuestions opens the answer is
// false at once and nothing is loaded.
bool codecLibraryServesCodecs();
// Opens (true) or closes the span in which codecLibraryServesCodecs may load
// the library: the utilities' start opens it, and the pack's end closes it
// when it lets the plug-in libraries go, so no library is loaded again
// after the pack has ended.
void openCodecLibraryQuestions(bool Open);

}  // namespace detail

}  // namespace varnexa
