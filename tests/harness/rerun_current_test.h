#pragma once

// Header-only: a test that includes this links Qt Core and GoogleTest.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

// Runs `program` with `args` and then this program's filter to the current test, and records a
// failure unless that run passed it within `limitMs`; a run still going then is killed.
inline void expectCurrentTestPassesIn(const QString& program, QStringList args,
                                      const QProcessEnvironment& env, int limitMs)
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    args << QStringLiteral("--gtest_filter=%1.%2").arg(test.test_suite_name(), test.name());
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, args);
    const bool finished = run.waitForFinished(limitMs);
    if (!finished) {
        run.kill();
        run.waitForFinished();
    }
    const std::string output = run.readAll().toStdString();
    EXPECT_TRUE(finished) << "still running after " << limitMs / 1000 << " s:\n" << output;
    EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// Runs this program again through `launcher` (its own arguments first), filtered to the current
// test, and records a failure unless that run passed it. For tests that need other rights than
// the suite runs with: root to mount, or anything but root to be refused by file modes.
inline void expectCurrentTestPassesThrough(const QString& launcher, QStringList launcherArgs = {})
{
    launcherArgs << QCoreApplication::applicationFilePath();
    expectCurrentTestPassesIn(launcher, launcherArgs, QProcessEnvironment::systemEnvironment(),
                              120'000);
}

// True in the child run that expectCurrentTestPassesInChild starts.
inline bool inChildRun()
{
    return qEnvironmentVariableIsSet("KV_CHILD_RUN");
}

// Runs the current test again in a child run of this program and records a failure unless it
// passed within `limitMs`: a test whose body might hang has the child run it (inChildRun), so
// that a hang fails the test instead of the test run.
inline void expectCurrentTestPassesInChild(int limitMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_CHILD_RUN"), QStringLiteral("1"));
    expectCurrentTestPassesIn(QCoreApplication::applicationFilePath(), {}, env, limitMs);
}
