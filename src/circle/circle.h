// A circle (bubble) of the home scene: a disc or a picture, clipped to a disc, with small pictures, a shadow
// and at most one text label on a capsule, built from one circle record of the home document. It flies in to
// its seat when born, floats idly around it, reports touches to the scene hub and redraws its texts when a
// matching text change arrives. Engine thread only.
//
// Node tree once born (later children draw above earlier ones):
//   circle (content size: size truncated)
//     container, scaled (1, -1) so that content y grows downward on screen
//       content: a clipping node with a disc stencil, or a plain node when stencil_enabled is false
//         disc or button picture, image attachments, shadow, then the current text drawing
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <rxcpp/rx.hpp>

#include "circle/object.h"
#include "signals/text_preparation.h"
#include "stage/types.h"

namespace family {

class Circle : public Object {
  public:
    // A new autoreleased circle with the initial values below, or null (with a log line) when out of memory.
    static Circle* create();

    // Reads one circle record. canvas maps the record's canvas coordinates onto the visible area. A colour
    // component that is not a plain integer throws boost::bad_lexical_cast before anything else is read.
    // Returns this circle.
    Circle* import_ptree(const boost::property_tree::ptree& record, const stage::Size& canvas);
    // The same, for a record the caller gives up (the document loader, which reads each record once): its
    // attachments subtree is taken over instead of copied, and the record keeps an empty "attachments".
    Circle* import_ptree(boost::property_tree::ptree&& record, const stage::Size& canvas);

    // Builds the node tree, subscribes to text changes, hides the circle, announces it on the hub's
    // subject_born (which starts the fly-in) and installs its touch listener. canvas is not used.
    void born(std::shared_ptr<family::Local> hub, const stage::Size& canvas) override;

    std::string button_file;                              // picture drawn instead of the disc
    std::string shadow_file;                              // picture drawn over the content
    stage::Color4F background_color{1.f, 0.f, 0.f, 1.f};  // colour of the disc
    bool stencil_enabled = true;                          // clip the content to a disc
    bool touch_enabled = true;                            // whether the touch handlers emit
    std::function<void(std::string& key, std::string& value)> text_updater;  // redraws texts named key
    std::function<void()> text_remover;  // removes the current text drawing
    std::vector<TextLook> text_looks;  // how its named texts draw, for preparing a change ahead of its frame

    // The text-change subscription made by born; ended by the destructor, so that no text change reaches a
    // destroyed circle.
    rxcpp::composite_subscription text_subscription;
    // Its text_looks, in the hub's registry from then on: the host's thread prepares text changes with them.
    TextPreparation::Registration text_preparation;

  protected:
    Circle() = default;
    ~Circle() override;

  private:
    Circle* import_record(const boost::property_tree::ptree& record, const stage::Size& canvas,
                          boost::property_tree::ptree* given_up);
};

// The circles among parent's children (the home layer's, for instance), in their order.
std::vector<Circle*> circles_among(const stage::Node& parent);

}  // namespace family
