// The cache of texts prepared ahead of their frame (stage::prepareText), seen from inside the engine.
#pragma once

namespace stage::detail {

// Drops every prepared result: the fonts they were made with are gone.
void forgetPreparedTexts();

}  // namespace stage::detail
