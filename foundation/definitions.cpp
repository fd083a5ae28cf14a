/*
 * Supplies the helpers for shadows, points and progress records, and holds the word table and the
 * custom words. Both tables are function-local statics returned by reference, so callers read and
 * change one common copy, built on first use.
 */
#include "foundation/definitions.h"

#include "platform/rtl/rtl_math.h"

namespace varnexa {

void TVXVSoftShadow::Assign(const TVXVSoftShadow& Source) {
  Enabled = Source.Enabled;
  Radius = Source.Radius;
  OffsetX = Source.OffsetX;
  OffsetY = Source.OffsetY;
  Intensity = Source.Intensity;
  ShadowColor = Source.ShadowColor;
}

TDPoint VXDPoint(double X, double Y) { return {X, Y}; }

TPoint VXDPointToPoint(const TDPoint& P) {
  // Round sends halves to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  return {static_cast<int32_t>(Round(P.X)), static_cast<int32_t>(Round(P.Y))};
}

TDPoint VXPointToDPoint(const TPoint& P) { return {static_cast<double>(P.X), static_cast<double>(P.Y)}; }

void VXInitProgressRec(TObject* Sender, pboolean Aborting, TProgressRec& Rec, const TVXProgressEvent& OnProgress) {
  Rec.Sender = Sender;
  Rec.fOnProgress = OnProgress;
  Rec.Aborting = Aborting;
}

void VXInitNullProgress(bool& Aborting, bool ResetAborting, TProgressRec& Rec) {
  Rec.Sender = nullptr;
  Rec.fOnProgress = nullptr;
  // The record keeps the address of the caller's bool, which must therefore outlive the record's
  // use.
  Rec.Aborting = &Aborting;
  if (ResetAborting) Aborting = false;
}

void VXInitNullProgress(pboolean Aborting, bool ResetAborting, TProgressRec& Rec) {
  Rec.Sender = nullptr;
  Rec.fOnProgress = nullptr;
  Rec.Aborting = Aborting;
  if (ResetAborting && Aborting) *Aborting = false;
}

std::vector<std::string>& VXWordTable() {
  static std::vector<std::string> table(kMsgWordCount);
  return table;
}

std::vector<TCustomizedWord>& VXCustomWords() {
  static std::vector<TCustomizedWord> words;
  return words;
}

}  // namespace varnexa
