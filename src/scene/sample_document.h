// The built-in sample home document: a 750 x 1334 canvas with six circles, their pictures and one text label,
// composed in code as a property tree and printed as indented JSON. The home scene prints it at every
// initialisation and does not load it; it shows hosts what a full document looks like.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace family {

// The web address written to every circle's config.with.url. It is the build setting FAMILY_SAMPLE_URL (a
// CMake cache variable, default "https://home.velmorafund.example/"), compiled into the family library; the
// value must not contain a double quote or a backslash.
const std::string& sample_url();

// Fills tree (cleared first) with the sample document. after_canvas, when set, is called once, right after
// canvas.size.width and canvas.size.height are in the tree and before "circles" is entered (the home scene
// adds its backdrop there).
void compose_sample_document(boost::property_tree::ptree& tree, const std::function<void()>& after_canvas);
// The same, into a new tree.
boost::property_tree::ptree compose_sample_document(const std::function<void()>& after_canvas);

// Composes the sample document and writes it pretty-printed with Boost's JSON writer (every value a JSON
// string, 4 spaces per level, a final newline) to out, then flushes. A stream that cannot be written is
// reported with one log line and false; the caller goes on without the printout.
bool write_sample_document(std::ostream& out, const std::function<void()>& after_canvas);

}  // namespace family
