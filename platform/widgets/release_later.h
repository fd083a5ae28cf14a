#pragma once
// Freeing a component that may be in the middle of one of its own events: a
// floating toolbar whose button brought the change that makes it unwanted,
// or whose button opened a dialog during which it became unwanted.

#include "platform/rtl/export.h"

namespace varnexa {

class TComponent;

// Frees Component (made with new) later, from the event loop, once none of
// its windows (its own, if it is a windowed control, and those of its
// windowed children) is handling an event and no event loop started since
// this call is still running: never inside a modal loop that one of its
// own buttons opened. A component freed by other hands before then (its
// owner going) is forgotten. Without a toolkit application it is freed at
// once. The caller hides it and drops its own reference first.
VARNEXA_API void ReleaseLater(TComponent* Component);

}  // namespace varnexa
