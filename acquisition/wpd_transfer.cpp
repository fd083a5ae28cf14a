// Portable devices: transfers to and from streams and files, deletion, the
// detailed properties of one object and the capability report.

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "acquisition/vxxWPD.h"
#include "foundation/file_routines.h"
#include "foundation/wide_file_stream.h"
#include "platform/devices/portable_device.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// Transfers move blocks of this size in both directions.
constexpr size_t kWptBlockSize = 1024;

// The published format GUIDs follow one pattern, the format's PTP/MTP
// code in the first group, except for the three that have GUIDs of their
// own (Guid set, Code 0).
struct WptFormatCode {
  TWPDObjectFormat Format;
  uint16_t Code;
  // When set, this text is used as it stands and Code is not looked at. It must be in upper case
  // and in braces, because ObjectFormatFromText compares it with upper-cased input.
  const char* Guid = nullptr;
};
// Both directions of the conversion search this table from the top, by Format or by the GUID built
// from the row, so the order of the rows carries no meaning. A new format needs exactly one row
// here.
constexpr WptFormatCode kWptFormatCodes[] = {
    {_WPD_OBJECT_FORMAT_UNSPECIFIED, 0x3000}, {_WPD_OBJECT_FORMAT_PROPERTIES_ONLY, 0x3001},
    {_WPD_OBJECT_FORMAT_SCRIPT, 0x3002},      {_WPD_OBJECT_FORMAT_EXECUTABLE, 0x3003},
    {_WPD_OBJECT_FORMAT_TEXT, 0x3004},        {_WPD_OBJECT_FORMAT_HTML, 0x3005},
    {_WPD_OBJECT_FORMAT_DPOF, 0x3006},        {_WPD_OBJECT_FORMAT_AIFF, 0x3007},
    {_WPD_OBJECT_FORMAT_WAVE, 0x3008},        {_WPD_OBJECT_FORMAT_MP3, 0x3009},
    {_WPD_OBJECT_FORMAT_AVI, 0x300A},         {_WPD_OBJECT_FORMAT_MPEG, 0x300B},
    {_WPD_OBJECT_FORMAT_ASF, 0x300C},         {_WPD_OBJECT_FORMAT_EXIF, 0x3801},
    {_WPD_OBJECT_FORMAT_TIFFEP, 0x3802},      {_WPD_OBJECT_FORMAT_FLASHPIX, 0x3803},
    {_WPD_OBJECT_FORMAT_BMP, 0x3804},         {_WPD_OBJECT_FORMAT_CIFF, 0x3805},
    {_WPD_OBJECT_FORMAT_GIF, 0x3807},         {_WPD_OBJECT_FORMAT_JFIF, 0x3808},
    {_WPD_OBJECT_FORMAT_PCD, 0x3809},         {_WPD_OBJECT_FORMAT_PICT, 0x380A},
    {_WPD_OBJECT_FORMAT_PNG, 0x380B},         {_WPD_OBJECT_FORMAT_TIFF, 0x380D},
    {_WPD_OBJECT_FORMAT_TIFFIT, 0x380E},      {_WPD_OBJECT_FORMAT_JP2, 0x380F},
    {_WPD_OBJECT_FORMAT_JPX, 0x3810},         {_WPD_OBJECT_FORMAT_NETWORK_ASSOCIATION, 0xB102},
    {_WPD_OBJECT_FORMAT_X509V3CERTIFICATE, 0xB103}, {_WPD_OBJECT_FORMAT_MICROSOFT_WFC, 0xB104},
    {_WPD_OBJECT_FORMAT_WINDOWSIMAGEFORMAT, 0xB881}, {_WPD_OBJECT_FORMAT_WMA, 0xB901},
    {_WPD_OBJECT_FORMAT_OGG, 0xB902},         {_WPD_OBJECT_FORMAT_AAC, 0xB903},
    {_WPD_OBJECT_FORMAT_AUDIBLE, 0xB904},     {_WPD_OBJECT_FORMAT_FLAC, 0xB906},
    {_WPD_OBJECT_FORMAT_WMV, 0xB981},         {_WPD_OBJECT_FORMAT_MP4, 0xB982},
    {_WPD_OBJECT_FORMAT_MP2, 0xB983},         {_WPD_OBJECT_FORMAT_3GP, 0xB984},
    {_WPD_OBJECT_FORMAT_ABSTRACT_CONTACT_GROUP, 0xBA06}, {_WPD_OBJECT_FORMAT_ABSTRACT_MEDIA_CAST, 0xBA0B},
    {_WPD_OBJECT_FORMAT_WPLPLAYLIST, 0xBA10}, {_WPD_OBJECT_FORMAT_M3UPLAYLIST, 0xBA11},
    {_WPD_OBJECT_FORMAT_MPLPLAYLIST, 0xBA12}, {_WPD_OBJECT_FORMAT_ASXPLAYLIST, 0xBA13},
    {_WPD_OBJECT_FORMAT_PLSPLAYLIST, 0xBA14}, {_WPD_OBJECT_FORMAT_XML, 0xBA82},
    {_WPD_OBJECT_FORMAT_MICROSOFT_WORD, 0xBA83}, {_WPD_OBJECT_FORMAT_MHT_COMPILED_HTML, 0xBA84},
    {_WPD_OBJECT_FORMAT_MICROSOFT_EXCEL, 0xBA85}, {_WPD_OBJECT_FORMAT_MICROSOFT_POWERPOINT, 0xBA86},
    {_WPD_OBJECT_FORMAT_ABSTRACT_CONTACT, 0xBB81}, {_WPD_OBJECT_FORMAT_VCARD2, 0xBB82},
    {_WPD_OBJECT_FORMAT_VCARD3, 0xBB83},      {_WPD_OBJECT_FORMAT_VCALENDAR1, 0xBE02},
    {_WPD_OBJECT_FORMAT_ICALENDAR, 0xBE03},
    {_WPD_OBJECT_FORMAT_ALL, 0, "{C1F62EB2-4BB3-479C-9CFA-05B5F3A57B22}"},
    {_WPD_OBJECT_FORMAT_ICON, 0, "{077232ED-102C-4638-9C22-83F142BFC822}"},
    {_WPD_OBJECT_FORMAT_M4A, 0, "{30ABA7AC-6FFD-4C23-A359-3E9B52F3F1C8}"},
};
// Relies on _WPD_OBJECT_FORMAT_UNKNOWN standing behind the known formats, so that its value equals
// their number. A format added to the enumeration without a row here stops the build.
static_assert(std::size(kWptFormatCodes) == _WPD_OBJECT_FORMAT_UNKNOWN, "one GUID for every known format");

struct WptContentGuid {
  TWPDContentType Type;
  const char* Guid;
};
// The GUID texts are compared character by character with upper-cased input, so a row written in
// lower case would never be found by ContentTypeFromText.
constexpr WptContentGuid kWptContentGuids[] = {
    {_WPD_CONTENT_TYPE_ALL, "{80E170D2-1055-4A3E-B952-82CC4F8A8689}"},
    {_WPD_CONTENT_TYPE_APPOINTMENT, "{0FED060E-8793-4B1E-90C9-48AC389AC631}"},
    {_WPD_CONTENT_TYPE_AUDIO, "{4AD2C85E-5E2D-45E5-8864-4F229E3C6CF0}"},
    {_WPD_CONTENT_TYPE_AUDIO_ALBUM, "{AA18737E-5009-48FA-AE21-85F24383B4E6}"},
    {_WPD_CONTENT_TYPE_CALENDAR, "{A1FD5967-6023-49A0-9DF1-F8060BE751B0}"},
    {_WPD_CONTENT_TYPE_CERTIFICATE, "{DC3876E8-A948-4060-9050-CBD77E8A3D87}"},
    {_WPD_CONTENT_TYPE_CONTACT, "{EABA8313-4525-4707-9F0E-87C6808E9435}"},
    {_WPD_CONTENT_TYPE_CONTACT_GROUP, "{346B8932-4C36-40D8-9415-1828291F9DE9}"},
    {_WPD_CONTENT_TYPE_DOCUMENT, "{680ADF52-950A-4041-9B41-65E393648155}"},
    {_WPD_CONTENT_TYPE_EMAIL, "{8038044A-7E51-4F8F-883D-1D0623D14533}"},
    {_WPD_CONTENT_TYPE_FUNCTIONAL_OBJECT, "{99ED0160-17FF-4C44-9D98-1D7A6F941921}"},
    {_WPD_CONTENT_TYPE_GENERIC_FILE, "{0085E0A6-8D34-45D7-BC5C-447E59C73D48}"},
    {_WPD_CONTENT_TYPE_GENERIC_MESSAGE, "{E80EAAF8-B2DB-4133-B67E-1BEF4B4A6E5F}"},
    {_WPD_CONTENT_TYPE_IMAGE, "{EF2107D5-A52A-4243-A26B-62D4176D7603}"},
    {_WPD_CONTENT_TYPE_IMAGE_ALBUM, "{75793148-15F5-4A30-A813-54ED8A37E226}"},
    {_WPD_CONTENT_TYPE_MEDIA_CAST, "{5E88B3CC-3E65-4E62-BFFF-229495253AB0}"},
    {_WPD_CONTENT_TYPE_MEMO, "{9CD20ECF-3B50-414F-A641-E473FFE45751}"},
    {_WPD_CONTENT_TYPE_MIXED_CONTENT_ALBUM, "{00F0C3AC-A593-49AC-9219-24ABCA5A2563}"},
    {_WPD_CONTENT_TYPE_NETWORK_ASSOCIATION, "{031DA7EE-18C8-4205-847E-89A11261D0F3}"},
    {_WPD_CONTENT_TYPE_PLAYLIST, "{1A33F7E4-AF13-48F5-994E-77369DFE04A3}"},
    {_WPD_CONTENT_TYPE_PROGRAM, "{D269F96A-247C-4BFF-98FB-97F3C49220E6}"},
    {_WPD_CONTENT_TYPE_SECTION, "{821089F5-1D91-4DC9-BE3C-BBB1B35B18CE}"},
    {_WPD_CONTENT_TYPE_TASK, "{63252F2C-887F-4CB6-B1AC-D29855DCEF6C}"},
    {_WPD_CONTENT_TYPE_TELEVISION, "{60A169CF-F2AE-4E21-9375-9677F11C1C6E}"},
    {_WPD_CONTENT_TYPE_UNSPECIFIED, "{28D8D31E-249C-454E-AABC-34883168E634}"},
    {_WPD_CONTENT_TYPE_VIDEO, "{9261B03C-3D78-4519-85E3-02C5E1F50BB9}"},
    {_WPD_CONTENT_TYPE_VIDEO_ALBUM, "{012B0DB7-D4C1-45D6-B081-94B87779614F}"},
    {_WPD_CONTENT_TYPE_WIRELESS_PROFILE, "{0BAC070A-9F5F-4DA4-A8F6-3DE44D68FD6C}"},
    {_WPD_CONTENT_TYPE_FOLDER, "{27E2E392-A111-48E0-AB0C-E17705A05F85}"},
};
// The same guard as for the formats: it compares the number of rows with the value of the closing
// enumerator, so the enumeration and the table have to grow together.
static_assert(std::size(kWptContentGuids) == _WPD_CONTENT_TYPE_UNKNOWN, "one GUID for every known content type");

// Changes only the ASCII letters, whatever the locale; 32 is the distance from 'a' (97) to 'A'
// (65). Braces, digits and hyphens pass through unchanged, and the parameter is a copy, so the
// caller's text is not touched.
std::string wptUpper(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return Text;
}

// Builds the braced GUID text of one row. Code 0x3801 becomes "38010000" in the first group,
// giving "{38010000-AE6C-4804-98BA-C57B46965FE7}", 38 characters long.
std::string wptFormatGuid(const WptFormatCode& Entry) {
  if (Entry.Guid != nullptr) return Entry.Guid;
  // Upper-case digits, to agree with the upper-cased text that ObjectFormatFromText compares
  // against.
  static const char* digits = "0123456789ABCDEF";
  std::string text = "{";
  // Takes the four hex digits from the highest to the lowest: for 0x300A the shifts 12, 8, 4 and 0
  // give '3', '0', '0' and 'A'. The counter has to be signed, since the loop ends when it reaches
  // -4.
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(Entry.Code >> shift) & 0xF];
  return text + "0000-AE6C-4804-98BA-C57B46965FE7}";
}

// The format of an object by its MIME type or, failing that, its extension.
TWPDObjectFormat wptFormatOf(const PortableObjectInfo& Info) {
  // Tested before the name, so a folder called "trip.jpg" is not taken for a picture.
  if (Info.IsFolder) return _WPD_OBJECT_FORMAT_PROPERTIES_ONLY;
  struct Entry {
    const char* Extension;
    TWPDObjectFormat Format;
  };
  // The extensions are in lower case and carry their dot; the comparison below is exact, so new
  // rows must keep that form. Several extensions may share one format, as ".htm" and ".html" do.
  static constexpr Entry table[] = {
      {".jpg", _WPD_OBJECT_FORMAT_EXIF}, {".jpeg", _WPD_OBJECT_FORMAT_EXIF}, {".jpe", _WPD_OBJECT_FORMAT_EXIF},
      {".png", _WPD_OBJECT_FORMAT_PNG},  {".bmp", _WPD_OBJECT_FORMAT_BMP},   {".gif", _WPD_OBJECT_FORMAT_GIF},
      {".tif", _WPD_OBJECT_FORMAT_TIFF}, {".tiff", _WPD_OBJECT_FORMAT_TIFF}, {".jp2", _WPD_OBJECT_FORMAT_JP2},
      {".jpx", _WPD_OBJECT_FORMAT_JPX},  {".avi", _WPD_OBJECT_FORMAT_AVI},   {".mp4", _WPD_OBJECT_FORMAT_MP4},
      {".mpg", _WPD_OBJECT_FORMAT_MPEG}, {".mpeg", _WPD_OBJECT_FORMAT_MPEG}, {".wmv", _WPD_OBJECT_FORMAT_WMV},
      {".asf", _WPD_OBJECT_FORMAT_ASF},  {".3gp", _WPD_OBJECT_FORMAT_3GP},   {".mp3", _WPD_OBJECT_FORMAT_MP3},
      {".wav", _WPD_OBJECT_FORMAT_WAVE}, {".wma", _WPD_OBJECT_FORMAT_WMA},   {".aac", _WPD_OBJECT_FORMAT_AAC},
      {".ogg", _WPD_OBJECT_FORMAT_OGG},  {".flac", _WPD_OBJECT_FORMAT_FLAC}, {".aif", _WPD_OBJECT_FORMAT_AIFF},
      {".aiff", _WPD_OBJECT_FORMAT_AIFF}, {".txt", _WPD_OBJECT_FORMAT_TEXT}, {".htm", _WPD_OBJECT_FORMAT_HTML},
      {".html", _WPD_OBJECT_FORMAT_HTML}, {".xml", _WPD_OBJECT_FORMAT_XML},
  };
  // The original file name is preferred because the display name need not carry an extension; the
  // display name serves only when there is no file name.
  const std::string name = Info.OriginalFileName.empty() ? Info.Name : Info.OriginalFileName;
  const std::string extension = VXExtractFileExtLower(name, true);
  for (const Entry& entry : table)
    if (extension == entry.Extension) return entry.Format;
  // A missing or unlisted extension ends here, and wptContentOf then reports a generic file unless
  // the MIME type has already decided.
  return _WPD_OBJECT_FORMAT_UNSPECIFIED;
}

// Goes from the surest evidence to the weakest: the storage and folder flags, then the MIME type,
// then the extension by way of wptFormatOf. The order matters for an object with both flags, which
// counts as a storage and not as a folder.
TWPDContentType wptContentOf(const PortableObjectInfo& Info) {
  if (Info.IsStorage) return _WPD_CONTENT_TYPE_FUNCTIONAL_OBJECT;
  if (Info.IsFolder) return _WPD_CONTENT_TYPE_FOLDER;
  const std::string mime = Info.MimeType;
  // Only the first six characters count, so "image/jpeg" and "image/png" both match. A shorter or
  // empty MIME type simply compares unequal, and the decision passes to the extension.
  if (mime.compare(0, 6, "image/") == 0) return _WPD_CONTENT_TYPE_IMAGE;
  if (mime.compare(0, 6, "video/") == 0) return _WPD_CONTENT_TYPE_VIDEO;
  if (mime.compare(0, 6, "audio/") == 0) return _WPD_CONTENT_TYPE_AUDIO;
  // Sorts the picture, film and sound formats that wptFormatOf can return. Text, HTML, XML and
  // unspecified objects take the default. A format newly added to the extension table must also be
  // listed here, or its objects count as generic files.
  switch (wptFormatOf(Info)) {
    case _WPD_OBJECT_FORMAT_EXIF: case _WPD_OBJECT_FORMAT_PNG: case _WPD_OBJECT_FORMAT_BMP:
    case _WPD_OBJECT_FORMAT_GIF: case _WPD_OBJECT_FORMAT_TIFF: case _WPD_OBJECT_FORMAT_JP2:
    case _WPD_OBJECT_FORMAT_JPX:
      return _WPD_CONTENT_TYPE_IMAGE;
    case _WPD_OBJECT_FORMAT_AVI: case _WPD_OBJECT_FORMAT_MP4: case _WPD_OBJECT_FORMAT_MPEG:
    case _WPD_OBJECT_FORMAT_WMV: case _WPD_OBJECT_FORMAT_ASF: case _WPD_OBJECT_FORMAT_3GP:
      return _WPD_CONTENT_TYPE_VIDEO;
    case _WPD_OBJECT_FORMAT_MP3: case _WPD_OBJECT_FORMAT_WAVE: case _WPD_OBJECT_FORMAT_WMA:
    case _WPD_OBJECT_FORMAT_AAC: case _WPD_OBJECT_FORMAT_OGG: case _WPD_OBJECT_FORMAT_FLAC:
    case _WPD_OBJECT_FORMAT_AIFF:
      return _WPD_CONTENT_TYPE_AUDIO;
    default: return _WPD_CONTENT_TYPE_GENERIC_FILE;
  }
}

// The name a device object takes in a folder of the computer: the last
// element of its file name. A device names its own files, so a name that
// would climb out of the folder or name it (".", "..", empty) gives none.
std::string wptSafeFileName(const std::string& Filename) {
  // Both separators are cut on, whichever the device uses: "DCIM/100\\IMG_1.JPG" gives
  // "IMG_1.JPG". A name that ends in a separator leaves an empty element, which the next test
  // turns away.
  const size_t cut = Filename.find_last_of("/\\");
  std::string name = cut == std::string::npos ? Filename : Filename.substr(cut + 1);
  // A NUL inside the name is refused as well, because the name would end there wherever it is
  // passed on as a C string. The caller has to treat the empty result as a refusal.
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return {};
  return name;
}

// Reads a list entry as an object index. Text that is empty, not wholly a number or outside the
// range gives -1: "12" gives 12, while "12x" and "-5" give -1.
int32_t wptIndex(const std::string& Text) {
  if (Text.empty()) return -1;
  // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
  // make a good number look out of range.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(Text.c_str(), &end, 10);
  // The upper limit matters where long has 64 bits: 3000000000 is then read without an error but
  // does not fit the int32_t result. Where long has 32 bits, errno reports the same number.
  if (errno != 0 || end == nullptr || *end != '\0' || value < -1 || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

}  // namespace

// The reverse of ObjectFormatToText, without regard to case. The text must have its braces;
// without them the result is _WPD_OBJECT_FORMAT_UNKNOWN even when the GUID itself is listed.
TWPDObjectFormat ObjectFormatFromText(const std::string& sGUID) {
  const std::string guid = wptUpper(sGUID);
  // 38 is the 36 characters of a GUID and its two braces. The size is tested first, so front() and
  // back() are never called on an empty text.
  if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') return _WPD_OBJECT_FORMAT_UNKNOWN;
  for (const WptFormatCode& entry : kWptFormatCodes)
    if (wptFormatGuid(entry) == guid) return entry.Format;
  return _WPD_OBJECT_FORMAT_UNKNOWN;
}

// Works like ObjectFormatFromText, but compares with the stored texts directly, since no content
// type has its GUID built from a code.
TWPDContentType ContentTypeFromText(const std::string& sGUID) {
  const std::string guid = wptUpper(sGUID);
  if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') return _WPD_CONTENT_TYPE_UNKNOWN;
  for (const WptContentGuid& entry : kWptContentGuids)
    if (guid == entry.Guid) return entry.Type;
  return _WPD_CONTENT_TYPE_UNKNOWN;
}

// _WPD_OBJECT_FORMAT_UNKNOWN has no row, so it gives an empty text, as does a value outside the
// enumeration.
std::string ObjectFormatToText(TWPDObjectFormat Format) {
  for (const WptFormatCode& entry : kWptFormatCodes)
    if (entry.Format == Format) return wptFormatGuid(entry);
  return {};
}

// An empty result means that the type has no row, which is the case for _WPD_CONTENT_TYPE_UNKNOWN.
std::string ContentTypeToText(TWPDContentType Type) {
  for (const WptContentGuid& entry : kWptContentGuids)
    if (entry.Type == Type) return entry.Guid;
  return {};
}

// ---- from the device ---------------------------------------------------------------------------------

bool TVXPortableDevices::CopyStreamFromDevice(const std::string& sDeviceID, const std::string& sObjectID,
                                              TStream* DestStream, bool Thumbnail) {
  // Cleared before anything can fail, so that a reason left by an earlier call is not taken for
  // the outcome of this one.
  fLastError.clear();
  if (DestStream == nullptr) return false;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return false;
  log("Content: Valid");
  uint64_t written = 0;
  bool writeFailed = false;
  // Receives the blocks as the device delivers them. A short write counts as a failure, and
  // writeFailed records that the fault lay with the destination and not with the device, which
  // decides both the second attempt and the reason reported below.
  const PortableDataSink sink = [&](const uint8_t* Data, size_t Length) {
    if (DestStream->Write(Data, static_cast<int64_t>(Length)) != static_cast<int64_t>(Length)) {
      writeFailed = true;
      return false;
    }
    written += Length;
    return true;
  };
  std::string error;
  // The second read below is tried only while nothing has been written. Otherwise the whole object
  // would be appended to a partial thumbnail in the same stream.
  bool ok = device->read(sObjectID, Thumbnail, kWptBlockSize, sink, error);
  // An object without a thumbnail delivers its whole data instead (a
  // cancelled request asks for nothing more).
  if (!ok && Thumbnail && written == 0 && !writeFailed && error != kPortableCancelledText)
    ok = device->read(sObjectID, false, kWptBlockSize, sink, error);
  if (!ok) {
    // What arrived stays in the stream; the reason says where it stopped.
    fLastError = writeFailed ? std::string("Unable to write the received data") : error;
    log("Transfer failure: " + fLastError);
    return false;
  }
  log("Stream: Valid");
  // Leaves the stream at its start, so the caller can read the data at once. The position it had
  // before the call is not restored.
  DestStream->SetPosition(0);
  return true;
}

// The index refers to the object list of this instance, so the ID found there is used with the
// active device.
bool TVXPortableDevices::CopyStreamFromDevice(int32_t Index, TStream* DestStream, bool Thumbnail) {
  return CopyStreamFromDevice(fActiveDeviceID, GetObjects(Index).ID, DestStream, Thumbnail);
}

bool TVXPortableDevices::CopyFileFromDevice(const std::string& sDeviceID, const std::string& sObjectID,
                                            const std::string& sDestFilename, bool Thumbnail, bool MoveFile) {
  // The data goes to a new file beside the destination; a copy that fails
  // removes it again and leaves whatever the destination held.
  TSaveFileStream file(sDestFilename);
  // The stream version does the transfer, including its fallback from a missing thumbnail to the
  // whole object, and leaves the reason of a failure in fLastError.
  if (!CopyStreamFromDevice(sDeviceID, sObjectID, &file, Thumbnail)) {
    file.Discard();
    return false;
  }
  // The whole object arrived: the device's own size agrees with what the
  // file holds (a thumbnail has no announced size of its own).
  bool checked = false;
  if (!Thumbnail) {
    TVXWPDObjectAdvancedProps props;
    // Kept aside because the properties are fetched over a new connection, and nothing that query
    // may leave in fLastError should appear as the error of a copy that succeeded.
    const std::string reason = fLastError;
    const bool known = GetObjectAdvancedProps(sDeviceID, sObjectID, props);
    // A size of 0 is taken as not announced and does not condemn the copy. With 4096 bytes
    // announced and 3072 received the copy is dropped; with 0 announced and 3072 received it is
    // kept but not checked, so a move leaves the original in place.
    if (known && props.SizeBytes != 0 && static_cast<uint64_t>(file.Size()) != props.SizeBytes) {
      file.Discard();
      fLastError = "Incomplete copy of " + sObjectID + ": " + std::to_string(file.Size()) + " of " +
                   std::to_string(props.SizeBytes) + " bytes";
      return false;
    }
    checked = known && static_cast<uint64_t>(file.Size()) == props.SizeBytes;
    fLastError = reason;
  }
  file.Commit();
  // Only a copy that is complete, checked and on the disk lets the original
  // go: a device that does not say the object's size keeps it.
  if (MoveFile) {
    // The copy is already committed at this point, so a deletion that fails does not make the call
    // fail. The result stays true and deleteObjects leaves its reason in fLastError.
    if (checked) (void)DeleteFromDevice(sDeviceID, sObjectID, true);
    else log("Move: the copy of " + sObjectID + " could not be checked; the object is kept");
  }
  return true;
}

bool TVXPortableDevices::CopyFileFromDevice(int32_t Index, const std::string& sDestFilename, bool Thumbnail,
                                            bool MoveFile) {
  return CopyFileFromDevice(fActiveDeviceID, GetObjects(Index).ID, sDestFilename, Thumbnail, MoveFile);
}

int32_t TVXPortableDevices::CopyFileFromDevice(TStrings* Indexes, const std::string& sDestFolder, bool Thumbnail,
                                               bool MoveFile) {
  // Returns the number of files copied, or -1 for a null list or at the first object that fails.
  // Objects handled before the failure are not rolled back: their copies stay, and with MoveFile
  // their originals may already be gone. An empty list gives 0.
  if (Indexes == nullptr) return -1;
  int32_t count = 0;
  // The objects are read from the list before any is moved away.
  std::vector<TVXWPDObject> objects;
  for (int32_t i = 0; i < Indexes->Count(); ++i) objects.push_back(GetObjects(wptIndex(Indexes->Strings(i))));
  for (const TVXWPDObject& object : objects) {
    // The name comes from the device, so it is reduced to its last element before it is joined to
    // the folder. The error below shows the name as the device gave it.
    const std::string name = wptSafeFileName(object.Filename);
    if (object.ID.empty() || name.empty()) {
      fLastError = "No file to copy: " + object.Filename;
      return -1;
    }
    if (!CopyFileFromDevice(fActiveDeviceID, object.ID, VXIncludeTrailingPathDelimiter(sDestFolder) + name, Thumbnail,
                            MoveFile))
      return -1;
    ++count;
  }
  return count;
}

// Opens a connection of its own for the request, because a running transfer holds its connection
// in a local variable that cannot be reached from here. Only the active device is addressed, even
// if a transfer was started with another device ID.
bool TVXPortableDevices::Cancel() {
  if (fActiveDeviceID.empty()) return false;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(fActiveDeviceID);
  return device != nullptr && device->cancel();
}

// ---- onto the device ---------------------------------------------------------------------------------

bool TVXPortableDevices::CopyFileToDevice(const std::string& sDeviceID, const std::string& sFolderID,
                                          const std::string& sSourceFilename, bool MoveFile) {
  if (sDeviceID.empty() || sFolderID.empty()) return false;
  fLastError.clear();
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return false;
  log("Copying " + sSourceFilename + " to folder: " + sFolderID);
  bool ok = false;
  uint64_t size = 0;
  uint64_t sent = 0;
  std::string newId;
  {
    // The stream lives in an inner block so that the source file is closed before a move deletes
    // it; an open handle could prevent the deletion.
    TVXWideFileStream source(sSourceFilename, fmOpenRead);
    // Taken once, before the transfer. The same figure is announced to the device and later
    // compared with the bytes sent and with the size the device reports.
    size = static_cast<uint64_t>(source.Size());
    log("Stream: Valid");
    // Hands the device at most one block per call. A file of 2500 bytes goes out as 1024, 1024 and
    // 452, and sent ends at 2500. A failed read returns 0 just as the end of the file does, so
    // only the comparison of sent with size tells the two apart.
    const PortableDataSource reader = [&](uint8_t* Buffer, size_t Capacity) -> size_t {
      const int64_t got = source.Read(Buffer, static_cast<int64_t>(std::min(Capacity, kWptBlockSize)));
      log("Bytes read: " + std::to_string(got > 0 ? got : 0));
      if (got <= 0) return 0;
      sent += static_cast<uint64_t>(got);
      return static_cast<size_t>(got);
    };
    std::string error;
    // The device gets the bare file name, without the path on the computer. newId receives the ID
    // of the new object, which the check for a move needs.
    ok = device->create(sFolderID, VXExtractFileName(sSourceFilename), size, kWptBlockSize, reader, newId, error);
    if (!ok) fLastError = error;
  }
  if (!ok) {
    log("Commit failure!");
    return false;
  }
  log("File copied");
  if (MoveFile) {
    // The source goes only when the whole file was sent and the device
    // reports the new object at the file's size: a device that holds less,
    // or cannot say what it holds, keeps the source where it was.
    PortableObjectInfo info;
    std::string error;
    // The device is asked about the object only after the whole file has gone out. For a source of
    // 2500 bytes, a reported size of 2048 keeps the source. The copy still counts as successful,
    // so the call returns true either way.
    if (sent == size && device->object(newId, info, error) && info.Size == size) {
      (void)DeleteFile(sSourceFilename);
    } else {
      log("Move: the device holds " + std::to_string(info.Size) + " of " + std::to_string(size) +
          " bytes; the source is kept");
    }
  }
  return true;
}

int32_t TVXPortableDevices::CopyFileToDevice(const std::string& sDeviceID, const std::string& sFolderID,
                                             TStrings* SourceFilenames, bool MoveFile) {
  // Copies the files one by one, each over its own connection, and gives up with -1 at the first
  // failure. Files sent before that stay on the device, and with MoveFile their sources may
  // already have been deleted.
  if (SourceFilenames == nullptr) return -1;
  int32_t count = 0;
  for (int32_t i = 0; i < SourceFilenames->Count(); ++i) {
    if (!CopyFileToDevice(sDeviceID, sFolderID, SourceFilenames->Strings(i), MoveFile)) return -1;
    ++count;
  }
  return count;
}

// ---- deletion ----------------------------------------------------------------------------------------

int32_t TVXPortableDevices::deleteObjects(const std::string& sDeviceID, const std::vector<std::string>& ObjectIDs,
                                          bool bDeleteSubObjects, std::string& sResultText) {
  // All the DeleteFromDevice forms end here. Unlike the copies of a list, the loop goes on after a
  // failure, so every ID gets its attempt; the return value is the number of objects only if all
  // were deleted, otherwise -1. An empty list gives 0.
  fLastError.clear();
  sResultText.clear();
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return -1;
  log("Deleting file: " + (ObjectIDs.size() == 1 ? ObjectIDs.front() : std::string()));
  bool allDeleted = true;
  std::vector<std::string> results;
  for (const std::string& id : ObjectIDs) {
    std::string error;
    // An empty ID never reaches the device. Its error text stays empty, so it is recorded as "No
    // such object", like a removal that fails without a reason.
    if (!id.empty() && device->remove(id, bDeleteSubObjects, error)) {
      results.emplace_back("The operation completed successfully.");
    } else {
      allDeleted = false;
      results.push_back(error.empty() ? std::string("No such object") : error);
    }
  }
  if (!results.empty()) {
    sResultText = results.front();
    log("Delete: " + sResultText);
  }
  if (!allDeleted) fLastError = sResultText;
  return allDeleted ? static_cast<int32_t>(results.size()) : -1;
}

int32_t TVXPortableDevices::DeleteFromDevice(const std::string& sDeviceID, const std::string& sObjectID,
                                             bool bDeleteSubObjects) {
  // Dropped on return; a caller of this form finds the reason of a failure in fLastError.
  std::string text;
  return DeleteFromDevice(sDeviceID, sObjectID, bDeleteSubObjects, text);
}

int32_t TVXPortableDevices::DeleteFromDevice(const std::string& sDeviceID, const std::string& sObjectID,
                                             bool bDeleteSubObjects, std::string& sResultText) {
  // A list of one, so the result is 1 on success and -1 on failure.
  return deleteObjects(sDeviceID, {sObjectID}, bDeleteSubObjects, sResultText);
}

int32_t TVXPortableDevices::DeleteFromDevice(const std::string& sDeviceID, TStrings* ssObjectIDs,
                                             bool bDeleteSubObjects) {
  std::string text;
  return DeleteFromDevice(sDeviceID, ssObjectIDs, bDeleteSubObjects, text);
}

int32_t TVXPortableDevices::DeleteFromDevice(const std::string& sDeviceID, TStrings* ssObjectIDs,
                                             bool bDeleteSubObjects, std::string& sResultText) {
  std::vector<std::string> ids;
  // A null list is treated as an empty one, so the result is 0 once the device has been opened,
  // not -1 as with the copies of a list.
  if (ssObjectIDs != nullptr)
    for (int32_t i = 0; i < ssObjectIDs->Count(); ++i) ids.push_back(ssObjectIDs->Strings(i));
  return deleteObjects(sDeviceID, ids, bDeleteSubObjects, sResultText);
}

int32_t TVXPortableDevices::DeleteFromDevice(TStrings* Indexes, bool bDeleteSubObjects) {
  // All indexes are turned into IDs before the first object is removed, so the deletions cannot
  // change what a later index refers to.
  std::vector<std::string> ids;
  if (Indexes != nullptr)
    for (int32_t i = 0; i < Indexes->Count(); ++i) ids.push_back(GetObjects(wptIndex(Indexes->Strings(i))).ID);
  std::string text;
  return deleteObjects(fActiveDeviceID, ids, bDeleteSubObjects, text);
}

// ---- properties --------------------------------------------------------------------------------------

bool TVXPortableDevices::GetObjectAdvancedProps(const std::string& sDeviceID, const std::string& sObjectID,
                                                TVXWPDObjectAdvancedProps& DestProps) {
  // Reset first, so that after a failure the caller sees default values and not those of an object
  // queried before.
  DestProps = {};
  if (sDeviceID.empty()) return false;
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return false;
  PortableObjectInfo info;
  std::string error;
  if (!device->object(sObjectID, info, error)) return false;
  DestProps.ObjectID = sObjectID;
  DestProps.ParentID = info.ParentId;
  DestProps.FriendlyName = info.Name;
  DestProps.Filename = info.OriginalFileName;
  // The place on the device is what stays the same from one connection to
  // the next.
  DestProps.PersistentUniqueID = info.Id;
  // Both are worked out here from the flags, the MIME type and the file name, so they can differ
  // from what the content of the object really is.
  DestProps.ObjectFormat = wptFormatOf(info);
  DestProps.ContentType = wptContentOf(info);
  DestProps.IsHidden = info.IsHidden;
  DestProps.IsSystem = info.IsSystem;
  // A time of 0 means that the device gave none. The field then keeps its default value and does
  // not show the start of 1970.
  if (info.Created != 0) DestProps.DateCreated = UnixToDateTime(info.Created);
  if (info.Modified != 0) DestProps.DateModified = UnixToDateTime(info.Modified);
  // Passed on even when it is 0; CopyFileFromDevice reads 0 as a size that may not have been
  // announced.
  DestProps.SizeBytes = info.Size;
  return true;
}

bool TVXPortableDevices::GetObjectAdvancedProps(int32_t Index, TVXWPDObjectAdvancedProps& DestProps) {
  return GetObjectAdvancedProps(fActiveDeviceID, GetObjects(Index).ID, DestProps);
}

bool TVXPortableDevices::EnumDeviceProperties(const std::string& sDeviceID, TStrings* ssDest) {
  if (ssDest == nullptr) return false;
  // Emptied before the device is opened, so a false result leaves no lines of an earlier report
  // behind.
  ssDest->Clear();
  std::unique_ptr<PortableDeviceConnection> device = openDevice(sDeviceID);
  if (device == nullptr) return false;
  const PortableDeviceCapabilities caps = device->capabilities();
  // A failure to list the storages is not an error of the report. The list is then treated as it
  // stands, and if it is empty both the storage category and the storage command are left out.
  std::vector<std::string> storages;
  std::string error;
  (void)device->children(WPD_DEVICE_OBJECT_ID, storages, error);
  // The categories are collected first and written afterwards, because their number has to stand
  // in the first line of the report.
  struct Category {
    std::string Name;
    std::vector<std::string> Objects;
    std::string ContentTypes;
  };
  std::vector<Category> categories;
  // Added without a condition, so the report has at least one category. The device stands as its
  // own object, and its content types stay empty.
  categories.push_back({"WPD_FUNCTIONAL_CATEGORY_DEVICE", {WPD_DEVICE_OBJECT_ID}, {}});
  if (!storages.empty())
    categories.push_back({"WPD_FUNCTIONAL_CATEGORY_STORAGE", storages,
                          "WPD_CONTENT_TYPE_FOLDER,WPD_CONTENT_TYPE_IMAGE,WPD_CONTENT_TYPE_VIDEO,"
                          "WPD_CONTENT_TYPE_AUDIO,WPD_CONTENT_TYPE_GENERIC_FILE"});
  if (caps.CaptureImage)
    categories.push_back({"WPD_FUNCTIONAL_CATEGORY_STILL_IMAGE_CAPTURE", {WPD_DEVICE_OBJECT_ID}, "WPD_CONTENT_TYPE_IMAGE"});
  if (caps.CaptureVideo)
    categories.push_back({"WPD_FUNCTIONAL_CATEGORY_VIDEO_CAPTURE", {WPD_DEVICE_OBJECT_ID}, "WPD_CONTENT_TYPE_VIDEO"});
  ssDest->Add("Category Count: " + std::to_string(categories.size()));
  // Numbers in the report start at 1, and the object numbers start again in each category. A
  // device with two storages and no capture gives a count of 2: "Category 1" with one object and
  // "Category 2" with "Category Object 1" and "Category Object 2".
  for (size_t i = 0; i < categories.size(); ++i) {
    ssDest->Add("Category " + std::to_string(i + 1) + ": " + categories[i].Name);
    ssDest->Add("Category Objects Count: " + std::to_string(categories[i].Objects.size()));
    for (size_t j = 0; j < categories[i].Objects.size(); ++j)
      ssDest->Add("Category Object " + std::to_string(j + 1) + ": " + categories[i].Objects[j]);
    ssDest->Add("Content types: " + categories[i].ContentTypes);
  }
  // The first four are listed for every device that could be opened; the others follow from its
  // capabilities and storages. The text is one comma-separated line, so each addition brings its
  // own leading comma.
  std::string commands = "WPD_CATEGORY_COMMON,WPD_CATEGORY_OBJECT_ENUMERATION,WPD_CATEGORY_OBJECT_PROPERTIES,"
                         "WPD_CATEGORY_OBJECT_RESOURCES";
  // Being able either to delete or to store files is enough for this entry, so it does not promise
  // that the device can do both.
  if (caps.DeleteFiles || caps.PutFiles) commands += ",WPD_CATEGORY_OBJECT_MANAGEMENT";
  if (caps.CaptureImage) commands += ",WPD_CATEGORY_STILL_IMAGE_CAPTURE";
  if (!storages.empty()) commands += ",WPD_CATEGORY_STORAGE";
  ssDest->Add("Supported Commands: " + commands);
  return true;
}

}  // namespace varnexa
