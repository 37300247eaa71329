// A circle's attachments: the small pictures placed inside it and the texts drawn when a matching text change
// arrives. Both are read from the circle record's "attachments" subtree: every "image" member is a picture,
// every "text" member a text that shows the value of the text changes whose key equals its "name".
// Engine thread only.
#pragma once

#include <functional>

#include <boost/property_tree/ptree.hpp>

#include "stage/types.h"

namespace stage {
class Node;
}

namespace family {

class Circle;

// A builder for the circle's attachments_builder: it keeps a copy of the subtree and the design size (the
// circle's size at import). Called with the content node and the node size, it adds the pictures to the
// content node, stretched to their design sizes and scaled by node size / design size, and installs the
// circle's text_updater. A picture that lacks a key or cannot be loaded is skipped with one log line.
std::function<void(stage::Node*, const stage::Size&)> make_attachments_builder(
    Circle& circle, const boost::property_tree::ptree& attachments, const stage::Size& design);
// The same builder for a subtree the caller gives up: it is taken over instead of copied (attachments is left
// empty).
std::function<void(stage::Node*, const stage::Size&)> make_attachments_builder(
    Circle& circle, boost::property_tree::ptree&& attachments, const stage::Size& design);

}  // namespace family
