/*
 * Checks that captured lines keep their level and formatted text, can be filtered by level, and
 * that parsing a level name reports an unknown one by returning false.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

namespace cr {
namespace {

TEST(Log, CaptureSeesExactLinesWithTheirLevel) {
  LogCapture capture;
  Log("plain {}", 1);
  LogError("broken");
  EXPECT_EQ(capture.Lines(),
            (std::vector<CapturedLine>{{LogLevel::Info, "plain 1"}, {LogLevel::Error, "broken"}}));
  EXPECT_EQ(capture.Texts(LogLevel::Error), std::vector<std::string>{"broken"});
}

TEST(Log, LevelNamesParse) {
  LogLevel level{};
  EXPECT_TRUE(ParseLogLevel("error", level));
  EXPECT_EQ(level, LogLevel::Error);
  EXPECT_FALSE(ParseLogLevel("loud", level));
}

}  // namespace
}  // namespace cr
