// The pictures a document could name, for "did you mean" when a picture name is not found: every file under
// the search paths as stage::FileUtils is set up, and the one name that a name not found probably stands for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace family::lint {

// Every file under the resource root's search paths, named as a document names it (relative to its search
// path or resolution folder; a folder that is a search path or resolution folder of its own is not walked
// from another), sorted. At most 20,000 names: a resource tree is far smaller, a wrong root is not walked on.
std::vector<std::string> pictures_under_search_paths();

// The one name of `names` that `name` probably stands for: the same but for letter case, '_' for '-' or
// spaces around it, or else the one nearest by edit distance (at most two edits). Nothing when there is no
// such name, two are as near, or it is the name itself.
std::optional<std::string> meant_picture(const std::string& name, const std::vector<std::string>& names);

}  // namespace family::lint
