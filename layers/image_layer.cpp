/*
 * Holds a bitmap as a layer and renders, crops, exports and stores it. Rendering works on a copy:
 * the border is drawn at bitmap scale, the copy is resampled to the requested size, and the
 * layer's own pixels stay as they are. A resized width or height of 0 means that the bitmap's own
 * size applies, a rule that cropping, clearing and restoring the size share. Stream records hold
 * the picture either as raw pixels, packed or plain, or in a file format, and the loader must read
 * the fields in the order the writer puts them. A loaded picture replaces the current one only
 * after it has been decoded in full.
 */
#include "layers/image_layer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "docwriters/pdf_document.h"
#include "foundation/fitting.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "layers/kind_support.h"
#include "layers/layer_merge.h"
#include "layers/svg_export.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "procfront/flip_crop.h"
#include "procfront/negative.h"

namespace varnexa {

namespace {

// Image data formats of the record besides the registry's file formats.
constexpr int32_t kRawZlib = -1;
constexpr int32_t kRawPlain = -2;
// The stored image record is read into memory before decoding; a count
// beyond this is not a layer image.
constexpr int64_t kMaxStoredImageBytes = int64_t(1) << 31;

using detail::streamOf;

[[noreturn]] void corruptImage() { throw EVXException("Layer image data is corrupted"); }

std::vector<uint8_t> deflateBytes(const uint8_t* data, size_t size) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EVXException("Cannot compress the layer image");
  // The bound covers the worst case, so one deflate call with Z_FINISH is enough and a result
  // other than Z_STREAM_END is a failure.
  std::vector<uint8_t> out(deflateBound(&z, uLong(size)));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // The count is taken and the zlib state released before the result is checked, so the throw
  // below leaks nothing.
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw EVXException("Cannot compress the layer image");
  out.resize(written);
  return out;
}

// Inflates a whole zlib stream; a truncated or damaged one fails.
std::vector<uint8_t> inflateBytes(const std::vector<uint8_t>& in) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) corruptImage();
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  std::vector<uint8_t> out;
  // The unpacked size is not stored in the record, so the output is collected in pieces of 65536
  // bytes.
  std::vector<uint8_t> chunk(1 << 16);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = chunk.data();
    z.avail_out = uInt(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      corruptImage();
    }
    const size_t got = chunk.size() - z.avail_out;
    // The input is used up, nothing more came out and the stream has not ended: it was cut short.
    // Without an exit here or through the error test above, the loop could not finish.
    if (got == 0 && rc == Z_OK && z.avail_in == 0) {
      inflateEnd(&z);
      corruptImage();
    }
    // Checked before the piece is appended, because a small packed record can unpack to a huge
    // size.
    if (int64_t(out.size() + got) > kMaxStoredImageBytes) {
      inflateEnd(&z);
      corruptImage();
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
  }
  inflateEnd(&z);
  return out;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXImageLayer::TVXImageLayer(IVXLayerViewer* Owner, TVXBitmap* TemplateBitmap, bool JustAssign) : TVXLayer(Owner) {
  fKind = vxlkImage;
  // With JustAssign the layer takes over the given bitmap itself, so the caller must not free it.
  // Otherwise a new bitmap is made with the template's size, pixel format and location, but its
  // pixels are not copied; without a template it stays empty.
  if (JustAssign && TemplateBitmap) {
    fState.Bitmap.reset(TemplateBitmap, true);
  } else {
    auto bmp = std::make_unique<TVXBitmap>();
    if (TemplateBitmap && !TemplateBitmap->IsEmpty()) {
      (void)bmp->SetLocation(TemplateBitmap->Location());
      if (!bmp->Allocate(TemplateBitmap->Width(), TemplateBitmap->Height(), TemplateBitmap->PixelFormat()))
        throw EVXException("Cannot allocate the layer bitmap");
    }
    fState.Bitmap.reset(bmp.release(), true);
  }
  SetDefaults();
  setKindDefaults();
  fUpdating = false;
}

TVXImageLayer::TVXImageLayer(IVXLayerViewer* Owner, int32_t Width, int32_t Height)
    : TVXImageLayer(Owner, nullptr, false) {
  if (!fState.Bitmap->Allocate(Width, Height, vx24RGB)) throw EVXException("Cannot allocate the layer bitmap");
  // Allocate leaves the pixels as the storage had them: a new layer starts black.
  fState.Bitmap->Fill(0.0);
}

// Turns another layer into pixels: it is rendered at its size times QualityFactor, and the common
// properties are then taken over from it.
TVXImageLayer::TVXImageLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer, double QualityFactor, bool CropAlpha)
    : TVXLayer(Owner) {
  fKind = vxlkImage;
  if (!TemplateLayer) throw EVXException("Layer expected, nil given");
  // Enlarging is kept for layers of a million pixels or more. A layer of 800 by 600 with factor 2
  // falls back to 1, while one of 2000 by 1000 is rendered at 4000 by 2000.
  if (QualityFactor > 1 && int64_t(TemplateLayer->Width()) * TemplateLayer->Height() < 1000000) QualityFactor = 1;
  // Written as a negated test so that it catches NaN as well as zero and negative factors.
  if (!(QualityFactor > 0)) QualityFactor = 1;
  TVXBitmap* rendered = nullptr;
  // Until the layer's state takes the bitmap over, a failed rendering has to free it here.
  try {
    TemplateLayer->CopyToBitmap(rendered, int32_t(Trunc(TemplateLayer->Width() * QualityFactor)),
                                int32_t(Trunc(TemplateLayer->Height() * QualityFactor)), true, false);
  } catch (...) {
    delete rendered;
    throw;
  }
  fState.Bitmap.reset(rendered, true);
  SetDefaults();
  setKindDefaults();
  fUpdating = true;
  Assign(TemplateLayer);
  // Set again after Assign, so that the adjustments below run with the flag on whatever Assign
  // left in it.
  fUpdating = true;
  fRotate = 0;
  SetMaskInverted(TemplateLayer->MaskInverted());
  // The source has already drawn its border colour into the pixels; keeping the colour would add a
  // second frame round the picture.
  fBorderColor = clNone;
  // At factor 1 the pixels have the layer's size already, so no separate size is needed.
  if (QualityFactor == 1) RestoreSize();
  // The parameter hides the method of the same name, hence the explicit this.
  if (CropAlpha) (void)this->CropAlpha();
  fUpdating = false;
}

TVXImageLayer::~TVXImageLayer() {
  fUpdating = true;
}

// Owned tells whether the layer is to free the bitmap. Position and stored size stay, and only the
// cache is dropped; LayerChange is not called here.
void TVXImageLayer::ReplaceBitmap(TVXBitmap* Value, bool Owned) {
  fState.Bitmap.reset(Value, Owned);
  InvalidateCache();
}

void TVXImageLayer::setKindDefaults() {
  // With clNone drawFrame returns at once, so a new image layer has no frame whatever its border
  // width.
  fBorderColor = clNone;
  fBorderWidth = 1;
  Magnify = TVXLayerMagnification{};
  Magnify.Enabled = false;
  Magnify.Rate = 2.0;
  Magnify.Style = vxmRectangle;
  Magnify.Source = vxmCanvas;
  fResampleFilter = rfFastLinear;
  fUseResampleFilter = false;
}

TVXBitmap* TVXImageLayer::GetBitmap() { return fState.Bitmap.get(); }

// ---- methods -----------------------------------------------------------------------

void TVXImageLayer::Clear(TColor FillColor, int32_t Width, int32_t Height) {
  // Sizes below 1 are raised to 1, and the stored size is dropped so that the layer takes on the
  // new pixel size.
  if (!fState.Bitmap->Allocate(std::max(1, Width), std::max(1, Height), vx24RGB))
    throw EVXException("Cannot allocate the layer bitmap");
  fState.Bitmap->Fill(double(FillColor));
  fResizedWidth = fResizedHeight = 0;
  LayerChange(true);
}

// Cuts the transparent margin off and moves the layer so that the remaining pixels stay in place.
// For a bitmap 200 wide shown at 100, cutting 40 columns at the left moves it by 20; if 120
// columns remain, they are shown at 60.
bool TVXImageLayer::CropAlpha() {
  const TRect r = VXCalcNonTransparentRect(fState.Bitmap.get());
  // A negative edge means that no visible pixel was found; the bitmap is left as it is.
  if (r.Right < 0 || r.Bottom < 0) return false;
  // Taken before Crop, since the scale and the new size both refer to the old dimensions.
  const int32_t oldW = fState.Bitmap->Width(), oldH = fState.Bitmap->Height();
  if (oldW <= 0 || oldH <= 0) return false;
  const double sx = fResizedWidth != 0 ? fResizedWidth / oldW : 1;
  const double sy = fResizedHeight != 0 ? fResizedHeight / oldH : 1;
  fState.Bitmap->Crop(r, clWhite);
  fPosX += r.Left * sx;
  fPosY += r.Top * sy;
  if (fResizedWidth != 0) fResizedWidth = double(fState.Bitmap->Width()) * fResizedWidth / oldW;
  if (fResizedHeight != 0) fResizedHeight = double(fState.Bitmap->Height()) * fResizedHeight / oldH;
  LayerChange(true);
  return true;
}

// Zero stands for "not resized", so the bitmap's own size counts again.
void TVXImageLayer::RestoreSize() { fResizedWidth = fResizedHeight = 0; }

bool TVXImageLayer::ExecuteOpenDialog() {
  if (!fOwner) return false;
  TVarnexaIO* io = fOwner->GetIO();
  if (!io) return false;
  const std::string fileName = io->ExecuteOpenDialog();
  if (fileName.empty()) return false;
  // The undo step is stored once a file has been chosen, so cancelling leaves none, and before
  // reading, so it holds the old picture.
  if (fOwner->ProcAutoUndo() && fOwner->LayersAutoUndoChangesByUser())
    fOwner->SaveLayersUndoCaptioned(VXGetMsgWord(VXMsg_SelectImage));
  LayerChange(true);
  // The aspect ratio and the view are refreshed even when reading fails; only the result tells the
  // caller.
  const bool loaded = fState.Bitmap->Read(fileName, nullptr, false);
  RestoreAspectRatio(true);
  fOwner->Update();
  return loaded;
}

void TVXImageLayer::InvertMaskPixels() {
  if (!fState.Bitmap->IsEmpty()) VXNegative(fState.Bitmap.get(), 0, 0, fState.Bitmap->Width(), fState.Bitmap->Height(), nullptr, nullptr);
}

// The magnifier and the resample filter are base fields that only image
// layers use: they travel with the pixels.
void TVXImageLayer::AssignKind(TVXLayer* Source) {
  auto* src = dynamic_cast<TVXImageLayer*>(Source);
  // A layer of another kind has no pixels to give, so the present ones stay.
  if (!src) return;
  fState = src->fState;
  Magnify = src->Magnify;
  fResampleFilter = src->fResampleFilter;
  fUseResampleFilter = src->fUseResampleFilter;
}

void TVXImageLayer::SwapKind(TVXLayer* Other) {
  auto* other = dynamic_cast<TVXImageLayer*>(Other);
  if (!other) return;
  // Each field that AssignKind copies is exchanged here too; a new field of this kind belongs in
  // both.
  std::swap(fState, other->fState);
  std::swap(Magnify, other->Magnify);
  std::swap(fResampleFilter, other->fResampleFilter);
  std::swap(fUseResampleFilter, other->fUseResampleFilter);
}

// ---- rendering ---------------------------------------------------------------------

void TVXImageLayer::drawFrame(TVXBitmap* Target, int32_t x, int32_t y, int32_t w, int32_t h,
                              int32_t PenWidth) const {
  if (PenWidth <= 0 || fBorderColor == clNone || w <= 0 || h <= 0 || !Target || Target->IsEmpty()) return;
  // The rectangle is drawn half a pen width further in so that a thick border is not cut off at
  // the edge. A pen of 4 on a width of 100 runs from 2 to 99.
  const int32_t half = PenWidth / 2;
  detail::drawFrameRect(*Target, x + half, y + half, x + w + 1 - half, y + h + 1 - half, fBorderColor, PenWidth);
}

void TVXImageLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool,
                                   bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool) {
  // Pixels have nothing to measure or size.
  if (Purpose == 2 || Purpose == 3) return;
  if (CreateWidth < 1) CreateWidth = OriginalWidth();
  if (CreateHeight < 1) CreateHeight = OriginalHeight();
  // A bitmap created here is handed to the caller through Dest, and the caller has to free it.
  if (!Dest) {
    Dest = new TVXBitmap();
    VXPrepareLayerBitmap(Dest, 1, 1, clWhite);
  }
  if (fState.Bitmap->IsEmpty()) {
    Dest->Clear();
    (void)Dest->SetPixelFormat(vx24RGB);
  } else {
    // Frame and resampling change the copy only, so rendering again starts from the untouched
    // pixels.
    Dest->Assign(fState.Bitmap.get());
  }
  // There is nothing to scale, but DoBeforeDrawLayer still runs as it does for a filled layer.
  if (Dest->IsEmpty()) {
    DoBeforeDrawLayer(Dest);
    return;
  }

  // The border is drawn before resampling, so its width is converted to bitmap pixels first. With
  // a bitmap of 2000 by 1000 and an original size of 1000 by 500, a width of 3 is drawn as 6. The
  // lower limit of 1 avoids a division by zero.
  const int32_t ow = std::max(1, OriginalWidth()), oh = std::max(1, OriginalHeight());
  drawFrame(Dest, 0, 0, Dest->Width(), Dest->Height(),
            int32_t(Round(fBorderWidth * std::min(double(Dest->Width()) / ow, double(Dest->Height()) / oh))));

  if (UseDisplayAR) {
    // The displayed proportions are fitted into the requested size and the rest becomes margin: a
    // layer of 400 by 200 asked for at 100 by 100 is resampled to 100 by 50 and centred.
    const TSize fitted = VXFittedSize(Width(), Height(), CreateWidth, CreateHeight, true, false);
    const int32_t w = std::max(1, fitted.cx), h = std::max(1, fitted.cy);
    if (Dest->Width() != w || Dest->Height() != h) Dest->Resample(w, h, fResampleFilter, false, false);
    if (EnableAlpha) (void)Dest->AlphaChannel();
    Dest->Resize(CreateWidth, CreateHeight, 16777215.0, int32_t{0}, vxhCenter, vxvCenter);
  } else if (Dest->Width() != CreateWidth || Dest->Height() != CreateHeight) {
    Dest->Resample(CreateWidth, CreateHeight, fResampleFilter, false, false);
  }
  // Transparency is removed last, after the frame and the scaling have been applied.
  if (!EnableAlpha) Dest->RemoveAlphaChannel(false, clWhite);
  DoBeforeDrawLayer(Dest);
}

void TVXImageLayer::CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                 bool UseDisplayAR) {
  RenderToBitmap(Dest, CreateWidth, CreateHeight, fOwner && fOwner->LayersFastOutput(), EnableAlpha, UseDisplayAR,
                 1, false);
}

// The picture embedded in the owner's SVG image format (PNG without owner)
// at the layer's place, with its frame, rotation and opacity.
std::string TVXImageLayer::GetAsSVG() {
  if (fState.Bitmap.get() == nullptr) return std::string();
  // A transparency of 255 lets the opacity decide, so 0.5 becomes 128. With a lower value that
  // number is used as it is and the opacity is ignored.
  const int32_t alpha = Transparency() == 255 ? int32_t(Round(Opacity() * 255)) : Transparency();
  int32_t format = ioPNG;
  if (Owner() != nullptr && Owner()->IOParams() != nullptr) format = Owner()->IOParams()->SVG_ImageCompression;
  return VXSVGImage(fState.Bitmap.get(), format, PosX(), PosY(), Width(), Height(), BorderWidth(), BorderColor(), Rotate(),
                    alpha);
}

// The picture placed like the view places the layers on the page. False
// when the builder could not take the picture's data in full (it then adds
// nothing), so a page short of an image does not pass as complete.
bool TVXImageLayer::AddToPDF(TVXPaginor* Dest) {
  if (Owner() == nullptr || Dest == nullptr || fState.Bitmap.get() == nullptr) return false;
  double s = 1;
  int32_t m = 0;
  int32_t ox = 0;
  int32_t oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  // Stands in when the owner has no parameters of its own, as AddImage takes them by reference.
  TIOParams defaults(nullptr);
  TIOParams* params = Owner()->IOParams();
  // The progress record is tied to this flag, which is how a failure inside AddImage gets back
  // here.
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  Dest->AddImage((double(PosX()) + ox) * s + m, (double(PosY()) + oy) * s + m,
                 static_cast<int32_t>(Round(Width() * s)), static_cast<int32_t>(Round(Height() * s)), fState.Bitmap.get(), Rotate(), Opacity(),
                 params != nullptr ? *params : defaults, progress);
  return !aborting;
}

// ---- stream record -----------------------------------------------------------------

void TVXImageLayer::SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) {
  TStream& s = streamOf(Stream);
  // Format 1 is stored as the packed raw form, so the loader finds -1 in the record.
  if (CompressionFormat == 1) CompressionFormat = kRawZlib;
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  // The magnifier record as laid out in memory: 24 bytes with padding.
  uint8_t magnify[24] = {};
  // The values are placed at fixed offsets and the gaps stay zero; LoadKindFromStream picks them
  // up at 0, 8, 16 and 17.
  magnify[0] = Magnify.Enabled ? 1 : 0;
  std::memcpy(magnify + 8, &Magnify.Rate, sizeof(double));
  magnify[16] = uint8_t(Magnify.Style);
  magnify[17] = uint8_t(Magnify.Source);
  s.WriteBuffer(magnify, sizeof magnify);
  s.WriteValue<uint8_t>(uint8_t(fResampleFilter));
  s.WriteValue<uint8_t>(fUseResampleFilter ? 1 : 0);
  // A bitmap not wider than one pixel counts as no picture. The flag and the format are written in
  // that case too, because the loader reads both before it decides.
  const bool hasImage = !MetaOnly && fState.Bitmap->Width() > 1;
  s.WriteValue<uint8_t>(hasImage ? 1 : 0);
  s.WriteValue<int32_t>(CompressionFormat);
  if (hasImage) {
    if (CompressionFormat == kRawZlib || CompressionFormat == kRawPlain) {
      TMemoryStream raw;
      fState.Bitmap->SaveRAWToBufferOrStream(nullptr, &raw, false);
      const auto* bytes = static_cast<const uint8_t*>(raw.Memory());
      if (CompressionFormat == kRawZlib) {
        const std::vector<uint8_t> packed = deflateBytes(bytes, size_t(raw.Size()));
        // The length is stored as a signed 32-bit number, so larger data is refused instead of
        // being written with a wrong count.
        if (packed.size() > size_t(std::numeric_limits<int32_t>::max()))
          throw EVXException("Layer record too large");
        s.WriteValue<int32_t>(int32_t(packed.size()));
        s.WriteBuffer(packed.data(), int64_t(packed.size()));
      } else {
        if (raw.Size() > std::numeric_limits<int32_t>::max()) throw EVXException("Layer record too large");
        s.WriteValue<int32_t>(int32_t(raw.Size()));
        s.WriteBuffer(bytes, raw.Size());
      }
    } else {
      std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(fState.Bitmap.get());
      TIOParams* params = io->Params();
      // The writer is told the real depth of the bitmap, so black and white or grey pictures are
      // not stored as three colour samples.
      switch (fState.Bitmap->PixelFormat()) {
        case vx1g:
          params->BitsPerSample = 1;
          params->SamplesPerPixel = 1;
          break;
        case vx8g:
          params->BitsPerSample = 8;
          params->SamplesPerPixel = 1;
          params->JPEG_ColorSpace = ioJPEG_GRAYLEV;
          break;
        default:
          params->BitsPerSample = 8;
          params->SamplesPerPixel = 3;
          params->JPEG_ColorSpace = ioJPEG_YCbCr;
          break;
      }
      // No length goes before this data; on loading, the end of the record limits it.
      io->SaveToStream(&s, CompressionFormat);
    }
  }
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

// Same wording as corruptImage, so damage found by the base reader and by this kind reads alike.
const char* TVXImageLayer::KindRecordDamageText() const { return "Layer image data is corrupted"; }

void TVXImageLayer::LoadKindFromStream(detail::KindRecordBounds& Part, int32_t) {
  uint8_t magnify[24];
  Part.bytes(magnify, sizeof magnify);
  TVXLayerMagnification m;
  m.Enabled = magnify[0] != 0;
  std::memcpy(&m.Rate, magnify + 8, sizeof(double));
  // A number beyond the last known value is lowered to that value, so a stored 200 becomes
  // vxmEllipse; source and filter are treated the same way.
  m.Style = TVXMagnifyStyle(std::min<uint8_t>(magnify[16], vxmEllipse));
  m.Source = TVXMagnifySource(std::min<uint8_t>(magnify[17], vxmCanvas));
  const uint8_t filter = Part.u8();
  const bool useFilter = Part.u8() != 0;
  const bool hasImage = Part.u8() == 1;
  const int32_t format = Part.i32();
  if (hasImage) {
    // Decoding goes into a local bitmap, and the magnifier and filter also wait in locals. An
    // exception on the way leaves the layer as it was.
    TVXBitmap loaded;
    if (format == kRawZlib || format == kRawPlain) {
      const int32_t n = Part.i32();
      // The count is checked against the record before memory is reserved for it.
      Part.need(n);
      std::vector<uint8_t> data(static_cast<size_t>(n));
      if (n > 0) Part.bytes(data.data(), n);
      if (format == kRawZlib) data = inflateBytes(data);
      if (data.empty() || !loaded.LoadRAWFromBufferOrStream(data.data(), int64_t(data.size()), nullptr))
        corruptImage();
    } else {
      std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&loaded);
      io->SetNativePixelFormat(fIsMask);
      // The reader sees the record's end as the end of its data.
      if (!io->LoadFromStream(&Part.stream(), format)) corruptImage();
    }
    // The decoded pixels move into the layer's existing bitmap object, so pointers obtained from
    // GetBitmap stay valid.
    loaded.SwitchTo(fState.Bitmap.get());
  }
  Magnify = m;
  fResampleFilter = TResampleFilter(std::min<uint8_t>(filter, uint8_t(rfWICFant)));
  fUseResampleFilter = useFilter;
  // A picture just loaded has no unsaved changes, so the mark is cleared after the pixels are in
  // place.
  fState.Bitmap->SetModified(false);
}

}  // namespace varnexa
