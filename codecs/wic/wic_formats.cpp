#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QImageIOPlugin>
#include <QImage>
#include <QImageReader>
#include <QHash>
#include <QList>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPluginLoader>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "codecs/wic/wic_p.h"
#include "foundation/image_limits.h"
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
    restart();
  }

  bool accepted() { return !fFormat.isEmpty() && fReader->canRead(); }

  int32_t frameCount() override {
    const int n = fReader->imageCount();
    return n > 0 ? n : 1;
  }

  QSize frameSize(int32_t Index) override {
    if (!seek(Index)) return {};
    return fReader->size();
  }

  bool read(int32_t Index, TIOParams* /*Params*/, QImage& Out, std::string& Why) override {
    if (!seek(Index)) {
      Why = "there is no frame " + std::to_string(Index);
      return false;
    }
    if (!fReader->read(&Out)) {
      Why = fReader->errorString().toStdString();
      return false;
    }
    ++fNext;
    return true;
  }

  int32_t fileType() const override { return fileTypeOfFormat(fFormat); }
  std::string name() const override { return "Qt " + fFormat.toStdString() + " image plugin"; }
  std::string author() const override { return "The Qt Company"; }
  std::string version() const override { return qVersion(); }

private:
  // A reader at the first frame.
  void restart() {
    fReader.reset();
    fBuffer.seek(0);
    fReader = std::make_unique<QImageReader>();
    fReader->setDevice(&fBuffer);
    fReader->setFormat(fFormat);
    fReader->setAutoTransform(false);
    fNext = 0;
  }

  // Puts the reader before frame Index. Some plugins cannot jump (the
  // animated WebP and GIF readers): they go from the first frame to the
  // next, so the frames before Index are read and passed over, each as
  // large as the pack allows an image to be; an earlier frame starts a new
  // reader.
  bool seek(int32_t Index) {
    if (Index < 0) return false;
    if (Index == fNext) return true;
    if (Index < fNext) restart();
    if (Index == fNext) return true;
    if (fReader->jumpToImage(Index)) {
      fNext = Index;
      return true;
    }
    QImage passed;
    while (fNext < Index) {
      const QSize size = fReader->size();
      if (size.isValid() && int64_t{size.width()} * size.height() > kMaxImagePixels) return false;
      if (!fReader->read(&passed)) return false;
      ++fNext;
    }
    return true;
  }

  QByteArray fData;
  QBuffer fBuffer;
  QByteArray fFormat;
  std::unique_ptr<QImageReader> fReader;
  // The frame the reader reads next.
  int32_t fNext = 0;
};

// The image plug-ins found where Qt's plug-in loader looks (the static
// plug-ins and the "imageformats" folder under every library path), by the
// formats their metadata names, read without loading any of them. Found
// again when the library paths change. A format two plug-ins name lists
// both, in the loader's order.
struct DeclaredPlugin {
  QString file;           // empty for a static plug-in
  qsizetype staticIndex;  // its place in QPluginLoader::staticPlugins()
  QString className;      // the plug-in's class, which tells Qt's own
};

QHash<QByteArray, QList<DeclaredPlugin>> declaredPlugins() {
  static QMutex mutex;
  static QStringList scannedPaths;
  static QHash<QByteArray, QList<DeclaredPlugin>> plugins;
  static bool scanned = false;
  const QStringList paths = QCoreApplication::libraryPaths();
  QMutexLocker lock(&mutex);
  if (scanned && paths == scannedPaths) return plugins;
  plugins.clear();
  const auto take = [](const QJsonObject& MetaData, DeclaredPlugin Plugin) {
    if (!MetaData.value(QLatin1String("IID")).toString().startsWith(QLatin1String(QImageIOHandlerFactoryInterface_iid)))
      return;
    Plugin.className = MetaData.value(QLatin1String("className")).toString();
    const QJsonArray keys = MetaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const QJsonValue& key : keys) plugins[key.toString().toLower().toLatin1()].append(Plugin);
  };
  const QList<QStaticPlugin> statics = QPluginLoader::staticPlugins();
  for (qsizetype i = 0; i < statics.size(); ++i) take(statics[i].metaData(), DeclaredPlugin{QString(), i, QString()});
  for (const QString& path : paths) {
    QDirIterator files(path + QLatin1String("/imageformats"), QDir::Files);
    while (files.hasNext()) {
      const QString file = files.next();
      take(QPluginLoader(file).metaData(), DeclaredPlugin{file, -1, QString()});
    }
  }
  scannedPaths = paths;
  scanned = true;
  return plugins;
}

// Qt's own readers, each of which also writes what it reads.
constexpr const char* kBuiltInFormats[] = {"png", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"};

// What Qt's own image plug-ins (by their class) do with the formats they
// name, so that asking about them loads nothing.
struct KnownPluginFormat {
  const char* plugin;
  const char* format;
  bool writes;
};
constexpr KnownPluginFormat kQtPluginFormats[] = {
    {"QJpegPlugin", "jpeg", true}, {"QJpegPlugin", "jpg", true}, {"QGifPlugin", "gif", false},
    {"QICOPlugin", "ico", true},   {"QICOPlugin", "cur", true},  {"QTiffPlugin", "tiff", true},
    {"QTiffPlugin", "tif", true},  {"QWebpPlugin", "webp", true}, {"QWbmpPlugin", "wbmp", true},
    {"QICNSPlugin", "icns", true}, {"QTgaPlugin", "tga", false}, {"QMngPlugin", "mng", false},
    {"QSvgPlugin", "svg", false},  {"QSvgPlugin", "svgz", false}};

// What the table says of Plugin and Format; nothing when the plug-in is not
// Qt's own or the format is not one of its rows.
std::optional<bool> knownWrites(const DeclaredPlugin& Plugin, const QByteArray& Format) {
  for (const KnownPluginFormat& known : kQtPluginFormats)
    if (Plugin.className == QLatin1String(known.plugin) && Format == known.format) return known.writes;
  return std::nullopt;
}

bool isBuiltIn(const QByteArray& Format) {
  for (const char* format : kBuiltInFormats)
    if (Format == format) return true;
  return false;
}

// Whether a plug-in that names Format can read it (Write false) or write it:
// Qt's own plug-ins from the table, others by loading only that plug-in and
// asking it. A plug-in that does not load answers no; the next that names
// the format is asked.
bool pluginCan(const QByteArray& Format, bool Write) {
  const QList<DeclaredPlugin> plugins = declaredPlugins().value(Format);
  const QImageIOPlugin::Capability wanted = Write ? QImageIOPlugin::CanWrite : QImageIOPlugin::CanRead;
  for (const DeclaredPlugin& plugin : plugins) {
    if (const std::optional<bool> writes = knownWrites(plugin, Format)) {
      if (!Write || *writes) return true;
      continue;
    }
    QObject* instance = nullptr;
    if (!plugin.file.isEmpty()) {
      instance = QPluginLoader(plugin.file).instance();
    } else {
      const QList<QStaticPlugin> statics = QPluginLoader::staticPlugins();
      if (plugin.staticIndex >= 0 && plugin.staticIndex < statics.size()) instance = statics[plugin.staticIndex].instance();
    }
    auto* io = qobject_cast<QImageIOPlugin*>(instance);
    if (io != nullptr && (io->capabilities(nullptr, Format) & wanted)) return true;
  }
  return false;
}

}  // namespace

// The lists hold the names in lower case.
bool canDecodeFormat(const QByteArray& Format) {
  if (Format.isEmpty() || Format != Format.toLower()) return false;
  return isBuiltIn(Format) || pluginCan(Format, false);
}

bool canEncodeFormat(const QByteArray& Format) {
  if (Format.isEmpty() || Format != Format.toLower()) return false;
  return isBuiltIn(Format) || pluginCan(Format, true);
}

bool anyDecoderInstalled() {
  // Qt's own readers live in its GUI library unless it was built without
  // them; a one-pixel bitmap of the simplest kind tells.
  static const char kOnePixel[] = "P1\n1 1\n0\n";
  QBuffer buffer;
  buffer.setData(kOnePixel, int(sizeof kOnePixel - 1));
  buffer.open(QIODevice::ReadOnly);
  // Held to the format named: the content is shown to no plug-in.
  QImageReader reader(&buffer, "pbm");
  reader.setAutoDetectImageFormat(false);
  return !reader.read().isNull();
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
