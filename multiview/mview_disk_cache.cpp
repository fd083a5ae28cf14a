// The thumbnail disk cache: PNG files named by the MD5 of the source's file
// URI, with the source's state as PNG text, checked whole before use.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/hash_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "multiview/mview_caches.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// A thumbnail file larger than this is not one of ours.
constexpr int64_t kCchLargestThumbnailFile = int64_t{64} << 20;
constexpr std::string_view kCchPngSignature = "\x89PNG\r\n\x1a\n";
constexpr const char* kCchKeyUri = "Thumb::URI";
constexpr const char* kCchKeyMTime = "Thumb::MTime";
constexpr const char* kCchKeySize = "Thumb::Size";
constexpr const char* kCchKeyWidth = "Thumb::Image::Width";
constexpr const char* kCchKeyHeight = "Thumb::Image::Height";
// The desktop's key keeps whole seconds; a file rewritten within the same
// second with the same size is told apart by the nanoseconds.
constexpr const char* kCchKeyMTimeNSec = "X-Varnexa-MTime-NSec";

// What a cached thumbnail must still say of its source.
struct CchSourceState {
  std::string uri;
  int64_t mtime = 0;
  int64_t mtimeNSec = 0;
  int64_t size = 0;
};

// "file://" and the absolute path with every byte escaped (%XX) except the
// unreserved characters, the sub-delimiters, ':', '@' and '/', as the
// desktop's thumbnail names are made.
std::string cchFileUri(const std::string& AbsolutePath) {
  static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : AbsolutePath) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || kept.find(c) != kept.npos) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[b >> 4];
      uri += hex[b & 15];
    }
  }
  return uri;
}

// The state of FileName as the thumbnail records it; false when it is not a
// regular file that can be looked at.
bool cchSourceState(const std::string& FileName, CchSourceState& State) {
  if (FileName.empty()) return false;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(FileName, error).lexically_normal();
  struct stat info {};
  if (error || ::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  State.uri = cchFileUri(full.string());
  State.mtime = static_cast<int64_t>(info.st_mtim.tv_sec);
  State.mtimeNSec = static_cast<int64_t>(info.st_mtim.tv_nsec);
  State.size = static_cast<int64_t>(info.st_size);
  return true;
}

std::string cchUriDigest(const std::string& Uri) {
  TVXHashStream hash(CALG_MD5, false);
  hash.WriteBuffer(Uri.data(), static_cast<int64_t>(Uri.size()));
  return hash.GetHash();
}

std::string cchSizeFolder(int32_t Width, int32_t Height) {
  return std::to_string(Width) + "x" + std::to_string(Height);
}

std::string cchLower(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return Text;
}

// Whether FileName's extension is one of the list's.
bool cchExcluded(const std::string& FileName, const std::string& ExcludedTypes) {
  std::string ext = ExtractFileExt(FileName);
  if (ext.size() < 2) return false;
  ext = cchLower(ext.substr(1));
  size_t start = 0;
  while (start <= ExcludedTypes.size()) {
    size_t end = ExcludedTypes.find_first_of(",;", start);
    if (end == std::string::npos) end = ExcludedTypes.size();
    std::string item = ExcludedTypes.substr(start, end - start);
    const size_t first = item.find_first_not_of(" \t*.");
    const size_t last = item.find_last_not_of(" \t");
    if (first != std::string::npos && last != std::string::npos && last >= first &&
        cchLower(item.substr(first, last - first + 1)) == ext)
      return true;
    start = end + 1;
  }
  return false;
}

// ---- PNG structure ---------------------------------------------------------------------

uint32_t cchCrc32(const uint8_t* Data, size_t Size, uint32_t Crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  Crc = ~Crc;
  for (size_t i = 0; i < Size; ++i) Crc = table[(Crc ^ Data[i]) & 0xFF] ^ (Crc >> 8);
  return ~Crc;
}

uint32_t cchBigEndian32(const uint8_t* Bytes) {
  return (uint32_t{Bytes[0]} << 24) | (uint32_t{Bytes[1]} << 16) | (uint32_t{Bytes[2]} << 8) | Bytes[3];
}

// The tEXt entries of a PNG file held whole in Bytes, or false when the file
// is not a whole, undamaged PNG: the signature, IHDR first, every chunk
// inside the file with a matching checksum, and IEND last with nothing
// after it.
bool cchPngTexts(const std::string& Bytes, std::map<std::string, std::string>& Texts) {
  if (Bytes.size() < kCchPngSignature.size() || Bytes.compare(0, kCchPngSignature.size(), kCchPngSignature) != 0)
    return false;
  const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
  size_t at = kCchPngSignature.size();
  bool first = true;
  while (at < Bytes.size()) {
    if (Bytes.size() - at < 12) return false;
    const uint32_t length = cchBigEndian32(data + at);
    if (length > Bytes.size() - at - 12) return false;
    const std::string type = Bytes.substr(at + 4, 4);
    const uint8_t* body = data + at + 8;
    if (cchCrc32(data + at + 4, size_t{length} + 4) != cchBigEndian32(body + length)) return false;
    if (first && type != "IHDR") return false;
    first = false;
    at += size_t{length} + 12;
    if (type == "IEND") return at == Bytes.size();
    if (type == "tEXt") {
      const std::string_view text(reinterpret_cast<const char*>(body), length);
      const size_t zero = text.find('\0');
      if (zero != std::string_view::npos) Texts[std::string(text.substr(0, zero))] = std::string(text.substr(zero + 1));
    }
  }
  return false;
}

bool cchParseInt(const std::string& Text, int64_t& Value) {
  const char* end = Text.data() + Text.size();
  const auto [ptr, ec] = std::from_chars(Text.data(), end, Value);
  return ec == std::errc() && ptr == end && !Text.empty();
}

// ---- the container of thumbnails in other formats ----------------------------------------
//
// A thumbnail written in a format other than PNG has no text chunks to
// carry its checks, so it travels in a small container of its own,
// "<md5>.vxt", little-endian:
//   8 bytes "VXMTHUMB", version byte 1, int32 file type,
//   uint32 text count, per text uint32 key length, key, uint32 value length,
//   value, then uint64 image length and the image file's bytes, and last a
//   uint32 CRC-32 of everything before it. Nothing may follow.

constexpr std::string_view kCchContainerMark = "VXMTHUMB";
constexpr uint8_t kCchContainerVersion = 1;
constexpr uint32_t kCchMostTexts = 64;
constexpr uint32_t kCchLongestText = 65536;

void cchPut32(std::string& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out += char((Value >> (8 * i)) & 0xFF);
}

void cchPut64(std::string& Out, uint64_t Value) {
  for (int i = 0; i < 8; ++i) Out += char((Value >> (8 * i)) & 0xFF);
}

std::string cchContainer(int32_t FileType, const std::vector<std::pair<std::string, std::string>>& Texts,
                         const std::string& Image) {
  std::string out(kCchContainerMark);
  out += char(kCchContainerVersion);
  cchPut32(out, uint32_t(FileType));
  cchPut32(out, uint32_t(Texts.size()));
  for (const auto& [key, value] : Texts) {
    cchPut32(out, uint32_t(key.size()));
    out += key;
    cchPut32(out, uint32_t(value.size()));
    out += value;
  }
  cchPut64(out, uint64_t(Image.size()));
  out += Image;
  cchPut32(out, cchCrc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  return out;
}

// Reads a whole container held in Bytes: false when it is cut, damaged (its
// checksum), holds anything after its end or sizes beyond the limits.
bool cchReadContainer(const std::string& Bytes, int32_t& FileType, std::map<std::string, std::string>& Texts,
                      std::string& Image) {
  const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
  const size_t size = Bytes.size();
  if (size < kCchContainerMark.size() + 1 + 4 + 4 + 8 + 4) return false;
  if (Bytes.compare(0, kCchContainerMark.size(), kCchContainerMark) != 0) return false;
  const size_t body = size - 4;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= uint32_t(data[body + size_t(i)]) << (8 * i);
  if (cchCrc32(data, body) != stored) return false;
  size_t at = kCchContainerMark.size();
  auto get32 = [&](uint32_t& Value) {
    if (body - at < 4) return false;
    Value = 0;
    for (int i = 0; i < 4; ++i) Value |= uint32_t(data[at + size_t(i)]) << (8 * i);
    at += 4;
    return true;
  };
  auto getText = [&](std::string& Text) {
    uint32_t length = 0;
    if (!get32(length) || length > kCchLongestText || body - at < length) return false;
    Text.assign(Bytes, at, length);
    at += length;
    return true;
  };
  if (data[at++] != kCchContainerVersion) return false;
  uint32_t type = 0, count = 0;
  if (!get32(type) || !get32(count) || count > kCchMostTexts) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string key, value;
    if (!getText(key) || !getText(value)) return false;
    Texts[key] = value;
  }
  if (body - at < 8) return false;
  uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= uint64_t(data[at + size_t(i)]) << (8 * i);
  at += 8;
  if (length == 0 || length != body - at) return false;
  Image.assign(Bytes, at, size_t(length));
  FileType = int32_t(type);
  return true;
}

// The texts a thumbnail of State must carry, and the original size they
// give; false when any is missing or differs.
bool cchDescribesSource(const std::map<std::string, std::string>& Texts, const CchSourceState& State,
                        int32_t& OriginalWidth, int32_t& OriginalHeight) {
  auto text = [&](const char* Key) -> const std::string* {
    const auto it = Texts.find(Key);
    return it == Texts.end() ? nullptr : &it->second;
  };
  const std::string* uri = text(kCchKeyUri);
  int64_t mtime = 0, nsec = 0, size = 0, width = 0, height = 0;
  const std::string* mtimeText = text(kCchKeyMTime);
  const std::string* nsecText = text(kCchKeyMTimeNSec);
  const std::string* sizeText = text(kCchKeySize);
  const std::string* widthText = text(kCchKeyWidth);
  const std::string* heightText = text(kCchKeyHeight);
  if (!uri || *uri != State.uri || !mtimeText || !cchParseInt(*mtimeText, mtime) || mtime != State.mtime ||
      !sizeText || !cchParseInt(*sizeText, size) || size != State.size)
    return false;
  if (nsecText && (!cchParseInt(*nsecText, nsec) || nsec != State.mtimeNSec)) return false;
  if (!widthText || !heightText || !cchParseInt(*widthText, width) || !cchParseInt(*heightText, height) ||
      width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
    return false;
  OriginalWidth = static_cast<int32_t>(width);
  OriginalHeight = static_cast<int32_t>(height);
  return true;
}

// The whole of FileName, when it is a regular file of a thumbnail's size.
bool cchReadThumbnailFile(const std::string& FileName, std::string& Bytes) {
  try {
    TFileStream file(FileName, static_cast<uint16_t>(fmOpenRead | fmShareDenyNone));
    const int64_t size = file.Size();
    if (size <= 0 || size > kCchLargestThumbnailFile) return false;
    Bytes.assign(static_cast<size_t>(size), '\0');
    return file.Read(Bytes.data(), size) == size;
  } catch (const Exception&) {
    return false;
  }
}

// The folders of Folder's path that do not exist yet, made private to the
// user; false when the path cannot be a folder.
bool cchMakePrivateFolders(const std::filesystem::path& Folder) {
  std::filesystem::path path;
  for (const auto& part : Folder) {
    path /= part;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;
      continue;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool cchIsThumbnailName(const std::string& Name) {
  static const std::regex pattern("[0-9a-f]{32}\\.(png|vxt)");
  return std::regex_match(Name, pattern);
}

// The temporary name a save that was cut off left behind.
bool cchIsLeftoverName(const std::string& Name) {
  static const std::regex pattern("\\.[0-9a-f]{32}\\.(png|vxt)\\..+");
  return std::regex_match(Name, pattern);
}

// A kept thumbnail as read from its file: the check texts, the image file's
// bytes and their type.
struct CchEntry {
  std::map<std::string, std::string> texts;
  std::string image;
  int32_t fileType = 0;
};

// The thumbnail file FileName (a PNG with Png, else a container), whole and
// undamaged; false otherwise.
bool cchReadEntry(const std::string& FileName, bool Png, CchEntry& Entry) {
  std::string bytes;
  if (!cchReadThumbnailFile(FileName, bytes)) return false;
  if (Png) {
    if (!cchPngTexts(bytes, Entry.texts)) return false;
    Entry.image = std::move(bytes);
    Entry.fileType = ioPNG;
    return true;
  }
  return cchReadContainer(bytes, Entry.fileType, Entry.texts, Entry.image);
}

bool cchIsSizeFolderName(const std::string& Name) {
  static const std::regex pattern("[0-9]{1,10}x[0-9]{1,10}");
  return std::regex_match(Name, pattern);
}

}  // namespace

namespace {

// The thumbnail of State at that size in either form, the one of the
// current SaveFormat first; false when neither is whole and describes the
// source.
bool cchFindEntry(const TVXMDiskCache& Cache, const std::string& FileName, int32_t Width, int32_t Height,
                  CchEntry& Entry, int32_t& OriginalWidth, int32_t& OriginalHeight) {
  CchSourceState state;
  if (Width <= 0 || Height <= 0 || !cchSourceState(FileName, state)) return false;
  const std::string base =
      Cache.ActualFolder() + "/" + cchSizeFolder(Width, Height) + "/" + cchUriDigest(state.uri);
  const bool pngFirst = Cache.SaveFormat == ioPNG;
  for (const bool png : {pngFirst, !pngFirst}) {
    CchEntry candidate;
    if (cchReadEntry(base + (png ? ".png" : ".vxt"), png, candidate) &&
        cchDescribesSource(candidate.texts, state, OriginalWidth, OriginalHeight)) {
      Entry = std::move(candidate);
      return true;
    }
  }
  return false;
}

// Writes Thumbnail in SaveFormat inside a container, as Digest's thumbnail
// in Folder, and removes a PNG thumbnail of the same source.
bool cchSaveContainer(const std::string& Folder, const std::string& Digest, const CchSourceState& State,
                      TVXBitmap* Thumbnail, int32_t OriginalWidth, int32_t OriginalHeight, int32_t SaveFormat) {
  const std::filesystem::path folder(Folder);
  try {
    TStringStream image;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(Thumbnail);
    io->SaveToStream(&image, SaveFormat);
    const bool written = !io->Aborting() && image.Size() > 0;
    io->SetAttachedVXBitmap(nullptr);
    if (!written) return false;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {kCchKeyUri, State.uri},
        {kCchKeyMTime, std::to_string(State.mtime)},
        {kCchKeyMTimeNSec, std::to_string(State.mtimeNSec)},
        {kCchKeySize, std::to_string(State.size)},
        {kCchKeyWidth, std::to_string(OriginalWidth)},
        {kCchKeyHeight, std::to_string(OriginalHeight)},
    };
    const std::string bytes =
        cchContainer(SaveFormat, texts, std::string(static_cast<const char*>(image.Memory()), size_t(image.Size())));
    TSaveFileStream file((folder / (Digest + ".vxt")).string(), 0600);
    file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    file.Commit();
  } catch (const Exception&) {
    return false;
  }
  (void)::unlink((folder / (Digest + ".png")).c_str());
  return true;
}

}  // namespace

TVXMDiskCache::TVXMDiskCache() : SaveFormat(ioPNG) {}

TVXMDiskCache::~TVXMDiskCache() = default;

void TVXMDiskCache::SetFolder(const std::string& Value) { fFolder = Value; }

std::string TVXMDiskCache::ActualFolder() const {
  if (!fFolder.empty()) return ExcludeTrailingPathDelimiter(fFolder);
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (cache && *cache) {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.cache";
  }
  return ExcludeTrailingPathDelimiter(base) + "/varnexa/thumbnails";
}

std::string TVXMDiskCache::CacheFileName(const std::string& FileName, int32_t Width, int32_t Height) const {
  CchSourceState state;
  if (!cchSourceState(FileName, state)) return {};
  return ActualFolder() + "/" + cchSizeFolder(Width, Height) + "/" + cchUriDigest(state.uri) +
         (SaveFormat == ioPNG ? ".png" : ".vxt");
}

bool TVXMDiskCache::IsCached(const std::string& FileName, int32_t Width, int32_t Height) const {
  CchEntry entry;
  int32_t width = 0, height = 0;
  return cchFindEntry(*this, FileName, Width, Height, entry, width, height);
}

bool TVXMDiskCache::LoadFromCache(const std::string& FileName, int32_t Width, int32_t Height, TVXBitmap* Dest,
                                  int32_t& OriginalWidth, int32_t& OriginalHeight) const {
  if (!Enabled || !Dest) return false;
  CchEntry entry;
  int32_t width = 0, height = 0;
  if (!cchFindEntry(*this, FileName, Width, Height, entry, width, height)) return false;
  const TVXFileFormatInfo* format = VXFormatInfoOfType(entry.fileType);
  if (format == nullptr || format->ReadFunction == nullptr) return false;
  try {
    auto image = std::make_unique<TVXBitmap>();
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(image.get());
    TStringStream in(entry.image);
    const bool loaded = io->LoadFromStream(&in, entry.fileType) && !io->Aborting();
    io->SetAttachedVXBitmap(nullptr);
    // A thumbnail never exceeds the box it was made for.
    if (!loaded || image->IsEmpty() || image->Width() > Width || image->Height() > Height) return false;
    Dest->Assign(image.get());
  } catch (const Exception&) {
    return false;
  }
  OriginalWidth = width;
  OriginalHeight = height;
  return true;
}

bool TVXMDiskCache::SaveToCache(const std::string& FileName, int32_t Width, int32_t Height, TVXBitmap* Thumbnail,
                                int32_t OriginalWidth, int32_t OriginalHeight) const {
  CchSourceState state;
  if (!Enabled || !Thumbnail || Thumbnail->IsEmpty() || Width <= 0 || Height <= 0 ||
      Thumbnail->Width() > Width || Thumbnail->Height() > Height || cchExcluded(FileName, ExcludedTypes) ||
      (OriginalWidth < MinWidth && OriginalHeight < MinHeight) || !cchSourceState(FileName, state))
    return false;
  const bool asPng = SaveFormat == ioPNG;
  if (!asPng) {
    const TVXFileFormatInfo* format = VXFormatInfoOfType(SaveFormat);
    if (format == nullptr || format->WriteFunction == nullptr || format->ReadFunction == nullptr) return false;
  }
  const std::filesystem::path folder = std::filesystem::path(ActualFolder()) / cchSizeFolder(Width, Height);
  if (!cchMakePrivateFolders(folder)) return false;
  const std::string digest = cchUriDigest(state.uri);
  if (!asPng)
    return cchSaveContainer(folder.string(), digest, state, Thumbnail, OriginalWidth, OriginalHeight, SaveFormat);
  try {
    TStringStream png;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(Thumbnail);
    TStringList* keys = io->Params()->PNG_TextKeys();
    TStringList* values = io->Params()->PNG_TextValues();
    keys->Clear();
    values->Clear();
    const std::pair<const char*, std::string> texts[] = {
        {kCchKeyUri, state.uri},
        {kCchKeyMTime, std::to_string(state.mtime)},
        {kCchKeyMTimeNSec, std::to_string(state.mtimeNSec)},
        {kCchKeySize, std::to_string(state.size)},
        {kCchKeyWidth, std::to_string(OriginalWidth)},
        {kCchKeyHeight, std::to_string(OriginalHeight)},
    };
    for (const auto& [key, value] : texts) {
      keys->Add(key);
      values->Add(value);
    }
    io->SaveToStream(&png, ioPNG);
    const bool written = !io->Aborting() && png.Size() > 0;
    io->SetAttachedVXBitmap(nullptr);
    if (!written) return false;
    TSaveFileStream file((folder / (digest + ".png")).string(), 0600);
    file.WriteBuffer(png.Memory(), png.Size());
    file.Commit();
  } catch (const Exception&) {
    return false;
  }
  // The thumbnail kept in the other form describes an older state.
  (void)::unlink((folder / (digest + ".vxt")).c_str());
  return true;
}

int32_t TVXMDiskCache::CleanUp(int32_t MaxDays, bool DeleteFolder) const {
  int32_t count = 0;
  int64_t size = 0;
  return ParseCacheFolder(ActualFolder(), true, MaxDays, DeleteFolder, count, size);
}

void TVXMDiskCache::CacheInfo(std::string& Path, int32_t& Count, int64_t& Size) const {
  Path = ActualFolder();
  (void)ParseCacheFolder(Path, false, 0, false, Count, Size);
}

int32_t TVXMDiskCache::ParseCacheFolder(const std::string& Folder, bool DeleteFiles, int32_t MaxDays,
                                        bool DeleteFolder, int32_t& Count, int64_t& Size) const {
  namespace fs = std::filesystem;
  Count = 0;
  Size = 0;
  int32_t removed = 0;
  if (Folder.empty()) return 0;
  const fs::path root(Folder);
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(root, error))) return 0;
  const std::time_t now = std::time(nullptr);
  const auto tooOld = [&](const struct stat& Info) {
    return MaxDays <= 0 || static_cast<int64_t>(now) - static_cast<int64_t>(Info.st_mtime) >
                               static_cast<int64_t>(MaxDays) * 86400;
  };
  std::vector<fs::path> sizeFolders;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    if (cchIsSizeFolderName(it->path().filename().string()) && it->is_directory(error) && !it->is_symlink(error))
      sizeFolders.push_back(it->path());
  for (const fs::path& sizeFolder : sizeFolders) {
    std::vector<fs::path> files;
    for (fs::directory_iterator it(sizeFolder, error), end; !error && it != end; it.increment(error))
      files.push_back(it->path());
    error.clear();
    for (const fs::path& file : files) {
      const std::string name = file.filename().string();
      const bool thumbnail = cchIsThumbnailName(name);
      if (!thumbnail && !cchIsLeftoverName(name)) continue;
      struct stat info {};
      if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (DeleteFiles && tooOld(info) && ::unlink(file.c_str()) == 0) {
        if (thumbnail) ++removed;
        continue;
      }
      if (thumbnail) {
        ++Count;
        Size += static_cast<int64_t>(info.st_size);
      }
    }
    // Only an empty folder goes: remove() refuses any other.
    if (DeleteFolder) fs::remove(sizeFolder, error);
  }
  if (DeleteFolder) fs::remove(root, error);
  return removed;
}

}  // namespace varnexa
