#pragma once
// The widget half's printing backend (platform/gui/printer.h
// PrinterBackendHooks), installed with the rest of the widget half.

namespace varnexa::detail {

void installSystemPrinters() noexcept;

}  // namespace varnexa::detail
