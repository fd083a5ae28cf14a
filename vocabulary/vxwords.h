#pragma once
// vxwords: the pack's user-interface words. The word table, the language
// switch and the custom words live with the word lookup in the foundation
// (which every module reaches); the language table beside them; the built-in
// translations and their coverage here.

#include "foundation/definitions.h"
#include "foundation/language_table.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "vocabulary/builtin_languages.h"
