// The text backend the configuration chose (backends/backends.cmake): Pango on the desktop, FreeType and
// HarfBuzz on the phone. stage::renderText and stage::measureText (prepared_text.cpp) come here for the texts
// that were not prepared ahead of their frame.
#include "detail/text_backends.h"

namespace stage {

TextBitmap detail::renderTextNow(const std::string& utf8, const FontDefinition& font, float scale) {
#if defined(STAGE_TEXT_PANGO)
    return renderTextPango(utf8, font, scale);
#else
    return renderTextFreeType(utf8, font, scale);
#endif
}

TextSize detail::measureTextNow(const std::string& utf8, const FontDefinition& font, float scale) {
#if defined(STAGE_TEXT_PANGO)
    return measureTextPango(utf8, font, scale);
#else
    return measureTextFreeType(utf8, font, scale);
#endif
}

}  // namespace stage
