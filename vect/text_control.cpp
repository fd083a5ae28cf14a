#include "vect/text_control.h"

namespace varnexa {

TVXTextControl::TVXTextControl(TComponent* AOwner) : TCustomControl(AOwner) { SetVisible(false); }

}  // namespace varnexa
