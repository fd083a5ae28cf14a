// The headers most fuzz targets include, compiled once for every replay
// program (see varnexa_fuzz in cmake/VarnexaTargets.cmake).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
