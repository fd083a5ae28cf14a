#pragma once
// The private state of TVarnexaIO, shared by io/varnexa_io*.cpp and the
// background threads (io/io_thread.cpp). Grouped by concern: what the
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

struct TVarnexaIO::Impl {
  Impl();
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

  // The bitmap the next print draws: the current image, or a copy of it
  // to draw the annotations on (in 24 bits when they need colour).
  void preparePrintBitmap(bool PrintAnnotations, bool PrintLayers);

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
