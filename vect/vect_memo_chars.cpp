// The viewer's exchange of character attributes with the running memo
// editor.

#include <exception>

#include "platform/gui/graphics.h"
#include "vect/text_control.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

// The font exists from the start, so MemoEditingGetCharInfo can set its name, height and style
// directly.
TVXMemoEditCharInfo::TVXMemoEditCharInfo() : fFont(std::make_unique<TFont>()) {}

TVXMemoEditCharInfo::~TVXMemoEditCharInfo() = default;

namespace {

bool vmcMemoIsEdited(const TVarnexaVect& Vect, const TVXVObject* Record) {
  return Vect.MemoEdit() && Record && Record->Kind == vxkMEMO;
}

}  // namespace

bool TVarnexaVect::memoEditing() {
  if (fTextEditing < 0) return false;
  try {
    return vmcMemoIsEdited(*this, GetObjRecord(fTextEditing));
  } catch (const std::exception&) {
    return false;  // the handle names no object
  }
}

// The caller owns the result and gets one in either case; without a running memo edit it keeps the
// values it was constructed with.
std::unique_ptr<TVXMemoEditCharInfo> TVarnexaVect::MemoEditingGetCharInfo() {
  auto info = std::make_unique<TVXMemoEditCharInfo>();
  if (memoEditing()) {
    const TVXCharInfo* ci = fMemoEdit->InsertingCharInfo();
    info->Font()->SetName(ci->name);
    info->Font()->SetHeight(ci->height);
    info->Font()->SetStyle(ci->style);
    info->Font()->SetColor(ci->color);
    info->Align = ci->align;
  }
  return info;
}

// Does nothing for a null Info or when no memo is being edited.
void TVarnexaVect::MemoEditingSetCharInfo(TVXMemoEditCharInfo* Info) {
  if (!Info || !memoEditing()) return;
  fMemoEdit->SetXFont(Info->Font());
  // Inserted only when it differs from the alignment in force at the insertion point, so passing
  // back an unchanged Info adds no alignment.
  if (Info->Align != fMemoEdit->InsertingCharInfo()->align) fMemoEdit->InsertAlign(Info->Align);
  fMemoEdit->Update();
  if (fMemoEdit->CanFocus()) fMemoEdit->SetFocus();
}

}  // namespace varnexa
