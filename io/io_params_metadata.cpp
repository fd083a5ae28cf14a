// The metadata a parameter set carries: the reset and presence queries, the
// IPTC text operations, the XMP packet and the lazily created containers.

#include "io/io_params.h"

#include <exception>

#include "bitmap/color_profile.h"
#include "foundation/dictionary.h"
#include "io/annotations.h"
#include "io/dicom_tags.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// APP2 markers carry ICC profiles.
constexpr uint8_t kAPP2 = 0xE2;

// A record's text without its trailing zeros, carriage returns made blanks.
std::string cleanedText(const TVXIPTCInfoList& List, int32_t idx) {
  std::string text = List.GetStrings(idx);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // Only the carriage return is replaced, so a CR LF pair becomes a blank and a line feed. Zeros
  // inside the text were kept above, where only those at the end are cut.
  for (char& c : text)
    if (c == '\r') c = ' ';
  return text;
}

// An IPTC field is identified by record and dataset number together, and one field may occur
// several times in the list.
bool matches(const TVXIPTCInfoList& List, int32_t idx, int32_t iRecNo, int32_t iFieldIndex) {
  return List.GetRecordNumber(idx) == iRecNo && List.GetDataSet(idx) == iFieldIndex;
}

// Dataset 2:25 is the IPTC keywords field, which is repeated with one keyword in each entry. Hence
// the joining and splitting in the text operations below.
bool isKeywords(int32_t iRecNo, int32_t iFieldIndex) { return iRecNo == 2 && iFieldIndex == 25; }

}  // namespace

// ---- reset and presence -----------------------------------------------------------------

void TIOParams::ResetInfo(TVXMetaInfoItems ResetItems) {
  // An empty set means everything, so a caller cannot use it to ask for no reset at all.
  if (ResetItems.Empty())
    ResetItems = {vxrAnnotations, vxrDicomTags, vxrEXIF, vxrICC, vxrIPTC, vxrJPEGMarkers, vxrXMP, vxrOtherTextMeta};
  if (ResetItems.Contains(vxrIPTC)) fIPTC_Info->Clear();
  if (ResetItems.Contains(vxrAnnotations)) {
    fImagingAnnot.reset();
    fVarnexaAnnot->Clear();
  }
  if (ResetItems.Contains(vxrJPEGMarkers)) {
    // ICC profiles travel in APP2 markers. If the caller did not ask for the profile to go, those
    // markers survive while the others are removed.
    if (ResetItems.Contains(vxrICC))
      fJPEG_MarkerList->Clear();
    else
      fJPEG_MarkerList->ClearExcept({kAPP2});
  }
  if (ResetItems.Contains(vxrEXIF)) ResetEXIF();
  if (ResetItems.Contains(vxrDicomTags)) {
    fDICOM_Tags.reset();
    // These four values describe the pixels in terms of the dropped tags, so they return to the
    // identity rescale and to no window.
    DICOM_RescaleIntercept = 0;
    DICOM_RescaleSlope = 1;
    DICOM_WindowCenter = 0;
    DICOM_WindowWidth = 0;
  }
  if (ResetItems.Contains(vxrOtherTextMeta)) {
    fGIF_Comments->Clear();
    fPNG_TextKeys->Clear();
    fPNG_TextValues->Clear();
    fPXM_Comments->Clear();
    for (std::string* text : {&TIFF_DocumentName, &TIFF_ImageDescription, &TIFF_PageName, &TGA_Descriptor, &TGA_Author,
                              &TGA_ImageName, &VXN_Description, &PS_Title, &PDF_Title, &PDF_Author, &PDF_Subject,
                              &PDF_Keywords, &PDF_Creator, &PDF_Producer, &RAW_Camera, &WIC_CodecInfo.Name,
                              &WIC_CodecInfo.Author, &WIC_CodecInfo.Version})
      text->clear();
  }
  // Goes through the setter so that the parsed packet in the dictionary is emptied together with
  // the text.
  if (ResetItems.Contains(vxrXMP)) SetXMP_Info("");
  // Only the input profile counts as image metadata; the output and default profiles stay.
  if (ResetItems.Contains(vxrICC)) fInputICCProfile.reset();
}

TVXMetaInfoItems TIOParams::ContainsInfo() const {
  TVXMetaInfoItems found;
  if (!fVarnexaAnnot->IsEmpty() || (fImagingAnnot && fImagingAnnot->ObjectsCount() > 0)) found.Include(vxrAnnotations);
  // A single tag is not reported; it takes at least two.
  if (dicomTagCount() > 1) found.Include(vxrDicomTags);
  if (EXIF_HasEXIFData) found.Include(vxrEXIF);
  // The object's existence decides, not its content: a mere call of InputICCProfile() makes this
  // true.
  if (fInputICCProfile) found.Include(vxrICC);
  if (fIPTC_Info->Count() > 0) found.Include(vxrIPTC);
  const int32_t markers = fJPEG_MarkerList->Count();
  // A lone APP2 marker is left to the ICC item. One marker of another type counts, and so do two
  // or more of whatever type.
  if (markers > 1 || (markers == 1 && fJPEG_MarkerList->GetMarkerType(0) != kAPP2)) found.Include(vxrJPEGMarkers);
  if (!fXMP_Info.empty()) found.Include(vxrXMP);
  // Tests fewer texts than ResetInfo clears. PS_Title is among those left out, and its default "No
  // Title" would otherwise report metadata in a fresh set.
  if (fGIF_Comments->Count() > 0 || fPNG_TextKeys->Count() > 0 || fPNG_TextValues->Count() > 0 ||
      fPXM_Comments->Count() > 0 || !TIFF_DocumentName.empty() || !TIFF_ImageDescription.empty() ||
      !TIFF_PageName.empty() || !TGA_Descriptor.empty() || !TGA_Author.empty() || !TGA_ImageName.empty())
    found.Include(vxrOtherTextMeta);
  return found;
}

// ---- IPTC text --------------------------------------------------------------------------

std::string TIOParams::ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex) const {
  const TVXIPTCInfoList& list = *fIPTC_Info;
  std::string result;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (!matches(list, i, iRecNo, iFieldIndex)) continue;
    // An ordinary field returns its first entry. Keywords run on through the list, so the entries
    // "sea" and "sky" give "sea, sky".
    if (!isKeywords(iRecNo, iFieldIndex)) return cleanedText(list, i);
    if (!result.empty()) result += ", ";
    result += cleanedText(list, i);
  }
  return result;
}

// Gives one line per entry without joining, so a comma inside a keyword survives. Dest is cleared
// even when nothing matches.
void TIOParams::ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex, TStrings* Dest) const {
  if (!Dest) return;
  Dest->Clear();
  const TVXIPTCInfoList& list = *fIPTC_Info;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (matches(list, i, iRecNo, iFieldIndex)) Dest->Add(cleanedText(list, i));
}

void TIOParams::WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const std::string& Value) {
  // Reverses the joined reading: "sea, sky" is cut at the comma, and Trim removes the blank after
  // it. Empty pieces are dropped by the list overload, so an empty Value just clears the keywords.
  if (isKeywords(iRecNo, iFieldIndex)) {
    TStringList pieces;
    size_t start = 0;
    for (;;) {
      const size_t comma = Value.find(',', start);
      pieces.Add(Trim(std::string_view(Value).substr(start, comma == std::string::npos ? std::string::npos
                                                                                        : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    WriteIPTCField(iRecNo, iFieldIndex, &pieces);
    return;
  }
  // Works on the one entry IndexOf finds; other entries of the same field are not touched.
  const int32_t idx = fIPTC_Info->IndexOf(iRecNo, iFieldIndex);
  if (idx < 0) {
    if (!Value.empty()) fIPTC_Info->AddStringItem(iRecNo, iFieldIndex, Value);
  } else if (Value.empty()) {
    fIPTC_Info->DeleteItem(idx);
  } else if (fIPTC_Info->GetStrings(idx) != Value) {
    fIPTC_Info->SetStrings(idx, Value);
  }
}

// Replaces all entries of the field. A null list therefore only clears it.
void TIOParams::WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const TStrings* ssValues) {
  ClearIPTCField(iRecNo, iFieldIndex);
  if (!ssValues) return;
  for (int32_t i = 0; i < ssValues->Count(); ++i) {
    const std::string line = ssValues->Strings(i);
    if (!line.empty()) fIPTC_Info->AddStringItem(iRecNo, iFieldIndex, line);
  }
}

void TIOParams::ClearIPTCField(int32_t iRecNo, int32_t iFieldIndex) {
  // Runs backwards because a deletion moves the later items down: after item 2 goes, the old item
  // 3 is the new 2 and a forward loop would skip it.
  for (int32_t i = fIPTC_Info->Count() - 1; i >= 0; --i)
    if (matches(*fIPTC_Info, i, iRecNo, iFieldIndex)) fIPTC_Info->DeleteItem(i);
}

// ---- XMP --------------------------------------------------------------------------------

void TIOParams::SetXMP_Info(const std::string& Value) {
  if (Value == fXMP_Info) return;
  // Stored before parsing, so the text remains even if an exception follows. Setting the same text
  // again then returns at once without another attempt.
  fXMP_Info = Value;
  if (Value.empty()) {
    // The cast yields null when there is no packet or the entry is of another type, and then there
    // is nothing to empty.
    if (auto* packet = dynamic_cast<TVXDictionary*>(fDict->Get("XMP", true))) packet->Clear();
    return;
  }
  auto packet = std::make_unique<TVXDictionary>(103);
  std::exception_ptr failure;
  bool parsed = false;
  // The exception is held back so that the entries read so far can be put into the dictionary
  // before it is thrown on.
  try {
    parsed = packet->Parse(Value);
  } catch (...) {
    failure = std::current_exception();
  }
  // What was read is kept, also from a packet that did not parse.
  if (packet->Count() > 0) fDict->Insert("XMP", std::unique_ptr<TObject>(std::move(packet)));
  if (failure) std::rethrow_exception(failure);
  if (!parsed) throw EVXException("The XMP packet could not be parsed");
}

// ---- lazily created containers ----------------------------------------------------------

TVXImagingAnnot* TIOParams::ImagingAnnot() {
  // The set owns the object, so the returned pointer lasts only until the next reset or a copy
  // from a set without annotations.
  if (!fImagingAnnot) {
    fImagingAnnot = std::make_unique<TVXImagingAnnot>();
    fImagingAnnot->SetParent(this);
  }
  return fImagingAnnot.get();
}

TVXICC* TIOParams::InputICCProfile() {
  if (!fInputICCProfile) fInputICCProfile = std::make_unique<TVXICC>();
  return fInputICCProfile.get();
}

TVXICC* TIOParams::OutputICCProfile() {
  // Unlike the other two profiles, a new output profile is filled at once, so callers receive sRGB
  // and not an empty object.
  if (!fOutputICCProfile) {
    fOutputICCProfile = std::make_unique<TVXICC>();
    fOutputICCProfile->Assign_sRGBProfile();
  }
  return fOutputICCProfile.get();
}

TVXICC* TIOParams::DefaultICCProfile() {
  if (!fDefaultICCProfile) fDefaultICCProfile = std::make_unique<TVXICC>();
  return fDefaultICCProfile.get();
}

}  // namespace varnexa
