#pragma once
// The ready-made toolbars of the viewer and the rich-text editor, with the
// drop-down menus their buttons open.

#include "uikit/view_toolbars.h"
