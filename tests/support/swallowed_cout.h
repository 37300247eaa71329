// Test support: standard output (the printed sample document, the focus lines) goes nowhere while a
// SwallowedCout lives.
#pragma once

#include <iostream>
#include <sstream>

namespace family::testing {

class SwallowedCout {
  public:
    SwallowedCout() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
    ~SwallowedCout() { std::cout.rdbuf(previous_); }
    SwallowedCout(const SwallowedCout&) = delete;
    SwallowedCout& operator=(const SwallowedCout&) = delete;

  private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

}  // namespace family::testing
