#include "signals/text_preparation.h"

#include <algorithm>
#include <utility>

namespace family {
namespace {

// Distinct looks a change prepares: two results each at most (its capsule's size and its label), and the
// engine keeps 16 (stage::prepareText); more would only push out the first ones before their frame.
constexpr size_t kMaxPrepared = 8;

bool same_look(const TextLook& a, const TextLook& b) {
    return a.measured == b.measured && a.label == b.label && a.label_scale == b.label_scale;
}

}  // namespace

TextPreparation::Registration::Registration(std::shared_ptr<TextPreparation> registry, uint64_t id)
    : registry_(std::move(registry)), id_(id) {}

TextPreparation::Registration::Registration(Registration&& other) noexcept
    : registry_(std::move(other.registry_)), id_(other.id_) {}

TextPreparation::Registration& TextPreparation::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        if (registry_)
            registry_->remove(id_);
        registry_ = std::move(other.registry_);
        id_ = other.id_;
    }
    return *this;
}

TextPreparation::Registration::~Registration() {
    if (registry_)
        registry_->remove(id_);
}

TextPreparation::Registration TextPreparation::add(std::vector<TextLook> looks) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t id = next_id_++;
    looks_.emplace(id, std::move(looks));
    return Registration(shared_from_this(), id);
}

void TextPreparation::remove(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    looks_.erase(id);
}

void TextPreparation::prepare(const std::string& name, const std::string& text) {
    if (name.empty() || text.empty())
        return;  // such a change draws no label
    // The distinct looks of that name, each with the number of labels that draw it (one draw call each).
    std::vector<std::pair<TextLook, int>> distinct;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : looks_) {
            for (const TextLook& look : entry.second) {
                if (look.name != name)
                    continue;
                auto same = std::find_if(distinct.begin(), distinct.end(),
                                         [&](const auto& d) { return same_look(d.first, look); });
                if (same != distinct.end())
                    ++same->second;
                else if (distinct.size() < kMaxPrepared)
                    distinct.emplace_back(look, 1);
            }
        }
    }
    // The text's work is done outside the lock: circles born meanwhile do not wait for it.
    for (const auto& [look, draws] : distinct) {
        if (look.measured)
            stage::prepareTextSize(text, *look.measured, 1.f, draws);
        if (look.label)
            stage::prepareText(text, *look.label, look.label_scale, draws);
    }
}

}  // namespace family
