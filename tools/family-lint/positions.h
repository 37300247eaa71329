// Where the values of a home document sit in its text, so that findings about the reader's tree can name a
// line and a column. The index follows the JSON grammar of the document reader (standard JSON; a leading
// byte-order mark, EF BB BF, is skipped as the reader skips it) and records,
// for every value, where its member name and the value begin, with its members or elements in text order.
// That is the order the reader keeps them in, repeated names included, so the index and the reader's tree are
// walked side by side, child by child. The index decides no value: the values come from document::parse
// alone, and the index is built only for text the reader accepted (or, for text it refused, only to find a
// column).
//
// Lines count from 1 and end at '\n', as the reader counts them. Columns count characters from 1: every byte
// that does not continue a UTF-8 sequence is one column (a tab is one), so text in any script lines up with
// what an editor shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace family::lint {

// A place in the text.
struct TextPosition {
    int line = 1;
    int column = 1;
};

// One value of the document and its members (objects) or elements (arrays), in text order.
struct PositionNode {
    TextPosition key;  // where its member name begins; for the root and array elements, where the value does
    TextPosition value;  // where the value begins
    bool object = false;
    bool array = false;
    std::vector<PositionNode> children;
};

// The index of a whole text, or where a scan of it stops.
struct PositionIndex {
    std::optional<PositionNode> root;     // set when the whole text follows the grammar
    std::optional<TextPosition> stopped;  // otherwise: the first place it does not (or nests past the limit)
};

// Indexes the text. Nesting deeper than document::max_nesting stops the scan there.
PositionIndex index_positions(const std::string& text);

}  // namespace family::lint
