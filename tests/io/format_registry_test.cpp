#include "io/format_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "io/codec_registry.h"
#include "platform/rtl/streams.h"

namespace varnexa {
namespace {

bool wicPresent() { return true; }
// Models a component whose codecs are registered but cannot be used now, which is a different case
// from having no codec registered.
bool wicMissing() { return false; }
// Empty bodies are enough because these tests look at which rows and functions exist and decode
// nothing.
void standInLoad(varnexa::detail::CodecLoad&) {}
void standInSave(varnexa::detail::CodecSave&) {}

// A fresh registry per test, without the platform component's codecs; the
// settings and codecs a test changes are put back afterwards.
class FormatRegistry : public ::testing::Test {
protected:
  // The extension list and codecs are captured before anything is unregistered, and the fill comes
  // last so that it finds no component codecs and adds no rows for them.
  void SetUp() override {
    fSavedWIC = VXGetGlobalSettings()->WICFileTypes();
    fSavedCodecs = varnexa::detail::registeredCodecs();
    fHadRegistry = VXGetGlobalSettings()->FileFormats != nullptr;
    for (const int32_t type : kComponentTypes) varnexa::detail::unregisterCodec(type);
    VXFillFormatRegistry();
  }
  // The refill has to follow restoreCodecs, because the system rows depend on the codecs
  // registered when the fill runs.
  void TearDown() override {
    VXFreeFormatRegistry();
    VXGetGlobalSettings()->SetWICFileTypes(fSavedWIC);
    varnexa::detail::restoreCodecs(fSavedCodecs);
    if (fHadRegistry) VXFillFormatRegistry();
  }
  // Stand-ins for the component's codecs as a platform with every plug-in
  // registers them: each reads, HD Photo and DDS are written too.
  static void registerComponent(bool (*Available)()) {
    // A null save carries through to the row: HEIF ends up without a WriteFunction, while DDS gets
    // the placeholder writer.
    for (const int32_t type : kComponentTypes)
      varnexa::detail::registerCodec({.fileType = type,
                                      .name = "Platform stand-in",
                                      .load = standInLoad,
                                      .save = type == ioHDP || type == ioDDS ? standInSave : nullptr,
                                      .available = Available});
  }
  // The fill replaces the registry made in SetUp, so row pointers obtained before this call must
  // not be used after it.
  static void fillWithSystemCodecs() {
    registerComponent(wicPresent);
    VXFillFormatRegistry();
  }
  // Keeps table order, so comparing the result checks the position of the rows as well as their
  // presence.
  static std::vector<int32_t> registeredIds() {
    std::vector<int32_t> ids;
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    for (int32_t i = 0; i < settings->FileFormatCount(); ++i) ids.push_back(settings->GetFileFormat(i)->FileType);
    return ids;
  }

  static constexpr int32_t kComponentTypes[] = {ioHDP, ioDDS, ioHEIF, ioWEBP, ioOtherWIC};

private:
  std::string fSavedWIC;
  std::vector<varnexa::detail::CodecDescriptor> fSavedCodecs;
  // Only the presence of a registry is remembered; TearDown builds its rows anew by filling and
  // does not copy the old ones back.
  bool fHadRegistry = false;
};

bool pluginTry(TStream& /*Stream*/, int32_t /*TryingFormat*/) { return true; }
// Having a reader at all is what matters: a plug-in row with this function makes its extension
// count as a known image file.
void pluginRead(TStream&, TVXBitmap&, TIOParams&, TProgressRec&, bool) {}

// One expected table row. canRead and canWrite stand for function pointers: true means the
// placeholder function, false means null.
struct Row {
  int32_t id;
  const char* name;
  const char* extensions;
  bool canRead;
  bool canWrite;
  TPreviewParams page;
};

// The order of rows and of the extensions within them is part of the contract: an earlier row wins
// an extension it shares with a later one, and the first extension is the one SuitableExtension
// returns in lower case.
TEST_F(FormatRegistry, BuiltInRowsInRegistrationOrder) {
  const std::vector<Row> rows = {
      {ioTIFF, "TIFF Image", "TIFF;TIF;FAX;G3N;G3F;XIF", true, true, {ppTIFF}},
      {ioGIF, "GIF Image", "GIF", true, true, {ppGIF}},
      {ioJPEG, "JPEG Image", "JPEG;JPG;JPE;JIF;JFIF", true, true, {ppJPEG}},
      {ioPCX, "PaintBrush", "PCX", true, true, {ppPCX}},
      {ioBMP, "Windows Bitmap", "BMP;DIB;RLE", true, true, {ppBMP}},
      {ioBMPRAW, "Raw Bitmap", "", true, true, {}},
      {ioICO, "Windows Icon", "ICO", true, true, {}},
      {ioCUR, "Windows Cursor", "CUR", true, false, {}},
      {ioPNG, "Portable Network Graphics", "PNG", true, true, {ppPNG}},
      {ioDICOM, "DICOM Medical Image", "DICOM;DCM;DIC;V2", true, true, {}},
      {ioWMF, "Windows Metafile", "WMF", true, false, {}},
      {ioEMF, "Enhanced Metafile", "EMF", true, false, {}},
      {ioTGA, "Targa Image", "TARGA;TGA;VDA;ICB;VST;PIX", true, true, {ppTGA}},
      {ioPXM, "Portable Pixmap", "PXM;PPM;PGM;PBM", true, true, {}},
      {ioWBMP, "Wireless Bitmap", "WBMP", true, true, {}},
      {ioJP2, "JPEG2000", "JP2", true, true, {ppJ2000}},
      {ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true, {ppJ2000}},
      {ioPS, "PostScript", "PS;EPS", false, true, {}},
      {ioPDF, "Adobe PDF", "PDF", false, true, {}},
      {ioDCX, "Multipage PCX", "DCX", true, true, {}},
      {ioRAW, "Camera Raw Image",
       "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;K25;ERF;CAM;CS1;DC2;DCS;FFF;"
       "MDC;MOS;NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW",
       true, false, {}},
      {ioPSD, "Photoshop PSD", "PSD;PSB", true, true, {}},
      {ioVXV, "Vector Objects File", "VXV", true, true, {}},
      {ioALL, "Vector Advanced File", "ALL", true, true, {}},
      {ioVXN, "Varnexa Layers", "VXN;VARNEXA;LYR", true, true, {}},
      {ioSVG, "Scalable Vector Graphics", "SVG", false, true, {}},
  };
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Fatal on purpose: the loop below uses the expected row count to index the real table, so a
  // shorter table must stop the test here.
  ASSERT_EQ(settings->FileFormatCount(), static_cast<int32_t>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const TVXFileFormatInfo* info = settings->GetFileFormat(static_cast<int32_t>(i));
    SCOPED_TRACE(row.name);
    EXPECT_EQ(info->FileType, row.id);
    EXPECT_EQ(info->FullName, row.name);
    EXPECT_EQ(info->Extensions, row.extensions);
    EXPECT_EQ(info->ReadFunction, row.canRead ? &VXPlaceholderRead : nullptr);
    EXPECT_EQ(info->WriteFunction, row.canWrite ? &VXPlaceholderWrite : nullptr);
    EXPECT_EQ(info->TryFunction, &VXPlaceholderTry);
    EXPECT_TRUE(info->InternalFormat);
    EXPECT_EQ(info->DialogPage.ToBits(), row.page.ToBits());
  }
  // The extension text above is split over two literals, with 26 entries in the first and 10 in
  // the second.
  EXPECT_EQ(VXFormatExtensionCount(ioRAW), 36);
}

TEST_F(FormatRegistry, SystemCodecRowsOnlyWhenTheComponentIsAvailable) {
  fillWithSystemCodecs();
  // These are 31 ids: the 26 built-in rows plus one for each of the five component types.
  EXPECT_EQ(registeredIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 21, 6, 7, 8, 28, 9, 10, 11, 12, 16, 13, 14, 17,
                                                   18, 19, 20, 24, 25, 27, 26, 29, 31, 32, 33, 34, 99}));
  const TVXFileFormatInfo* heif = VXFormatInfoOfType(ioHEIF);
  ASSERT_NE(heif, nullptr);
  EXPECT_EQ(heif->Extensions, "HEIC;HEIF;HEICS;AVCS;HEIFS");
  EXPECT_EQ(heif->WriteFunction, nullptr);
  EXPECT_EQ(VXFormatInfoOfType(ioHDP)->FullName, "Microsoft HD Photo");
  EXPECT_EQ(VXFormatInfoOfType(ioDDS)->WriteFunction, &VXPlaceholderWrite);
  EXPECT_EQ(VXFormatInfoOfType(ioOtherWIC)->FullName, "Other Windows Images");

  // A type the component registered no codec for has no row.
  varnexa::detail::unregisterCodec(ioWEBP);
  // Brings the system rows in line with the codecs registered now, without a full refill.
  refreshSystemCodecFormats();
  EXPECT_EQ(VXFormatInfoOfType(ioWEBP), nullptr);
  EXPECT_NE(VXFormatInfoOfType(ioHEIF), nullptr);

  // A component that cannot be used now, or none at all: no system rows.
  registerComponent(wicMissing);
  refreshSystemCodecFormats();
  for (const int32_t type : kComponentTypes) EXPECT_EQ(VXFormatInfoOfType(type), nullptr) << type;
  registerComponent(wicPresent);
  // Removing ioWEBP's codec cost only its own row, but without ioOtherWIC's codec none of the five
  // rows appear, even though the other four codecs are registered and available.
  varnexa::detail::unregisterCodec(ioOtherWIC);
  VXFillFormatRegistry();
  for (const int32_t type : kComponentTypes) EXPECT_EQ(VXFormatInfoOfType(type), nullptr) << type;
}

TEST_F(FormatRegistry, LookupByType) {
  EXPECT_EQ(VXFormatInfoOfType(ioNone), nullptr);
  // A row with type 0 is added so that the null answer below shows ioNone being refused, not
  // merely missing from the table.
  VXRegisterFormatInfo(new TVXFileFormatInfo(0, "Zero", "ZZZ", false, {}, nullptr, nullptr, nullptr));
  EXPECT_EQ(VXFormatInfoOfType(ioNone), nullptr);
  // ioDDS and ioOtherWIC are absent because SetUp removed their codecs. The video types have no
  // rows either, although file names can still resolve to some of them.
  for (int32_t absent : {ioAVI, ioWMV, ioMPEG, 30, ioDDS, ioOtherWIC, 8193, -1})
    EXPECT_EQ(VXFormatInfoOfType(absent), nullptr) << absent;
  EXPECT_EQ(VXFormatInfoOfType(ioPNG)->FullName, "Portable Network Graphics");
}

TEST_F(FormatRegistry, LookupByExtension) {
  struct Case {
    const char* ext;
    int32_t id;  // ioNone: no descriptor
  };
  // One leading dot is dropped and case is ignored, but "..jpg" keeps a dot and fails. Entries are
  // compared whole, so neither "jp" nor "jpg;" matches, even though both occur in the text of the
  // JPEG row's list.
  const Case cases[] = {
      {"jpg", ioJPEG}, {".jpg", ioJPEG}, {"JPG", ioJPEG}, {".JpG", ioJPEG}, {"..jpg", ioNone},
      {"jfif", ioJPEG}, {"tif", ioTIFF}, {"nef", ioRAW}, {"SRW", ioRAW}, {"v2", ioDICOM},
      {"pbm", ioPXM},  {"varnexa", ioVXN}, {"", ioNone}, {".", ioNone}, {"avi", ioNone},
      {"jp", ioNone},  {"jpg;", ioNone},
  };
  for (const Case& c : cases) {
    const TVXFileFormatInfo* info = VXFormatInfoOfExtension(c.ext);
    EXPECT_EQ(info == nullptr ? ioNone : info->FileType, c.id) << '"' << c.ext << '"';
  }
}

TEST_F(FormatRegistry, SystemCodecExtensionsComeFirst) {
  VXGetGlobalSettings()->SetWICFileTypes("*.jxr;*.Jpg;*.cr2");
  // The system list claims jpg first and leads to ioOtherWIC, which has no row yet, so the answer
  // is null with no fallback to the JPEG row. The next check passes because jpeg is not on the
  // system list.
  EXPECT_EQ(VXFormatInfoOfExtension("jpg"), nullptr);  // no system formats registered
  EXPECT_EQ(VXFormatInfoOfExtension("jpeg")->FileType, ioJPEG);

  fillWithSystemCodecs();
  EXPECT_EQ(VXFormatInfoOfExtension(".JPG")->FileType, ioOtherWIC);
  EXPECT_EQ(VXFormatInfoOfExtension("cr2")->FileType, ioOtherWIC);
  EXPECT_EQ(VXFormatInfoOfExtension("crw")->FileType, ioRAW);
  // The setting's "*.jxr;*.Jpg;*.cr2" is normalised by dropping each "*." and converting to upper
  // case, with the order kept.
  EXPECT_EQ(VXWICExtensionList(), "JXR;JPG;CR2");
  EXPECT_EQ(VXFormatInfoOfType(ioOtherWIC)->Extensions, "JXR;JPG;CR2");
  EXPECT_EQ(VXFormatExtensionCount(ioOtherWIC), 3);
  EXPECT_EQ(VXFormatExtensionAt(ioOtherWIC, 2), "CR2");

  // The list is read afresh on every lookup.
  VXGetGlobalSettings()->SetWICFileTypes("*.webp2");
  // With jpg off the system list, the built-in JPEG row answers again, and no refill is needed.
  EXPECT_EQ(VXFormatInfoOfExtension("jpg")->FileType, ioJPEG);
  EXPECT_EQ(VXFormatInfoOfExtension("WEBP2")->FileType, ioOtherWIC);
  EXPECT_EQ(VXFormatInfoOfType(ioOtherWIC)->Extensions, "WEBP2");
}

TEST_F(FormatRegistry, ExtensionEnumeration) {
  EXPECT_EQ(VXFormatExtensionAt(ioJPEG, 0), "JPEG");
  EXPECT_EQ(VXFormatExtensionAt(ioJPEG, 4), "JFIF");
  // JPEG has five extensions, so 4 is the last valid index. An index out of range or a type
  // without a row gives an empty string.
  EXPECT_EQ(VXFormatExtensionAt(ioJPEG, 5), "");
  EXPECT_EQ(VXFormatExtensionAt(ioJPEG, -1), "");
  EXPECT_EQ(VXFormatExtensionAt(ioAVI, 0), "");
  EXPECT_EQ(VXFormatExtensionCount(ioJPEG), 5);
  EXPECT_EQ(VXFormatExtensionCount(ioBMPRAW), 0);
  EXPECT_EQ(VXFormatExtensionCount(ioAVI), 0);
  // An empty entry ends the list for counting and lookup.
  VXRegisterFormatInfo(new TVXFileFormatInfo(8200, "Gaps", "AA;;BB", false, {}, pluginRead, nullptr, pluginTry));
  EXPECT_EQ(VXFormatExtensionCount(8200), 1);
  // Indexing counts the empty slot: AA is 0, the gap is 1 and BB is 2. A loop bounded by the
  // extension count, here 1, would never reach BB.
  EXPECT_EQ(VXFormatExtensionAt(8200, 2), "BB");
  EXPECT_EQ(VXFormatInfoOfExtension("bb"), nullptr);
}

TEST_F(FormatRegistry, SuitableExtension) {
  EXPECT_EQ(VXFormatInfoOfType(ioTIFF)->SuitableExtension(), "tiff");
  EXPECT_EQ(VXFormatInfoOfType(ioBMPRAW)->SuitableExtension(), "");
  // The suitable extension is derived from the first entry of Extensions, so neither the "ignored"
  // argument nor the setter below has any effect: "A;B" gives "a" throughout.
  TVXFileFormatInfo twoLetters(8300, "Two", "A;B", "ignored", false, {}, nullptr, nullptr, nullptr);
  EXPECT_EQ(twoLetters.SuitableExtension(), "a");
  EXPECT_EQ(twoLetters.Extensions, "A;B");
  twoLetters.SetSuitableExtension("zzz");
  EXPECT_EQ(twoLetters.SuitableExtension(), "a");
  const TVXFileFormatInfo empty;
  EXPECT_EQ(empty.FileType, 0);
  EXPECT_EQ(empty.ReadFunction, nullptr);
  EXPECT_TRUE(empty.DialogPage.Empty());
}

TEST_F(FormatRegistry, PluginsRegisterHideAndUnregister) {
  VXRegisterFormatInfo(nullptr);
  // The registry owns the rows it is given, so nothing here deletes them, and this pointer must
  // not be used once its row has been unregistered.
  auto* plugin = new TVXFileFormatInfo(8193, "Plug", "PLG;JPG", false, {}, pluginRead, nullptr, pluginTry);
  VXRegisterFormatInfo(plugin);
  auto* shadow = new TVXFileFormatInfo(8193, "Shadow", "SHD", false, {}, pluginRead, nullptr, pluginTry);
  VXRegisterFormatInfo(shadow);
  // Two rows may share a type. Lookup by type returns the one registered first, while the later
  // row is still reachable through its own extension.
  EXPECT_EQ(VXFormatInfoOfType(8193), plugin);
  EXPECT_EQ(VXFormatInfoOfExtension("plg"), plugin);
  EXPECT_EQ(VXFormatInfoOfExtension("jpg")->FileType, ioJPEG);  // the built-in row comes first
  EXPECT_EQ(VXFormatInfoOfExtension("shd"), shadow);

  // Removes just the first row of that type, which uncovers the shadow row; a second call is
  // needed to remove that one too.
  VXUnregisterFormatType(8193);
  EXPECT_EQ(VXFormatInfoOfType(8193), shadow);
  VXUnregisterFormatType(8193);
  EXPECT_EQ(VXFormatInfoOfType(8193), nullptr);
  VXUnregisterFormatType(8193);  // absent: nothing happens

  // A plug-in replacing a built-in format takes its extension over.
  VXUnregisterFormatType(ioPDF);
  EXPECT_EQ(VXFormatInfoOfExtension("pdf"), nullptr);
  VXRegisterFormatInfo(new TVXFileFormatInfo(8222, "PDF reader", "PDF", false, {}, pluginRead, nullptr, pluginTry));
  EXPECT_EQ(VXExtensionToFileType("pdf"), 8222);
  // The built-in PDF row can only write, so pdf files did not count as known images; the plug-in's
  // row has a reader, and now they do.
  EXPECT_TRUE(VXIsKnownImageFile("/tmp/doc.PDF", false));
}

TEST_F(FormatRegistry, RegistryWithoutFillAndRefill) {
  VXFreeFormatRegistry();
  EXPECT_EQ(VXGetGlobalSettings()->FileFormats, nullptr);
  EXPECT_EQ(VXFormatInfoOfType(ioTIFF), nullptr);
  EXPECT_EQ(VXFormatInfoOfExtension("tif"), nullptr);
  // Resolved with no registry present, so video extensions do not depend on the table's rows.
  EXPECT_EQ(VXExtensionToFileType("mpg"), ioMPEG);
  VXUnregisterFormatType(ioTIFF);
  VXRegisterFormatInfo(new TVXFileFormatInfo(8194, "Alone", "ALN", false, {}, pluginRead, nullptr, pluginTry));
  // Registering without a registry creates one that holds only the new row; the built-in rows come
  // from a fill alone.
  EXPECT_EQ(VXGetGlobalSettings()->FileFormatCount(), 1);
  // Filling again replaces the registry (the leak checker sees the old one
  // freed).
  VXFillFormatRegistry();
  VXFillFormatRegistry();
  EXPECT_EQ(VXGetGlobalSettings()->FileFormatCount(), 26);
  // The hand-registered row is gone, because a fill starts a new table and does not add to the
  // existing one.
  EXPECT_EQ(VXFormatInfoOfType(8194), nullptr);
}

TEST_F(FormatRegistry, GIFCapabilitiesFollowTheLZWRoutines) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The fixture does not save these two routines, so the test puts them back itself. The checks in
  // between use EXPECT, which does not leave the test on a failure.
  const auto savedDecomp = settings->DefGIF_LZWDECOMPFUNC;
  const auto savedComp = settings->DefGIF_LZWCOMPFUNC;
  // Never called: only its being non-null matters. Having no captures, the lambda converts to a
  // plain function pointer.
  const TGIFLZWDecompFunc decomp = [](TStream*, int32_t, int32_t, bool, char*, bool) {};
  settings->DefGIF_LZWDECOMPFUNC = decomp;
  settings->DefGIF_LZWCOMPFUNC = nullptr;
  // Copies the presence of the two routines into the GIF row: a decompressor allows reading, and a
  // null compressor removes the writer.
  VXUpdateGIFCapabilities();
  EXPECT_EQ(VXFormatInfoOfType(ioGIF)->ReadFunction, &VXPlaceholderRead);
  EXPECT_EQ(VXFormatInfoOfType(ioGIF)->WriteFunction, nullptr);
  settings->DefGIF_LZWDECOMPFUNC = nullptr;
  VXUpdateGIFCapabilities();
  EXPECT_EQ(VXFormatInfoOfType(ioGIF)->ReadFunction, nullptr);
  // Without a reader the extension no longer counts as a known image, although the GIF row is
  // still registered.
  EXPECT_FALSE(VXIsKnownImageFile("a.gif", false));
  settings->DefGIF_LZWDECOMPFUNC = savedDecomp;
  settings->DefGIF_LZWCOMPFUNC = savedComp;
  VXFreeFormatRegistry();
  VXUpdateGIFCapabilities();  // no registry: nothing to do
}

TEST_F(FormatRegistry, FileNamesAndExtensions) {
  struct KnownCase {
    const char* name;
    bool includeVideos;
    bool known;
  };
  // Known means readable: cur has a reader and passes, while pdf and ps can only be written and
  // fail. An mpg file counts only when videos are included, and the dot in "a.b/noext" belongs to
  // the folder, so that name has no extension.
  const KnownCase known[] = {
      {"clip.MPG", false, false}, {"clip.MPG", true, true},   {"x/arrow.cur", false, true},
      {"doc.pdf", false, false},  {"page.ps", false, false},  {"photo.JPEG", false, true},
      {"noext", false, false},    {"noext", true, false},     {"movie.avi", true, true},
      {"a.b/noext", false, false}, {"shot.nef", false, true},
  };
  for (const KnownCase& c : known) EXPECT_EQ(VXIsKnownImageFile(c.name, c.includeVideos), c.known) << c.name;

  struct TypeCase {
    const char* ext;
    int32_t id;
  };
  // avi maps to ioNone here although movie.avi counts as known when videos are included, so the
  // two functions must not be taken as equivalent.
  const TypeCase types[] = {{"mpe", ioMPEG}, {".MPEG", ioMPEG}, {"wmv", ioWMV}, {"avi", ioNone},
                            {"tif", ioTIFF}, {".Tif", ioTIFF},  {"pdf", ioPDF}, {"xyz", ioNone}};
  for (const TypeCase& c : types) EXPECT_EQ(VXExtensionToFileType(c.ext), c.id) << c.ext;
  EXPECT_EQ(VXFileNameToFileType("/data/scan.TIF"), ioTIFF);
  EXPECT_EQ(VXFileNameToFileType("/data/clip.wmv"), ioWMV);
  EXPECT_EQ(VXFileNameToFileType("/data/noext"), ioNone);
}

}  // namespace
}  // namespace varnexa
