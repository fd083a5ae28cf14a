#pragma once
// The platform metafile: a WMF (placeable or plain) or EMF picture, with or
// without EMF+ records, held as the bytes it was loaded from and played by
// our own record player when drawn.
//
// Loading checks the headers and walks every record (sizes inside the data,
// the walk ending at the end-of-file record); a file that fails raises
// EInvalidGraphic and leaves the object as it was. Playing validates every
// record's fields before use; records the player does not know are skipped
// and counted, never guessed at.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TStream;

namespace detail {
struct MetafileData;
}

// What one play did: records drawn or applied, and records left out
// (unknown, unsupported or with fields that do not fit the record).
struct VARNEXA_API MetafileStats {
  uint32_t played = 0;
  uint32_t skipped = 0;
};

class VARNEXA_API TMetafile : public TGraphic {
public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  void Assign(TPersistent* Source) override;

  // Reads the metafile from the stream's position; the stream is left just
  // past the metafile's end record.
  void LoadFromFile(const std::string& Path);
  void LoadFromStream(TStream* Stream);
  // Writes the bytes as loaded; nothing for an empty metafile.
  void SaveToStream(TStream* Stream) const;

  bool Empty() const override;
  // Pixels at 96 per inch, from the placeable header or the EMF frame, until
  // set: then the size the metafile is drawn at by TCanvas::Draw.
  int32_t Width() const override { return fWidth; }
  void SetWidth(int32_t Value) override;
  int32_t Height() const override { return fHeight; }
  void SetHeight(int32_t Value) override;
  // An EMF (with or without EMF+ records) rather than a WMF.
  bool Enhanced() const noexcept;
  // The size in 0.01 mm; follows SetWidth and SetHeight.
  int32_t MMWidth() const noexcept { return fMMWidth; }
  int32_t MMHeight() const noexcept { return fMMHeight; }

  // Plays the metafile scaled into Rect of the context's bitmap, clipped to
  // Rect and to the context's clip.
  void Draw(HDC DC, const TRect& Rect);
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

  // What the last Draw did.
  MetafileStats lastStats() const noexcept { return fLastStats; }

private:
  void adopt(std::shared_ptr<const detail::MetafileData> Data);
  std::shared_ptr<const detail::MetafileData> fData;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fMMWidth = 0;
  int32_t fMMHeight = 0;
  MetafileStats fLastStats;
};

}  // namespace varnexa
