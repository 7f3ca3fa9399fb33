#include "app/unhandled_error_hook.h"

#include <cstdlib>
#include <gtest/gtest.h>

// Like the other tests' main, but with the application object the program uses, so errors that
// escape an event handler reach the hook.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GuardedApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
