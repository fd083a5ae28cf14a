// The precompiled header of the test programs that use Qt: the common one and
// the Qt headers those programs include most.
#pragma once

#include "tests/support/test_pch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
