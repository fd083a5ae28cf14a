#pragma once
// The hooks each area of the vector viewer gives the modules below it.
// Install true puts them in place, false takes them out.

namespace varnexa {

// The view's temporary vector viewers (layer imports of vector files).
void installVectViewHooks(bool Install);
// The input/output front end's vector-object files.
void installVectFileHooks(bool Install);

// The annotations' vector objects.
void installVectAnnotationHooks(bool Install);

}  // namespace varnexa
