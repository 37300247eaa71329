/*
 * Narrows a hub value to the wanted type by a run-time cast, logging a mismatch.
 */
#include "circle/hub_value.h"

#include "circle/circle.h"
#include "stage/log.h"

namespace family {
namespace {

template <class Kind>
Kind* as_kind(const NodePtr& node, const char* reaction) {
    // Casting a null pointer yields null, so an empty node takes the same logged path as one of
    // another kind.
    auto* value = dynamic_cast<Kind*>(node.get());
    if (!value) {
        stage::log("%s: the node %p is not a circle; nothing to do", reaction,
                   static_cast<void*>(node.get()));
    }
    return value;
}

}  // namespace

Object* as_object(const NodePtr& node, const char* reaction) {
    return as_kind<Object>(node, reaction);
}

Circle* as_circle(const NodePtr& node, const char* reaction) {
    return as_kind<Circle>(node, reaction);
}

}  // namespace family
