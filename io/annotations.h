#pragma once
// The annotations a parameter set carries with an image:
//
// - TVXImagingAnnot, the imaging annotations of a TIFF page (lines, freehand
//   lines, rectangles, texts, notes, embedded images), each mark a fixed
//   164-byte attribute record with optional points, text or image, read from
//   and written to the annotation block that TIFF files keep in a tag of
//   their own;
// - TVXVarnexaAnnot, the pack's own annotation block: a vector-object block
//   or a layers stream, opaque here, behind a 12-byte header naming which.
//
// Imaging annotation block (little-endian, 32-bit numbers):
//   0   4   0 (not examined when read)
//   4   4   integer-size flag: written 1; 0 puts four extra bytes after the
//           data length of every named block
//   8       entries to the end: type (2 default named block, 5 mark
//           attributes, 6 named block of the current mark), entry size (not
//           examined when read), then for type 5 the 164-byte attribute
//           record, for types 2 and 6 an 8-byte zero-padded name, the data
//           length N (and the four extra bytes with flag 0) and N bytes.
// Named blocks: "OiAnoDat" (points of lines: maximum count, count n, n
// points; for image marks 1, 2 and 12 a 56-byte image block that is
// skipped), "OiDIB" (packed DIB of an embedded image), "OiAnText" (a header of
// orientation, reserved, creation scale and text length, then the text with
// its zero); "OiFilNam", "OiGroup", "OiIndex" and unknown names are skipped.
//
// The reader never reads outside the buffer it is given: an entry, a named
// block or a point array that does not fit ends the parse, and the marks read
// until then stay (the mark being read is finished with what it has).
//
// Own annotation block: "VARNEXAANNOT" (vector objects) or "VXNVIEWANNOT"
// (layers), 12 bytes without terminator, then the body. In the parameter
// stream only a signed 32-bit body length and the body are stored; the kind is
// found again from the body.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream_records.h"
#include "platform/gui/gdi_types.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;

// Size of OIAN_MARK_ATTRIBUTES in an annotation block.
inline constexpr int32_t kMarkAttributesSize = 164;

// The attributes of one imaging mark, in the order and widths of the
// annotation block (written field by field, never as a memory image). The
// 32-bit booleans and the reserved fields are carried through as they are.
struct VARNEXA_API OIAN_MARK_ATTRIBUTES {
  // Mark kind: 1 embedded image, 2 image reference, 3 straight line,
  // 4 freehand line, 5 hollow rectangle, 6 filled rectangle, 7..9 text,
  // 10 note; other kinds carry their attributes only.
  int32_t uType = 0;
  // Bounding rectangle in image pixels.
  TRect lrBounds;
  TRGBQuad rgbColor1;
  TRGBQuad rgbColor2;
  int32_t bHighlighting = 0;
  int32_t bTransparent = 0;
  uint32_t uLineSize = 0;
  uint32_t uReserved1 = 0;
  uint32_t uReserved2 = 0;
  TLogFontA lfFont;
  uint32_t bReserved3 = 0;
  int32_t Time = 0;
  int32_t bVisible = 0;
  // Marks made from vector objects or layers get 0xFF83F.
  uint32_t dwReserved4 = 0;
  int32_t lReserved[10] = {};
};

// One imaging mark. Lines keep their points relative to the top-left corner
// of lrBounds; text marks and notes keep a zero-terminated 8-bit text; an
// embedded image keeps its bitmap.
class VARNEXA_API TVXImagingObject : public TObject {
public:
  TVXImagingObject();
  ~TVXImagingObject() override;
  TVXImagingObject(const TVXImagingObject&) = delete;
  TVXImagingObject& operator=(const TVXImagingObject&) = delete;

  OIAN_MARK_ATTRIBUTES attrib;
  // pointsLen points, or nullptr when none.
  std::unique_ptr<TPoint[]> points;
  int32_t pointsLen = 0;
  // Zero-terminated, or nullptr when none.
  std::unique_ptr<char[]> text;
  std::unique_ptr<TVXBitmap> image;
};

class VARNEXA_API TVXImagingAnnot : public TObject {
public:
  TVXImagingAnnot();
  ~TVXImagingAnnot() override;
  TVXImagingAnnot(const TVXImagingAnnot&) = delete;
  TVXImagingAnnot& operator=(const TVXImagingAnnot&) = delete;

  // The owning parameter set, or nullptr.
  TObject* Parent() const noexcept { return fParent; }
  void SetParent(TObject* Value) noexcept { fParent = Value; }
  // Set only by the application; LoadFromStandardBuffer clears it.
  bool UserChanged() const noexcept { return fUserChanged; }
  void SetUserChanged(bool Value) noexcept { fUserChanged = Value; }

  int32_t ObjectsCount() const noexcept { return fObjects.Count(); }
  // nullptr for an index outside 0..ObjectsCount-1.
  TVXImagingObject* GetObject(int32_t idx) const;
  TVXImagingObject* Objects(int32_t idx) const { return GetObject(idx); }

  void Clear();
  // Deep copy of every mark (attributes, points, text, image); nullptr (or
  // this set itself) changes nothing.
  void Assign(const TVXImagingAnnot* Source);

  // Appends the marks of an annotation block of buflen bytes; nothing for
  // nullptr or buflen <= 0. Clears UserChanged.
  void LoadFromStandardBuffer(const void* buffer, int32_t buflen);
  // The annotation block of all marks in a new block that the caller frees
  // with freeMem; nullptr and 0 without marks. EVXException when the block
  // would not fit in a 32-bit length, EOutOfMemory when it cannot be had.
  void SaveToStandardBuffer(void*& Buffer, int32_t& BufferLength) const;

  // The vector viewer's operations. Target nullptr means the viewer attached
  // to the front end whose parameter set is Parent; a Target (or attached
  // viewer) that is not a TVarnexaVect raises EVXException "Target not a
  // TVarnexaVect", and without the vector-object module every target raises
  // "Vector-object annotations need a TVarnexaVect", before anything changes.
  // An error of the viewer ends the copy with what was made until then.
  //
  // Adds one object per mark of kinds 1 and 3 to 10, in order, to the
  // objects Target has: embedded images as pictures, straight and freehand
  // lines as lines and polylines, rectangles as boxes, texts and notes as
  // memos. Lines with too few points and the other kinds are skipped, and
  // so are marks placed beyond any image (a damaged block); line widths and
  // font heights beyond any page are held at a limit.
  void CopyToTVarnexaVect(TObject* Target);
  // Clear, then one mark per line, polyline, box, picture, text and memo of
  // Target, in drawing order; the other kinds are skipped.
  void CopyFromTVarnexaVect(TObject* Target);

  // Draws the marks onto target as a view shows them: the marks become the
  // layers of a hidden view whose image is a copy of target, and the view
  // draws them onto target. Nothing happens without marks or for a target
  // without pixels; without the viewer module it raises EVXException
  // "Imaging annotations need the viewer module". Antialias has no effect:
  // the marks draw smoothed, as their layers do.
  void DrawToBitmap(TVXBitmap* target, bool Antialias);
  // The layer operations. Target nullptr means the viewer attached to the
  // front end whose parameter set owns these marks; a Target (or attached
  // viewer) that is not a TVarnexaView raises EVXException "Target not a
  // TVarnexaView" before anything changes.
  //
  // Appends one layer per mark that has one (embedded images, lines,
  // freehand lines, rectangles, texts and notes) to Target's layers, then
  // updates Target. A mark whose box, points or line width are beyond any
  // image gives no layer. When a layer operation raises, the layers added
  // before it stay.
  void CopyToTVarnexaView(TObject* Target);
  // Clear, then one mark per layer of Target from layer 1 up (image, shape,
  // line, polyline and text layers; angle layers give none). When a layer
  // operation raises, the marks made before it stay.
  void CopyFromTVarnexaView(TObject* Target);

  // The parameter stream does not carry these annotations: both do nothing.
  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);

private:
  TObject* fParent = nullptr;
  bool fUserChanged = false;
  // TVXImagingObject items, owned.
  TObjectList fObjects;
};

// What the own annotation block and the imaging marks need of the
// single-image view with layers (the TVarnexaView), which lies above this
// module: the viewer module installs these at its start and takes them out
// at its end. Views are passed as the objects the caller gave.
struct VARNEXA_API AnnotationLayerHooks {
  // Whether View is a TVarnexaView.
  bool (*IsLayerView)(TObject* View) = nullptr;
  // Writes View's layers as a layers stream: every layer but image layers,
  // uncompressed where the view chooses, without a thumbnail.
  void (*SaveLayers)(TObject* View, TStream& Body) = nullptr;
  // Appends the layers of a layers stream to View's; false (or the view's
  // exception) for a stream that is not one or is damaged, with View's
  // layers as they were.
  bool (*LoadLayers)(TObject* View, TStream& Body) = nullptr;
  // Draws the layers of a layers stream onto Target in a hidden view whose
  // image is a copy of Target.
  void (*DrawLayers)(TStream& Body, TVXBitmap& Target) = nullptr;

  // The imaging marks (TVXImagingAnnot) as layers.
  //
  // Appends the layers of Marks to View's, then updates View.
  void (*MarksToLayers)(const TVXImagingAnnot& Marks, TObject* View) = nullptr;
  // Makes the marks of View's layers from layer 1 up and hands each to
  // Append(Context, mark) as soon as it is made.
  void (*LayersToMarks)(TObject* View, void (*Append)(void* Context, std::unique_ptr<TVXImagingObject> Mark),
                        void* Context) = nullptr;
  // Draws Marks onto Target in a hidden view whose image is a copy of Target.
  void (*DrawMarks)(const TVXImagingAnnot& Marks, TVXBitmap& Target) = nullptr;
};
VARNEXA_INTERNAL_API void installAnnotationLayerHooks(const AnnotationLayerHooks& Hooks) noexcept;

// What the annotations need of the vector viewer (the TVarnexaVect), which
// lies above this module: the vector-object module installs these at its
// start and takes them out at its end. Viewers are passed as the objects the
// caller gave; the hidden viewers the operations work through are made there.
struct VARNEXA_API AnnotationVectorHooks {
  // Whether View is a TVarnexaVect.
  bool (*IsVectorView)(TObject* View) = nullptr;
  // One new object of View (a TVarnexaVect) per convertible mark, in order.
  // An error of View passes, and the objects made until then stay.
  void (*MarksToObjects)(const TVXImagingAnnot& Marks, TObject* View) = nullptr;
  // One mark per convertible object of View (a TVarnexaVect), in drawing
  // order, each appended to Marks once it is complete.
  void (*ObjectsToMarks)(TObject* View, std::vector<std::unique_ptr<TVXImagingObject>>& Marks) = nullptr;
  // Writes every object of View (a TVarnexaVect) as an objects block.
  void (*SaveObjects)(TObject* View, TStream& Body) = nullptr;
  // Appends the objects of an objects block to View's (a TVarnexaVect);
  // false for a damaged block, with View's objects as they were.
  bool (*LoadObjects)(TObject* View, TStream& Body) = nullptr;
  // The number of objects an objects block holds; -1 for a damaged block.
  int32_t (*CountObjects)(TStream& Body) = nullptr;
  // The objects of an objects block added to View (a TVarnexaView): as
  // objects to a vector viewer, as layers to any other view. False for a
  // damaged block, with View as it was.
  bool (*ObjectsToView)(TStream& Body, TObject* View) = nullptr;
  // The layers of a layers stream added to View (a TVarnexaVect) as
  // objects, image layers included. False (or the view's error) for a
  // damaged stream, with View as it was.
  bool (*LayersToObjects)(TStream& Body, TObject* View) = nullptr;
  // Draws the objects of an objects block onto Target; false for a damaged
  // block, which draws nothing.
  bool (*DrawObjects)(TStream& Body, TVXBitmap& Target, bool Antialias) = nullptr;
};
VARNEXA_INTERNAL_API void installAnnotationVectorHooks(const AnnotationVectorHooks& Hooks) noexcept;

class VARNEXA_API TVXVarnexaAnnot : public TObject {
public:
  explicit TVXVarnexaAnnot(TObject* parent);
  ~TVXVarnexaAnnot() override;
  TVXVarnexaAnnot(const TVXVarnexaAnnot&) = delete;
  TVXVarnexaAnnot& operator=(const TVXVarnexaAnnot&) = delete;

  TObject* Parent() const noexcept { return fParent; }
  // True when the body is a vector-object block, false for a layers stream.
  bool HasVectorialObjects() const noexcept { return fVXVectObjects; }

  bool IsEmpty() const;

  // True when buflen >= 12 and the buffer starts with one of the two
  // headers; IsVXVectObjects then tells which (untouched otherwise).
  [[nodiscard]] static bool BufferContainsVarnexaAnnot(const void* buffer, int32_t buflen, bool& IsVXVectObjects);
  // Whether page ImageIndex of the TIFF image in Stream carries a block in
  // the tag the settings' ObjectsTIFFTag names. False for a stream that is no
  // TIFF image or has no such page; the stream's position is kept, also when
  // an exception passes.
  [[nodiscard]] static bool TIFFContainsVarnexaAnnot(TStream* Stream, int32_t ImageIndex);
  // The same for a file, opened for reading with writing denied to others;
  // a file that cannot be opened raises EFOpenError.
  [[nodiscard]] static bool TIFFContainsVarnexaAnnot(const std::string& FileName, int32_t ImageIndex);

  // Clear; an accepted buffer then gives the kind and the body after the
  // header, any other leaves the block empty and the kind as it was.
  void LoadFromBuffer(const void* buffer, int32_t buflen);
  // Header and body in a new block that the caller frees with freeMem;
  // nullptr and 0 for an empty body. EVXException when the block would not
  // fit in a 32-bit length, EOutOfMemory when it cannot be had.
  void SaveToBuffer(void*& Buffer, int32_t& BufferLength) const;

  // Empties the body; the kind stays.
  void Clear();
  // Body and kind of Source; nullptr (or this block itself) changes nothing.
  void Assign(const TVXVarnexaAnnot* Source);

  // The number of objects of vector-object data (read by a hidden vector
  // viewer) or of layers of layer data (from the layers stream's header); 0
  // for an empty or damaged block. Vector-object data without the
  // vector-object module raises EVXException "Vector-object annotations
  // need a TVarnexaVect".
  int32_t ObjectsCount() const;

  // Everything that reads or writes vector-object data goes through the
  // vector viewer: without the vector-object module it raises EVXException
  // "Vector-object annotations need a TVarnexaVect".
  //
  // The vector viewer's operations. Target nullptr means the viewer attached
  // to the front end whose parameter set owns this block; a Target (or
  // attached viewer) that is not a TVarnexaVect raises EVXException "Target
  // not a TVarnexaVect" before anything changes.
  //
  // Adds the block's objects to Target's; layer data becomes objects
  // through a hidden view (image layers included). A damaged block raises
  // (the view's own error, else EVXException "Damaged annotation objects"
  // or "Damaged annotation layers") and leaves Target as it was.
  void CopyToTVarnexaVect(TObject* Target);
  // Replaces the block by all of Target's objects; the block becomes
  // vector-object data. A body over 65535 bytes empties the block and
  // raises EVXException "Annotation block too large".
  void CopyFromTVarnexaVect(TObject* Target);

  // The layer operations. Target nullptr means the viewer attached to the
  // front end whose parameter set owns this block; a Target (or attached
  // viewer) that is not a TVarnexaView raises EVXException "Target not a
  // TVarnexaView".
  //
  // Adds the block's layers to Target's; vector-object data goes through a
  // hidden vector viewer and becomes objects of a vector viewer, layers of
  // any other view. A damaged block raises (the view's own error, else
  // EVXException "Damaged annotation layers" or "Damaged annotation
  // objects") and leaves Target as it was.
  void CopyToTVarnexaView(TObject* Target);
  // Replaces the block by Target's layers (image layers left out); the block
  // becomes layer data. A body over 65535 bytes empties the block and raises
  // EVXException "Annotation block too large".
  void CopyFromTVarnexaView(TObject* Target);
  // Draws the block onto target: vector objects through a hidden vector
  // viewer (Antialias smooths them), layers in a hidden view (they draw as
  // they are). An empty block draws nothing; a damaged one raises as in
  // CopyToTVarnexaView.
  void DrawToBitmap(TVXBitmap* target, bool Antialias);

  // Body length (signed 32-bit) and body.
  void SaveToStream(TStream* Stream) const;
  // Clear, then reads a body of that length, at most what the stream still
  // holds. A body that opens a layers stream with at least one layer is layer
  // data, any other vector-object data. EVXException for a missing stream, a
  // length field cut short or a negative length (the block stays empty).
  void LoadFromStream(TStream* Stream);

private:
  // The TVarnexaView Target names (see CopyToTVarnexaView).
  TObject* layerView(TObject* Target) const;
  // The TVarnexaVect Target names (see CopyToTVarnexaVect).
  TObject* vectorView(TObject* Target) const;
  TObject* fParent;
  std::unique_ptr<TMemoryStream> fData;
  bool fVXVectObjects = true;
};

}  // namespace varnexa
