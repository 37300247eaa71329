// The debug log's lines: formatted whole whatever their length and whatever came before them on the thread
// (its format buffer grows to the longest line), and kept whole when several threads log at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "stage/log.h"

namespace stage {
namespace {

TEST(Log, LinesOfEveryLengthArriveWholeInTheirOrder) {
    testing::LogCapture logs;
    const size_t lengths[] = {0, 10, 511, 512, 600000, 20, 700000, 600000, 3, 5000000, 511, 5000001, 7};
    std::vector<std::string> expected;
    for (size_t length : lengths) {
        const std::string text(length, static_cast<char>('a' + length % 26));
        log("<%s|%zu>", text.c_str(), length);
        expected.push_back("<" + text + "|" + std::to_string(length) + ">");
    }
    EXPECT_EQ(logs.lines(), expected);
}

TEST(Log, LongLinesFromSeveralThreadsStayWhole) {
    testing::LogCapture logs;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i) {
                const std::string text(static_cast<size_t>(1000 * (i % 7) + t), static_cast<char>('k' + t));
                log("%d:%s", t, text.c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 80u);
    for (const std::string& line : lines) {
        ASSERT_GE(line.size(), 2u);
        const char mark = static_cast<char>('k' + (line[0] - '0'));
        EXPECT_EQ(line.find_first_not_of(mark, 2), std::string::npos) << line.substr(0, 40);
    }
}

}  // namespace
}  // namespace stage
