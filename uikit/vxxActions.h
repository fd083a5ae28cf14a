#pragma once
// The ready-made actions of the single-image viewer: the action framework
// (view_action_base.h), the viewer command actions (view_command_actions.h),
// the viewer tool actions (view_tool_actions.h) and the rich-text editor
// actions (rich_edit_actions.h).

#include "uikit/view_action_base.h"
#include "uikit/view_command_actions.h"
#include "uikit/view_tool_actions.h"
#include "uikit/rich_edit_actions.h"
