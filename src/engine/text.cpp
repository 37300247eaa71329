// renderText and measureText are the backend the configuration chose (backends/backends.cmake): Pango on
// the desktop, FreeType and HarfBuzz on the phone.
#include "stage/text.h"

#include "detail/text_backends.h"

namespace stage {

TextBitmap renderText(const std::string& utf8, const FontDefinition& font, float scale) {
#if defined(STAGE_TEXT_PANGO)
    return detail::renderTextPango(utf8, font, scale);
#else
    return detail::renderTextFreeType(utf8, font, scale);
#endif
}

TextSize measureText(const std::string& utf8, const FontDefinition& font, float scale) {
#if defined(STAGE_TEXT_PANGO)
    return detail::measureTextPango(utf8, font, scale);
#else
    return detail::measureTextFreeType(utf8, font, scale);
#endif
}

}  // namespace stage
