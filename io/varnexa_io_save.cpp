// TVarnexaIO: the general saves. They take the file type (given, from the
// extension, from Params, or JPEG), then run the front end's own document
// saver (PDF, PostScript) or the codec registered for the type, or, for a
// plug-in format that the registry supplies with a write routine, the
// generic writer path. Also the text forms of an image and the file type
// of an extension.

#include <array>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/base64.h"
#include "foundation/file_routines.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// A registry routine that writes for real: the built-in formats carry a
// placeholder that writes nothing, which must not pass for a save.
bool hasRealWriter(const TVXFileFormatInfo& Info) {
  return Info.WriteFunction != nullptr && Info.WriteFunction != &VXPlaceholderWrite;
}

// Plug-in PDF type of a further format library.
constexpr int32_t kVarnexaIoSavePluginPDF = 8222;

bool needsNoImage(int32_t FileType) { return FileType == ioPDF || FileType == ioVXN || FileType == ioSVG; }

}  // namespace

// ---- the file type of an extension ---------------------------------------------------------------

int32_t VXFileTypeFromExtension(const std::string& FileName, bool IncludeAVI, bool UseRegistry) {
  const std::string ext = VXExtractFileExtLower(FileName, true);
  if (ext.empty()) return ioNone;
  struct ExtensionList {
    const char* Extensions;
    int32_t FileType;
  };
  static constexpr std::array<ExtensionList, 13> kFirst{{
      {"*.JPG;*.JPEG;*.JPE;*.JIF;*.JFIF", ioJPEG},
      {"*.JP2", ioJP2},
      {"*.J2K;*.JPC;*.J2C", ioJ2K},
      {"*.PCX", ioPCX},
      {"*.DCX", ioDCX},
      {"*.GIF", ioGIF},
      {"*.TIF;*.TIFF;*.FAX;*.G3F;*.G3N", ioTIFF},
      {"*.PNG", ioPNG},
      {"*.BMP;*.DIB;*.RLE", ioBMP},
      {"*.TGA;*.TARGA;*.VDA;*.ICB;*.VST;*.WIN", ioTGA},
      {"*.PXM;*.PBM;*.PGM;*.PPM", ioPXM},
      {"*.ICO", ioICO},
      {"*.WBMP", ioWBMP},
  }};
  static constexpr std::array<ExtensionList, 13> kSecond{{
      {"*.PSD;*.PSB", ioPSD},
      {"*.WDP;*.JXR;*.HDP", ioHDP},
      {"*.DDS", ioDDS},
      {"*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS", ioHEIF},
      {"*.WEBP", ioWEBP},
      {"*.DCM;*.DIC;*.DICOM;*.V2", ioDICOM},
      {"*.ALL", ioALL},
      {"*.VXN;*.VARNEXA;*.LYR", ioVXN},
      {"*.CUR", ioCUR},
      {"*.EMF", ioEMF},
      {"*.WMF", ioWMF},
      {"*.VXV", ioVXV},
      {"*.SVG", ioSVG},
  }};
  constexpr const char* kPDF = "*.PDF;*.PDFA;*.EPDF";
  constexpr const char* kCameraRaw =
      "*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F;*.ORF;*.SRF;*.MRW;*.DCR;*.BAY;*.PEF;*.SR2;*.ARW;*.KDC;*.MEF;"
      "*.3FR;*.K25;*.ERF;*.CAM;*.CS1;*.DC2;*.DCS;*.FFF;*.MDC;*.MOS;*.NRW;*.PTX;*.PXN;*.RDC;*.RW2;*.RWL;*.IIQ;*.SRW";

  if (VXExtensionInList(ext, VXGetGlobalSettings()->WICFileTypes())) return ioOtherWIC;
  for (const ExtensionList& list : kFirst)
    if (VXExtensionInList(ext, list.Extensions)) return list.FileType;
  if (VXExtensionInList(ext, "*.PS;*.EPS")) return ioPS;
  if (VXExtensionInList(ext, kPDF)) {
    if (VXFormatInfoOfType(ioPDF) != nullptr) return ioPDF;
    if (VXFormatInfoOfType(kVarnexaIoSavePluginPDF) != nullptr) return kVarnexaIoSavePluginPDF;
  }
  for (const ExtensionList& list : kSecond)
    if (VXExtensionInList(ext, list.Extensions)) return list.FileType;
  if (VXExtensionInList(ext, kCameraRaw)) return ioRAW;
  if (IncludeAVI && VXExtensionInList(ext, "*.AVI")) return ioAVI;
  if (UseRegistry) {
    if (const TVXFileFormatInfo* info = VXFormatInfoOfExtension(ext); info != nullptr) return info->FileType;
  }
  return ioNone;
}

namespace {

// The documents the front end writes itself, through the document writers
// and the SVG writer the formats install.
struct DocumentSaver {
  int32_t FileType;
  void (TVarnexaIO::*ToFile)(const std::string&);
  void (TVarnexaIO::*ToStream)(TStream*);
};

const DocumentSaver* documentSaver(int32_t FileType) {
  static constexpr DocumentSaver kSavers[] = {
      {ioPDF, &TVarnexaIO::SaveToFilePDF, &TVarnexaIO::SaveToStreamPDF},
      {ioPS, &TVarnexaIO::SaveToFilePS, &TVarnexaIO::SaveToStreamPS},
      {ioVXN, &TVarnexaIO::SaveToFileVXN, &TVarnexaIO::SaveToStreamVXN},
      {ioSVG, &TVarnexaIO::SaveToFileSVG, &TVarnexaIO::SaveToStreamSVG},
  };
  for (const DocumentSaver& saver : kSavers)
    if (saver.FileType == FileType) return &saver;
  return nullptr;
}

// A built-in format this build writes through its registered codec (and
// reports as not available without one); plug-in formats and formats the
// pack cannot write go through the registry's routines. The vector formats
// are the vector viewer's objects: its files are written by the viewer
// itself (SaveToFile), and there is nothing of them to write without one.
bool savesThroughCodec(int32_t FileType) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  if (info == nullptr || !info->InternalFormat || info->WriteFunction == nullptr) return false;
  return FileType != ioVXV && FileType != ioALL;
}

}  // namespace

// ---- files ----------------------------------------------------------------------------------------------

void TVarnexaIO::Impl::commitSave(TSaveFileStream& File) {
  try {
    File.Commit();
  } catch (...) {
    failWithoutWork();
    throw;
  }
}

void TVarnexaIO::SaveToFile(const std::string& FileName, int32_t ImageFormat) {
  if (FileName.empty()) return;
  if (ImageFormat <= 0) {
    ImageFormat = VXFileTypeFromExtension(FileName, false, true);
    if (ImageFormat == ioNone) ImageFormat = Params()->FileType;
    if (ImageFormat == ioNone) ImageFormat = ioJPEG;
  }
  if (!needsNoImage(ImageFormat)) CheckHasBitmap();
  if (const DocumentSaver* document = documentSaver(ImageFormat)) return (this->*document->ToFile)(FileName);
  if ((ImageFormat == ioVXV || ImageFormat == ioALL) && fImpl->image.view != nullptr)
    return fImpl->saveVectorFile(FileName, ImageFormat);
  if (savesThroughCodec(ImageFormat)) return fImpl->saveFile(FileName, ImageFormat);
  fImpl->saveFileThroughRegistry(FileName, ImageFormat);
}

void TVarnexaIO::Impl::saveFileThroughRegistry(const std::string& FileName, int32_t ImageFormat) {
  const TVXFileFormatInfo* info = ImageFormat > 0
                                      ? VXFormatInfoOfType(ImageFormat)
                                      : VXFormatInfoOfExtension(VXExtractFileExtLower(FileName, true));
  if (info == nullptr || !hasRealWriter(*info)) {
    failWithoutWork();
    return;
  }
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveFileFT(
        owner, [this](const std::string& Name, int32_t Type) { owner->SaveToFile(Name, Type); }, FileName, ImageFormat);
    return;
  }
  try {
    failWithoutWork();
    TProgressRec progress = owner->MakeProgress();
    if (owner->MakeConsistentBitmap({})) {
      if (VXGetGlobalSettings()->AutoSetBitDepth) owner->ApplyAutoBitDepth(info->FileType);
      const TVXPixelFormat format = image.vxBitmap->PixelFormat();
      if (format != vx24RGB && format != vx1g && !image.vxBitmap->SetPixelFormat(vx24RGB)) {
        failWithoutWork();
      } else {
        TSaveFileStream file(FileName);
        owner->SetAborting(false);
        TIOParams* params = owner->Params();
        params->FileName = FileName;
        params->FileType = info->FileType;
        info->WriteFunction(file, *image.vxBitmap, *params, progress);
        // A routine that gave up keeps the file that was there.
        if (!work.aborting) commitSave(file);
        params = owner->Params();
        params->FileName = FileName;
        params->FileType = info->FileType;
      }
    }
  } catch (...) {
    owner->DoFinishWork();
    throw;
  }
  owner->DoFinishWork();
}

// ---- streams ------------------------------------------------------------------------------------------

void TVarnexaIO::SaveToStream(TStream* Stream, int32_t FileType) {
  if (FileType == ioNone) FileType = Params()->FileType;
  if (FileType == ioNone) FileType = ioJPEG;
  if (!needsNoImage(FileType)) CheckHasBitmap();
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return;
  }
  if (const DocumentSaver* document = documentSaver(FileType)) return (this->*document->ToStream)(Stream);
  if (savesThroughCodec(FileType)) return fImpl->saveStream(Stream, FileType);
  fImpl->saveStreamThroughRegistry(Stream, FileType);
}

void TVarnexaIO::Impl::saveStreamThroughRegistry(TStream* Stream, int32_t FileType) {
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveStreamFT(
        owner, [this](TStream* Target, int32_t Type) { owner->SaveToStream(Target, Type); }, Stream, FileType);
    return;
  }
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  if (info == nullptr || !hasRealWriter(*info)) {
    failWithoutWork();
    return;
  }
  try {
    owner->SetAborting(false);
    TProgressRec progress = owner->MakeProgress();
    if (owner->MakeConsistentBitmap({})) {
      const TVXPixelFormat format = image.vxBitmap->PixelFormat();
      if (format != vx24RGB && format != vx1g && !image.vxBitmap->SetPixelFormat(vx24RGB)) {
        failWithoutWork();
      } else {
        TIOParams* params = owner->Params();
        params->FileType = info->FileType;
        info->WriteFunction(*Stream, *image.vxBitmap, *params, progress);
      }
    }
  } catch (...) {
    owner->DoFinishWork();
    throw;
  }
  owner->DoFinishWork();
}

// ---- text -------------------------------------------------------------------------------------------------

namespace {

void writeLine(TStream& Stream, const std::string& Line) {
  Stream.WriteBuffer(Line.data(), static_cast<int64_t>(Line.size()));
  Stream.WriteBuffer("\r\n", 2);
}

std::string hexByte(uint8_t Value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[Value >> 4], kDigits[Value & 0x0F]};
}

// The saved bytes as a Pascal constant: a size and a byte array.
void writePascal(TStream& Stream, const std::string& Name, const std::vector<uint8_t>& Bytes) {
  const std::string sizeName = Name + "_Size";
  const size_t size = Bytes.size();
  writeLine(Stream, "const");
  writeLine(Stream, "  " + sizeName + " = " + std::to_string(size) + ";");
  writeLine(Stream, "  " + Name + " : array [0.." + sizeName + " - 1] of byte = (");
  std::string buffer;
  for (size_t i = 0; i + 1 < size; ++i) {
    buffer += "$" + hexByte(Bytes[i]) + ",";
    if (buffer.size() > 70) {
      writeLine(Stream, "    " + buffer);
      buffer.clear();
    }
  }
  writeLine(Stream, "    " + buffer + "$" + hexByte(Bytes[size - 1]) + ");");
}

// The saved bytes as a size line and a list of hexadecimal values.
void writeHex(TStream& Stream, const std::vector<uint8_t>& Bytes) {
  const size_t size = Bytes.size();
  writeLine(Stream, "\\\\ Size=" + std::to_string(size));
  std::string buffer;
  for (size_t i = 0; i + 1 < size; ++i) {
    buffer += "0x" + hexByte(Bytes[i]) + ",";
    if (buffer.size() > 70) {
      writeLine(Stream, buffer);
      buffer.clear();
    }
  }
  writeLine(Stream, buffer + "0x" + hexByte(Bytes[size - 1]));
}

}  // namespace

void TVarnexaIO::SaveToText(TStream* Stream, int32_t ImageFormat, TVXTextFormat TextFormat) {
  Impl::Attachment& image = fImpl->image;
  CheckHasBitmap();
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    return;
  }
  if (TextFormat == vxtfASCIIArt) {
    if (!MakeConsistentBitmap({vx24RGB})) return;
    static constexpr char kShades[] = "W@#*+:.,  ";
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    const int32_t width = image.vxBitmap->Width();
    const int32_t height = image.vxBitmap->Height();
    std::string line;
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = static_cast<const uint8_t*>(image.vxBitmap->ScanLine(y));
      line.assign(static_cast<size_t>(width), ' ');
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* px = row + static_cast<ptrdiff_t>(x) * 3;
        // Rows keep blue, green, red.
        const int32_t gray = (px[2] * settings->RedToGrayCoef + px[1] * settings->GreenToGrayCoef +
                              px[0] * settings->BlueToGrayCoef) /
                             100;
        int32_t index = static_cast<int32_t>(gray / 255.0 * 9);
        if (index < 0) index = 0;
        if (index > 9) index = 9;
        line[static_cast<size_t>(x)] = kShades[index];
      }
      writeLine(*Stream, line);
    }
    return;
  }
  if (TextFormat != vxtfPascal && TextFormat != vxtfHex && TextFormat != vxtfBase64) return;

  TMemoryStream saved;
  SaveToStream(&saved, ImageFormat);
  saved.SetPosition(0);
  if (TextFormat == vxtfBase64) {
    VXBase64EncodeStream(&saved, Stream, 76);
    return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(saved.Size()));
  if (!bytes.empty()) saved.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // A save that produced nothing has no last byte to close the text with.
  if (bytes.empty()) return;
  if (TextFormat == vxtfPascal) {
    std::string name = Params()->FileName;
    if (const size_t dot = name.find('.'); dot != std::string::npos) name[dot] = '_';
    writePascal(*Stream, name, bytes);
  } else {
    writeHex(*Stream, bytes);
  }
}

void TVarnexaIO::SaveToText(const std::string& FileName, int32_t ImageFormat, TVXTextFormat TextFormat) {
  CheckHasBitmap();
  TSaveFileStream file(FileName);
  Params()->FileName = FileName;
  SaveToText(&file, ImageFormat, TextFormat);
  // The encoded forms run a save first, which tells by Aborting whether it
  // failed; the old file then stays. ASCII art fails only by raising.
  const bool encodesASave = TextFormat == vxtfPascal || TextFormat == vxtfHex || TextFormat == vxtfBase64;
  if (encodesASave && fImpl->work.aborting) return;
  fImpl->commitSave(file);
}

}  // namespace varnexa
