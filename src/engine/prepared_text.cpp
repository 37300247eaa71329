// stage::renderText and stage::measureText: a result prepared ahead of the frame when there is one with equal
// arguments, the configuration's backend otherwise. The results wait in one small list under a mutex, oldest
// first; the backends guard their own state, so preparing on one thread while a frame draws text on another
// is safe.
#include <algorithm>
#include <list>
#include <mutex>
#include <utility>

#include "detail/log_hold.h"
#include "detail/prepared_text.h"
#include "detail/text_backends.h"

namespace stage {
namespace {

constexpr size_t kMaxKept = 16;
constexpr size_t kMaxBytes = size_t{4} << 20;

struct Prepared {
    bool rendered = false;  // a bitmap (prepareText), or a size only (prepareTextSize)
    std::string text;
    FontDefinition font;
    float scale = 1.f;
    TextBitmap bitmap;
    TextSize size;
    size_t bytes = 0;  // of the bitmap as kept
    int calls = 1;     // calls it still serves

    bool matches(bool wantBitmap, const std::string& utf8, const FontDefinition& f, float s) const {
        return rendered == wantBitmap && scale == s && text == utf8 && font == f;
    }
};

struct PreparedTexts {
    std::mutex mutex;
    std::list<Prepared> kept;  // oldest first
    size_t bytes = 0;
    uint64_t served = 0;

    std::list<Prepared>::iterator find(bool wantBitmap, const std::string& utf8, const FontDefinition& font,
                                       float scale) {
        return std::find_if(kept.begin(), kept.end(),
                            [&](const Prepared& p) { return p.matches(wantBitmap, utf8, font, scale); });
    }

    void erase(std::list<Prepared>::iterator it) {
        bytes -= it->bytes;
        kept.erase(it);
    }
};

PreparedTexts& preparedTexts() {
    static auto* texts = new PreparedTexts;  // kept for the life of the process, like the backends' state
    return *texts;
}

// More calls served by an equal result already kept: true when there is one.
bool serveMore(bool rendered, const std::string& utf8, const FontDefinition& font, float scale, int calls) {
    PreparedTexts& texts = preparedTexts();
    std::lock_guard<std::mutex> lock(texts.mutex);
    auto it = texts.find(rendered, utf8, font, scale);
    if (it == texts.kept.end())
        return false;
    it->calls += calls;
    return true;
}

void keep(Prepared prepared) {
    PreparedTexts& texts = preparedTexts();
    prepared.bytes = prepared.bitmap.pixels.size();
    if (prepared.bytes > kMaxBytes)
        return;
    std::lock_guard<std::mutex> lock(texts.mutex);
    // Prepared meanwhile on another thread: that result serves these calls too.
    auto it = texts.find(prepared.rendered, prepared.text, prepared.font, prepared.scale);
    if (it != texts.kept.end()) {
        it->calls += prepared.calls;
        return;
    }
    texts.bytes += prepared.bytes;
    texts.kept.push_back(std::move(prepared));
    while (texts.kept.size() > kMaxKept || texts.bytes > kMaxBytes) texts.erase(texts.kept.begin());
}

// Renders (or measures) the text now, and keeps the result unless the work logged a line.
void prepare(bool rendered, const std::string& utf8, const FontDefinition& font, float scale, int calls) {
    if (utf8.empty() || calls < 1 || serveMore(rendered, utf8, font, scale, calls))
        return;
    Prepared prepared;
    {
        detail::LogHold hold;
        if (rendered)
            prepared.bitmap = detail::renderTextNow(utf8, font, scale);
        else
            prepared.size = detail::measureTextNow(utf8, font, scale);
        if (hold.heldLines() > 0)
            return;
    }
    prepared.rendered = rendered;
    prepared.text = utf8;
    prepared.font = font;
    prepared.scale = scale;
    prepared.calls = calls;
    keep(std::move(prepared));
}

// Takes one call's result, when one is kept: the bitmap is handed over with the last call it serves.
template <typename Out>
bool take(bool rendered, const std::string& utf8, const FontDefinition& font, float scale, Out&& out) {
    PreparedTexts& texts = preparedTexts();
    std::lock_guard<std::mutex> lock(texts.mutex);
    if (texts.kept.empty())
        return false;
    auto it = texts.find(rendered, utf8, font, scale);
    if (it == texts.kept.end())
        return false;
    ++texts.served;
    const bool last = --it->calls == 0;
    out(*it, last);
    if (last)
        texts.erase(it);
    return true;
}

}  // namespace

bool operator==(const FontDefinition& a, const FontDefinition& b) {
    return a.fontName == b.fontName && a.fontSize == b.fontSize && a.hAlign == b.hAlign &&
           a.vAlign == b.vAlign && a.dimensions == b.dimensions && a.fillColor == b.fillColor &&
           a.fillAlpha == b.fillAlpha && a.shadowEnabled == b.shadowEnabled &&
           a.shadowOffset == b.shadowOffset && a.shadowBlur == b.shadowBlur &&
           a.shadowOpacity == b.shadowOpacity && a.strokeEnabled == b.strokeEnabled &&
           a.strokeColor == b.strokeColor && a.strokeAlpha == b.strokeAlpha && a.strokeSize == b.strokeSize &&
           a.wrap == b.wrap && a.overflow == b.overflow;
}

void prepareText(const std::string& utf8, const FontDefinition& font, float scale, int calls) {
    prepare(true, utf8, font, scale, calls);
}

void prepareTextSize(const std::string& utf8, const FontDefinition& font, float scale, int calls) {
    prepare(false, utf8, font, scale, calls);
}

TextBitmap renderText(const std::string& utf8, const FontDefinition& font, float scale) {
    TextBitmap bitmap;
    if (take(true, utf8, font, scale, [&](Prepared& p, bool last) {
            if (last)
                bitmap = std::move(p.bitmap);
            else
                bitmap = p.bitmap;
        }))
        return bitmap;
    return detail::renderTextNow(utf8, font, scale);
}

TextSize measureText(const std::string& utf8, const FontDefinition& font, float scale) {
    TextSize size;
    if (take(false, utf8, font, scale, [&](const Prepared& p, bool) { size = p.size; }))
        return size;
    return detail::measureTextNow(utf8, font, scale);
}

PreparedTextStats preparedTextStats() {
    PreparedTexts& texts = preparedTexts();
    std::lock_guard<std::mutex> lock(texts.mutex);
    return {texts.kept.size(), texts.bytes, texts.served};
}

void detail::forgetPreparedTexts() {
    PreparedTexts& texts = preparedTexts();
    std::lock_guard<std::mutex> lock(texts.mutex);
    texts.kept.clear();
    texts.bytes = 0;
}

}  // namespace stage
