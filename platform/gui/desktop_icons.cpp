/*
 * Finds icons and cached thumbnails in the desktop's folders and hands them out as an HICON or as
 * pixels in a TBitmap. An icon request becomes a list of theme names, dicIconImage turns the list
 * into one square ARGB32 image, and iconOf or dicImageToBitmap copies its rows to the target.
 * Thumbnails take a path of their own: they are looked up in the cache by a hash of the file's URI
 * and are not drawn when missing. A failed lookup comes back as a null handle or false.
 */
#include "platform/gui/desktop_icons.h"

#include <QtCore/QMimeDatabase>
#include <QtCore/QCryptographicHash>
#include <QtCore/QMimeType>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"

#include <sys/stat.h>

namespace varnexa::detail {

// A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME still gives the
// default folder and not "/icons".
std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

namespace {

// The order is the precedence: the user's own folders come before the system's, so a user's icon
// hides a system one of the same name, theme and size.
std::vector<std::string> iconFolders() {
  const std::string home = envOr("HOME", "/");
  std::vector<std::string> folders{envOr("XDG_DATA_HOME", home + "/.local/share") + "/icons", home + "/.icons"};
  const std::string dirs = envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  std::size_t start = 0;
  // With "/a:/b" the first round ends at 2 and adds "/a/icons"; the second finds no colon, ends at
  // the length 5 and adds "/b/icons"; start is then 6 and the loop stops. Empty entries are
  // skipped.
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (end > start) folders.push_back(dirs.substr(start, end - start) + "/icons");
    start = end + 1;
  }
  return folders;
}

// The image of a themed icon name: the theme's folder of the wanted size
// first, then the nearest larger, then the nearest smaller.
QImage themedImage(const std::vector<std::string>& names, int32_t size) {
  std::vector<std::string> themes;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr && !QIcon::themeName().isEmpty())
    themes.push_back(QIcon::themeName().toStdString());
  // The fallbacks follow the user's theme, and one that already is the user's theme is not
  // searched twice.
  for (const char* fallback : {"Adwaita", "hicolor"})
    if (std::find(themes.begin(), themes.end(), fallback) == themes.end()) themes.emplace_back(fallback);
  std::vector<int32_t> sizes{16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
  std::sort(sizes.begin(), sizes.end(), [size](int32_t a, int32_t b) {
    // The 100000 puts each smaller size behind all larger ones, as shrinking loses less than
    // enlarging. For size 40, 48 ranks 8 and 512 ranks 472, while 32 ranks 100008 and 16 ranks
    // 100024.
    const auto rank = [size](int32_t s) { return s >= size ? s - size : 100000 + (size - s); };
    return rank(a) < rank(b);
  });
  const std::vector<std::string> folders = iconFolders();
  // The nesting sets the priority: name, then theme, then size, then folder. A specific name in a
  // fallback theme therefore beats a generic name in the user's theme, and a wrong size in the
  // first theme beats the exact size in the next.
  for (const std::string& name : names) {
    for (const std::string& theme : themes) {
      for (const int32_t s : sizes) {
        const std::string sub = "/" + theme + "/" + std::to_string(s) + "x" + std::to_string(s) + "/";
        for (const std::string& folder : folders) {
          for (const char* context : {"mimetypes/", "places/", "devices/"}) {
            const std::string file = folder + sub + context + name + ".png";
            if (!std::filesystem::is_regular_file(file)) continue;
            QImage image(QString::fromStdString(file));
            if (!image.isNull()) return image;
          }
        }
      }
    }
  }
  return {};
}

// The icon image of the first name a theme has, Size pixels square (ARGB,
// not premultiplied): from the theme folders, else from the toolkit's theme
// lookup (it also knows scalable icons), which draws pixmaps and so serves
// only the GUI application's own thread.
QImage dicIconImage(const std::vector<std::string>& names, int32_t Size) {
  if (Size <= 0 || Size > 1024) return {};
  QImage image = themedImage(names, Size);
  QCoreApplication* app = QCoreApplication::instance();
  if (image.isNull() && qobject_cast<QGuiApplication*>(app) != nullptr && QThread::currentThread() == app->thread()) {
    for (const std::string& name : names) {
      const QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
      if (icon.isNull()) continue;
      image = icon.pixmap(Size, Size).toImage();
      if (!image.isNull()) break;
    }
  }
  if (image.isNull()) return {};
  // The image found may have another size, such as 48 for a wanted 40. iconOf copies Size rows of
  // Size * 4 bytes, so it depends on this exact square and on four bytes per pixel.
  return image.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

// The theme names for a file's type: its MIME type's icon, the generic one,
// then the generic file icons.
std::vector<std::string> dicFileIconNames(const std::string& FileName) {
  QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(FileName));
  std::vector<std::string> names;
  for (const QString& name : {type.iconName(), type.genericIconName()})
    if (!name.isEmpty()) names.push_back(name.toStdString());
  names.emplace_back("text-x-generic");
  names.emplace_back("application-x-generic");
  return names;
}

// Image must have 32 bits per pixel, since four bytes per pixel are copied. On false the bitmap is
// left as it was.
bool dicImageToBitmap(const QImage& Image, TBitmap* Bitmap) {
  if (Image.isNull() || Bitmap == nullptr) return false;
  Bitmap->SetPixelFormat(pf32bit);
  Bitmap->SetSize(Image.width(), Image.height());
  // ARGB32 in memory is B, G, R, A on a little-endian machine, the bitmap's order.
  for (int32_t y = 0; y < Image.height(); ++y)
    std::memcpy(Bitmap->ScanLine(y), Image.constScanLine(y), static_cast<std::size_t>(Image.width()) * 4);
  return true;
}

HICON iconOf(const std::vector<std::string>& names, int32_t Size) {
  QImage image = dicIconImage(names, Size);
  if (image.isNull()) return nullptr;

  BITMAPINFO info;
  info.bmiHeader.biWidth = Size;
  info.bmiHeader.biHeight = -Size;  // top-down, as the image's rows
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &info, 0, &bits);
  HBITMAP mask = CreateBitmap(Size, Size, 1, 1, nullptr);  // all opaque: the alpha decides
  HICON icon = nullptr;
  // Rows of 32-bit pixels need no padding, so row y starts at y * Size * 4: for Size 16, row 3
  // starts at byte 192.
  if (color != nullptr && mask != nullptr && bits != nullptr) {
    // ARGB32 in memory is B, G, R, A on a little-endian machine, the DIB's order.
    for (int32_t y = 0; y < Size; ++y)
      std::memcpy(static_cast<uint8_t*>(bits) + static_cast<std::size_t>(y) * Size * 4, image.constScanLine(y),
                  static_cast<std::size_t>(Size) * 4);
    ICONINFO iconInfo;
    iconInfo.hbmColor = color;
    iconInfo.hbmMask = mask;
    icon = CreateIconIndirect(&iconInfo);
  }
  // Both bitmaps are released whether or not the icon was made; this relies on the icon keeping
  // its own copy of the pixels.
  if (color != nullptr) DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  return icon;
}

}  // namespace

HICON desktopFileIcon(const std::string& FileName, int32_t Size) { return iconOf(dicFileIconNames(FileName), Size); }

// Only the exact name is tried, with no generic name to fall back on, so an unknown name gives a
// null handle.
HICON desktopThemedIcon(const std::string& IconName, int32_t Size) { return iconOf({IconName}, Size); }

}  // namespace varnexa::detail

namespace varnexa {

// For a folder FileName plays no part: every folder gets the same themed icon.
bool VXGetShellIcon(const std::string& FileName, bool IsFolder, int32_t Size, TBitmap* Bitmap) {
  if (Bitmap == nullptr) return false;
  const std::vector<std::string> names =
      IsFolder ? std::vector<std::string>{"folder"} : detail::dicFileIconNames(FileName);
  return detail::dicImageToBitmap(detail::dicIconImage(names, Size), Bitmap);
}

bool VXGetThemedIcon(const std::string& IconName, int32_t Size, TBitmap* Bitmap) {
  if (Bitmap == nullptr || IconName.empty()) return false;
  return detail::dicImageToBitmap(detail::dicIconImage({IconName}, Size), Bitmap);
}

bool VXGetShellThumbnail(const std::string& FileName, TBitmap* Bitmap, int32_t Width, int32_t Height,
                         bool KeepAlpha) {
  if (Bitmap == nullptr || Width <= 0 || Height <= 0 || Width > 65536 || Height > 65536) return false;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(FileName, error);
  struct stat info {};
  if (error || ::stat(full.c_str(), &info) != 0) return false;
  const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(full.lexically_normal().string())).toEncoded();
  const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
  const std::string cache =
      detail::envOr("XDG_CACHE_HOME", detail::envOr("HOME", "/") + "/.cache") + "/thumbnails/";
  // The smallest cached size that is at least as large as asked, else the
  // largest there is.
  const std::pair<const char*, int32_t> folders[] = {
      {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
  // For 200 x 150 the wanted side is 200, which gives the order large, x-large, xx-large, then
  // normal. For 2000 no folder is large enough, and the order runs from xx-large down to normal.
  const int32_t wanted = std::max(Width, Height);
  std::vector<const char*> order;
  for (const auto& [folder, side] : folders)
    if (side >= wanted) order.push_back(folder);
  for (auto it = std::rbegin(folders); it != std::rend(folders); ++it)
    if (it->second < wanted) order.push_back(it->first);
  for (const char* folder : order) {
    QImage image(QString::fromStdString(cache + folder + "/") + name);
    // An entry counts only if it names this very file and holds its present modification time; a
    // thumbnail made before the file changed is passed over and the next folder is tried.
    if (image.isNull() || image.text("Thumb::URI").toUtf8() != uri ||
        image.text("Thumb::MTime").toLongLong() != static_cast<long long>(info.st_mtime))
      continue;
    // Width and Height are a box to fit into, not the resulting size: a 256 x 128 thumbnail asked
    // for at 100 x 100 becomes 100 x 50, and the bitmap takes that size.
    image = image.scaled(Width, Height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(KeepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    if (image.isNull()) continue;
    // The bitmap is first touched here, after all checks, so a false result leaves its content
    // alone.
    Bitmap->SetPixelFormat(KeepAlpha ? pf32bit : pf24bit);
    Bitmap->SetSize(image.width(), image.height());
    for (int32_t y = 0; y < image.height(); ++y) {
      // Both row addresses are fetched anew for each y because 24-bit rows can carry padding: five
      // pixels fill 15 bytes, but the image's row takes 16.
      auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
      const uint8_t* from = image.constScanLine(y);
      if (KeepAlpha) {
        std::memcpy(row, from, static_cast<std::size_t>(image.width()) * 4);  // B, G, R, A in memory
      } else {
        for (int32_t x = 0; x < image.width(); ++x) {  // R, G, B into B, G, R
          row[x * 3] = from[x * 3 + 2];
          row[x * 3 + 1] = from[x * 3 + 1];
          row[x * 3 + 2] = from[x * 3];
        }
      }
    }
    return true;
  }
  return false;
}

}  // namespace varnexa
