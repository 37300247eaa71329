/*
 * Lays out a row of styled text elements, broken into lines, and draws them as textured quads with
 * optional bars. The node holds a reference to every pushed element, and a change to the elements
 * or the line width runs layout(), which renders each element to a texture and stores its
 * rectangle as a piece. draw() works from those pieces alone, taking the bars' flags and colour
 * from the element behind each piece. Pieces and elements must therefore change together.
 */
#include "stage/rich_text.h"

#include <algorithm>
#include <cmath>

#include "nodes/vertices.h"
#include "stage/director.h"
#include "stage/log.h"
#include "stage/text.h"

namespace stage {
namespace {

// A wrapWidth of 0 gives a font without wrapping, which layout() uses first to measure an element
// on one line.
FontDefinition fontFor(const RichElementText& e, float wrapWidth) {
    FontDefinition font;
    font.fontName = e.fontName;
    font.fontSize = e.fontSize;
    font.hAlign = TextHAlign::Left;
    font.vAlign = TextVAlign::Top;
    font.fillColor = e.color;
    font.fillAlpha = e.opacity;
    // The flag alone is not enough: an outline of size 0 or less leaves the stroke off.
    if ((e.flags & RichElementText::Outline) && e.outlineSize > 0) {
        font.strokeEnabled = true;
        font.strokeColor = e.outlineColor;
        font.strokeSize = static_cast<float>(e.outlineSize);
    }
    if (e.flags & RichElementText::Shadow) {
        font.shadowEnabled = true;
        font.shadowOffset = Vec2(e.shadowOffset.width, e.shadowOffset.height);
        font.shadowBlur = static_cast<float>(e.shadowBlur);
        font.shadowOpacity = 1.f;
    }
    if (wrapWidth > 0.f) {
        // Only the width is fixed; layout() takes the height from the rendered bitmap.
        font.dimensions = Size(wrapWidth, 0.f);
        font.wrap = true;
    }
    return font;
}

}  // namespace

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName, float fontSize,
                                         uint32_t flags, const std::string& url, const Color3B& outlineColor,
                                         int outlineSize, const Color3B& shadowColor,
                                         const Size& shadowOffset, int shadowBlur, const Color3B& glowColor) {
    // The finite test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(fontSize) || fontSize <= 0.f) {
        log("RichElementText::create: rejected font size %g for text \"%s\"", static_cast<double>(fontSize),
            text.c_str());
        return nullptr;
    }
    auto* e = new RichElementText;
    e->tag = tag;
    e->color = color;
    e->opacity = opacity;
    e->text = text;
    e->fontName = fontName;
    e->fontSize = fontSize;
    e->flags = flags;
    e->url = url;
    e->outlineColor = outlineColor;
    e->outlineSize = outlineSize;
    e->shadowColor = shadowColor;
    e->shadowOffset = shadowOffset;
    e->shadowBlur = shadowBlur;
    e->glowColor = glowColor;
    // The caller owns no reference to the result, so it must retain the element or push it into a
    // RichText to keep it.
    e->autorelease();
    return e;
}

FontDefinition RichText::fontOf(const RichElementText& element) {
    return fontFor(element, 0.f);
}

RichText::RichText() {
    setAnchorPoint({0.5f, 0.5f});
}

RichText::~RichText() {
    for (RichElementText* e : elements_) e->release();
}

RichText* RichText::create() {
    auto* label = new RichText;
    label->autorelease();
    return label;
}

void RichText::pushBackElement(RichElementText* element) {
    if (!element) {
        log("RichText::pushBackElement: rejected a null element");
        return;
    }
    // One reference is taken for each push, so an element pushed twice is also released twice, by
    // removeAllElements() or the destructor.
    element->retain();
    elements_.push_back(element);
    layout();
}

void RichText::removeAllElements() {
    for (RichElementText* e : elements_) e->release();
    elements_.clear();
    // The pieces still refer to the released elements until this call clears them, so it must come
    // before the next draw. With no elements the content size becomes 0 by 0.
    layout();
}

// A width of 0 means no limit. A rejected width leaves the old one and its layout in place.
void RichText::setMaxLineWidth(float width) {
    if (!std::isfinite(width) || width < 0.f) {
        log("RichText::setMaxLineWidth: rejected width %g", static_cast<double>(width));
        return;
    }
    maxLineWidth_ = width;
    layout();
}

// Renders all elements anew on each call, so pushing three elements one by one renders 1 + 2 + 3 =
// 6 texts.
void RichText::layout() {
    Director* director = Director::getInstance();
    float scale = director->getContentScaleFactor();
    Renderer& renderer = *director->getRenderer();

    // Render every element and place it on its line (x from the left, lines from the top).
    struct Placed {
        Piece piece;
        size_t line;
    };
    std::vector<Placed> placed;
    // There is one line from the start, so back() is valid and the first element needs no special
    // case.
    std::vector<float> lineHeights{0.f};
    float x = 0.f;
    float width = 0.f;
    for (const RichElementText* e : elements_) {
        FontDefinition font = fontFor(*e, 0.f);
        TextBitmap bitmap = renderText(e->text, font, scale);
        Size size(static_cast<float>(bitmap.width) / scale, static_cast<float>(bitmap.height) / scale);
        // An element that does not fit moves to the next line whole: with a limit of 100 and x at
        // 70, one 40 wide would reach 110 and starts a new line, while one 30 wide stays. The test
        // of x avoids an empty line before an element that is already first.
        if (maxLineWidth_ > 0.f && x > 0.f && x + size.width > maxLineWidth_) {
            x = 0.f;
            lineHeights.push_back(0.f);
        }
        // Too wide even for a line of its own, the element is rendered again as a wrapped block.
        // It stays one piece on one line, and the next element goes to the right of the whole
        // block, not after its last word.
        if (maxLineWidth_ > 0.f && size.width > maxLineWidth_) {
            font = fontFor(*e, maxLineWidth_);
            bitmap = renderText(e->text, font, scale);
            size = Size(static_cast<float>(bitmap.width) / scale, static_cast<float>(bitmap.height) / scale);
        }
        RefPtr<Texture> texture;
        if (bitmap.width > 0 && bitmap.height > 0) {
            // After a context loss the text is rendered again with the same font settings.
            auto again = [text = e->text, font, scale] { return renderText(text, font, scale).pixels; };
            // The callback holds copies of the text and font, so it does not depend on the element
            // living on.
            texture = renderer.createTexture(bitmap.width, bitmap.height, bitmap.pixels.data(),
                                             bitmap.premultiplied, std::move(again));
        }
        // The y stays 0 for now, because a later element may still make this line higher. An empty
        // bitmap still gets a piece, with a null texture that draw() skips.
        placed.push_back({Piece{texture, Rect(x, 0.f, size.width, size.height), e}, lineHeights.size() - 1});
        x += size.width;
        width = std::max(width, x);
        lineHeights.back() = std::max(lineHeights.back(), size.height);
    }

    float height = 0.f;
    for (float h : lineHeights) height += h;
    // Bottom of each line, y up: the first line is at the top.
    std::vector<float> lineBottom(lineHeights.size());
    float top = height;
    for (size_t i = 0; i < lineHeights.size(); ++i) {
        top -= lineHeights[i];
        lineBottom[i] = top;
    }
    pieces_.clear();
    for (Placed& p : placed) {
        p.piece.rect.origin.y = lineBottom[p.line];
        pieces_.push_back(std::move(p.piece));
    }
    setContentSize({width, height});
}

void RichText::draw(Renderer& renderer, const Affine& nodeToWorld) {
    if (opacity_ == 0)
        return;
    // The element's colour and opacity went into its font in layout(), so the quad adds only the
    // node's opacity.
    const Color4F white(1.f, 1.f, 1.f, 1.f);
    for (const Piece& p : pieces_) {
        const Rect& r = p.rect;
        if (p.texture) {
            Vertex ll = vertexAt(nodeToWorld.apply({r.minX(), r.minY()}), 0.f, 1.f);
            Vertex lr = vertexAt(nodeToWorld.apply({r.maxX(), r.minY()}), 1.f, 1.f);
            Vertex ul = vertexAt(nodeToWorld.apply({r.minX(), r.maxY()}), 0.f, 0.f);
            Vertex ur = vertexAt(nodeToWorld.apply({r.maxX(), r.maxY()}), 1.f, 0.f);
            for (Vertex* v : {&ll, &lr, &ul, &ur}) premultiply(*v, white, opacity_);
            Vertex triangles[6];
            quadTriangles(triangles, ll, lr, ul, ur);
            renderer.drawTriangles(triangles, 6, p.texture.get());
        }
        // Underline and strike-through: bars of a twelfth of the font size in the text's colour.
        const RichElementText& e = *p.element;
        // A font size of 24 gives a bar 2 thick; below 12 the thickness is held at 1.
        float thickness = std::max(1.f, e.fontSize / 12.f);
        Color4F bar(Color4B{e.color.r, e.color.g, e.color.b, e.opacity});
        for (auto [flag, at] : {std::pair{RichElementText::Underline, 0.1f},
                                std::pair{RichElementText::Strikethrough, 0.45f}}) {
            if (!(e.flags & flag) || r.size.width <= 0.f)
                continue;
            // The bar's lower edge is a share of the piece's height, not of the font size: in a
            // piece 30 high, an underline starts 3 above the bottom and a strike-through 13.5.
            float y = r.minY() + r.size.height * at;
            Vertex ll = vertexAt(nodeToWorld.apply({r.minX(), y}), 0.f, 0.f);
            Vertex lr = vertexAt(nodeToWorld.apply({r.maxX(), y}), 0.f, 0.f);
            Vertex ul = vertexAt(nodeToWorld.apply({r.minX(), y + thickness}), 0.f, 0.f);
            Vertex ur = vertexAt(nodeToWorld.apply({r.maxX(), y + thickness}), 0.f, 0.f);
            for (Vertex* v : {&ll, &lr, &ul, &ur}) premultiply(*v, bar, opacity_);
            Vertex triangles[6];
            quadTriangles(triangles, ll, lr, ul, ur);
            renderer.drawTriangles(triangles, 6, nullptr);
        }
    }
}

}  // namespace stage
