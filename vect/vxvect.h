#pragma once
// The vector object viewer: TVarnexaVect, its object records and the
// in-place editors it owns.

#include "vect/extended_object.h"
#include "vect/text_control.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_object.h"
