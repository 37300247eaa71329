// The rich-text label: a row of text elements, each with its own colour, opacity, font and effects, rendered
// through stage::renderText (at the content scale factor, so it is sharp) into one texture per element. The
// elements sit on one line, left to right, bottoms aligned; with a maximum line width set, an element that
// would pass it starts a new line (and an element wider than the line wraps inside itself). The layout is
// made when an element is pushed, so the content size (the laid-out text's size in points) is right at once.
// Anchor at the centre. Effects: outline and shadow (by flag; the shadow is black, as the text renderer draws
// it), underline and strike-through; bold, italics and glow depend on the font face named and are not
// synthesised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stage/node.h"
#include "stage/renderer.h"
#include "stage/text.h"

namespace stage {

// One run of text of a rich-text label.
class RichElementText : public Ref {
  public:
    enum Flags : uint32_t {
        Italics = 1u << 0,
        Bold = 1u << 1,
        Underline = 1u << 2,
        Strikethrough = 1u << 3,
        Url = 1u << 4,
        Outline = 1u << 5,
        Shadow = 1u << 6,
        Glow = 1u << 7,
    };

    // A font size that is not a positive finite number is rejected (null, one log line).
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "", const Color3B& outlineColor = Color3B{},
                                   int outlineSize = -1, const Color3B& shadowColor = Color3B{0, 0, 0},
                                   const Size& shadowOffset = Size(2.f, -2.f), int shadowBlur = 0,
                                   const Color3B& glowColor = Color3B{});

    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    std::string text;
    std::string fontName;
    float fontSize = 0.f;
    uint32_t flags = 0;
    std::string url;
    Color3B outlineColor;
    int outlineSize = -1;
    Color3B shadowColor{0, 0, 0};
    Size shadowOffset{2.f, -2.f};
    int shadowBlur = 0;
    Color3B glowColor;

  private:
    RichElementText() = default;
};

class RichText : public Node {
  public:
    static RichText* create();

    // Appends an element (retained) and lays the label out again. Null: rejected with a log line.
    void pushBackElement(RichElementText* element);
    void removeAllElements();
    size_t getElementCount() const { return elements_.size(); }
    const std::vector<RichElementText*>& getElements() const { return elements_; }

    // 0 (the default): one line. Otherwise lines break between elements at this width in points.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

    // The font an element's text is rendered with on a line without a limit, at the content scale factor:
    // what to prepare it with ahead of its frame (stage::prepareText).
    static FontDefinition fontOf(const RichElementText& element);

  protected:
    RichText();
    ~RichText() override;

  private:
    // One rendered element placed in the label, in points, y up from the label's bottom.
    struct Piece {
        RefPtr<Texture> texture;
        Rect rect;
        const RichElementText* element;
    };

    void layout();

    std::vector<RichElementText*> elements_;  // retained
    std::vector<Piece> pieces_;
    float maxLineWidth_ = 0.f;
};

}  // namespace stage
