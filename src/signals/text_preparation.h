// Text changes come from the host's thread; the labels they change are laid out on the engine thread, in the
// frame the change lands in. Once born, a circle tells this registry how each of its named texts is drawn, so
// that the host's thread can prepare a changed text's pixels ahead of that frame (stage::prepareText) and the
// frame only takes them. Nothing else changes: the same nodes, pixels and log lines, in the same frame. Any
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stage/text.h"

namespace family {

// How one named text of a circle is drawn: the measurement that sizes its capsule (when it has one) and the
// label's font, at the content scale it was born at.
struct TextLook {
    std::string name;
    std::optional<stage::FontDefinition> measured;  // measured at scale 1
    std::optional<stage::FontDefinition> label;
    float label_scale = 1.f;
};

class TextPreparation : public std::enable_shared_from_this<TextPreparation> {
  public:
    // A circle's looks, registered while it lives: they go with it.
    class Registration {
      public:
        Registration() = default;
        Registration(std::shared_ptr<TextPreparation> registry, uint64_t id);
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration();

      private:
        std::shared_ptr<TextPreparation> registry_;
        uint64_t id_ = 0;
    };

    Registration add(std::vector<TextLook> looks);

    // Prepares text for the looks named name, on the calling thread: each distinct look once, for as many
    // labels as draw it (the first few distinct looks, in the order the circles were born: what the engine
    // keeps).
    void prepare(const std::string& name, const std::string& text);

  private:
    void remove(uint64_t id);

    std::mutex mutex_;
    std::map<uint64_t, std::vector<TextLook>> looks_;  // in the order the circles were born
    uint64_t next_id_ = 1;
};

}  // namespace family
