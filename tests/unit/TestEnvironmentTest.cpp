// The environment ctest gives this binary: every variable the build lists
// arrives, not only the first (a test run by hand has none of them: skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, EveryListedVariableArrives) {
  if (!std::getenv("TG_TEST_ENV")) GTEST_SKIP() << "not run by ctest";
  for (const auto& [name, value] : {std::pair{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}}) {
    SCOPED_TRACE(name);
    const char* got = std::getenv(name);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), value);
  }
}
