#pragma once
// A stream that replaces a file only once everything has been written: a
// save that fails or is interrupted leaves the file that was there as it was.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// The bytes go to a new file in FileName's folder. Where the file system
// allows, it has no name while it is written, so that even a process killed
// on the way leaves nothing behind; otherwise, and for the moment of the
// Commit, it has a hidden name ".<name>.XXXXXX", made so that nothing
// already there, a symbolic link included, is ever opened. Commit writes it
// to the disk and renames it over FileName in one step; a stream destroyed
// without a successful Commit, also while an exception unwinds, removes it
// again and FileName is untouched.
//
// The new file gets the read, write and execute bits of the file it
// replaces (never its set-user or set-group bit), or Rights less the umask
// when FileName does not exist (yet). When FileName is a
// symbolic link, Commit replaces the link itself with the new file; the file
// the link pointed to keeps its old content.
//
// FileName is made absolute once (without normalising it, so links and ".."
// resolve as the system resolves them): a change of the working folder
// before Commit does not move the save, and messages name that path.
//
// The target is not opened, so it takes no part in the share-mode checks
// of openFileByMode. Writes are not buffered; a write the file refuses
// (full disk, file size limit) shows as a short count, and WriteBuffer then
// raises EWriteError as for any handle stream.
class VARNEXA_API TSaveFileStream : public THandleStream {
public:
  // EFCreateError "Cannot create file "<FileName>". <reason>" when the new
  // file cannot be made, FileName is a folder, or FileName exists and may
  // not be written.
  explicit TSaveFileStream(const std::string& AFileName, uint32_t Rights = 0666);
  ~TSaveFileStream() override;

  // Flushes the new file to the disk and puts it in FileName's place. On
  // failure the new file is removed, FileName left as it was, and the stream
  // is closed: EWriteError "Cannot write file "<FileName>". <reason>" when
  // the data cannot be flushed, EFCreateError "Cannot create file
  // "<FileName>". <reason>" when the rename fails. Once committed (or
  // failed), further writes take nothing and Commit does nothing.
  void Commit();
  // Closes and removes the new file now; FileName stays as it was.
  void Discard() noexcept;

  const std::string& FileName() const noexcept { return fFileName; }
  // Absolute. The new file's name while it is being written; empty when it
  // has none (yet), and once committed or discarded.
  const std::string& TemporaryName() const noexcept { return fTemporaryName; }
  bool Committed() const noexcept { return fCommitted; }

private:
  std::string fFileName;
  std::string fTemporaryName;
  bool fCommitted = false;
};

}  // namespace varnexa
