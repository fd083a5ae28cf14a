#pragma once
// The codecs the front end dispatches through. Each format's folder under
// codecs/ describes itself once, in a CodecDescriptor, and the format list
// (formats/) registers the descriptors at start-up. Every load and save of a
// file type, from a file or a stream, through a per-format method or the
// generic LoadFromFile / LoadFromStream / SaveToFile / SaveToStream, runs the
// front end's one protocol around the descriptor's load or save. The codec
// libraries lie above this module (they use its parameter set), so the front
// end never links them.
//
// A type without a descriptor has no codec in this build: its loads and
// saves raise "<name> codec is not available yet" after setting Aborting.
// Failures inside a codec follow foundation/failure.h: bad data ends the load
// or save through abortWith, never by raising.
//
// The table is changed at start-up and finalisation only, not while images
// load or save.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "bitmap/mask.h"
#include "foundation/enumerations.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXIPTCInfoList;
class TVarnexaIO;
class TVXBitmap;

namespace detail {

// One load: the image to fill and its parameters, with the stream at the
// image's start.
struct CodecLoad {
  TStream& stream;
  TVXBitmap& bitmap;
  TIOParams& params;
  TProgressRec& progress;
  // The front end running the load (its Background, StreamHeaders); nullptr
  // when a codec is used on its own, as for an EXIF thumbnail.
  TVarnexaIO* frontEnd = nullptr;
  // The stream is a file the front end opened, not a caller's stream.
  bool fromFile = false;
  // Only the parameters (size, pixel format, metadata) are wanted, where the
  // codec can give them without decoding.
  bool paramsOnly = false;
  // The image's metadata (EXIF with its thumbnail, IPTC, XMP, colour
  // profile) is read too; off for an embedded image such as a thumbnail.
  bool metadata = true;
  // The transparency read, if any: the front end moves it into the image.
  std::unique_ptr<TVXMask> alpha{};
};

// One save of the image at the stream's position.
struct CodecSave {
  TStream& stream;
  TVXBitmap& bitmap;
  TIOParams& params;
  TProgressRec& progress;
  TVarnexaIO* frontEnd = nullptr;
  bool toFile = false;
  // The image is added to the multi-image file the stream holds instead of
  // replacing what the stream held.
  bool insert = false;
  // No image: only the metadata of the parameters is written (bitmap is not
  // looked at), where the format can hold metadata alone.
  bool metadataOnly = false;
};

// One file written from several images, page by page, for the formats
// whose pages are not added to the file one save at a time.
class PageWriter {
public:
  virtual ~PageWriter() = default;
  // The next page, written with (and into) its own parameters. Raises
  // EVXException for a page the file cannot take; codec failures set
  // Aborting as a save does.
  virtual void addPage(TVXBitmap& Page, TIOParams& Params) = 0;
  // Ends the file. Failed: a page raised, and the pages added before it are
  // kept where the format can; a writer that cannot leaves the stream as
  // it is. True when the stream holds a complete file.
  virtual bool finish(bool Failed) = 0;
};

// How the pages of a multi-image format are read into a multi-image
// container, counted in a file and removed from one: what the multi-image
// front end (mio/) and VXFileImageCount ask of a codec beside its
// imageCount, deleteImage, beginPages and save. The defaults are those of a
// format whose page count is known before its pages are read.
struct MultiImageRules {
  // Where a container's load learns how many pages to read.
  enum PageCount : uint8_t {
    // imageCount, asked before the first page.
    pcBeforeLoading,
    // The ImageCount each page's load reports in its parameters.
    pcEveryPage,
    // The ImageCount the first page's load reports.
    pcFirstPage,
  };
  // How VXFileImageCount answers for a file of the format.
  enum FileCount : uint8_t {
    // The file is one image.
    fcOneImage,
    // imageCount counts; EVXException naming the format without one.
    fcCounted,
    // imageCount counts; a file it cannot count (or open) holds 0.
    fcCountedOrNone,
  };
  PageCount pageCount = pcBeforeLoading;
  FileCount fileCount = fcOneImage;
  // A page read without a resolution takes the default DPI of the settings.
  bool defaultDPI = true;
  // The front end's AutoAdjustDPI makes a page's pixels square.
  bool adjustDPI = true;
  // The pages are the frames of an animation: each is composed onto the
  // logical screen over what the frame before left, a frame of no size ends
  // the load, and the delay and background the frame's parameters tell go
  // with the image. Saved, a page drops an alpha channel that hides nothing.
  bool animation = false;
  // The front end's AllowMalformedPages keeps a page whose load failed.
  bool malformedPagesAllowed = false;
  // save with insert adds the page to the file the stream holds, so a file
  // of several pages is written one save at a time (formats with beginPages
  // are written through their page writer instead).
  bool insertsPages = false;
  // deleteImage answers the images left (0 when the last one went) or -1
  // for a failure, instead of 1 for done and 0 for nothing removed.
  bool deleteAnswersImagesLeft = false;
  // The delay in milliseconds a loaded page's parameters tell, given to its
  // image in a container (0 or below: the default 100 ms); nullptr for a
  // format whose pages tell none (animations take theirs from the frame).
  double (*pageDelay)(TIOParams& Params) = nullptr;
};

struct CodecDescriptor {
  // The format-registry id the descriptor serves.
  int32_t fileType = 0;
  // Names the codec in failures ("BMP", "Portable pixmap").
  const char* name = "";
  // nullptr: the format is not read (or not written) by this codec.
  void (*load)(CodecLoad& Load) = nullptr;
  void (*save)(CodecSave& Save) = nullptr;
  // Whether the stream holds the format at its position; puts the position
  // back. nullptr: the format has no content test of its own.
  bool (*test)(TStream& Stream) = nullptr;
  // The images of a multi-image file; nullptr for single-image formats.
  int32_t (*imageCount)(TStream& Stream) = nullptr;
  // Counts the images of the file FileName, for counting alone: a codec
  // whose files hold several images but whose loads give one image each
  // (the multi-image front end does not read it page by page) counts its
  // files through this in place of imageCount. nullptr: imageCount counts.
  int32_t (*fileImageCount)(const std::string& FileName) = nullptr;
  // Reads the pages of one stream from one pass over it: the function given
  // loads the page the parameters name from the load's stream (the one
  // passed here) as load does, without walking the file again. Empty when
  // the stream cannot be taken so (each page is then a load of its own,
  // which tells why); nullptr where a load reads only what the page needs.
  std::function<void(CodecLoad&)> (*pageReader)(TStream& Stream) = nullptr;
  // Removes image Index from the multi-image file the stream holds (opened
  // for reading and writing) and returns what the codec's routine tells;
  // nullptr where the codec cannot.
  int32_t (*deleteImage)(TStream& Stream, int32_t Index) = nullptr;
  // A writer of PageCount pages starting at the stream's position; nullptr
  // for formats that add pages through save with insert.
  std::unique_ptr<PageWriter> (*beginPages)(TStream& Stream, int32_t PageCount, TProgressRec& Progress) = nullptr;
  // The rest of what multi-image files of the format need; set by the
  // formats whose files hold several images.
  MultiImageRules pages{};
  // Settles the parameters a file's name decides (a PSD file named .psb is
  // written in the large document format) before a save creates the file;
  // a stream save has no name and leaves them as they are.
  void (*nameFile)(TIOParams& Params, const std::string& FileName) = nullptr;
  // Hooks the codec lends elsewhere (the bitmap's icon source), put in with
  // the descriptor (true) and taken out with it (false).
  void (*install)(bool On) = nullptr;

  // How a save prepares the current image before the codec sees it.
  // ApplyAutoBitDepth runs first when this is set and the global
  // AutoSetBitDepth is on.
  bool autoBitDepth = true;
  // Pixel formats written as they are; any other becomes vx24RGB first.
  // Empty: the codec takes every format (and converts in a copy of its own).
  TVXPixelFormatSet keep{};
  // Formats a file keeps beside those (a stream does not).
  TVXPixelFormatSet fileAlsoKeeps{};

  // ---- capabilities the front end looks up beside loading and saving ----
  // Each is nullptr where the codec lacks it; the front end finds them with
  // findCodec, so no codec lends a routine to it through a table of its own.

  // Copies the file In holds to Out with one metadata block replaced,
  // without decoding the image: the EXIF block by Params' EXIF fields, the
  // IPTC block by IPTC. False when In holds no file of the format or the
  // copy failed (Out is then not a complete file).
  bool (*injectExif)(TStream* In, TStream* Out, TIOParams& Params, TProgressRec& Progress) = nullptr;
  bool (*injectIptc)(TStream* In, TStream* Out, TVXIPTCInfoList* IPTC, TProgressRec& Progress) = nullptr;
  // Whether the outside library the codec works through (the platform's
  // image plug-ins) can be used now. nullptr: the codec needs no outside
  // library.
  bool (*available)() = nullptr;
  // A codec that serves other formats' files too (the platform's image
  // component, whose descriptor is ioOtherWIC's): its content test, reader
  // and writer for the format FileType. The front end's detection asks the
  // test for the component's own types and for PNG under the component's
  // engine; the JPEG and PNG codecs hand their whole load or save to the
  // reader or writer when their engine setting chooses the component. The
  // test puts the position back.
  bool (*testAs)(TStream& Stream, int32_t FileType) = nullptr;
  void (*loadAs)(CodecLoad& Load, int32_t FileType) = nullptr;
  void (*saveAs)(CodecSave& Save, int32_t FileType) = nullptr;
};

// What most writers take as it is: true colour and bilevel.
inline const TVXPixelFormatSet kKeepTrueColourOrBilevel{vx24RGB, vx1g};

// Adds Descriptor, replacing one registered for the same file type.
void registerCodec(const CodecDescriptor& Descriptor);
// Takes the descriptor of FileType out; nothing when there is none.
void unregisterCodec(int32_t FileType);
// nullptr when no codec serves FileType.
const CodecDescriptor* findCodec(int32_t FileType) noexcept;
// The descriptor of the platform's image component (ioOtherWIC's, see
// testAs), or nullptr when no component is registered.
const CodecDescriptor* platformImageCodec() noexcept;
// Every registered descriptor, in registration order; handing the list to
// restoreCodecs puts the table back as it was, hooks included (tests use the
// pair).
std::vector<CodecDescriptor> registeredCodecs();
void restoreCodecs(const std::vector<CodecDescriptor>& Codecs);

}  // namespace detail
}  // namespace varnexa
