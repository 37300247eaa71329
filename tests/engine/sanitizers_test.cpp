// stage/sanitizers.h answers what the build was made with (FAMILY_SANITIZE, given by CMake): the leak
// suppressions and the memory tests rely on it. The fuzzer's build asserts the same under clang.
#include "stage/sanitizers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sanitizers, TheMacrosSayWhatTheBuildIsMadeWith) {
    const std::string build = FAMILY_SANITIZE;
    EXPECT_EQ(STAGE_ADDRESS_SANITIZER, build == "address" ? 1 : 0);
    EXPECT_EQ(STAGE_THREAD_SANITIZER, build == "thread" ? 1 : 0);
}

}  // namespace
