#pragma once
// The viewer module's place in the pack's start-up (PackModule::Viewer).

namespace varnexa {

// Start-up: the global settings' GridPen becomes inverting (pmNot), solid,
// width 1, and TVarnexaStyleHook is registered as the style hook of TVXView.
void viewerStartup();
// Shut-down: the grid pen is freed and the style hook unregistered.
void viewerShutdown();
// Gives the pack's start-up the two routines above.
void registerViewerModule();

}  // namespace varnexa
