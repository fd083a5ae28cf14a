#pragma once
// The shell module: the desktop's programs, shortcuts, special folders, file
// operations with the trash, file lists on the clipboard, drag and drop of
// files and folder watching.

#include "foundation/shell_routines.h"
#include "foundation/folder_watch.h"
#include "platform/gui/desktop_icons.h"
