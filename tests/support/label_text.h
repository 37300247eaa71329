// The text a node shows: that of the first rich-text label in its subtree (breadth first), or "" when there
// is none or it is empty. For tests and the fuzzer, which check what a circle's label says.
#pragma once

#include <string>
#include <vector>

#include "stage/node.h"
#include "stage/rich_text.h"

namespace family::testing {

inline std::string label_of(stage::Node* node) {
    std::vector<stage::Node*> nodes = {node};
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (auto* label = dynamic_cast<stage::RichText*>(nodes[i]))
            return label->getElements().empty() ? "" : label->getElements().front()->text;
        for (stage::Node* child : nodes[i]->getChildren()) nodes.push_back(child);
    }
    return "";
}

}  // namespace family::testing
