#pragma once
// What the imaging annotations and the own annotation block share: the
// viewer an operation works on, and the hooks of the view and of the vector
// viewer.

#include "io/annotations.h"
#include "platform/rtl/classes.h"

namespace varnexa {

// Target itself when it is given; for nullptr the viewer attached to the
// front end that owns Parent (a parameter set), or nullptr when Parent is no
// parameter set, has no front end or the front end no viewer.
TObject* annotationTarget(const TObject* Parent, TObject* Target);

// The hooks as the viewer module installed them (all empty without it).
const AnnotationLayerHooks& annotationLayerHooks() noexcept;

// The TVarnexaView a layer operation works on (see annotationTarget):
// EVXException "Target not a TVarnexaView" when there is none, when it is
// not a TVarnexaView, or when the viewer module is not installed.
TObject* annotationLayerView(const TObject* Parent, TObject* Target);

// The vector-object module's hooks; raises EVXException "Vector-object
// annotations need a TVarnexaVect" while they are not installed.
const AnnotationVectorHooks& annotationVectorHooks();

// The TVarnexaVect an operation works on (see annotationTarget): raises as
// annotationVectorHooks does without the vector-object module, and
// EVXException "Target not a TVarnexaVect" for anything but a vector viewer.
TObject* annotationVectorView(const TObject* Parent, TObject* Target);

}  // namespace varnexa
