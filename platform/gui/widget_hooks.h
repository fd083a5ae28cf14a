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

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

class TComponent;
class TFont;

// What a file dialog is asked to show. Filter is the "|"-separated list of
// descriptions and pattern lists; FilterIndex counts its entries from 1.
struct FileDialogRequest {
  bool Save = false;
  std::string Filter;
  std::string Title;
  std::string InitialDir;
  std::string FileName;
  int32_t FilterIndex = 1;
  bool MultiSelect = false;
  bool OverwritePrompt = false;
  bool ShowHidden = false;
};

struct WidgetHalfHooks {
  // Makes the process's toolkit application as a widget application from the
  // command line given; the arguments live as long as the process.
  void (*CreateApplication)(int& Argc, char** Argv) = nullptr;
  // The root of the program's component tree (the application object).
  TComponent* (*ApplicationRoot)() = nullptr;
  // The scroll bar's width in the widget style; 0 when there is none.
  int32_t (*ScrollBarExtent)() = nullptr;
  // Runs the colour dialog modally, starting at Color (a TColor) with the
  // sixteen custom colours given. With Place set the dialog's top-left corner
  // goes to (X, Y), pulled back inside the monitor's right and bottom edges.
  // True and the chosen colour when confirmed; CustomColors come back as the
  // dialog left them either way.
  bool (*PromptForColor)(int32_t& Color, std::array<int32_t, 16>& CustomColors, bool Place, int32_t X,
                         int32_t Y) = nullptr;
  // Runs the font dialog modally starting at Font (name, size in points and
  // style), placed as the colour dialog is; when confirmed, true with Font
  // set to the chosen name, size and style.
  bool (*PromptForFont)(TFont& Font, bool Place, int32_t X, int32_t Y) = nullptr;
  // Runs the open or save dialog modally; when confirmed, true with the
  // chosen files (full paths) and the filter entry in use.
  bool (*PromptForFiles)(const FileDialogRequest& Request, std::vector<std::string>& Files,
                         int32_t& FilterIndex) = nullptr;
  // The desktop's folder chooser, opened at Folder (or at Root when Folder
  // is empty); true with the chosen folder in Folder. Options bit 0 allows
  // making new folders.
  bool (*BrowseForFolder)(const std::string& Caption, std::string& Folder, const std::string& Root,
                          int32_t Options) = nullptr;
  // Shows Text in a modal message box with one OK button, titled Caption
  // (the application's title when empty), with the error icon when Error is
  // set; returns when the user closed it.
  void (*ShowMessageBox)(const std::string& Text, const std::string& Caption, bool Error) = nullptr;
  // The input box: asks for one line of text under Caption with Prompt
  // beside the field, starting from Value; true with the reply in Value when
  // confirmed.
  bool (*InputQuery)(const std::string& Caption, const std::string& Prompt, std::string& Value) = nullptr;
  // The form that has the focus (nullptr when none), and the forms that
  // exist, in the order they were made.
  TComponent* (*ActiveForm)() = nullptr;
  int32_t (*FormCount)() = nullptr;
  TComponent* (*FormAt)(int32_t Index) = nullptr;
};

// Replaces the installed hooks; a default-constructed table removes them.
VARNEXA_INTERNAL_API void installWidgetHalfHooks(const WidgetHalfHooks& Hooks) noexcept;
const WidgetHalfHooks& widgetHalfHooks() noexcept;

namespace detail {

// Fonts, text and windows need the toolkit's application object: this makes
// one (on the offscreen platform when no display is configured) unless it
// exists already, through the widget half when it is installed. Call it from
// the main thread.
VARNEXA_INTERNAL_API void ensureGuiApplication();

// The widget half's message box (WidgetHalfHooks::ShowMessageBox); a program
// without the widget half has no window to show it in and writes Text to the
// error output instead.
VARNEXA_INTERNAL_API void showMessageBox(const std::string& Text, const std::string& Caption, bool Error);

// The widget half's input box (WidgetHalfHooks::InputQuery); without the
// widget half nothing is asked and the answer is false, as if cancelled.
bool inputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);

}  // namespace detail

}  // namespace varnexa
