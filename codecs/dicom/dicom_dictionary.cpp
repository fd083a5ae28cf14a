// The part of the DICOM data dictionary the pack reads and writes: the file
// meta group, the identifying and image tags. Tags it does not list are
// read with the representation the file gives (implicit files: UN) and
// written back as read.

#include <algorithm>
#include <array>
#include <utility>

#include "codecs/dicom/dicom_codec.h"
#include "codecs/dicom/dicom_format_p.h"

namespace varnexa {

namespace {

struct Entry {
  uint32_t tag;
  TVXDicomTagType vr;
};

// Sorted by tag.
constexpr std::array kDictionary{
    Entry{0x00020001, dvOB}, Entry{0x00020002, dvUI}, Entry{0x00020003, dvUI}, Entry{0x00020010, dvUI},
    Entry{0x00020012, dvUI}, Entry{0x00020013, dvSH}, Entry{0x00020016, dvAE}, Entry{0x00080005, dvCS},
    Entry{0x00080008, dvCS}, Entry{0x00080012, dvDA}, Entry{0x00080013, dvTM}, Entry{0x00080016, dvUI},
    Entry{0x00080018, dvUI}, Entry{0x00080020, dvDA}, Entry{0x00080021, dvDA}, Entry{0x00080022, dvDA},
    Entry{0x00080023, dvDA}, Entry{0x00080030, dvTM}, Entry{0x00080031, dvTM}, Entry{0x00080032, dvTM},
    Entry{0x00080033, dvTM}, Entry{0x00080050, dvSH}, Entry{0x00080060, dvCS}, Entry{0x00080064, dvCS},
    Entry{0x00080070, dvLO}, Entry{0x00080080, dvLO}, Entry{0x00080090, dvPN}, Entry{0x00081030, dvLO},
    Entry{0x0008103E, dvLO}, Entry{0x00081090, dvLO}, Entry{0x00082144, dvIS}, Entry{0x00100010, dvPN},
    Entry{0x00100020, dvLO}, Entry{0x00100030, dvDA}, Entry{0x00100040, dvCS}, Entry{0x00180015, dvCS},
    Entry{0x00180040, dvIS}, Entry{0x00180050, dvDS}, Entry{0x00181063, dvDS}, Entry{0x0020000D, dvUI},
    Entry{0x0020000E, dvUI}, Entry{0x00200010, dvSH}, Entry{0x00200011, dvIS}, Entry{0x00200013, dvIS},
    Entry{0x00200020, dvCS}, Entry{0x00200032, dvDS}, Entry{0x00200037, dvDS}, Entry{0x00200052, dvUI},
    Entry{0x00280002, dvUS}, Entry{0x00280004, dvCS}, Entry{0x00280006, dvUS}, Entry{0x00280008, dvIS},
    Entry{0x00280010, dvUS}, Entry{0x00280011, dvUS}, Entry{0x00280030, dvDS}, Entry{0x00280034, dvIS},
    Entry{0x00280100, dvUS}, Entry{0x00280101, dvUS}, Entry{0x00280102, dvUS}, Entry{0x00280103, dvUS},
    Entry{0x00280106, dvUSorSS}, Entry{0x00280107, dvUSorSS}, Entry{0x00281050, dvDS}, Entry{0x00281051, dvDS},
    Entry{0x00281052, dvDS}, Entry{0x00281053, dvDS}, Entry{0x00281054, dvLO}, Entry{0x00281101, dvUSorSS},
    Entry{0x00281102, dvUSorSS}, Entry{0x00281103, dvUSorSS}, Entry{0x00281201, dvOW}, Entry{0x00281202, dvOW},
    Entry{0x00281203, dvOW}, Entry{0x00282110, dvCS}, Entry{0x7FE00010, dvOW},
};

static_assert(std::is_sorted(kDictionary.begin(), kDictionary.end(),
                             [](const Entry& a, const Entry& b) { return a.tag < b.tag; }));

bool lookup(uint16_t Group, uint16_t Element, TVXDicomTagType& VR) { return VXDicomTagInfo(Group, Element, VR); }

// The tag tree asks the dictionary from the moment the codec is loaded.
const bool kInstalled = [] {
  setDicomDictionaryLookup(lookup);
  return true;
}();

}  // namespace

bool VXDicomTagInfo(uint16_t Group, uint16_t Element, TVXDicomTagType& VR) {
  // Every group's length element.
  if (Element == 0 && Group != detail::dicom::kItemGroup) {
    VR = dvUL;
    return true;
  }
  const uint32_t tag = (uint32_t{Group} << 16) | Element;
  const auto it = std::lower_bound(kDictionary.begin(), kDictionary.end(), tag,
                                   [](const Entry& e, uint32_t t) { return e.tag < t; });
  if (it == kDictionary.end() || it->tag != tag) return false;
  VR = it->vr;
  return true;
}

}  // namespace varnexa
