#include "app/unhandled_error_hook.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Each test starts with no errors reported before, as a process of its own would.
class ForgetReportedErrors : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { forget_reported_errors(); }
};

}  // namespace

// Like the other tests' main, but with the application object the program uses, so errors that
// escape an event handler reach the hook.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetReportedErrors);
    GuardedApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
