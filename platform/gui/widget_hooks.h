#pragma once
// What the drawing layer asks of the platform's widget half (platform/
// widgets) without linking it: the widget half installs these when its
// library is loaded, so a program that shows windows gets a widget
// application and the style's metrics, and a program that only draws and
// converts images loads no widget library at all.
//
// Without them installed, the toolkit application made for fonts and text is
// a plain GUI one, the scroll bar metrics are the classic 17 pixels and the
// language broadcast reaches no component.

#include <cstdint>
#include <string>

namespace varnexa {

class TComponent;

struct WidgetHalfHooks {
  // Makes the process's toolkit application as a widget application from the
  // command line given; the arguments live as long as the process.
  void (*CreateApplication)(int& Argc, char** Argv) = nullptr;
  // The root of the program's component tree (the application object).
  TComponent* (*ApplicationRoot)() = nullptr;
  // The scroll bar's width in the widget style; 0 when there is none.
  int32_t (*ScrollBarExtent)() = nullptr;
  // The desktop's folder chooser, opened at Folder (or at Root when Folder
  // is empty); true with the chosen folder in Folder. Options bit 0 allows
  // making new folders.
  bool (*BrowseForFolder)(const std::string& Caption, std::string& Folder, const std::string& Root,
                          int32_t Options) = nullptr;
};

// Replaces the installed hooks; a default-constructed table removes them.
void installWidgetHalfHooks(const WidgetHalfHooks& Hooks) noexcept;
const WidgetHalfHooks& widgetHalfHooks() noexcept;

namespace detail {

// Fonts, text and windows need the toolkit's application object: this makes
// one (on the offscreen platform when no display is configured) unless it
// exists already, through the widget half when it is installed. Call it from
// the main thread.
void ensureGuiApplication();

}  // namespace detail

}  // namespace varnexa
