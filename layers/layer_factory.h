#pragma once
// Creates an empty layer of a kind: the one place that knows every layer
// class, used where a kind is only known at run time (reading a stored
// layer, converting a layer to another kind).

#include <memory>

#include "layers/layer_types.h"
#include "platform/rtl/export.h"

namespace varnexa {

class IVXLayerViewer;
class TVXLayer;

namespace detail {

// A new layer of Kind with its defaults, owned by Owner (may be nullptr);
// nullptr for a kind this build has no class for.
VARNEXA_INTERNAL_API std::unique_ptr<TVXLayer> createLayerOfKind(IVXLayerViewer* Owner, TVXLayerKind Kind);

}  // namespace detail
}  // namespace varnexa
