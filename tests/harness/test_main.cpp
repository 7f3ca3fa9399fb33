#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Widget tests need a QApplication; without a display they run on the offscreen platform.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
