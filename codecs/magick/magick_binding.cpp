// Loading ImageMagick's libraries and looking up their entry points.

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "codecs/magick/magick_binding_p.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"

namespace varnexa {

namespace detail::magick {

namespace {

// Candidates in order of preference. Position i of the wand list and position i of the core list
// belong to the same build, which the search in Initialize relies on.
const std::array<const char*, 2> kWandNames{"libMagickWand-6.Q16.so.6", "libMagickWand-6.Q16HDRI.so.6"};
const std::array<const char*, 2> kCoreNames{"libMagickCore-6.Q16.so.6", "libMagickCore-6.Q16HDRI.so.6"};

// The lock is recursive because Initialize calls Finalize while holding it. The handles and
// entries are atomic because entry and IsAvailable read them without the lock.
struct State {
  std::recursive_mutex lock;
  std::atomic<void*> wand{nullptr};
  std::atomic<void*> core{nullptr};
  std::array<std::string, 2> wandNames{kWandNames[0], kWandNames[1]};
  std::array<std::string, 2> coreNames{kCoreNames[0], kCoreNames[1]};
  std::array<std::atomic<void*>, kEntryCount> entries{};
};

State& state() {
  static State s;
  return s;
}

// Appends to a shared string without locking for itself; its caller, Initialize, holds the State
// lock.
void logLine(const std::string& Name, bool Loaded) {
  VXGetGlobalSettings()->DLLLoadingLog += Name + (Loaded ? ": Loaded" : ": FAILED") + "\r\n";
}

// ImageMagick registers handlers of its own with the C library; the file
// stays mapped after Finalize so that none of them is left dangling. Why a
// file could not be loaded goes to the debug log, which the load's answer
// never depends on.
void* open(const std::string& Name) {
  // Clears an error left by an earlier call, so that the text read below belongs to this dlopen.
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of a later call.
  dlerror();
  void* handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* error = dlerror();
    try {
      VXLogWrite("ImageMagick: " + Name + " skipped: dlopen failed: " +
                 (error != nullptr ? error : "the file cannot be loaded"));
    } catch (...) {
    }
  }
  return handle;
}

}  // namespace

// The cache is keyed by Index alone, so an Index must always come with the same Name and Core.
// Threads that meet here look up the same address and store it twice. A name that is not found
// stores nullptr and is looked up again next time.
void* entry(Entry Index, const char* Name, bool Core) {
  State& s = state();
  void* p = s.entries[Index].load(std::memory_order_acquire);
  if (p != nullptr) return p;
  void* handle = (Core ? s.core : s.wand).load(std::memory_order_acquire);
  if (handle == nullptr) return nullptr;
  p = dlsym(handle, Name);
  s.entries[Index].store(p, std::memory_order_release);
  return p;
}

}  // namespace detail::magick

using namespace detail::magick;

// While either library is missing, every call tries to load again and adds lines to the loading
// log; once both are there, no lock is taken.
bool TVXMiscPluginsImageMagick::IsAvailable() {
  State& s = state();
  if (s.wand.load() == nullptr || s.core.load() == nullptr) Initialize(false);
  return s.wand.load() != nullptr && s.core.load() != nullptr;
}

void TVXMiscPluginsImageMagick::Initialize(bool reinitialize) {
  State& s = state();
  std::lock_guard guard(s.lock);
  if (reinitialize) Finalize();
  size_t i = 0;
  while (s.wand.load() == nullptr && i < s.wandNames.size()) {
    void* handle = open(s.wandNames[i]);
    logLine(s.wandNames[i], handle != nullptr);
    if (handle != nullptr) {
      s.wand.store(handle);
      // MagickWandGenesis has to run before any wand is made. It runs once per load, since the
      // loop is skipped while a wand handle is held.
      if (auto genesis = reinterpret_cast<void (*)()>(dlsym(handle, "MagickWandGenesis"))) genesis();
      break;
    }
    ++i;
  }
  // i is carried over from the wand search, so the core search starts at the build whose wand was
  // found: wand 1 is followed by core 1, never core 0. When no wand loads, i is already at the end
  // and no core is tried.
  while (s.core.load() == nullptr && i < s.coreNames.size()) {
    void* handle = open(s.coreNames[i]);
    logLine(s.coreNames[i], handle != nullptr);
    if (handle != nullptr) {
      s.core.store(handle);
      break;
    }
    ++i;
  }
}

// exchange takes each handle once, so a second call finds nothing to close. MagickWandTerminus
// must run before its own handle is closed. The cached entries are cleared last, so that after a
// reload they are looked up in the new libraries.
void TVXMiscPluginsImageMagick::Finalize() {
  State& s = state();
  std::lock_guard guard(s.lock);
  if (void* core = s.core.exchange(nullptr)) dlclose(core);
  if (void* wand = s.wand.exchange(nullptr)) {
    if (auto terminus = reinterpret_cast<void (*)()>(dlsym(wand, "MagickWandTerminus"))) terminus();
    dlclose(wand);
  }
  for (auto& e : s.entries) e.store(nullptr);
}

// Ext is a semicolon list whose first name is also the format name given to ImageMagick for
// writing; the content test matches names against the whole list. Rows with Wrt false are
// registered without a writer.
const TVXMiscPluginsImageMagick_Format imageMagickFormats[24] = {
    {8193, "Flexible Image Transport System", "FITS;FTS", true},
    {8194, "Photo CD Image", "PCD;PCDS", true},
    {8195, "Printer Control Language", "PCL", true},
    {8196, "Portable Document Format", "PDF;PDFA;EPDF", true},
    {8197, "Joint Bi-level Image Experts Group Interchange Format", "BIE", true},
    {8198, "Cineon Image File", "CIN", true},
    {8199, "High Dynamic Range File", "EXR", true},
    {8200, "Multi-face Font Package", "DFONT", false},
    {8201, "DPX 2.0 Image", "DPX", true},
    {8202, "Joint Bi-level Image Experts Group Format", "JBIG;JBG", true},
    {8203, "JPEG Network Graphics", "JNG", true},
    {8204, "MPEG Video Stream", "M2V;MOV;MPEG;MPG", true},
    {8205, "MATLAB Level 5 Image Format", "MAT", true},
    {8206, "Magick Image File Format", "MIFF", true},
    {8207, "Multiple-Image Network Graphics", "MNG", true},
    {8208, "MPEG-4 Video", "MP4;M4V", true},
    {8209, "ImageMagick SVG Renderer", "MSVG", true},
    {8210, "Embrid Embroidery Format", "PES", false},
    {8211, "PostScript", "PS;EPS;EPSF;EPSI;EPI;EPT", true},
    {8212, "Continuous Acquisition and Life-cycle Support Image", "CALS", false},
    {8213, "Pyramid Encoded TIFF", "PTIF", true},
    {8214, "Scalable Vector Graphics", "SVG;SVGZ", true},
    {8215, "GIMP image", "XCF", false},
    {8216, "XML Paper document", "XPS", false},
};

// The PDF row gives way when type 8222 is already registered. The built-in PDF and PostScript
// types are removed in either case, after the loop.
void TVXMiscPluginsImageMagick::RegisterPlugin() {
  constexpr int32_t kOtherPdfReader = 8222, kPdfRow = 8196, kBuiltinPDF = 18, kBuiltinPostScript = 17;
  for (const auto& row : imageMagickFormats) {
    if (row.Typ == kPdfRow && VXFormatInfoOfType(kOtherPdfReader) != nullptr) continue;
    VXRegisterFormatInfo(new TVXFileFormatInfo(row.Typ, row.Des, row.Ext, false, {}, VXImageMagickReadStream,
                                               row.Wrt ? VXImageMagickWriteStream : nullptr,
                                               VXImageMagickTryStream));
  }
  VXUnregisterFormatType(kBuiltinPDF);
  VXUnregisterFormatType(kBuiltinPostScript);
}

// An empty name restores the default for its place. Libraries already loaded stay in use until
// Finalize or Initialize(true).
void detail::setImageMagickLibraryNames(const std::string& Wand0, const std::string& Wand1, const std::string& Core0,
                                        const std::string& Core1) {
  State& s = state();
  std::lock_guard guard(s.lock);
  s.wandNames = {Wand0.empty() ? kWandNames[0] : Wand0, Wand1.empty() ? kWandNames[1] : Wand1};
  s.coreNames = {Core0.empty() ? kCoreNames[0] : Core0, Core1.empty() ? kCoreNames[1] : Core1};
}

}  // namespace varnexa
