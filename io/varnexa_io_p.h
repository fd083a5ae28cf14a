#pragma once
// The private state and helpers of TVarnexaIO, shared by io/varnexa_io*.cpp
// and the background threads (io/io_thread.cpp). Grouped by concern: what the
// component works on, the work in progress and its threads, the open
// documents, printing, the acquisition objects, the dialogs' settings and
// the options of the loads. Types needed only to destroy the state are
// complete in varnexa_io.cpp alone, where the state is made and freed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/aborting_flag.h"
#include "io/varnexa_io.h"

namespace varnexa {

class IVXPDFDocumentWriter;
class IVXPSDocumentWriter;
struct AviState;
struct GifFrameCache;
struct MediaFileState;
class TSaveFileStream;
class TVXFileFormatInfo;
namespace detail {
struct CodecDescriptor;
struct CodecLoad;
struct IOThreadTurns;
}  // namespace detail

struct TVarnexaIO::Impl {
  explicit Impl(TVarnexaIO& Owner);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The current image and where it comes from (see the attachment model).
  struct Attachment {
    // The component's own parameter set (Params when the image has none).
    std::unique_ptr<TIOParams> params;
    // The platform bitmap the current image wraps (attached, lent by a
    // viewer or an image control).
    TBitmap* bitmap = nullptr;
    // The current image: the own one, a caller's or a viewer's.
    TVXBitmap* vxBitmap = nullptr;
    std::unique_ptr<TVXBitmap> ownedVXBitmap;
    IVXIOViewer* view = nullptr;
    // Kept from attachment: the free notification arrives when the viewer's
    // interface may be gone already.
    TComponent* viewComponent = nullptr;
    intptr_t viewBitmapChangeHandle = 0;
    bool viewCallbackRegistered = false;
    TImage* tImage = nullptr;
    TColor background = 0;
    bool changeBackground = false;
    TVXDitherMethod defaultDitherMethod = vxThreshold;

    bool ownsImage() const noexcept { return ownedVXBitmap != nullptr; }
    // The current image becomes a new empty one of the component's own.
    void takeNewOwnImage();
    // A current image of the component's own (kept when it already is one).
    void ensureOwnImage();
  };

  // The work in progress: the Aborting flag, the reason of the last
  // failure and the background threads with their turns.
  struct Work {
    // Only the thread doing the work touches its side (worksHere).
    detail::AbortingFlag aborting;
    // LastFailure; written on the working side, read from any thread.
    mutable std::mutex lastFailureLock;
    std::string lastFailure;
    // What the codecs' progress records call: the background checkpoint,
    // then DoProgress.
    TVXProgressEvent onIntProgress;
    bool asyncMode = false;
    // The running background threads: touched only under threadsCS; the
    // finish event is signalled when the last one leaves the list.
    std::vector<TThread*> threads;
    std::unique_ptr<TEvent> finishEvent;
    std::unique_ptr<TCriticalSection> threadsCS;
    // Guarded by threadsCS.
    std::vector<std::function<void(IVXIOViewer& Viewer)>> viewerHandOvers;
    // The turns of the background threads, their suspension and a pending
    // abort (io_thread.cpp).
    std::unique_ptr<detail::IOThreadTurns> turns;

    // LastFailure from here on: Reason when Failed, empty otherwise.
    void keepFailure(bool Failed, const std::string& Reason);
  };

  // The open multi-page documents, the AVI file and the GIF frame cache.
  struct Documents {
    // A PDF document is all in its builder until the close; a PostScript
    // document's pages are in a work file (io/document_work_file.h).
    std::unique_ptr<IVXPDFDocumentWriter> pdf;
    std::string pdfFileName;
    std::unique_ptr<IVXPSDocumentWriter> ps;
    std::unique_ptr<TStream> psStream;
    std::string psFileName;
    // The AVI file being read or written (varnexa_io_avi.cpp).
    std::shared_ptr<AviState> avi;
    // The media file opened for frame reading (varnexa_io_media.cpp), apart
    // from the AVI file above so that both can be open.
    std::shared_ptr<MediaFileState> mediaFile;
    // Every composed frame of the GIF a playing view shows
    // (varnexa_io_other_formats.cpp); none while nothing plays.
    std::shared_ptr<GifFrameCache> gifFrameCache;
  };

  struct Printing {
    int32_t pageIndex = 0;
    std::unique_ptr<TIOPrintPreviewParams> previewParams;
    // The bitmap being printed, and whether it is this component's copy.
    TVXBitmap* bitmap = nullptr;
    bool bitmapOwned = false;
    TResampleFilter filterOnSubsampling = rfFastLinear;
    bool maintainAR = true;
    bool resetPrinter = true;

    void releaseBitmap();
  };

  // Made by the factories the devices install; nullptr without one.
  struct Acquisition {
    std::unique_ptr<IVXIOAcquireParams> params;
    std::unique_ptr<IVXIOTwainParams> twain;
    std::unique_ptr<IVXIODcimAcquire> dcim;
    std::unique_ptr<IVXIOWia> wia;
    std::unique_ptr<IVXIODirectShow> dshow;
    std::unique_ptr<IVXIOMediaFoundationSourceReader> mfReader;
    // The open modeless TWAIN acquisition, nullptr when none.
    void* modelessTwain = nullptr;
  };

  struct Dialogs {
    TIOPreviewsParams previewsParams;
    bool simplifiedParamsDialogs = true;
    std::unique_ptr<TFont> previewFont;
    bool previewFontEnabled = false;
    TVXDialogsMeasureUnit measureUnit = vxduInches;
  };

  struct LoadOptions {
    bool streamHeaders = false;
    bool autoAdjustDPI = false;
    bool filteredAdjustDPI = false;
    bool wicFastLoading = false;
  };

  // The component's private work; owner is the component, for its public
  // interface.

  // ---- load and save plumbing (varnexa_io_formats.cpp) ----
  // The load protocol around the codec registered for FileType: the image
  // check, the asynchronous test, then the synchronous body on the file
  // (opened for reading) or on the stream. No codec: notAvailable. Reader,
  // when given, reads in place of the codec's own load.
  using CodecReader = void (*)(detail::CodecLoad& Load);
  [[nodiscard]] bool loadFile(const std::string& FileName, int32_t FileType, CodecReader Reader = nullptr);
  [[nodiscard]] bool loadStream(TStream* Stream, int32_t FileType, CodecReader Reader = nullptr);
  // The GIF loads: Load runs the protocol with the composing reader, or
  // with none (the codec's) for GIF_RAWLoad.
  bool gifLoad(const std::function<bool(CodecReader Reader)>& Load);
  // The logical screen of a GIF save widened to hold the image at its place.
  void widenGIFScreen();
  // LoadFromFileGIF for a playing view.
  int32_t loadCachedGifFrame(const std::string& FileName);
  bool syncLoad(TStream& Stream, const std::string& FileName, const detail::CodecDescriptor& Codec, bool FromFile);
  // The probe of a file (FileName set) or a stream.
  bool probeParams(const std::string* FileName, TStream* Stream, int32_t Format);
  int32_t replaceTIFFPage(TStream& Target);
  // The save protocol on a created file (Insert: an existing file opened
  // for the codec to add the image to) or on a stream.
  void saveFile(const std::string& FileName, int32_t FileType, bool Insert = false);
  void saveStream(TStream* Stream, int32_t FileType);
  void syncSave(TStream& Stream, const std::string& FileName, const detail::CodecDescriptor& Codec, bool ToFile,
                bool Insert);
  // The registered codec that reads (writes) FileType, else notAvailable.
  const detail::CodecDescriptor& loaderOf(int32_t FileType);
  const detail::CodecDescriptor& saverOf(int32_t FileType);
  // A format or service that this build does not have: Aborting, then
  // DoFinishWork, then EVXException "<What> is not available yet".
  [[noreturn]] void notAvailable(const std::string& What);
  // The layered container's header into Params (with the thumbnail into
  // the image): false and Aborting set when the stream holds none.
  bool readVXNHeaderToParams(TStream* Stream, bool WithThumbnail);
  // Whether a load or save runs as a background replay: the image is not
  // the component's own, AsyncMode is set and the caller is not one of the
  // component's threads.
  bool wantsAsync() const;
  // Where a background thread is held while suspended and takes over an
  // abort that WaitThreads asked for; nothing on other threads. Every
  // progress report passes here.
  void asyncCheckpoint();
  // Whether the calling thread is the one doing the component's work: its
  // background thread, or any thread while none is registered. Only that
  // one touches the work's side of fAborting.
  bool worksHere() const noexcept;
  // Aborting set on the working side, with the acquisition front end and
  // the camera-folder copier.
  void setWorkAborting(bool Value);
  // A call that fails before it does or queues any work: Aborting set for
  // its caller to see, while the work of the background threads goes on
  // (SetAborting from outside them would cancel it).
  void failWithoutWork();
  // Puts a save's new file in place. When that fails the old file stays,
  // the save counts as failed (Aborting) and the failure is raised.
  void commitSave(TSaveFileStream& File);
  // A one-page document saved by Body into a new file that replaces
  // FileName only when the whole document is there.
  void saveDocumentFile(const std::string& FileName, int32_t FileType, const std::function<void(TStream*)>& Body);
  // Waits for the finish event; on the main thread it runs the calls handed
  // to it meanwhile.
  void waitForAsyncThreads();
  // The synchronous bodies of the metafile and capture methods
  // (varnexa_io_metafile.cpp, varnexa_io_capture.cpp).
  bool importVXMetafile(TVXMetafile& Meta, int32_t Width, int32_t Height, bool WithAlpha, TColor BackgroundFill);
  bool importMetafileFrom(TStream& Stream, const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha,
                          TColor BackgroundFill);
  void mergeMetafileBody(const std::string& FileName, int32_t x, int32_t y, int32_t Width, int32_t Height);
  bool captureBody(TVXCSSource Source, int16_t MouseCursor, uintptr_t Window);
  // The generic dispatch by file type (varnexa_io_load.cpp,
  // varnexa_io_save.cpp): a registered codec, the front end's own document
  // savers, or a plug-in's registry routines.
  bool loadFileOfType(const std::string& FileName, int32_t FileFormat, const TVXFileFormatInfo& Info);
  // The body of LoadFromFile with a file type.
  bool loadFileAs(const std::string& FileName, int32_t FileFormat);
  bool loadStreamOfType(TStream* Stream, int32_t FileFormat, const TVXFileFormatInfo& Info);
  // The generic reader and writer paths of plug-in formats.
  bool loadFileThroughRegistry(const std::string& FileName, int32_t FileFormat);
  bool loadStreamThroughRegistry(TStream* Stream, int32_t FileFormat);
  void saveFileThroughRegistry(const std::string& FileName, int32_t ImageFormat);
  void saveStreamThroughRegistry(TStream* Stream, int32_t FileType);
  // SaveToFile of a vector file with a viewer attached: the vector viewer
  // writes it (varnexa_io_vector.cpp); a viewer of another kind raises
  // EInvalidCast.
  void saveVectorFile(const std::string& FileName, int32_t FileType);
  // The bodies of the one-page document savers.
  void syncSaveToStreamPDF(TStream* Stream);
  void syncSaveToStreamPS(TStream* Stream);
  // The current image made a document page: the image checked, vx1g and
  // vx24RGB kept, any other format converted to vx24RGB in place. False
  // when there is no usable image.
  bool prepareDocumentPage(int32_t AutoBitDepthFileType);

  // Drops the viewer: its callback (when Unregister) and its free
  // notification.
  void forgetViewer(bool Unregister);
  void forgetTImage();
  // The viewer or its component went away: the component lets go of every
  // image the viewer lent it.
  void viewerGone();
  void viewerBitmapChanged(TObject* Sender, TVXChangeType Change);
  // Follows the viewer's current image (its platform bitmap while it lends
  // one).
  void rereadViewerImage();

  // The bitmap the next print draws: the current image, or a copy of it
  // to draw the annotations on (in 24 bits when they need colour).
  void preparePrintBitmap(bool PrintAnnotations, bool PrintLayers);

  TVarnexaIO* const owner;
  Attachment image;
  Work work;
  Documents documents;
  Printing printing;
  Acquisition acquisition;
  Dialogs dialogs;
  LoadOptions options;
};

namespace detail {

// An attached view that loads in the background, called from outside IO's
// threads: its loads run in a thread.
bool viewLoadsInBackground(const TVarnexaIO& IO);
// AdjustDPI after a load when AutoAdjustDPI is set.
void adjustDPIAfterLoad(TVarnexaIO& IO);

}  // namespace detail

}  // namespace varnexa
