#pragma once
// TIOMultiParams: one parameter set per image of a multi-image container,
// kept in step with the container's list by UpdateEx. Slots are filled
// lazily: a frame's set exists once somebody asks for it, and a new set
// starts with the compression settings of the frame before it, so appended
// frames are saved the way the previous ones were.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;

class VARNEXA_API TIOMultiParams : public TObject {
public:
  TIOMultiParams();
  ~TIOMultiParams() override;
  TIOMultiParams(const TIOMultiParams&) = delete;
  TIOMultiParams& operator=(const TIOMultiParams&) = delete;

  // The set of frame idx, made on the first request; nullptr outside the
  // list (nothing is made then).
  TIOParams* GetParams(int32_t idx);
  // Slots, empty ones included.
  int32_t Count() const noexcept { return static_cast<int32_t>(fSlots.size()); }
  // At least Count slots, appending empty ones; never removes any.
  void Allocate(int32_t Count);
  void Clear();
  // Source's sets copied into the first Source.Count() slots; slots beyond
  // stay as they were. EVXException "Not a TIOMultiParams" for another
  // kind of object.
  void Assign(TObject* Source);
  // The compression settings of frame 0 copied to every other frame.
  void DuplicateCompressionInfo();
  // Operation 0 nothing; 1 inserts an empty slot at Idx (appends at or past
  // the end); 2 frees and removes slot Idx (nothing past the end); 3 moves
  // slot Idx to ExtraParam (to the end at or past it; nothing for an index
  // out of range); 4 exchanges slots Idx and ExtraParam; 5 moves the slots
  // listed in IndexGroup to ExtraParam, in the order listed; 6 Clear; 7
  // Allocate(ExtraParam). Above 7 nothing. Negative indexes of 1 and 2, and
  // any bad index of 4 and 5, raise EListError.
  void UpdateEx(int32_t Operation, int32_t Idx, int32_t ExtraParam);
  void UpdateEx(int32_t Operation, int32_t Idx, int32_t ExtraParam, std::span<const int32_t> IndexGroup);

  // The parameters of every frame of a file, stream or buffer, read by a
  // temporary multi-image front end (TVarnexaMIO::ParamsFromFile and its
  // kin) without loading the images, assigned to this object; what the
  // front end's probe returned.
  bool Read(const std::string& FileName, int32_t Format);
  bool Read(const std::string& FileName, bool bUseExtension);
  bool Read(TStream* Stream, int32_t Format);
  bool Read(const void* Buffer, int32_t BufferSize, int32_t Format);

private:
  TIOParams* fillSlot(int32_t idx);
  void checkIndex(int32_t idx) const;

  std::vector<std::unique_ptr<TIOParams>> fSlots;
};

}  // namespace varnexa
