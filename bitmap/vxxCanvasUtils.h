#pragma once
// The canvas utilities: the shape catalogue with its outline generator, and
// the routines that draw catalogue shapes and picker items.

#include "bitmap/shape_catalogue.h"
#include "bitmap/shape_drawing.h"
