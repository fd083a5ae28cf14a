// The headers most module sources include, compiled once and reused by every
// module library (varnexa_library in cmake/VarnexaTargets.cmake). Only the
// standard library and the run-time layer, the lowest one, belong here: a
// module must not see, nor be rebuilt for, headers of the layers above it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"
