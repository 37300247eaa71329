// Work done ahead of time on some thread (a text prepared for a later frame) must not write its log lines out
// of place: while a LogHold lives, the lines its thread logs are counted and dropped instead of delivered.
#pragma once

#include <cstddef>

namespace stage::detail {

class LogHold {
  public:
    LogHold();
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    // The lines held back so far.
    size_t heldLines() const { return held_; }

    // The innermost hold of the calling thread, or null: the log counts its line there instead.
    static LogHold* current();
    void holdLine() { ++held_; }

  private:
    size_t held_ = 0;
    LogHold* outer_;
};

}  // namespace stage::detail
