#include "app/app_frame.h"
#include "app/startup.h"
#include "app/unhandled_error_hook.h"
#include "app_test_support.h"
#include "file_size_limit.h"
#include "shims/ui_seam.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

QApplication& application()
{
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Runs in a working directory of its own, as the program does from the repository root.
class Startup : public apptest::OfflineTest {
protected:
    void SetUp() override
    {
        OfflineTest::SetUp();
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        font = QApplication::font();
    }
    void TearDown() override
    {
        QDir::setCurrent(previousDir);
        QApplication::setFont(font);
        OfflineTest::TearDown();
    }
    void writeConfig()
    {
        QFile f(dir.filePath("config.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[TSDBConnection]\nhost = /nonexistent/kv-app-test\nport = 5432\ndbname = tsdb_x\n");
    }

    QTemporaryDir dir;
    QString previousDir;
    QFont font;
};

bool anyMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<AppFrame*>(w))
            return true;
    return false;
}

}  // namespace

TEST_F(Startup, CancelledConnectionDialogEndsWithZeroAndNoWindow)
{
    writeConfig();
    ui_seam::Script script;
    script.rejectDialog();
    EXPECT_EQ(run_startup(application()), 0);
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_FALSE(anyMainWindow());
}

TEST_F(Startup, AFileSizeLimitFailsAWriteInsteadOfEndingTheProgram)
{
    const auto previous = std::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it
    writeConfig();
    ui_seam::Script script;
    script.rejectDialog();
    ASSERT_EQ(run_startup(application()), 0);

    {
        FileSizeLimit limit(1024);
        QFile file(dir.filePath("big"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        EXPECT_EQ(file.write(QByteArray(4096, 'x')), 1024);
        EXPECT_EQ(file.write(QByteArray(1, 'x')), -1);  // EFBIG, and the test goes on
    }
    std::signal(SIGXFSZ, previous);
}

TEST_F(Startup, MissingConfigLeavesStartupAndReachesTheHook)
{
    // The death test's child runs in a working directory of its own: any absolute path.
    const std::string message = "Configuration file not found: /[^\n]*/config\\.ini";
    EXPECT_EXIT(
        {
            spdlog::set_default_logger(spdlog::stderr_logger_mt("startup"));
            set_unexpected_error_box([](const QString& text) {
                std::fprintf(stderr, "BOX[%s]\n", text.toUtf8().constData());
            });
            install_unhandled_error_hook();
            // Nothing between start-up and the end of the process catches it, as in main.
            []() noexcept { run_startup(application()); }();
        },
        ::testing::ExitedWithCode(1),
        message + ".*Unhandled exception.*BOX\\[Traceback.*" + message + "\n\\]");
}
