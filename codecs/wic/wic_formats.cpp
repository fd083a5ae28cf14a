#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>
#include <QSet>
#include <QStringList>

#include <array>
#include <utility>

#include "codecs/wic/wic_p.h"
#include "io/format_registry.h"

namespace varnexa::detail::wic {

namespace {

// The file types with a container of their own, and their plugin names.
constexpr std::array<std::pair<int32_t, const char*>, 11> kContainers{{
    {ioTIFF, "tiff"},
    {ioGIF, "gif"},
    {ioJPEG, "jpeg"},
    {ioBMP, "bmp"},
    {ioICO, "ico"},
    {ioCUR, "cur"},
    {ioPNG, "png"},
    {ioHDP, "jxr"},
    {ioDDS, "dds"},
    {ioHEIF, "heif"},
    {ioWEBP, "webp"},
}};

class QtDecoder : public Decoder {
public:
  // Format empty: whichever plugin recognises the content. A format is
  // only a hint to Qt's reader (it falls back to the content), so a named
  // format must have its plugin installed and recognise the content itself.
  QtDecoder(const QByteArray& Data, const QByteArray& Format) : fData(Data) {
    fBuffer.setData(fData);
    fBuffer.open(QIODevice::ReadOnly);
    fFormat = QImageReader::imageFormat(&fBuffer);
    if (!Format.isEmpty() && (Format != fFormat || !QImageReader::supportedImageFormats().contains(Format)))
      fFormat.clear();
    fReader.setDevice(&fBuffer);
    fReader.setFormat(fFormat);
    fReader.setAutoTransform(false);
  }

  bool accepted() { return !fFormat.isEmpty() && fReader.canRead(); }

  int32_t frameCount() override {
    const int n = fReader.imageCount();
    return n > 0 ? n : 1;
  }

  QSize frameSize(int32_t Index) override {
    if (Index != fReader.currentImageNumber() && !fReader.jumpToImage(Index)) return {};
    return fReader.size();
  }

  bool read(int32_t Index, TIOParams* /*Params*/, QImage& Out, std::string& Why) override {
    if (Index != fReader.currentImageNumber() && Index > 0 && !fReader.jumpToImage(Index)) {
      Why = "there is no frame " + std::to_string(Index);
      return false;
    }
    if (!fReader.read(&Out)) {
      Why = fReader.errorString().toStdString();
      return false;
    }
    return true;
  }

  int32_t fileType() const override { return fileTypeOfFormat(fFormat); }
  std::string name() const override { return "Qt " + fFormat.toStdString() + " image plugin"; }
  std::string author() const override { return "The Qt Company"; }
  std::string version() const override { return qVersion(); }

private:
  QByteArray fData;
  QBuffer fBuffer;
  QByteArray fFormat;
  QImageReader fReader;
};

// The formats the image plug-ins name in their metadata, found where Qt's
// plug-in loader looks (the static plug-ins and the "imageformats" folder
// under every library path), read without loading any of them. Found again
// when the library paths change.
QSet<QByteArray> declaredPluginFormats() {
  static QMutex mutex;
  static QStringList scannedPaths;
  static QSet<QByteArray> formats;
  static bool scanned = false;
  const QStringList paths = QCoreApplication::libraryPaths();
  QMutexLocker lock(&mutex);
  if (scanned && paths == scannedPaths) return formats;
  formats.clear();
  const auto take = [](const QJsonObject& MetaData) {
    if (!MetaData.value(QLatin1String("IID")).toString().startsWith(QLatin1String(QImageIOHandlerFactoryInterface_iid)))
      return;
    const QJsonArray keys = MetaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const QJsonValue& key : keys) formats.insert(key.toString().toLower().toLatin1());
  };
  for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) take(plugin.metaData());
  for (const QString& path : paths) {
    QDirIterator files(path + QLatin1String("/imageformats"), QDir::Files);
    while (files.hasNext()) take(QPluginLoader(files.next()).metaData());
  }
  scannedPaths = paths;
  scanned = true;
  return formats;
}

// Qt's own readers, which also write what they read.
constexpr const char* kBuiltInFormats[] = {"png", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"};

}  // namespace

// The lists hold the names in lower case.
bool canDecodeFormat(const QByteArray& Format) {
  if (Format.isEmpty() || Format != Format.toLower()) return false;
  // A reader held to one format loads only the plug-in that names it; it
  // has a handler exactly when a plug-in of that name reads or Qt reads the
  // format itself (the empty device only fails the content test after).
  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  QImageReader reader(&empty, Format);
  reader.setAutoDetectImageFormat(false);
  (void)reader.canRead();
  return reader.error() != QImageReader::UnsupportedFormatError;
}

bool canEncodeFormat(const QByteArray& Format) {
  if (Format.isEmpty() || Format != Format.toLower()) return false;
  const QByteArray& format = Format;
  if (declaredPluginFormats().contains(format)) {
    // A writer held to a format a plug-in names loads only that plug-in.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    return QImageWriter(&sink, format).canWrite();
  }
  // No plug-in names it: only Qt's own writers, each of a format Qt reads.
  return canDecodeFormat(format) && QImageWriter::supportedImageFormats().contains(format);
}

bool anyDecoderInstalled() {
  for (const char* format : kBuiltInFormats)
    if (canDecodeFormat(format)) return true;
  return !QImageReader::supportedImageFormats().isEmpty();
}

QByteArray formatOfFileType(int32_t FileType) {
  for (const auto& [type, format] : kContainers)
    if (type == FileType) return format;
  return {};
}

int32_t fileTypeOfFormat(const QByteArray& Format) {
  const QByteArray f = Format.toLower();
  if (f == "jpg") return ioJPEG;
  if (f == "tif") return ioTIFF;
  if (f == "heic") return ioHEIF;
  for (const auto& [type, format] : kContainers)
    if (f == format) return type;
  return ioOtherWIC;
}

std::unique_ptr<Decoder> openDecoder(const QByteArray& Data, int32_t FileType) {
  // Camera raw, like a type without a container, takes whichever decoder
  // accepts the content, LibRaw first (the TIFF plugin would read a raw
  // file's first directory, a preview).
  if (FileType == ioRAW) {
    if (auto raw = openRawDecoder(Data)) return raw;
  }
  const QByteArray format = formatOfFileType(FileType);
  auto qt = std::make_unique<QtDecoder>(Data, format);
  if (qt->accepted()) return qt;
  if (!format.isEmpty() || FileType == ioRAW) return nullptr;
  return openRawDecoder(Data);
}

}  // namespace varnexa::detail::wic
