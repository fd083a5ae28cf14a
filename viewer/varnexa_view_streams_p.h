#pragma once
// What the view's state stream needs of the selection stream: reading one
// through without changing a view, so that a damaged one is refused before
// anything is applied.

namespace varnexa {

class TStream;

namespace detail {

// Reads one selection stream as LoadSelectionFromStream takes it and leaves
// the stream after it; raises as LoadSelectionFromStream does for a damaged
// or cut one. No view changes.
void checkSelectionStream(TStream* Stream);

}  // namespace detail

}  // namespace varnexa
