// The node-tree dump: the director's scene stack and the whole tree of the running scene as JSON, with every
// node's kind, name, tag, geometry, z-order, visibility, opacity and running state, and what is particular to
// its kind (a gradient's colours and vector, a sprite's file, a label's text, a clipping node's stencil, a
// circle's identity, seat and text drawing).
#pragma once

#include <string>

namespace stage {
class Director;
}

namespace render_tool {

std::string dumpTreeJson(stage::Director& director, double sessionTime);

}  // namespace render_tool
