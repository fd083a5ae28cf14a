// The headers nearly every test program includes, compiled once for all of
// them (see varnexa_test in cmake/VarnexaTargets.cmake). Only headers that
// every test program may see belong here: the test framework, the standard
// library, and the project's most used headers, none of which pulls in Qt or
// needs a library that a test program does not link.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
