#pragma once
// TVXIOThread: the background worker of the input/output front end. In
// asynchronous mode (TVarnexaIO::AsyncMode, with an image the component does
// not own) a load, save, capture or import does not do its work on the
// caller's thread: it starts one of these threads with itself bound as the
// method to replay and its arguments, and returns at once. The thread calls
// the same operation again on the same component, which then finds itself
// inside one of the component's threads (IsInsideAsyncThreads) and does the
// work.
//
// Turns: the threads of one component share its image, its parameter set
// and its Aborting flag, so they do their work one at a time, in the order
// the calls were made; the caller is free at once and the next call's thread
// takes over when the one before has ended. A thread waiting for its turn is
// still running in the sense of ThreadsCount and WaitThreads.
//
// Failure: an exception that leaves the replayed operation does not leave
// the thread. It sets the owner's Aborting and its text goes to the pack's
// debug log; when the operation raised before its own end-of-work step, the
// thread runs DoFinishWork so that the end of the work is still told. The
// replayed operation's result is not kept: callers learn the outcome from
// Aborting, OnFinishWork and the viewer's OnImageLoaded.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/varnexa_io.h"
#include "platform/rtl/export.h"
#include "platform/rtl/threads.h"

namespace varnexa {

class TStream;

// The shapes of call a thread can replay.
enum TVXIOMethodTypes : uint8_t {
  vxLoadSaveFile,
  vxLoadSaveFileFT,
  vxLoadSaveStream,
  vxLoadSaveFileRetInt,
  vxLoadSaveFileRetBool,
  vxLoadSaveFileFTRetBool,
  vxLoadSaveStreamRetInt,
  vxLoadSaveStreamRetBool,
  vxLoadSaveStreamFT,
  vxLoadSaveStreamFTRetBool,
  vxCaptureFromScreen,
  vxLoadSaveIndexRetBool,
  vxImportMetaFileRetBool,
  vxLoadFromURLRetBool,
  vxAcquire
};

// One method binding per shape: an operation of a TVarnexaIO bound to it.
using TVXIOMethodType_LoadSaveFile = std::function<void(const std::string& FileName)>;
using TVXIOMethodType_LoadSaveFileFT = std::function<void(const std::string& FileName, int32_t FileType)>;
using TVXIOMethodType_LoadSaveStream = std::function<void(TStream* Stream)>;
using TVXIOMethodType_LoadSaveFileRetInt = std::function<int32_t(const std::string& FileName)>;
using TVXIOMethodType_LoadSaveFileRetBool = std::function<bool(const std::string& FileName)>;
using TVXIOMethodType_LoadSaveFileFTRetBool = std::function<bool(const std::string& FileName, int32_t FileType)>;
using TVXIOMethodType_LoadSaveStreamRetInt = std::function<int32_t(TStream* Stream)>;
using TVXIOMethodType_LoadSaveStreamRetBool = std::function<bool(TStream* Stream)>;
using TVXIOMethodType_LoadSaveStreamFT = std::function<void(TStream* Stream, int32_t FileFormat)>;
using TVXIOMethodType_LoadSaveStreamFTRetBool = std::function<bool(TStream* Stream, int32_t FileFormat)>;
using TVXIOMethodType_CaptureFromScreen =
    std::function<bool(TVXCSSource Source, int16_t MouseCursor, uintptr_t Window)>;
using TVXIOMethodType_LoadSaveIndexRetBool = std::function<bool(int32_t Index)>;
using TVXIOMethodType_ImportMetaFileRetBool = std::function<bool(
    const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha, TColor BackgroundFill)>;
using TVXIOMethodType_LoadFromURLRetBool = std::function<bool(const std::string& URL)>;
using TVXIOMethodType_Acquire = std::function<bool(bool bResetParams)>;

class VARNEXA_API TVXIOThread : public TThread {
public:
  // One constructor per shape: each registers the thread with the owner's
  // list and starts it. The thread frees itself when it ends, so nothing of
  // it is handed back. A thread the system refuses to start is taken off
  // the list again and the error (EThread) is raised.
  static void CreateLoadSaveFile(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFile InMethod, const std::string& in_nf);
  static void CreateLoadSaveFileFT(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileFT InMethod, const std::string& in_nf,
                                   int32_t ImageFormat);
  static void CreateLoadSaveStream(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStream InMethod, TStream* in_Stream);
  static void CreateLoadSaveStreamRetInt(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamRetInt InMethod,
                                         TStream* in_Stream);
  static void CreateLoadSaveStreamRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamRetBool InMethod,
                                          TStream* in_Stream);
  static void CreateLoadSaveFileRetInt(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileRetInt InMethod,
                                       const std::string& in_nf);
  static void CreateLoadSaveFileRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileRetBool InMethod,
                                        const std::string& in_nf);
  static void CreateLoadSaveFileFTRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileFTRetBool InMethod,
                                          const std::string& in_nf, int32_t ImageFormat);
  static void CreateLoadSaveStreamFT(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamFT InMethod, TStream* in_Stream,
                                     int32_t in_fileformat);
  static void CreateLoadSaveStreamFTRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamFTRetBool InMethod,
                                            TStream* in_Stream, int32_t in_fileformat);
  static void CreateCaptureFromScreen(TVarnexaIO* owner, TVXIOMethodType_CaptureFromScreen InMethod,
                                      TVXCSSource in_Source, int16_t in_MouseCursor, uintptr_t in_Handle);
  static void CreateLoadSaveIndexRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveIndexRetBool InMethod,
                                         int32_t in_index);
  static void CreateImportMetaFileRetBool(TVarnexaIO* owner, TVXIOMethodType_ImportMetaFileRetBool InMethod,
                                          const std::string& in_nf, int32_t in_width, int32_t in_height,
                                          bool in_withalpha, TColor in_BackgroundFill);
  // dummy only tells this constructor apart; it is not used.
  static void CreateLoadFromURLRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadFromURLRetBool InMethod,
                                       const std::string& in_URL, double dummy);
  static void CreateAcquire(TVarnexaIO* owner, TVXIOMethodType_Acquire InMethod, bool bResetParams);

  TVarnexaIO* Owner() const noexcept { return fOwner; }
  TVXIOMethodTypes MethodType() const noexcept { return fMethodType; }

protected:
  void Execute() override;

private:
  TVXIOThread(TVarnexaIO* owner, TVXIOMethodTypes MethodType);
  // Registers the thread with the owner, then starts it.
  static void launch(TVXIOThread* Thread);
  void AddToThreadList();
  void RemoveFromThreadList();
  // Calls the method of fMethodType with the stored arguments.
  void replay();
  // Ends the call without running it: Aborting set through the failure
  // path, Reason written to the debug log, the end of the work told.
  void refuse(const char* Reason);
  // The kind of call and its file or address, for the debug log.
  std::string describe() const;

  std::vector<TThread*>* fThreadList = nullptr;
  TVXIOMethodTypes fMethodType;
  TVXIOMethodType_LoadSaveFile fMethod_LoadSaveFile;
  TVXIOMethodType_LoadSaveFileFT fMethod_LoadSaveFileFT;
  TVXIOMethodType_LoadSaveStream fMethod_LoadSaveStream;
  TVXIOMethodType_LoadSaveFileRetInt fMethod_LoadSaveFileRetInt;
  TVXIOMethodType_LoadSaveFileRetBool fMethod_LoadSaveFileRetBool;
  TVXIOMethodType_LoadSaveFileFTRetBool fMethod_LoadSaveFileFTRetBool;
  TVXIOMethodType_LoadSaveStreamRetInt fMethod_LoadSaveStreamRetInt;
  TVXIOMethodType_LoadSaveStreamRetBool fMethod_LoadSaveStreamRetBool;
  TVXIOMethodType_LoadSaveStreamFT fMethod_LoadSaveStreamFT;
  TVXIOMethodType_LoadSaveStreamFTRetBool fMethod_LoadSaveStreamFTRetBool;
  TVXIOMethodType_CaptureFromScreen fMethod_CaptureFromScreen;
  TVXIOMethodType_LoadSaveIndexRetBool fMethod_LoadSaveIndexRetBool;
  TVXIOMethodType_ImportMetaFileRetBool fMethod_ImportMetaFileRetBool;
  TVXIOMethodType_LoadFromURLRetBool fMethod_LoadFromURLRetBool;
  TVXIOMethodType_Acquire fMethod_Acquire;
  std::string p_nf;
  TStream* p_stream = nullptr;
  int32_t p_fileformat = 0;
  TVXCSSource p_source = vxcsScreen;
  int32_t p_index = 0;
  int32_t p_width = 0;
  int32_t p_height = 0;
  bool p_withalpha = false;
  TColor p_BackgroundFill = 0;
  int16_t p_MouseCursor = -1;
  uintptr_t p_Handle = 0;
  std::string p_URL;
  bool p_ResetParams = false;
  TThreadID fThreadID = 0;
  TVarnexaIO* fOwner;
};

}  // namespace varnexa
