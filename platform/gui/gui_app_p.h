#pragma once
// The running Qt GUI application, or nullptr when the process has none (no
// application object yet, or a core-only one).

#include <QCoreApplication>
#include <QGuiApplication>

namespace varnexa::detail {

inline QGuiApplication* guiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

}  // namespace varnexa::detail
