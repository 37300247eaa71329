// The text backends behind stage::renderText and stage::measureText (stage/text.h), each with the same
// contract as those.
// Which one renderText is, is chosen with the configuration (backends/backends.cmake); the desktop carries
// both, so that tests and benchmarks can set them side by side.
#pragma once

#include <string>
#include <vector>

#include "stage/text.h"

namespace stage::detail {

// The configuration's backend (text.cpp; the browser's canvas in the web build), which stage::renderText and
// stage::measureText call for a text that was not prepared: the same contract, and no cache.
TextBitmap renderTextNow(const std::string& utf8, const FontDefinition& font, float scale);
TextSize measureTextNow(const std::string& utf8, const FontDefinition& font, float scale);

// Pango, Cairo and fontconfig (backends/text_pango.cpp); desktop only.
TextBitmap renderTextPango(const std::string& utf8, const FontDefinition& font, float scale);
TextSize measureTextPango(const std::string& utf8, const FontDefinition& font, float scale);

// FreeType and HarfBuzz over a list of font files (backends/text_freetype.cpp); every configuration.
TextBitmap renderTextFreeType(const std::string& utf8, const FontDefinition& font, float scale);
TextSize measureTextFreeType(const std::string& utf8, const FontDefinition& font, float scale);

// Makes the FreeType backend take its fonts from an Android font configuration (fonts.xml) whose file names
// are in `folders`, in order; an empty path goes back to the configuration's own (the phone's file on
// Android, the fixed list elsewhere). The faces opened so far are closed. For tests and tools.
void useFontList(const std::string& fontsXml, const std::vector<std::string>& folders);

}  // namespace stage::detail
