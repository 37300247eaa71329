// The circle a value of the scene hub carries (signals/local.h), as the reactions and the focus animation
// take it: a node of another kind is nothing for them to do, said in a log line that names the reaction.
#pragma once

#include "signals/local.h"

namespace family {

class Circle;
class Object;

// The object a hub value carries, or null (with a log line) for a node of another kind.
Object* as_object(const NodePtr& node, const char* reaction);

// The circle a hub value carries (for its touch_enabled), or null with the same log line.
Circle* as_circle(const NodePtr& node, const char* reaction);

}  // namespace family
