// A home document of many circles for benchmarks and tests: the sample's six circles repeated to n, seats
// spread over the sample's 750 x 1334 canvas on a jittered grid, so that many of them overlap (1,000 cover
// the screen many times over).
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "scene/sample_document.h"

namespace family::testing {

// Pictures and label keep their places relative to the circle's centre. labelled: every circle carries the
// sample's label, keyed "title"; otherwise only the first does, as in the sample.
inline boost::property_tree::ptree manyCirclesTree(int n, bool labelled) {
    using boost::property_tree::ptree;
    const ptree sample = compose_sample_document({});
    std::vector<ptree> kinds;
    for (const auto& [key, record] : sample.get_child("circles")) kinds.push_back(record);
    ptree label = kinds.front().get_child("attachments.text");
    label.put("name", "title");
    label.put("orgin.x", "0");
    label.put("orgin.y", "0");

    ptree tree;
    tree.put_child("canvas", sample.get_child("canvas"));
    ptree& circles = tree.add_child("circles", ptree());
    const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(n * 750.0 / 1334.0))));
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        ptree record = kinds[static_cast<size_t>(i) % kinds.size()];
        const float x = (static_cast<float>(i % columns) + 0.5f) * 750.f / static_cast<float>(columns) +
                        static_cast<float>((i * 37) % 21 - 10);
        const float y = (static_cast<float>(i / columns) + 0.5f) * 1334.f / static_cast<float>(rows) +
                        static_cast<float>((i * 53) % 21 - 10);
        record.put("position.seat.x", std::to_string(x));
        record.put("position.seat.y", std::to_string(y));
        record.put("position.born.x", std::to_string(x));
        record.put("position.born.y", std::to_string(y));
        record.put("config.with.id", "c" + std::to_string(i));
        ptree& attachments = record.get_child("attachments");
        attachments.erase("text");
        if (labelled) {
            attachments.add_child("text", label);
        } else if (i == 0) {
            attachments.add_child("text", kinds.front().get_child("attachments.text"));
        }
        circles.add_child("circle", record);
    }
    return tree;
}

inline std::string manyCirclesDocument(int n, bool labelled) {
    std::ostringstream out;
    boost::property_tree::write_json(out, manyCirclesTree(n, labelled), false);
    return out.str();
}

}  // namespace family::testing
