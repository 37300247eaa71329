// Argument checks shared by the create(...) functions of the actions: each failure logs one line naming the
// action and the argument.
#pragma once

#include "stage/types.h"

namespace stage::actions_detail {

// d in seconds; a negative or non-finite duration gives 0, with a log line.
double durationArg(const char* action, float d);
// False, with a log line, when v is not finite.
bool finiteArg(const char* action, const char* name, float v);
bool finiteArg(const char* action, const char* name, const Vec2& v);
// False, with a log line, when the pointer is null.
bool presentArg(const char* action, const char* name, const void* p);

// Hands a new action to the autorelease pool and returns it.
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

}  // namespace stage::actions_detail
