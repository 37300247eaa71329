/*
 * Walks JSON text once, byte by byte, and builds a tree of where each value begins, or reports the
 * first place where the grammar breaks. value() picks a function by the first byte; object() and
 * array() call back into value() for their contents, so the call stack follows the nesting. All of
 * them share one cursor, and step() is what moves it, keeping offset, line and column in
 * agreement. A false return passes straight up to run(), which then gives out the stopping place
 * and drops the partial tree.
 */
#include "positions.h"

#include "document/reader.h"

namespace family::lint {
namespace {

// A recursive scan of JSON text that keeps the line and column of the byte it stands on. Every function
// returns false once the scan has stopped; stop() keeps the first place it stopped at.
class Scanner {
  public:
    explicit Scanner(const std::string& text) : text_(text) {
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            i_ = 3;  // the reader skips a byte-order mark without counting it
        }
    }

    // Sets either root or stopped, never both. Whitespace after the value is allowed, while
    // anything else there stops the scan: "{} x" stops at column 4. Call it once per Scanner, as
    // the cursor is not reset.
    PositionIndex run() {
        PositionIndex index;
        PositionNode root;
        skip_ws();
        root.key = here();
        if (value(root, 0)) {
            skip_ws();
            if (i_ == text_.size()) {
                index.root = std::move(root);
                return index;
            }
            stop();
        }
        index.stopped = stopped_;
        return index;
    }

  private:
    TextPosition here() const { return {line_, column_}; }
    bool at_end() const { return i_ >= text_.size(); }
    char peek() const { return text_[i_]; }

    // Steps over one byte: a newline starts the next line; a byte that does not continue a UTF-8 sequence
    // counts one column.
    void step() {
        // A two-byte character such as C3 A9 moves the column by one: C3 counts, while A9 masked
        // with C0 gives 80 and does not.
        const auto byte = static_cast<unsigned char>(text_[i_]);
        ++i_;
        if (byte == '\n') {
            ++line_;
            column_ = 1;
        } else if ((byte & 0xc0) != 0x80) {
            ++column_;
        }
    }

    // Returns false so that callers can write "return stop()"; a later call on the way out cannot
    // move the recorded place.
    bool stop() {
        if (!stopped_) {
            stopped_ = here();
        }
        return false;
    }

    // For optional bytes: a mismatch leaves the cursor where it is and records nothing, unlike
    // expect(), which stops the scan.
    bool have(char c) {
        if (!at_end() && peek() == c) {
            step();
            return true;
        }
        return false;
    }

    bool expect(char c) { return have(c) || stop(); }

    void skip_ws() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            step();
        }
    }

    bool digit() const { return !at_end() && peek() >= '0' && peek() <= '9'; }

    // depth is the number of containers around this value: 0 for the root, whose own bracket is
    // then checked as 1. Members and elements receive their container's depth unchanged, so
    // exactly max_nesting levels pass and the next opening bracket stops the scan.
    bool value(PositionNode& node, std::size_t depth) {
        skip_ws();
        node.value = here();
        if (at_end()) {
            return stop();
        }
        switch (peek()) {
            case '{':
                return object(node, depth + 1);
            case '[':
                return array(node, depth + 1);
            case '"':
                return string();
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                // Any other byte lands here too; one that cannot begin a number, such as "}",
                // stops the scan without being stepped over.
                return number();
        }
    }

    // Stops at the first wrong letter: "trux" at column 4. What follows the word is left to the
    // caller, so "nullx" is refused there, at the x.
    bool word(const char* letters) {
        for (const char* c = letters; *c; ++c) {
            if (!expect(*c)) {
                return false;
            }
        }
        return true;
    }

    bool number() {
        have('-');
        // A leading 0 stands alone. For "01" this function succeeds after the 0, and the caller
        // stops at the 1, where it wants a comma, a bracket or the end.
        if (!have('0')) {
            if (!digit()) {
                return stop();
            }
            while (digit()) {
                step();
            }
        }
        if (have('.')) {
            if (!digit()) {
                return stop();
            }
            while (digit()) {
                step();
            }
        }
        if (have('e') || have('E')) {
            // Takes one sign at most: in "1e+-2" the plus is consumed and the digit test then
            // stops at the minus.
            if (!have('+')) {
                have('-');
            }
            if (!digit()) {
                return stop();
            }
            while (digit()) {
                step();
            }
        }
        return true;
    }

    // Reads exactly four digits of either case, high digit first: "00e9" gives 14 * 16 + 9 = 233.
    // The value serves the surrogate checks in escape() and is not kept.
    bool hex_quad(unsigned& code) {
        code = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) {
                return stop();
            }
            const char c = peek();
            unsigned digit_value = 0;
            if (c >= '0' && c <= '9') {
                digit_value = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit_value = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit_value = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return stop();
            }
            code = code * 16 + digit_value;
            step();
        }
        return true;
    }

    // Entered with the cursor just past the backslash.
    bool escape() {
        if (at_end()) {
            return stop();
        }
        switch (peek()) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                step();
                return true;
            case 'u':
                break;
            default:
                return stop();
        }
        step();
        unsigned code = 0;
        if (!hex_quad(code)) {
            return false;
        }
        if ((code & 0xfc00) == 0xdc00) {
            return stop();  // a low surrogate alone
        }
        // A high surrogate must be followed at once by an escaped low one: D83D then DE00 passes,
        // since DE00 masked with FC00 is DC00. A wrong second half is reported just behind its
        // four digits.
        if ((code & 0xfc00) == 0xd800) {
            if (!expect('\\') || !expect('u') || !hex_quad(code)) {
                return false;
            }
            if ((code & 0xfc00) != 0xdc00) {
                return stop();
            }
        }
        return true;
    }

    // One character of a string: control bytes, stray continuation bytes, five- and six-byte leads and cut
    // sequences are refused, as the reader refuses them.
    bool code_point() {
        // The caller has checked that a byte is left. The lead byte alone decides how many
        // continuation bytes must follow.
        const auto lead = static_cast<unsigned char>(peek());
        int trailing = 0;
        if (lead < 0x20) {
            return stop();
        } else if (lead < 0x80) {
            trailing = 0;
        } else if (lead < 0xc0) {
            return stop();
        } else if (lead < 0xe0) {
            trailing = 1;
        } else if (lead < 0xf0) {
            trailing = 2;
        } else if (lead < 0xf8) {
            trailing = 3;
        } else {
            return stop();
        }
        const TextPosition start = here();
        step();
        for (int k = 0; k < trailing; ++k) {
            if (at_end() || (static_cast<unsigned char>(peek()) & 0xc0) != 0x80) {
                // Reports the character's first byte and not the byte where it broke off, which is
                // why stop() is not used here.
                stopped_ = stopped_ ? stopped_ : start;
                return false;
            }
            step();
        }
        return true;
    }

    // Must be entered on the opening quote. A backslash hands the next byte to escape(), so an
    // escaped quote does not end the string.
    bool string() {
        step();  // the opening quote
        while (true) {
            if (at_end()) {
                return stop();
            }
            if (peek() == '"') {
                step();
                return true;
            }
            if (peek() == '\\') {
                step();
                if (!escape()) {
                    return false;
                }
            } else if (!code_point()) {
                return false;
            }
        }
    }

    bool object(PositionNode& node, std::size_t depth) {
        if (depth > document::max_nesting) {
            return stop();
        }
        node.object = true;
        step();
        skip_ws();
        // Empty objects end here because the loop below insists on a member; that also refuses a
        // comma before the closing brace.
        if (have('}')) {
            return true;
        }
        do {
            skip_ws();
            PositionNode member;
            member.key = here();
            if (at_end() || peek() != '"') {
                return stop();
            }
            if (!string()) {
                return false;
            }
            skip_ws();
            if (!expect(':') || !value(member, depth)) {
                return false;
            }
            // Added once its value is complete, in text order and without looking for a repeated
            // name, which keeps the index in step with the reader's tree.
            node.children.push_back(std::move(member));
            skip_ws();
        } while (have(','));
        return expect('}');
    }

    bool array(PositionNode& node, std::size_t depth) {
        if (depth > document::max_nesting) {
            return stop();
        }
        node.array = true;
        step();
        skip_ws();
        if (have(']')) {
            return true;
        }
        // After a comma an element must follow: "[1,]" sends the "]" to number(), which stops
        // there.
        do {
            skip_ws();
            PositionNode element;
            element.key = here();
            if (!value(element, depth)) {
                return false;
            }
            node.children.push_back(std::move(element));
            skip_ws();
        } while (have(','));
        return expect(']');
    }

    // Held by reference, so the text must outlive the scanner.
    const std::string& text_;
    std::size_t i_ = 0;
    int line_ = 1;
    int column_ = 1;
    std::optional<TextPosition> stopped_;
};

}  // namespace

PositionIndex index_positions(const std::string& text) {
    return Scanner(text).run();
}

}  // namespace family::lint
