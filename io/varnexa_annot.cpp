// The pack's own annotation block: header, body and its parameter-stream form.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_memory.h"
#include "foundation/stream_routines.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/annotations.h"
#include "io/annotations_p.h"
#include "io/io_params.h"
#include "io/io_viewer.h"
#include "io/tiff_tags_handler.h"
#include "io/varnexa_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

// Holds one annotation block in memory as a body without its 12-byte header, beside a flag that
// says whether the body holds vector objects or viewer layers. The buffer form puts the header
// back in front of the body. The parameter-stream form writes a length and the body, so loading it
// works out the kind from the body itself. Drawing, and copying to or from a viewer, go through
// two hook tables that must be installed first, and the body is rewound before a hook reads it.
constexpr int64_t kVarnexaAnnotHeaderSize = 12;
// The size a body made from a viewer's layers or objects may reach.
constexpr int64_t kMaxViewBody = 0xFFFF;
// Both headers must stay exactly 12 characters long: recognition compares 12 bytes and
// SaveToBuffer copies 12 bytes without asking the text for its length.
constexpr std::string_view kVectorHeader = "VARNEXAANNOT";
constexpr std::string_view kLayersHeader = "VXNVIEWANNOT";

// The layers stream opens with a 25-byte header: the 13-byte magic, the
// version (positive), the compression code and the layer count.
constexpr std::string_view kLayersMagic = "VARNEXALAYERS";
constexpr int64_t kLayersHeaderSize = 25;
// The 32-bit fields follow the 13-byte magic without padding: version at 13, compression code at
// 17, layer count at 21, which ends the header at 25.
constexpr int64_t kLayersVersionAt = 13;
constexpr int64_t kLayerCountAt = 21;

// A body from a stream that cannot tell its size grows by at most this much
// before the stream has shown it holds the bytes.
constexpr int64_t kVarnexaAnnotReadPiece = int64_t{1} << 20;

// Puts the value together byte by byte, lowest byte first, so the odd offsets 13 and 21 need no
// aligned read and the host's byte order does not matter. The bytes 02 00 00 00 give 2, and FF FF
// FF FF gives -1.
int32_t varnexaAnnotGetI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                              (uint32_t{p[3]} << 24));
}

// The layer count of the layers stream the body holds; -1 when its header is
// missing or damaged.
int32_t layerCount(TMemoryStream& body) {
  const int64_t size = body.Size();
  // With 25 bytes present, the reads below, which end at byte 24, stay inside the body.
  if (size < kLayersHeaderSize) return -1;
  const auto* bytes = static_cast<const uint8_t*>(body.Memory());
  if (std::memcmp(bytes, kLayersMagic.data(), kLayersMagic.size()) != 0 || varnexaAnnotGetI32(bytes + kLayersVersionAt) <= 0)
    return -1;
  // Negative counts collapse into -1, so a stored -5 reads as damaged while a stored 0 stays 0.
  return std::max(varnexaAnnotGetI32(bytes + kLayerCountAt), -1);
}

void* newBlock(int64_t size, const char* what) {
  void* block = nullptr;
  // The size is narrowed to 32 bits here, so the caller has to check the range first, as
  // SaveToBuffer does.
  VXTryGetMem(block, static_cast<int32_t>(size));
  if (block == nullptr) throw EOutOfMemory(Format("Out of memory for %d bytes of %s", {size, what}));
  return block;
}

AnnotationLayerHooks& installedLayerHooks() noexcept {
  // A local static is built on first use, so hooks can be installed while other modules are still
  // initialising.
  static AnnotationLayerHooks hooks;
  return hooks;
}

AnnotationVectorHooks& installedVectorHooks() noexcept {
  static AnnotationVectorHooks hooks;
  return hooks;
}

// A body over the limit empties the block and raises.
void varnexaAnnotCheckBodySize(TVXVarnexaAnnot& Annot, int64_t Size) {
  // The limit counts the body without its header: 65535 bytes pass, 65536 raise.
  if (Size > kMaxViewBody) {
    Annot.Clear();
    throw EVXException("Annotation block too large");
  }
}

}  // namespace

// The table is copied whole, so a later call replaces the earlier hooks together, not one by one.
void installAnnotationLayerHooks(const AnnotationLayerHooks& Hooks) noexcept { installedLayerHooks() = Hooks; }

void installAnnotationVectorHooks(const AnnotationVectorHooks& Hooks) noexcept { installedVectorHooks() = Hooks; }

const AnnotationVectorHooks& annotationVectorHooks() {
  const AnnotationVectorHooks& hooks = installedVectorHooks();
  // The table counts as installed when its nine hooks are all present, so callers can use them
  // without testing for null.
  if (hooks.IsVectorView == nullptr || hooks.MarksToObjects == nullptr || hooks.ObjectsToMarks == nullptr ||
      hooks.SaveObjects == nullptr || hooks.LoadObjects == nullptr || hooks.CountObjects == nullptr ||
      hooks.ObjectsToView == nullptr || hooks.LayersToObjects == nullptr || hooks.DrawObjects == nullptr)
    throw EVXException("Vector-object annotations need a TVarnexaVect");
  return hooks;
}

// The hooks are checked before the target, so a missing vector module is reported even when there
// is no target.
TObject* annotationVectorView(const TObject* Parent, TObject* Target) {
  const AnnotationVectorHooks& hooks = annotationVectorHooks();
  Target = annotationTarget(Parent, Target);
  if (Target == nullptr || !hooks.IsVectorView(Target)) throw EVXException("Target not a TVarnexaVect");
  return Target;
}

TVXVarnexaAnnot::TVXVarnexaAnnot(TObject* parent) : fParent(parent), fData(std::make_unique<TMemoryStream>()) {}

TVXVarnexaAnnot::~TVXVarnexaAnnot() = default;

bool TVXVarnexaAnnot::IsEmpty() const { return fData->Size() == 0; }

// IsVXVectObjects is written when a header is recognised; on False it keeps the caller's value. A
// buffer of just the 12 header bytes is accepted and means an empty body.
bool TVXVarnexaAnnot::BufferContainsVarnexaAnnot(const void* buffer, int32_t buflen, bool& IsVXVectObjects) {
  if (buffer == nullptr || buflen < kVarnexaAnnotHeaderSize) return false;
  const std::string_view header(static_cast<const char*>(buffer), kVarnexaAnnotHeaderSize);
  if (header == kVectorHeader) {
    IsVXVectObjects = true;
    return true;
  }
  if (header == kLayersHeader) {
    IsVXVectObjects = false;
    return true;
  }
  return false;
}

bool TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(TStream* Stream, int32_t ImageIndex) {
  if (Stream == nullptr) return false;
  const int32_t tag = VXGetGlobalSettings()->ObjectsTIFFTag;
  // A TIFF tag number has 16 bits. Without this check the casts below would cut a larger setting
  // down to some other tag: 65537 would become 1.
  if (tag < 0 || tag > 0xFFFF) return false;
  detail::StreamPositionKeeper keep(*Stream);
  const std::unique_ptr<TVXTIFTagsReader> reader = TVXTIFTagsReader::CreateFromStream(Stream, ImageIndex);
  if (!reader->TagExists(static_cast<uint16_t>(tag))) return false;
  const TVXArrayOfByte data = reader->GetRawData(static_cast<uint16_t>(tag));
  bool isVector = true;
  // The size test comes first so that the cast to a 32-bit length cannot wrap.
  return data.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) &&
         BufferContainsVarnexaAnnot(data.data(), static_cast<int32_t>(data.size()), isVector);
}

bool TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(const std::string& FileName, int32_t ImageIndex) {
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return TIFFContainsVarnexaAnnot(&file, ImageIndex);
}

// Layers are counted from the header alone and need no hooks, while counting vector objects raises
// when the vector hooks are missing. A damaged layers header counts as 0.
int32_t TVXVarnexaAnnot::ObjectsCount() const {
  if (IsEmpty()) return 0;
  if (!fVXVectObjects) return std::max(layerCount(*fData), 0);
  const AnnotationVectorHooks& hooks = annotationVectorHooks();
  fData->SetPosition(0);
  return std::max(hooks.CountObjects(*fData), 0);
}

void TVXVarnexaAnnot::LoadFromBuffer(const void* buffer, int32_t buflen) {
  // Clearing comes before recognition, so an unknown buffer leaves an empty block and not the
  // previous one.
  Clear();
  bool isVector = true;
  if (!BufferContainsVarnexaAnnot(buffer, buflen, isVector)) return;
  fVXVectObjects = isVector;
  fData->WriteBuffer(static_cast<const uint8_t*>(buffer) + kVarnexaAnnotHeaderSize, buflen - kVarnexaAnnotHeaderSize);
}

// An empty block gives a null Buffer and length 0, not a bare header. Otherwise the caller
// receives a newly allocated block that this object keeps no reference to.
void TVXVarnexaAnnot::SaveToBuffer(void*& Buffer, int32_t& BufferLength) const {
  Buffer = nullptr;
  BufferLength = 0;
  const int64_t size = fData->Size();
  if (size == 0) return;
  const int64_t total = size + kVarnexaAnnotHeaderSize;
  // The header counts towards the 32-bit length, so the largest body that fits is 2147483647 - 12
  // = 2147483635 bytes.
  if (total > std::numeric_limits<int32_t>::max())
    throw EVXException(Format("Annotation block of %d bytes does not fit in one buffer", {total}));
  auto* out = static_cast<uint8_t*>(newBlock(total, "annotations"));
  std::memcpy(out, (fVXVectObjects ? kVectorHeader : kLayersHeader).data(), kVarnexaAnnotHeaderSize);
  std::memcpy(out + kVarnexaAnnotHeaderSize, fData->Memory(), static_cast<std::size_t>(size));
  Buffer = out;
  BufferLength = static_cast<int32_t>(total);
}

// Empties the body but leaves the kind flag as it was; the methods that fill the block set the
// flag themselves.
void TVXVarnexaAnnot::Clear() { fData->Clear(); }

void TVXVarnexaAnnot::Assign(const TVXVarnexaAnnot* Source) {
  // Self-assignment has to stop here, because the Clear below would empty the source as well.
  if (Source == nullptr || Source == this) return;
  Clear();
  const int64_t size = Source->fData->Size();
  if (size > 0) fData->WriteBuffer(Source->fData->Memory(), size);
  fVXVectObjects = Source->fVXVectObjects;
}

// An explicit Target wins. Otherwise the search goes from the parameter set to its component, then
// to the attached viewer and its component; a missing link gives null, which the callers turn into
// an exception.
TObject* annotationTarget(const TObject* Parent, TObject* Target) {
  if (Target != nullptr) return Target;
  const auto* params = dynamic_cast<const TIOParams*>(Parent);
  TVarnexaIO* io = params != nullptr ? params->VarnexaIO() : nullptr;
  IVXIOViewer* viewer = io != nullptr ? io->AttachedVarnexa() : nullptr;
  return viewer != nullptr ? viewer->ViewerComponent() : nullptr;
}

// Unlike annotationVectorHooks this returns the table unchecked, so callers test the hook they are
// about to use.
const AnnotationLayerHooks& annotationLayerHooks() noexcept { return installedLayerHooks(); }

TObject* annotationLayerView(const TObject* Parent, TObject* Target) {
  Target = annotationTarget(Parent, Target);
  const AnnotationLayerHooks& hooks = installedLayerHooks();
  if (Target == nullptr || hooks.IsLayerView == nullptr || !hooks.IsLayerView(Target))
    throw EVXException("Target not a TVarnexaView");
  return Target;
}

TObject* TVXVarnexaAnnot::vectorView(TObject* Target) const { return annotationVectorView(fParent, Target); }

void TVXVarnexaAnnot::CopyToTVarnexaVect(TObject* Target) {
  // The target is checked before the emptiness test, so a wrong target raises even when there is
  // nothing to copy.
  TObject* vector = vectorView(Target);
  if (IsEmpty()) return;
  const AnnotationVectorHooks& hooks = annotationVectorHooks();
  // Filling the body leaves its position at the end, so it is rewound before the hook reads.
  fData->SetPosition(0);
  if (fVXVectObjects) {
    if (!hooks.LoadObjects(vector, *fData)) throw EVXException("Damaged annotation objects");
  } else if (!hooks.LayersToObjects(*fData, vector)) {
    throw EVXException("Damaged annotation layers");
  }
}

void TVXVarnexaAnnot::CopyFromTVarnexaVect(TObject* Target) {
  TObject* vector = vectorView(Target);
  const AnnotationVectorHooks& hooks = annotationVectorHooks();
  // Cleared after the target check: a wrong target leaves the old block intact, while a failed
  // save below leaves it empty.
  Clear();
  fVXVectObjects = true;
  try {
    hooks.SaveObjects(vector, *fData);
  } catch (...) {
    Clear();
    throw;
  }
  varnexaAnnotCheckBodySize(*this, fData->Size());
}

TObject* TVXVarnexaAnnot::layerView(TObject* Target) const {
  TObject* view = annotationLayerView(fParent, Target);
  const AnnotationLayerHooks& hooks = installedLayerHooks();
  // Copying needs both directions installed; DrawLayers is left out here because DrawToBitmap
  // tests it itself.
  if (hooks.SaveLayers == nullptr || hooks.LoadLayers == nullptr) throw EVXException("Target not a TVarnexaView");
  return view;
}

void TVXVarnexaAnnot::CopyToTVarnexaView(TObject* Target) {
  TObject* view = layerView(Target);
  if (IsEmpty()) return;
  fData->SetPosition(0);
  if (fVXVectObjects) {
    // A vector body can go to a layer view too, but the conversion then needs the vector hooks as
    // well as the layer hooks.
    if (!annotationVectorHooks().ObjectsToView(*fData, view)) throw EVXException("Damaged annotation objects");
    return;
  }
  if (!installedLayerHooks().LoadLayers(view, *fData)) throw EVXException("Damaged annotation layers");
}

void TVXVarnexaAnnot::CopyFromTVarnexaView(TObject* Target) {
  TObject* view = layerView(Target);
  Clear();
  fVXVectObjects = false;
  try {
    installedLayerHooks().SaveLayers(view, *fData);
  } catch (...) {
    Clear();
    throw;
  }
  varnexaAnnotCheckBodySize(*this, fData->Size());
}

// Antialias reaches vector objects; layers are drawn without it.
void TVXVarnexaAnnot::DrawToBitmap(TVXBitmap* target, bool Antialias) {
  if (target == nullptr || IsEmpty()) return;
  if (fVXVectObjects) {
    const AnnotationVectorHooks& hooks = annotationVectorHooks();
    fData->SetPosition(0);
    if (!hooks.DrawObjects(*fData, *target, Antialias)) throw EVXException("Damaged annotation objects");
    return;
  }
  const AnnotationLayerHooks& hooks = installedLayerHooks();
  if (hooks.DrawLayers == nullptr) throw EVXException("Annotation layers need the viewer module");
  fData->SetPosition(0);
  hooks.DrawLayers(*fData, *target);
}

// Writes a 32-bit length and the body without the 12-byte header. An empty block is written as
// length 0.
void TVXVarnexaAnnot::SaveToStream(TStream* Stream) const {
  if (Stream == nullptr) throw EVXException("Annotation block: stream expected, nil given");
  const int64_t size = fData->Size();
  if (size > std::numeric_limits<int32_t>::max())
    throw EVXException(Format("Annotation block of %d bytes does not fit in the parameter stream", {size}));
  Stream->WriteValue<int32_t>(static_cast<int32_t>(size));
  Stream->WriteBuffer(fData->Memory(), size);
}

void TVXVarnexaAnnot::LoadFromStream(TStream* Stream) {
  if (Stream == nullptr) throw EVXException("Annotation block: stream expected, nil given");
  Clear();
  int32_t length = 0;
  try {
    length = Stream->ReadValue<int32_t>();
  } catch (const EReadError&) {
    throw EVXException("Annotation block stream is truncated: it ends before the body length");
  }
  if (length < 0) throw EVXException(Format("Annotation block length %d is negative", {length}));

  // A stream shorter than the length gives what it holds.
  int64_t wanted = length;
  const int64_t left = streamBytesLeft(*Stream);
  // A length of 1000 with 300 bytes left in the stream becomes 300, so a damaged length cannot
  // cause a large allocation.
  if (left >= 0) wanted = std::min(wanted, left);
  // With a known remainder one read takes everything. Otherwise the body grows by up to 1 MiB per
  // round, and a false length costs one piece at most.
  const int64_t piece = left >= 0 ? std::max<int64_t>(wanted, 1) : kVarnexaAnnotReadPiece;
  int64_t have = 0;
  try {
    while (have < wanted) {
      const int64_t n = std::min(piece, wanted - have);
      fData->SetSize(have + n);
      // The address is fetched anew in each round because SetSize may move the memory.
      const int64_t got = Stream->Read(static_cast<uint8_t*>(fData->Memory()) + have, n);
      have += std::max<int64_t>(got, 0);
      if (got != n) break;
    }
    // Cuts off the part a short read did not fill. If 3 MiB are announced and the stream ends
    // after 1.5 MiB, the body had grown to 2 MiB and shrinks to 1.5 MiB.
    fData->SetSize(have);
  } catch (...) {
    Clear();
    throw;
  }
  // The stream does not carry the kind. A valid layers header with at least one layer means
  // layers; anything else, an empty body included, is taken as vector objects.
  fVXVectObjects = layerCount(*fData) < 1;
}

}  // namespace varnexa
