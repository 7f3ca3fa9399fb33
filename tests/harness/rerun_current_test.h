#pragma once

// Header-only: a test that includes this links Qt Core and GoogleTest.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

// Runs this program again through `launcher` (its own arguments first), filtered to the current
// test, and records a failure unless that run passed it. For tests that need other rights than
// the suite runs with: root to mount, or anything but root to be refused by file modes.
inline void expectCurrentTestPassesThrough(const QString& launcher, QStringList launcherArgs = {})
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    launcherArgs << QCoreApplication::applicationFilePath()
                 << QStringLiteral("--gtest_filter=%1.%2").arg(test.test_suite_name(), test.name());
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(launcher, launcherArgs);
    const bool finished = run.waitForFinished(120'000);
    const std::string output = run.readAll().toStdString();
    EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}
