#pragma once
// The Targa module: content test, reader and writer. (Their descriptor with
// the front end is the library's own: targa_descriptor.h.)

#include "codecs/targa/targa_codec.h"
