/*
 * Keeps a vector of owned parameter sets, where a slot may stay empty until its set is needed.
 * GetParams, Assign and DuplicateCompressionInfo obtain sets through fillSlot, which creates a
 * missing one. List edits arrive in UpdateEx as numbered operations that move the owning pointers
 * instead of copying sets, so a pointer from GetParams survives moves and exchanges but not the
 * removal of its slot. The Read overloads share one helper that probes the source with a temporary
 * front end and copies the result in through Assign.
 */
#include "mio/multi_params.h"

#include <algorithm>
#include <string>

#include "foundation/definitions.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// Reads through a front end without owner and takes over its frame sets,
// also those of a run that stopped part way.
template <typename Probe>
bool readWithFrontEnd(TIOMultiParams& Target, const Probe& probe) {
  TVarnexaMIO mio(nullptr);
  const bool ok = probe(mio);
  // The front end and its sets end with this function, so they are copied. Assign does not shrink
  // the list: a target of five sets that reads three frames still has five.
  if (TIOMultiParams* list = mio.ParamsList()) Target.Assign(list);
  return ok;
}

}  // namespace

TIOMultiParams::TIOMultiParams() = default;

TIOMultiParams::~TIOMultiParams() { Clear(); }

void TIOMultiParams::checkIndex(int32_t idx) const {
  if (idx < 0 || idx >= Count()) throw EListError("List index out of bounds (" + std::to_string(idx) + ")");
}

// Expects an index inside the list; callers check it or loop up to Count.
TIOParams* TIOMultiParams::fillSlot(int32_t idx) {
  auto& slot = fSlots[static_cast<size_t>(idx)];
  if (!slot) {
    slot = std::make_unique<TIOParams>(nullptr);
    // Looks back one slot only and does not create that set. If slot 2 is still empty, a new set 3
    // keeps its defaults.
    if (idx > 0 && fSlots[static_cast<size_t>(idx) - 1])
      slot->AssignCompressionInfo(fSlots[static_cast<size_t>(idx) - 1].get());
  }
  return slot.get();
}

TIOParams* TIOMultiParams::GetParams(int32_t idx) {
  if (idx < 0 || idx >= Count()) return nullptr;
  return fillSlot(idx);
}

void TIOMultiParams::Allocate(int32_t NewCount) {
  if (NewCount > Count()) fSlots.resize(static_cast<size_t>(NewCount));
}

void TIOMultiParams::Clear() {
  while (!fSlots.empty()) fSlots.pop_back();
}

void TIOMultiParams::Assign(TObject* Source) {
  auto* source = dynamic_cast<TIOMultiParams*>(Source);
  if (!source) throw EVXException("Not a TIOMultiParams");
  if (source == this) return;
  Allocate(source->Count());
  // Empty slots of the source are filled on the way, so copying from a list also creates its
  // missing sets.
  for (int32_t i = 0; i < source->Count(); ++i) fillSlot(i)->Assign(source->fillSlot(i));
}

void TIOMultiParams::DuplicateCompressionInfo() {
  if (fSlots.empty()) return;
  TIOParams compression(nullptr);
  compression.AssignCompressionInfo(fillSlot(0));
  for (int32_t i = 1; i < Count(); ++i) fillSlot(i)->AssignCompressionInfo(&compression);
}

void TIOMultiParams::UpdateEx(int32_t Operation, int32_t Idx, int32_t ExtraParam) {
  UpdateEx(Operation, Idx, ExtraParam, {});
}

void TIOMultiParams::UpdateEx(int32_t Operation, int32_t Idx, int32_t ExtraParam,
                              std::span<const int32_t> IndexGroup) {
  switch (Operation) {
    case 1:
      if (Idx < 0) throw EListError("List index out of bounds (" + std::to_string(Idx) + ")");
      // An index past the end is not padded: with two slots, inserting at 5 creates slot 2.
      if (Idx >= Count()) fSlots.emplace_back();
      else fSlots.insert(fSlots.begin() + Idx, nullptr);
      break;
    case 2:
      if (Idx < 0) throw EListError("List index out of bounds (" + std::to_string(Idx) + ")");
      if (Idx < Count()) fSlots.erase(fSlots.begin() + Idx);
      break;
    case 3: {
      if (Idx < 0 || Idx >= Count() || ExtraParam < 0 || ExtraParam == Idx) break;
      auto moved = std::move(fSlots[static_cast<size_t>(Idx)]);
      fSlots.erase(fSlots.begin() + Idx);
      // The same arithmetic as TVXMultiBitmap::MoveImage: the target is the position after
      // removal.
      if (ExtraParam >= static_cast<int32_t>(fSlots.size()) + 1) fSlots.push_back(std::move(moved));
      else fSlots.insert(fSlots.begin() + std::min<int32_t>(ExtraParam, Count()), std::move(moved));
      break;
    }
    case 4:
      checkIndex(Idx);
      checkIndex(ExtraParam);
      std::swap(fSlots[static_cast<size_t>(Idx)], fSlots[static_cast<size_t>(ExtraParam)]);
      break;
    case 5: {
      // The whole group is checked before the first move, so a bad index leaves the order
      // unchanged.
      for (int32_t k : IndexGroup) checkIndex(k);
      // An empty slot would look just like the gaps left by moved sets and would be dropped in the
      // cleanup below.
      for (int32_t i = 0; i < Count(); ++i) fillSlot(i);
      // Every slot is filled, so a set's address identifies where it went.
      std::vector<TIOParams*> original;
      for (auto& slot : fSlots) original.push_back(slot.get());
      int32_t position = ExtraParam;
      for (int32_t k : IndexGroup) {
        TIOParams* wanted = original[static_cast<size_t>(k)];
        auto it = std::find_if(fSlots.begin(), fSlots.end(), [wanted](const auto& s) { return s.get() == wanted; });
        if (it == fSlots.end()) continue;
        auto taken = std::move(*it);
        // Gaps stay in place during the moves, so the target counts original positions. With A B C
        // D, moving slot 0 to 3 gives gap B C A D, then B C A D, whereas operation 3 would end
        // with B C D A.
        const int32_t at = std::clamp<int32_t>(position, 0, Count());
        fSlots.insert(fSlots.begin() + at, std::move(taken));
        ++position;
      }
      // Runs from the back so that an erase does not shift slots still to be visited.
      for (size_t i = fSlots.size(); i-- > 0;)
        if (!fSlots[i]) fSlots.erase(fSlots.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    case 6:
      Clear();
      break;
    case 7:
      Allocate(ExtraParam);
      break;
    default:
      break;
  }
}

bool TIOMultiParams::Read(const std::string& FileName, int32_t Format) {
  return readWithFrontEnd(*this, [&](TVarnexaMIO& Mio) { return Mio.ParamsFromFile(FileName, Format); });
}

bool TIOMultiParams::Read(const std::string& FileName, bool bUseExtension) {
  return readWithFrontEnd(*this, [&](TVarnexaMIO& Mio) { return Mio.ParamsFromFile(FileName, bUseExtension); });
}

bool TIOMultiParams::Read(TStream* Stream, int32_t Format) {
  // Returns before the helper runs, so the present sets stay as they are.
  if (Stream == nullptr) return false;
  return readWithFrontEnd(*this, [&](TVarnexaMIO& Mio) { return Mio.ParamsFromStream(Stream, Format); });
}

bool TIOMultiParams::Read(const void* Buffer, int32_t BufferSize, int32_t Format) {
  return readWithFrontEnd(*this, [&](TVarnexaMIO& Mio) { return Mio.ParamsFromBuffer(Buffer, BufferSize, Format); });
}

}  // namespace varnexa
