#pragma once
// The pack's streams over the run-time layer's: scratch files, files by
// Unicode name, borrowed memory, counting and hashing.

#include "foundation/hash_stream.h"
#include "foundation/mem_stream.h"
#include "foundation/nul_stream.h"
#include "foundation/temporary_file_stream.h"
#include "foundation/wide_file_stream.h"
