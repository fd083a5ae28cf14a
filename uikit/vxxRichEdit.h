#pragma once
// The pack's rich-text editor: TVXRichEdit with its character and paragraph
// attributes (vx_rich_edit.h).

#include "uikit/vx_rich_edit.h"
