#pragma once
// The clipboard, by format ids and byte blocks.
//
// Formats travel as MIME types: CF_TEXT (UTF-8 bytes here) and
// CF_UNICODETEXT (UTF-16LE) as text/plain, CF_DIB (a packed DIB: header,
// colour table, rows) as image/bmp, the name "PNG" as image/png, every other
// registered name as "application/x-varnexa-" + name, and the remaining
// predefined ids as "application/x-varnexa-cf-" + id.
//
// A file list (CF_HDROP: the 20-byte header and the UTF-16 names, each
// ending with a 0, the list with a second 0) goes to the desktop as
// text/uri-list and as the GNOME copied-files list, whose first line is
// "cut" when the named format "Preferred DropEffect" holds 2 (a move), else
// "copy"; reading turns those back into the block and the effect.
//
// While a Qt GUI application runs, the data go to the desktop's clipboard;
// without one they stay in a store private to the process, so code and
// tests without a display behave the same way. Use the clipboard from the
// GUI thread.

#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_BITMAP = 2;
inline constexpr uint32_t CF_METAFILEPICT = 3;
inline constexpr uint32_t CF_DIB = 8;
inline constexpr uint32_t CF_PALETTE = 9;
inline constexpr uint32_t CF_UNICODETEXT = 13;
inline constexpr uint32_t CF_ENHMETAFILE = 14;
inline constexpr uint32_t CF_HDROP = 15;
inline constexpr uint32_t CF_DIBV5 = 17;

// The id of a named format: the same for the same name (ASCII case ignored)
// for the life of the process, from 0xC000 up; 0 for an empty name.
VARNEXA_API uint32_t RegisterClipboardFormat(const std::string& Name);
// The registered name of Format; empty for predefined or unknown ids.
VARNEXA_API std::string GetClipboardFormatName(uint32_t Format);

class VARNEXA_API TClipboard : public TPersistent {
public:
  TClipboard();
  ~TClipboard() override;
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  // Opens may nest. Data set while open replace the clipboard's content as
  // one set, published by the last Close.
  void Open();
  void Close();
  bool IsOpen() const noexcept { return fOpenCount > 0; }
  void Clear();

  bool HasFormat(uint32_t Format) const;
  // The formats on the clipboard, by id (named formats registered on the way).
  std::vector<uint32_t> Formats() const;
  void SetData(uint32_t Format, const std::vector<uint8_t>& Data);
  // Empty when the format is absent.
  std::vector<uint8_t> GetData(uint32_t Format) const;

  // Text as UTF-8; setting it puts text/plain on the clipboard.
  std::string AsText() const;
  void SetAsText(const std::string& Value);

private:
  struct Staged;
  void commit();

  int32_t fOpenCount = 0;
  bool fCleared = false;
  std::unique_ptr<Staged> fStaged;
};

namespace detail {

// The CF_HDROP block of Names (as given; the caller expands them), and the
// names of a block. A block cut short gives the names it holds whole.
std::vector<uint8_t> dropFilesBlock(const std::vector<std::string>& Names);
std::vector<std::string> dropFilesNames(const std::vector<uint8_t>& Block);

}  // namespace detail

// The process's clipboard object.
VARNEXA_API TClipboard* Clipboard();

}  // namespace varnexa
