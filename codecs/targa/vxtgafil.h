#pragma once
// The Targa module: content test, reader and writer, and their descriptor
// with the front end.

#include "codecs/targa/targa_codec.h"
#include "codecs/targa/targa_descriptor.h"
