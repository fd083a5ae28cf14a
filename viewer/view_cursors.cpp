#include "viewer/view_cursors.h"

namespace varnexa {

void VXLoadViewerCursors() {}

}  // namespace varnexa
