/*
 * Builds the "description|masks" text of file dialogs, and plain mask lists, from the registered
 * formats. VXBuildDialogFilter feeds a FilterBuilder in a fixed order: preferred formats, the
 * registry, videos, then the caller's extra filters; that order is the order of the entries shown.
 * The builder gathers the entries and the summary masks side by side and remembers which built-in
 * ids it has taken, so overlapping passes do not repeat a format. Mask lists carry a ";" after
 * each mask while they grow and lose the last one when they are put to use.
 */
#include "io/file_type_filters.h"

#include <array>
#include <bitset>

#include "foundation/dialog_filters.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

int32_t VXFilterIndexOfFileType(const std::string& Filter, int32_t FileType, bool SkipFirst) {
  const std::string extension = VXFormatExtensionAt(FileType, 0);
  // Without an extension the search would be for "." alone, which every
  // pattern matches.
  if (extension.empty()) return 1;
  return VXFilterIndexOfExt(Filter, "." + extension, SkipFirst, true);
}

namespace {

// The file types a dialog offers first, in this order.
constexpr std::array<int32_t, 21> kDialogOrder{ioJPEG, ioPNG, ioBMP, ioTIFF, ioGIF, ioDICOM, ioRAW,
                                               ioVXN,  ioPSD, ioSVG, ioPDF,  ioPS,  ioJP2,   ioJ2K,
                                               ioHEIF, ioWEBP, ioHDP, ioWMF, ioEMF, ioICO, ioCUR};

// Used to pick from kDialogOrder, so the layer formats come out in that table's order: VXN, PSD,
// SVG, PDF.
bool isLayerFormat(int32_t FileType) {
  return FileType == ioPDF || FileType == ioPSD || FileType == ioVXN || FileType == ioSVG;
}

// Plug-in ids the multi-image front end reads or writes beside the built-in
// multi-image formats.
constexpr int32_t kMagickPDF = 8196;
constexpr int32_t kPluginPDF = 8222;

// Reading and writing differ: ioPDF and ioPS are only in the write list, while kMagickPDF is only
// in the read list.
bool multiImageCanRead(int32_t FileType) {
  static constexpr std::array<int32_t, 14> kRead{ioTIFF,  ioGIF,   ioICO,      ioAVI,      ioDCX,
                                                 ioWMV,   ioMPEG,  ioDICOM,    ioDDS,      ioHEIF,
                                                 ioWEBP,  ioOtherWIC, kMagickPDF, kPluginPDF};
  for (const int32_t type : kRead)
    if (type == FileType) return true;
  return false;
}

bool multiImageCanWrite(int32_t FileType) {
  static constexpr std::array<int32_t, 9> kWrite{ioTIFF, ioGIF, ioICO, ioAVI, ioPS, ioPDF, ioDCX, ioDICOM, kPluginPDF};
  for (const int32_t type : kWrite)
    if (type == FileType) return true;
  return false;
}

// S without one trailing ";".
std::string strip(std::string S) {
  if (!S.empty() && S.back() == ';') S.pop_back();
  return S;
}

// S cut just before its N-th ";" with "..." in its place; whole when it has
// fewer.
std::string cut(const std::string& S, int32_t N) {
  // With N = 2, "*.a;*.b;*.c" becomes "*.a;*.b...": the second ";" is dropped along with what
  // follows it.
  int32_t seen = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] != ';') continue;
    if (++seen == N) return S.substr(0, i) + "...";
  }
  return S;
}

// Ids below this are the built-in range a format appears once in.
constexpr int32_t kBuiltinIdLimit = 255;

// Collects the parts of one filter. Filter holds the entries, each with a leading "|"; AllMasks is
// the working mask list of the summary entry and FirstMasks its readable short form; LimitFilter
// holds the entry of the one requested type, without a leading "|", and stays empty when that type
// was not added.
class FilterBuilder {
public:
  FilterBuilder(bool ForSave, TVXShowFormats ShowFormats, int32_t LimitToFileType, int32_t MaxExtensions)
      : fForSave(ForSave), fShowFormats(ShowFormats), fLimit(LimitToFileType), fMaxExtensions(MaxExtensions) {
    if (ForSave && !VXGetGlobalSettings()->VXVectBeingUsed) {
      // Marking the vector-object types as already done makes add pass over them, with no special
      // case there.
      fDone.set(ioVXV);
      fDone.set(ioALL);
    }
  }

  void add(const TVXFileFormatInfo* D) {
    if (D == nullptr || D->Extensions.empty()) return;
    const int32_t id = D->FileType;
    // fDone has room for ids 0 to 254 only, and bitset::test throws beyond that. Ids outside this
    // range are therefore not tracked, and every registry row that carries one can add an entry.
    const bool builtinId = id >= 0 && id < kBuiltinIdLimit;
    if (builtinId && fDone.test(static_cast<size_t>(id))) return;
    // A format is marked done only at the end, so a row turned away here leaves its id open for a
    // later row that has the needed function.
    if (fForSave ? D->WriteFunction == nullptr : D->ReadFunction == nullptr) return;
    if (fShowFormats == vxsfMultiImagesAndVideos || fShowFormats == vxsfMultiImagesOnly) {
      if (!(fForSave ? multiImageCanWrite(id) : multiImageCanRead(id))) return;
    }
    std::string masks;
    // The registry lookup is asked for one extension after another until it answers with an empty
    // one.
    for (int32_t j = 0;; ++j) {
      const std::string extension = VXFormatExtensionAt(id, j);
      if (extension.empty()) break;
      const std::string mask = "*." + LowerCase(extension) + ";";
      masks += mask;
      // The limit touches the summary alone. With a limit of 2, a format with three extensions
      // gives two masks to AllMasks, but its own entry still lists all three.
      if (fMaxExtensions == 0 || j < fMaxExtensions) AllMasks += mask;
      if (j == 0) FirstMasks += mask;
    }
    masks = strip(masks);
    // The camera-raw list is too long to show whole.
    const std::string shown = id == ioRAW ? cut(masks, 7) : masks;
    // The shortened list appears only in the description; the part after "|", which does the
    // matching, stays complete.
    const std::string entry = D->FullName + " (" + shown + ")|" + masks;
    Filter += "|" + entry;
    if (id == fLimit) LimitFilter = entry;
    if (builtinId) fDone.set(static_cast<size_t>(id));
  }

  // The video files, which the registry does not hold.
  void addVideos() {
    addVideo("*.avi;", "AVI Video (*.avi)|*.avi", ioAVI);
    // AVI is the one video type offered for saving.
    if (fForSave) return;
    addVideo("*.mpeg;*.mpg;", "MPEG Video (*.mpeg;*.mpg)|*.mpeg;*.mpg", ioMPEG);
    addVideo("*.wmv;", "Windows Media Video (*.wmv)|*.wmv", ioWMV);
  }

  // "Description|masks|Description|masks": every character goes to the
  // filter, the mask parts to the summary.
  void addExtended(const std::string& ExtendedFilters) {
    std::string masks;
    bool inMasks = false;
    for (const char c : ExtendedFilters) {
      if (c == '|') {
        // The parts alternate between description and masks, and a "|" that closes a mask part
        // becomes ";". "Text|*.txt|Logs|*.log" thus gives the masks "*.txt;*.log".
        if (inMasks) masks += ';';
        inMasks = !inMasks;
        continue;
      }
      if (inMasks) masks += c;
    }
    const std::string text = Trim(ExtendedFilters);
    masks = Trim(masks);
    if (!text.empty()) {
      Filter += "|" + text;
      // The extra filters follow the limited entry too. This works only if LimitFilter is already
      // set, so addExtended has to be called after the formats and videos.
      if (!LimitFilter.empty()) LimitFilter += "|" + text;
    }
    if (!masks.empty()) AllMasks += masks + ";";
  }

  std::string Filter;
  std::string AllMasks;
  std::string FirstMasks;
  std::string LimitFilter;

private:
  // Video entries skip the fDone check, so calling addVideos twice would list them twice.
  void addVideo(const char* Masks, const char* Entry, int32_t FileType) {
    AllMasks += Masks;
    FirstMasks += Masks;
    Filter += std::string("|") + Entry;
    if (fLimit == FileType) LimitFilter = Entry;
  }

  const bool fForSave;
  const TVXShowFormats fShowFormats;
  const int32_t fLimit;
  const int32_t fMaxExtensions;
  std::bitset<kBuiltinIdLimit> fDone;
};

template <typename... Values>
bool isOneOf(TVXShowFormats Value, Values... Set) {
  return ((Value == Set) || ...);
}

}  // namespace

std::string VXBuildDialogFilter(bool ForSave, TVXShowFormats ShowFormats, int32_t LimitToFileType,
                                const std::string& ExtendedFilters, int32_t MaxExtensions) {
  VXUpdateGIFCapabilities();
  FilterBuilder builder(ForSave, ShowFormats, LimitToFileType, MaxExtensions);
  // With vxsfLayerFormatsPriority the layer formats are added here first, and the passes below
  // skip them as done.
  if (isOneOf(ShowFormats, vxsfLayerFormatsOnly, vxsfLayerFormatsPriority)) {
    for (const int32_t id : kDialogOrder)
      if (isLayerFormat(id)) builder.add(VXFormatInfoOfType(id));
  }
  if (isOneOf(ShowFormats, vxsfImagesAndVideos, vxsfImagesOnly, vxsfAllOnly, vxsfLayerFormatsPriority)) {
    for (const int32_t id : kDialogOrder) builder.add(VXFormatInfoOfType(id));
  }
  // The multi-image modes skip the preferred order above, so their formats appear in registry
  // order.
  if (!isOneOf(ShowFormats, vxsfVideosOnly, vxsfLayerFormatsOnly)) {
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    const int32_t count = settings->FileFormatCount();
    for (int32_t i = 0; i < count; ++i) builder.add(settings->GetFileFormat(i));
  }
  if (isOneOf(ShowFormats, vxsfImagesAndVideos, vxsfVideosOnly, vxsfAllOnly, vxsfMultiImagesAndVideos))
    builder.addVideos();
  builder.addExtended(ExtendedFilters);

  if (ForSave) {
    // If the requested type could not be added, for instance for lack of a WriteFunction, the
    // whole filter is returned instead. The substr(1) below drops the leading "|" of the first
    // entry.
    if (!builder.LimitFilter.empty()) return builder.LimitFilter;
    return builder.Filter.empty() ? std::string() : builder.Filter.substr(1);
  }
  std::string summary;
  if (ShowFormats == vxsfVideosOnly) {
    const std::string masks = strip(builder.AllMasks);
    summary = VXGetMsgWord(VXMSG_ALLVIDEOFILES) + " (" + masks + ")|" + masks + "|";
  } else if (ShowFormats != vxsfAllOnly) {
    // The text shows the first mask of the leading formats only, while the matching part holds the
    // full list.
    summary = VXGetMsgWord(VXMSG_ALLIMAGEFILES) + " (" + strip(cut(builder.FirstMasks, 5)) + ")|" +
              strip(builder.AllMasks) + "|";
  }
  const std::string allFiles = VXGetMsgWord(VXMSG_ALLFILES) + " (*.*)|*.*";
  if (!builder.LimitFilter.empty()) return builder.LimitFilter + "|" + summary + allFiles;
  // Filter is either empty or starts with "|", so it can be joined on directly.
  return summary + allFiles + builder.Filter;
}

void VXSupportedExtensions(bool CanRead, bool CanWrite, bool IncludeVideos, std::string& Masks) {
  Masks.clear();
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t count = settings->FileFormatCount();
  for (int32_t i = 0; i < count; ++i) {
    const TVXFileFormatInfo* info = settings->GetFileFormat(i);
    if (info == nullptr || info->Extensions.empty()) continue;
    // The flags are combined per format, so one that can be both read and written still adds its
    // masks once.
    const bool writable = CanWrite && info->WriteFunction != nullptr;
    const bool readable = CanRead && info->ReadFunction != nullptr;
    if (!writable && !readable) continue;
    std::string masks;
    VXFormatMasks(info->FileType, masks);
    Masks += masks + ";";
  }
  // Masks is empty or ends in ";" here, so the video masks follow without a separator of their
  // own.
  if (IncludeVideos) Masks += CanRead ? kAllVideoExtensions : "*.AVI";
  Masks = strip(Masks);
}

void VXFormatMasks(int32_t FileType, std::string& Masks) {
  Masks.clear();
  for (int32_t j = 0;; ++j) {
    const std::string extension = VXFormatExtensionAt(FileType, j);
    if (extension.empty()) break;
    Masks += "*." + LowerCase(extension) + ";";
  }
  Masks = strip(Masks);
}

}  // namespace varnexa
