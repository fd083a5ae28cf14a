// The clipboard over QClipboard, with a process-local store as fallback.

#include "platform/gui/clipboard.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace varnexa {

namespace {

// Holds clipboard contents as byte blocks keyed by format number and exchanges them with Qt's
// clipboard as MIME data, or with a process-wide map when there is no GUI application. Writes
// collect in fStaged from the outermost Open to its Close, where commit replaces the whole
// contents at once. Reads inside that span see the staged data once something was set or cleared,
// and the current clipboard otherwise. mimeDataOf translates on the way out; HasFormat, Formats
// and GetData translate back, so a change to the mapping in mimeOf has to be matched in all of
// them.
constexpr uint32_t kFirstNamedFormat = 0xC000;
constexpr uint32_t kLastNamedFormat = 0xFFFF;
const char* const kMimePrefix = "application/x-varnexa-";

std::string lowerAscii(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Two views of the same registrations, both guarded by lock. Entries are only appended, so an id
// stays good for the life of the process: the third name has index 2 and id 0xC002.
struct FormatNames {
  std::mutex lock;
  std::vector<std::string> names;                  // index = id - 0xC000
  std::unordered_map<std::string, uint32_t> byKey;  // lower-case name
};

FormatNames& formatNames() {
  // Allocated once and not deleted, so it remains usable by code that runs during static
  // destruction.
  static auto* n = new FormatNames;
  return *n;
}

using Store = std::map<uint32_t, std::vector<uint8_t>>;

// The clipboard of a process without a GUI application.
Store& localStore() {
  static auto* s = new Store;
  return *s;
}

QClipboard* desktopClipboard() {
  // The cast gives null both without an application object and with a plain QCoreApplication,
  // which has no clipboard.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                       : nullptr;
}

QString mimeOf(uint32_t format) {
  switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return QStringLiteral("text/plain");
    case CF_DIB: return QStringLiteral("image/bmp");
    default: break;
  }
  // Named formats carry their name, because the number is assigned per process and would mean
  // nothing elsewhere. A format without a name falls back to its number: 400 becomes
  // application/x-varnexa-cf-400, which Formats parses back.
  const std::string name = GetClipboardFormatName(format);
  if (name.empty()) return QString::fromLatin1(kMimePrefix) + "cf-" + QString::number(format);
  if (lowerAscii(name) == "png") return QStringLiteral("image/png");
  return QString::fromLatin1(kMimePrefix) + QString::fromStdString(name);
}

uint32_t readLE32(const std::vector<uint8_t>& b, size_t at) {
  // Zero for a read past the end lets callers look at header fields of a block that is cut short.
  if (at + 4 > b.size()) return 0;
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}

void appendLE32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A packed DIB becomes a BMP file by the 14-byte file header in front.
QByteArray bmpFileFromDib(const std::vector<uint8_t>& dib) {
  // A block too short for a 40-byte header keeps this value, which places the pixel data at the
  // end of the file.
  uint64_t offset = 14 + uint64_t(dib.size());
  if (dib.size() >= 40) {
    const uint32_t headerSize = readLE32(dib, 0);
    const uint32_t bitCount = readLE32(dib, 12) & 0xFFFF;
    const uint32_t compression = readLE32(dib, 16);
    const uint32_t used = readLE32(dib, 32);
    uint64_t colors = bitCount <= 8 ? (used ? used : (1u << bitCount)) : used;
    if (colors > 256) colors = 256;
    // With the 40-byte header, compression 3 puts three 4-byte colour masks after the header;
    // longer headers contain the masks themselves.
    uint64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    // The sum is made in 64 bits, so a huge header size cannot wrap, and the minimum keeps the
    // offset from pointing past the end of the file.
    offset = std::min<uint64_t>(14 + uint64_t(headerSize) + masks + colors * 4, 14 + dib.size());
  }
  QByteArray file;
  file.append("BM");
  appendLE32(file, uint32_t(std::min<uint64_t>(14 + uint64_t(dib.size()), 0xFFFFFFFFu)));
  appendLE32(file, 0);
  appendLE32(file, uint32_t(offset));
  file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
  return file;
}

std::vector<uint8_t> dibFromBmpFile(const QByteArray& file) {
  if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') return {};
  return std::vector<uint8_t>(file.begin() + 14, file.end());
}

std::vector<uint8_t> bytesOf(const QByteArray& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

QString textFromBytes(uint32_t format, const std::vector<uint8_t>& bytes) {
  if (format == CF_UNICODETEXT) {
    // Halving the size drops an odd last byte: 7 bytes give 3 code units.
    std::u16string s(bytes.size() / 2, u'\0');
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return QString::fromStdU16String(s);
  }
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(n));
}

std::vector<uint8_t> bytesFromText(uint32_t format, const QString& text) {
  if (format == CF_UNICODETEXT) {
    // The extra zero unit is the terminator. The text "ab" takes 6 bytes here and 3 as CF_TEXT.
    std::vector<uint8_t> out(size_t(text.size() + 1) * 2, 0);
    std::memcpy(out.data(), text.utf16(), size_t(text.size()) * 2);
    return out;
  }
  std::vector<uint8_t> out = bytesOf(text.toUtf8());
  out.push_back(0);
  return out;
}

const char* const kGnomeCopiedFiles = "x-special/gnome-copied-files";
const char* const kDropEffectName = "Preferred DropEffect";
constexpr uint32_t kDropEffectMove = 2;

// The local files among the clipboard's URLs: from the GNOME file list when
// it is there (it also says whether the files were cut), else from
// text/uri-list.
std::vector<std::string> localFilesOf(const QMimeData& md) {
  QList<QUrl> urls;
  if (md.hasFormat(kGnomeCopiedFiles)) {
    const QList<QByteArray> lines = md.data(kGnomeCopiedFiles).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty()) urls.push_back(QUrl::fromEncoded(lines[i].trimmed()));
  } else {
    urls = md.urls();
  }
  std::vector<std::string> names;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
  return names;
}

bool gnomeListIsCut(const QMimeData& md) {
  return md.hasFormat(kGnomeCopiedFiles) && md.data(kGnomeCopiedFiles).split('\n').value(0).trimmed() == "cut";
}

QMimeData* mimeDataOf(const Store& store) {
  // The caller gets ownership; commit passes it on to QClipboard::setMimeData, which takes it
  // over.
  auto* md = new QMimeData;
  const uint32_t dropEffect = RegisterClipboardFormat(kDropEffectName);
  const auto files = store.find(CF_HDROP);
  if (files != store.end()) {
    // A file list goes out as the desktop's formats: text/uri-list and the
    // GNOME list, whose first line carries the cut mark of the drop effect.
    QList<QUrl> urls;
    QByteArray gnome;
    const auto effect = store.find(dropEffect);
    gnome += effect != store.end() && readLE32(effect->second, 0) == kDropEffectMove ? "cut" : "copy";
    for (const std::string& name : detail::dropFilesNames(files->second)) {
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(name)));
      gnome += '\n' + urls.back().toEncoded();
    }
    md->setUrls(urls);
    md->setData(kGnomeCopiedFiles, gnome);
  }
  for (const auto& [format, bytes] : store) {
    // With files present, the drop effect has already gone out as the first line of the GNOME
    // list. Without them it is published under its own MIME type like other named formats.
    if (format == CF_HDROP || (format == dropEffect && files != store.end())) continue;
    // Both text formats write the same text/plain entry. The map runs in ascending order of id, so
    // when both are stored CF_UNICODETEXT (13) comes after CF_TEXT (1) and its text remains.
    if (format == CF_TEXT || format == CF_UNICODETEXT)
      md->setText(textFromBytes(format, bytes));
    else if (format == CF_DIB)
      md->setData(mimeOf(format), bmpFileFromDib(bytes));
    else
      md->setData(mimeOf(format),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  }
  return md;
}

}  // namespace

uint32_t RegisterClipboardFormat(const std::string& Name) {
  if (Name.empty()) return 0;
  FormatNames& n = formatNames();
  std::lock_guard<std::mutex> g(n.lock);
  // Lookup ignores ASCII case but the first spelling is kept: registering "PNG" and then "png"
  // returns one id, whose name stays "PNG".
  const std::string key = lowerAscii(Name);
  auto it = n.byKey.find(key);
  if (it != n.byKey.end()) return it->second;
  // The range has 0x4000 ids. With 0x3FFF names present one more fits and gets 0xFFFF; after that
  // new names get 0, while known ones are still found above.
  if (n.names.size() > kLastNamedFormat - kFirstNamedFormat) return 0;
  const uint32_t id = kFirstNamedFormat + uint32_t(n.names.size());
  n.names.push_back(Name);
  n.byKey.emplace(key, id);
  return id;
}

std::string GetClipboardFormatName(uint32_t Format) {
  if (Format < kFirstNamedFormat) return {};
  FormatNames& n = formatNames();
  std::lock_guard<std::mutex> g(n.lock);
  const size_t index = Format - kFirstNamedFormat;
  // An id not registered yet, or one above 0xFFFF, falls outside the table and gives an empty
  // name.
  return index < n.names.size() ? n.names[index] : std::string();
}

struct TClipboard::Staged {
  Store data;
};

TClipboard::TClipboard() : fStaged(std::make_unique<Staged>()) {}
TClipboard::~TClipboard() = default;

void TClipboard::Open() {
  // Only the outermost Open resets the staging area; a nested one continues with what is already
  // collected.
  if (fOpenCount++ == 0) {
    fStaged->data.clear();
    fCleared = false;
  }
}

void TClipboard::Close() {
  if (fOpenCount == 0) return;
  // An Open and Close with only reads between them leaves the clipboard as it was. A Close without
  // an Open is ignored above.
  if (--fOpenCount == 0 && (fCleared || !fStaged->data.empty())) commit();
}

void TClipboard::commit() {
  if (QClipboard* c = desktopClipboard()) {
    // Close commits an empty staging area only after Clear, so here it means that the clipboard is
    // to be emptied.
    if (fStaged->data.empty())
      c->clear();
    else
      c->setMimeData(mimeDataOf(fStaged->data));
  } else {
    localStore() = fStaged->data;
  }
  fStaged->data.clear();
  fCleared = false;
}

void TClipboard::Clear() {
  // The Open and Close pair makes a call on its own take effect at once. Inside an outer Open it
  // only discards what was staged, and later SetData calls add to the emptied contents.
  Open();
  fStaged->data.clear();
  fCleared = true;
  Close();
}

void TClipboard::SetData(uint32_t Format, const std::vector<uint8_t>& Data) {
  if (Format == 0) return;
  // Called outside an Open, this commits at once and the one format becomes the entire contents.
  // To offer several formats together, the caller opens the clipboard around all the SetData
  // calls.
  Open();
  fStaged->data[Format] = Data;
  Close();
}

bool TClipboard::HasFormat(uint32_t Format) const {
  // fCleared makes an empty staging area count: after Clear inside an Open, no format is reported,
  // although the desktop still has its old contents until Close.
  if (IsOpen() && (fCleared || !fStaged->data.empty())) return fStaged->data.count(Format) > 0;
  QClipboard* c = desktopClipboard();
  if (!c) return localStore().count(Format) > 0;
  const QMimeData* md = c->mimeData();
  if (!md) return false;
  switch (Format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return md->hasText();
    // An image offered in another encoding counts as well, because GetData converts it to BMP.
    case CF_DIB: return md->hasFormat(mimeOf(CF_DIB)) || md->hasImage();
    case CF_HDROP: return !localFilesOf(*md).empty();
    default:
      if (Format == RegisterClipboardFormat(kDropEffectName) && md->hasFormat(kGnomeCopiedFiles)) return true;
      return md->hasFormat(mimeOf(Format));
  }
}

std::vector<uint32_t> TClipboard::Formats() const {
  std::vector<uint32_t> out;
  if (IsOpen() && (fCleared || !fStaged->data.empty())) {
    for (const auto& entry : fStaged->data) out.push_back(entry.first);
    return out;
  }
  QClipboard* c = desktopClipboard();
  if (!c) {
    for (const auto& entry : localStore()) out.push_back(entry.first);
    return out;
  }
  const QMimeData* md = c->mimeData();
  if (!md) return out;
  if (md->hasText()) {
    out.push_back(CF_TEXT);
    out.push_back(CF_UNICODETEXT);
  }
  // The conditions here have to match those in HasFormat, so that a listed format is also reported
  // as present.
  if (md->hasFormat(mimeOf(CF_DIB)) || md->hasImage()) out.push_back(CF_DIB);
  if (!localFilesOf(*md).empty()) out.push_back(CF_HDROP);
  if (md->hasFormat(kGnomeCopiedFiles)) out.push_back(RegisterClipboardFormat(kDropEffectName));
  const QString prefix = QString::fromLatin1(kMimePrefix);
  for (const QString& mime : md->formats()) {
    if (mime == QStringLiteral("image/png")) {
      out.push_back(RegisterClipboardFormat("PNG"));
    } else if (mime.startsWith(prefix + "cf-")) {
      bool ok = false;
      const uint32_t id = mime.mid(prefix.size() + 3).toUInt(&ok);
      // Numbers from 0xC000 up are refused, since such an id belongs to the process that
      // registered it and may stand for another name here.
      if (ok && id > 0 && id < kFirstNamedFormat) out.push_back(id);
    } else if (mime.startsWith(prefix)) {
      out.push_back(RegisterClipboardFormat(mime.mid(prefix.size()).toStdString()));
    }
  }
  std::sort(out.begin(), out.end());
  // The drop effect can be added twice, from the GNOME list and from its own MIME type. Sorting
  // first brings equal ids together, as unique removes only neighbours.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<uint8_t> TClipboard::GetData(uint32_t Format) const {
  // The staged data answers alone in this state; a format missing from it gives an empty result,
  // with no look at the desktop.
  if (IsOpen() && (fCleared || !fStaged->data.empty())) {
    auto it = fStaged->data.find(Format);
    return it == fStaged->data.end() ? std::vector<uint8_t>() : it->second;
  }
  QClipboard* c = desktopClipboard();
  if (!c) {
    auto it = localStore().find(Format);
    return it == localStore().end() ? std::vector<uint8_t>() : it->second;
  }
  const QMimeData* md = c->mimeData();
  if (!md) return {};
  switch (Format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
      // Text read from the desktop ends with a terminating NUL, as the
      // text formats define.
      return md->hasText() ? bytesFromText(Format, md->text()) : std::vector<uint8_t>();
    case CF_DIB: {
      if (md->hasFormat(mimeOf(CF_DIB))) return dibFromBmpFile(md->data(mimeOf(CF_DIB)));
      if (!md->hasImage()) return {};
      const QImage image = qvariant_cast<QImage>(md->imageData());
      QByteArray file;
      QBuffer buffer(&file);
      buffer.open(QIODevice::WriteOnly);
      if (image.isNull() || !image.save(&buffer, "BMP")) return {};
      // The BMP writer's output loses its 14-byte file header, which leaves the packed DIB that
      // the format calls for.
      return dibFromBmpFile(file);
    }
    case CF_HDROP: {
      const std::vector<std::string> names = localFilesOf(*md);
      return names.empty() ? std::vector<uint8_t>() : detail::dropFilesBlock(names);
    }
    default:
      if (Format == RegisterClipboardFormat(kDropEffectName) && md->hasFormat(kGnomeCopiedFiles)) {
        const uint32_t effect = gnomeListIsCut(*md) ? kDropEffectMove : 1;
        // The effect is a 32-bit little-endian value, so a cut reads as 2, 0, 0, 0 and a copy as
        // 1, 0, 0, 0.
        return {uint8_t(effect), 0, 0, 0};
      }
      return md->hasFormat(mimeOf(Format)) ? bytesOf(md->data(mimeOf(Format))) : std::vector<uint8_t>();
  }
}

std::string TClipboard::AsText() const {
  std::vector<uint8_t> bytes = GetData(CF_UNICODETEXT);
  if (!bytes.empty()) return textFromBytes(CF_UNICODETEXT, bytes).toStdString();
  // Reached when only CF_TEXT is stored, as after SetAsText inside an Open or in the local store.
  // From the desktop both formats come from the same text.
  bytes = GetData(CF_TEXT);
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}

void TClipboard::SetAsText(const std::string& Value) {
  std::vector<uint8_t> bytes(Value.begin(), Value.end());
  bytes.push_back(0);
  SetData(CF_TEXT, bytes);
}

namespace detail {

std::vector<uint8_t> dropFilesBlock(const std::vector<std::string>& Names) {
  // The 20-byte header starts with the offset of the names, and its last four bytes are a flag
  // that is nonzero for UTF-16 names. The single name "/a" gives 20 + 4 + 2 + 2 = 28 bytes:
  // header, two characters, their terminator and the closing empty name.
  std::vector<uint8_t> block(20, 0);
  block[0] = 20;
  std::fill(block.begin() + 16, block.begin() + 20, 0xFF);
  auto put = [&block](char16_t c) {
    block.push_back(uint8_t(c & 0xFF));
    block.push_back(uint8_t(c >> 8));
  };
  for (const std::string& name : Names) {
    for (const char16_t c : QString::fromStdString(name).toStdU16String()) put(c);
    put(0);
  }
  put(0);
  return block;
}

std::vector<std::string> dropFilesNames(const std::vector<uint8_t>& Block) {
  std::vector<std::string> names;
  const uint32_t offset = readLE32(Block, 0);
  // The offset comes from the block itself, so it must lie past the header and within the data
  // before it is used as an index.
  if (Block.size() < 20 || offset < 20 || offset > Block.size()) return names;
  const bool wide = readLE32(Block, 16) != 0;
  std::size_t at = offset;
  while (at < Block.size()) {
    std::u16string name;
    bool ended = false;
    if (wide) {
      // Needs two bytes per unit, so a lone last byte ends the loop with ended still false and the
      // unfinished name is dropped.
      for (; at + 1 < Block.size(); at += 2) {
        const char16_t c = char16_t(Block[at] | (Block[at + 1] << 8));
        if (c == 0) {
          ended = true;
          at += 2;
          break;
        }
        name.push_back(c);
      }
    } else {
      // Code page 1252 is Latin-1 but for the 0x80-0x9F range, which file
      // names do not use.
      for (; at < Block.size(); ++at) {
        if (Block[at] == 0) {
          ended = true;
          ++at;
          break;
        }
        name.push_back(char16_t(Block[at]));
      }
    }
    // The list's closing empty name, or a name the block cut short.
    if (name.empty() || !ended) break;
    names.push_back(QString::fromStdU16String(name).toStdString());
  }
  return names;
}

}  // namespace detail

TClipboard* Clipboard() {
  // One instance for the process, created at first use and not destroyed, so callers must not
  // delete it.
  static auto* clipboard = new TClipboard;
  return clipboard;
}

}  // namespace varnexa
