#include "app/unhandled_error_hook.h"
#include "app_test_support.h"
#include "log_capture.h"
#include "shims/slot_guard.h"
#include "shims/ui_seam.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class ThrowingReceiver : public QObject {
public:
    static constexpr QEvent::Type kBoom = QEvent::Type(QEvent::User + 17);

    bool event(QEvent* e) override
    {
        if (e->type() == kBoom)
            throw std::invalid_argument("bad event");
        return QObject::event(e);
    }
};

// A record of an error logged whole: "Unhandled exception", the trace as its box shows it, then
// its kind.
void expectWholeRecord(const std::string& record, const QString& boxText)
{
    const std::string head = "Unhandled exception\n" + boxText.toStdString();
    EXPECT_EQ(record.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(record.substr(std::min(head.size(), record.size())),
                                 std::regex(R"(\(kind [0-9a-f]{8}\)\n?)")))
        << record;
}

// Runs a local event loop until the events posted so far and one more have been handled.
bool runLoopOnce(QObject* context)
{
    QEventLoop loop;
    bool after = false;
    QTimer::singleShot(0, context, [&] {
        after = true;
        loop.quit();
    });
    loop.exec();
    return after;
}

}  // namespace

TEST(UnhandledErrorHook, TraceTextEndsWithTypeAndMessage)
{
    EXPECT_EQ(format_trace_text("ValueError", "bad", {"  File \"a\", in f", "  File \"b\", in g"}),
              "Traceback (most recent call last):\n  File \"a\", in f\n  File \"b\", in "
              "g\nValueError: bad\n");
    EXPECT_EQ(format_trace_text("int", "", {}), "Traceback (most recent call last):\nint\n");
}

TEST(UnhandledErrorHook, ErrorInASlotIsReportedOnceAndTheLoopGoesOn)
{
    LogCapture log;
    ui_seam::Script script;
    QObject context;
    QTimer::singleShot(0, &context, [] { throw std::runtime_error("boom in slot"); });
    EXPECT_TRUE(runLoopOnce(&context));
    apptest::showWaitingErrorBoxes();

    EXPECT_EQ(log.count("Unhandled exception"), 1);
    ASSERT_EQ(script.boxes().size(), 1u);
    const ui_seam::BoxCall& box = script.boxes()[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, "Unexpected Error");
    EXPECT_TRUE(box.text.startsWith("Traceback (most recent call last):\n"));
    EXPECT_TRUE(box.text.endsWith("\nstd::runtime_error: boom in slot\n"))
        << box.text.toStdString();
    // Thrown by the lambda of this test, which Qt called from the event loop.
    EXPECT_TRUE(box.text.contains("ErrorInASlotIsReportedOnceAndTheLoopGoesOn"))
        << box.text.toStdString();
    // The record carries the same trace.
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, spdlog::level::err);
    expectWholeRecord(records[0].second, box.text);
}

// Two errors of one kind (the same type, thrown at the same place): the first is logged with its
// trace, the second counted; they share one box, which says how many there were.
TEST(UnhandledErrorHook, RepeatsOfAnEventHandlersErrorShareItsRecordAndBox)
{
    LogCapture log;
    ui_seam::Script script;
    ThrowingReceiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kBoom));
    QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kBoom));
    EXPECT_TRUE(runLoopOnce(&receiver));
    apptest::showWaitingErrorBoxes();

    EXPECT_EQ(log.count("Unhandled exception\n"), 1);
    EXPECT_EQ(log.count("Traceback"), 1);
    ASSERT_EQ(script.boxes().size(), 1u);
    const QString& text = script.boxes()[0].text;
    EXPECT_TRUE(text.contains("std::invalid_argument: bad event\n"));
    EXPECT_TRUE(text.contains("occurred 2 times before this box could open")) << text.toStdString();
    // Where it was thrown, then which delivery it ended.
    EXPECT_TRUE(text.contains("ThrowingReceiver::event")) << text.toStdString();
    EXPECT_TRUE(text.contains("  While delivering event 1017 to QObject\n")) << text.toStdString();

    // The repeat is counted into a line of its own when the counts are logged.
    log_counted_repeats();
    EXPECT_EQ(log.count("Unhandled exception repeated 1 more times"), 1);
    EXPECT_EQ(log.count("the last: std::invalid_argument: bad event (thrown at File "), 1);
}

TEST(UnhandledErrorHook, ErrorOfASignalsSlotEndsThatDeliveryOnly)
{
    LogCapture log;
    ui_seam::Script script;
    QTimer source;
    source.setSingleShot(true);
    int reached = 0;
    QObject::connect(&source, &QTimer::timeout, [&] {
        ++reached;
        throw std::logic_error("slot failed");
    });
    source.start(0);
    EXPECT_TRUE(runLoopOnce(&source));
    apptest::showWaitingErrorBoxes();
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(log.count("Unhandled exception"), 1);
    EXPECT_EQ(script.boxes().size(), 1u);
}

TEST(UnhandledErrorHook, FailureToShowTheBoxIsSwallowed)
{
    LogCapture log;
    const UnexpectedErrorBox previous =
        set_unexpected_error_box([](const QString&) { throw std::runtime_error("no screen"); });
    EXPECT_NO_THROW(qt_exception_hook("std::runtime_error", "boom", {}));
    set_unexpected_error_box(previous);
    EXPECT_EQ(log.count("Unhandled exception"), 1);
    EXPECT_EQ(log.records().size(), 1u);
}

namespace {

// Sends `changed` to its receivers, then notes that the emitting code went on.
class Emitter : public QObject {
    Q_OBJECT
public:
    void announce();
    bool finished = false;
signals:
    void changed(int value);
};

class Receiver : public QObject {
public:
    void refresh_row(int row);
    void count(int) { ++calls; }
    int calls = 0;
};

// Out of line and not inlined, so that the traces hold frames of their own.
[[gnu::noinline]] void Emitter::announce()
{
    emit changed(7);
    finished = true;
}

[[gnu::noinline]] void Receiver::refresh_row(int row)
{
    throw std::out_of_range("row " + std::to_string(row));
}

// The program's routing: errors that slots' guards catch go to qt_exception_hook.
class HookInstalled : public ::testing::Test {
    apptest::InstalledErrorHook hook_;
};

}  // namespace

TEST_F(HookInstalled, ErrorInASlotShowsWhereItWasThrownThenTypeAndMessage)
{
    LogCapture log;
    ui_seam::Script script;
    Emitter emitter;
    Receiver receiver;
    slot_guard::connect(&emitter, &Emitter::changed, &receiver, &Receiver::refresh_row);
    emitter.announce();
    EXPECT_TRUE(script.boxes().empty()) << "no box inside the emitter's code";
    apptest::showWaitingErrorBoxes();

    ASSERT_EQ(script.boxes().size(), 1u);
    const QString text = script.boxes()[0].text;
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), "Traceback (most recent call last):");
    // Innermost call last: the slot that threw, with its source line, then the error.
    EXPECT_TRUE(lines[lines.size() - 2].contains("Receiver::refresh_row(int)"))
        << text.toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].contains("test_unhandled_error_hook.cpp\", line "))
        << text.toStdString();
    EXPECT_EQ(lines.last(), "std::out_of_range: row 7");
    // Outer frames lead to the emitter and the test.
    EXPECT_TRUE(text.contains("Emitter::announce()")) << text.toStdString();
    EXPECT_FALSE(text.contains("slot_guard::")) << "the guard's own frames say nothing";
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    expectWholeRecord(records[0].second, text);
}

TEST_F(HookInstalled, AFailingSlotEndsAloneAndIsReportedOnce)
{
    LogCapture log;
    ui_seam::Script script;
    Emitter emitter;
    Receiver failing;
    Receiver later;
    slot_guard::connect(&emitter, &Emitter::changed, &failing, &Receiver::refresh_row);
    slot_guard::connect(&emitter, &Emitter::changed, &later, &Receiver::count);
    emitter.announce();
    apptest::showWaitingErrorBoxes();

    EXPECT_EQ(later.calls, 1);
    EXPECT_TRUE(emitter.finished);
    EXPECT_EQ(log.count("Unhandled exception"), 1);
    EXPECT_EQ(script.boxes().size(), 1u);

    // The window goes on: the next emission reaches both again; its error, a repeat, gets a box
    // of its own, the first having closed.
    emitter.announce();
    apptest::showWaitingErrorBoxes();
    EXPECT_EQ(later.calls, 2);
    EXPECT_EQ(script.boxes().size(), 2u);
}

TEST_F(HookInstalled, GuardedFunctorsTakeOnlyTheArgumentsTheyNeed)
{
    ui_seam::Script script;
    Emitter emitter;
    int seen = 0;
    slot_guard::connect(&emitter, &Emitter::changed, &emitter, [&](int v) { seen = v; });
    slot_guard::connect(&emitter, &Emitter::changed, &emitter, [&] { ++seen; });
    emitter.announce();
    EXPECT_EQ(seen, 8);
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(HookInstalled, AnEventHandlersGuardReportsTheErrorOnce)
{
    LogCapture log;
    ui_seam::Script script;
    bool after = false;
    slot_guard::run_guarded([] { throw std::out_of_range("row 99"); });
    after = true;
    apptest::showWaitingErrorBoxes();
    EXPECT_TRUE(after);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_TRUE(script.boxes()[0].text.endsWith("std::out_of_range: row 99\n"));
    EXPECT_EQ(log.count("Unhandled exception"), 1);
}

namespace {

// Its clean-up throws and catches an error of its own.
struct CleanupThatFails {
    [[gnu::noinline]] ~CleanupThatFails()
    {
        try {
            throw std::logic_error("clean-up");
        } catch (const std::logic_error&) {
        }
    }
};

[[gnu::noinline]] void failWhileCleaningUp()
{
    CleanupThatFails cleanup;
    throw std::runtime_error("first");
}

}  // namespace

TEST_F(HookInstalled, AnErrorCaughtWhileAnotherUnwindsLeavesTheReportedOnesTrace)
{
    ui_seam::Script script;
    slot_guard::run_guarded(failWhileCleaningUp);
    apptest::showWaitingErrorBoxes();

    ASSERT_EQ(script.boxes().size(), 1u);
    const QString& text = script.boxes()[0].text;
    EXPECT_TRUE(text.endsWith("\nstd::runtime_error: first\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("failWhileCleaningUp()")) << text.toStdString();
    EXPECT_FALSE(text.contains("~CleanupThatFails")) << text.toStdString();
}

namespace {

constexpr int kOriginalThrowLine = __LINE__ + 3;
[[noreturn, gnu::noinline]] void throwOriginal()
{
    throw std::runtime_error("original");
}

// Catches an error, throws and catches five others while handling it, then rethrows it.
[[gnu::noinline]] void rethrowAfterFiveOthers()
{
    try {
        throwOriginal();
    } catch (...) {
        for (int i = 0; i < 5; ++i) {
            try {
                throw std::logic_error("another");
            } catch (const std::logic_error&) {
            }
        }
        throw;
    }
}

const QString kCaughtNote =
    QStringLiteral("  Where the error was caught; where it was thrown is not known:");

}  // namespace

TEST_F(HookInstalled, ARethrownErrorKeepsItsThrowSiteThoughOthersWereThrownMeanwhile)
{
    ui_seam::Script script;
    slot_guard::run_guarded(rethrowAfterFiveOthers);
    apptest::showWaitingErrorBoxes();

    ASSERT_EQ(script.boxes().size(), 1u);
    const QString& text = script.boxes()[0].text;
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), "std::runtime_error: original");
    // Innermost the throw itself, at its line; the catch site would end in the hook's frames.
    EXPECT_TRUE(lines[lines.size() - 2].contains("throwOriginal()")) << text.toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].contains(
        QStringLiteral("test_unhandled_error_hook.cpp\", line %1,").arg(kOriginalThrowLine)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(kCaughtNote)) << text.toStdString();
}

TEST_F(HookInstalled, AnErrorWhoseThrowWasNotRecordedSaysItsFramesAreWhereItWasCaught)
{
    ui_seam::Script script;
    // Made without a throw: nothing recorded where it arose.
    slot_guard::report(std::make_exception_ptr(std::runtime_error("made")));
    apptest::showWaitingErrorBoxes();

    ASSERT_EQ(script.boxes().size(), 1u);
    const QStringList lines = script.boxes()[0].text.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], kCaughtNote);
    EXPECT_EQ(lines.last(), "std::runtime_error: made");
}

TEST(UnhandledErrorHook, BeforeTheHookTheGuardLogsTheErrorWithItsTrace)
{
    LogCapture log;
    ui_seam::Script script;
    Receiver receiver;
    slot_guard::guarded(&receiver, &Receiver::refresh_row)(3);
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_EQ(log.count("Error in a slot or event handler: row 3\n"), 1);
    EXPECT_EQ(log.count("Receiver::refresh_row(int)"), 1);
}

// Where the hook's report itself fails, the guard logs the error in its place.
TEST(UnhandledErrorHook, AnErrorWhoseReportFailsIsStillLogged)
{
    LogCapture log;
    const slot_guard::ErrorSink previous = slot_guard::set_error_sink(
        [](const std::exception_ptr&) { throw std::bad_alloc(); });
    slot_guard::run_guarded([] { throw std::runtime_error("the original"); });
    slot_guard::set_error_sink(previous);
    EXPECT_EQ(log.count("Error in a slot or event handler: the original"), 1);
}

namespace {

// One throw statement that serves its callers.
[[noreturn, gnu::noinline]] void throwForTheCaller(const char* what)
{
    throw std::runtime_error(what);
}

struct SharedThrow {
    const char* name;
    void (*fail)(int call);  // throws at the same statement, whatever the call
};

const SharedThrow kSharedThrows[] = {
    {"a helper that throws", [](int call) { throwForTheCaller(call == 0 ? "table" : "timer"); }},
    {"vector::at out of range", [](int call) { (void)std::vector<int>(1).at(std::size_t(call) + 5); }},
    {"stoi of no number", [](int call) { (void)std::stoi(call == 0 ? "table" : "timer"); }},
};

int g_afterTheCall = 0;

// Two slots reaching the shared throw; the count after the call keeps each frame of its own.
[[gnu::noinline]] void tableSlot(const SharedThrow& t)
{
    t.fail(0);
    ++g_afterTheCall;
}
[[gnu::noinline]] void timerSlot(const SharedThrow& t)
{
    t.fail(1);
    ++g_afterTheCall;
}

// The kind a record or line names.
std::string kindIn(const std::string& text)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(R"(\(kind ([0-9a-f]{8})[);])")) ? m[1].str()
                                                                                 : std::string();
}

}  // namespace

// Thrown at one statement but reached from two slots: two kinds, each logged whole and shown in
// a box of its own; their repeats are counted in a line each, naming the kind of its record.
TEST_F(HookInstalled, OneThrowStatementReachedFromTwoSlotsMakesTwoKinds)
{
    for (const SharedThrow& t : kSharedThrows) {
        SCOPED_TRACE(t.name);
        forget_reported_errors();
        LogCapture log;
        ui_seam::Script script;
        for (int round = 0; round < 2; ++round) {
            slot_guard::run_guarded([&t] { tableSlot(t); });
            slot_guard::run_guarded([&t] { timerSlot(t); });
            apptest::showWaitingErrorBoxes();
        }
        EXPECT_EQ(log.count("Traceback"), 2);
        EXPECT_EQ(script.boxes().size(), 4u) << "each kind's box, then each again";
        log_counted_repeats();

        std::set<std::string> traced;
        std::set<std::string> repeated;
        for (const auto& [level, text] : log.records()) {
            if (text.find("Traceback") != std::string::npos)
                traced.insert(kindIn(text));
            else if (text.find("repeated 1 more times") != std::string::npos)
                repeated.insert(kindIn(text));
        }
        EXPECT_EQ(traced.size(), 2u);
        EXPECT_EQ(repeated, traced) << "a line for each, telling them apart";
    }
    forget_reported_errors();
}

namespace {

[[noreturn]] void throwLeftMain()
{
    throw std::runtime_error("left main");
}

// In the death test's child: the log and the box go to stderr, where the parent reads them.
void reportToStderr()
{
    spdlog::set_default_logger(spdlog::stderr_logger_mt("death"));
    set_unexpected_error_box(
        [](const QString& text) { std::fprintf(stderr, "BOX[%s]\n", text.toUtf8().constData()); });
}

}  // namespace

TEST(UnhandledErrorHookDeathTest, ErrorLeavingMainIsReportedThenTheProcessEnds)
{
    EXPECT_EXIT(
        {
            reportToStderr();
            install_unhandled_error_hook();
            []() noexcept { throwLeftMain(); }();
        },
        ::testing::ExitedWithCode(1),
        "Unhandled exception.*BOX\\[Traceback \\(most recent call last\\):.*std::runtime_error: "
        "left main");
}

TEST(UnhandledErrorHookDeathTest, InstalledTwiceAnEndWithoutAnErrorStillReachesThePreviousHandler)
{
    // The tests install the hook once each; the handler before the first stays the one called.
    EXPECT_EXIT(
        {
            install_unhandled_error_hook();
            install_unhandled_error_hook();
            std::terminate();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

namespace {

class EndsTheProcessInItsPaint : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { []() noexcept { throwLeftMain(); }(); }
};

}  // namespace

// No event loop comes after a terminate: its box is shown at once, inside the paint or another
// box, before the process ends.
TEST(UnhandledErrorHookDeathTest, AnErrorThatEndsTheProcessInsideAPaintShowsItsBoxAtOnce)
{
    EXPECT_EXIT(
        {
            reportToStderr();
            install_unhandled_error_hook();
            EndsTheProcessInItsPaint widget;
            widget.resize(20, 20);
            widget.show();
            if (!QTest::qWaitForWindowExposed(&widget))
                std::_Exit(3);  // never shown: no paint to end in
            widget.repaint();
        },
        ::testing::ExitedWithCode(1), "BOX\\[Traceback.*std::runtime_error: left main");
}

TEST(UnhandledErrorHookDeathTest, AnErrorThatEndsTheProcessWhileABoxIsOpenShowsItsBoxAtOnce)
{
    EXPECT_EXIT(
        {
            reportToStderr();
            install_unhandled_error_hook();
            set_unexpected_error_box([](const QString& text) {
                std::fprintf(stderr, "BOX[%s]\n", text.toUtf8().constData());
                static bool first = true;
                if (std::exchange(first, false))
                    []() noexcept { throwLeftMain(); }();
            });
            qt_exception_hook("std::runtime_error", "shown first", {});
            apptest::showWaitingErrorBoxes();
        },
        ::testing::ExitedWithCode(1),
        "BOX\\[Traceback.*shown first.*BOX\\[Traceback.*std::runtime_error: left main");
}

namespace {

[[noreturn]] void throwAgainInTheBox()
{
    throw std::runtime_error("left main again");
}

// One error counted as a repeat, then an end whose box is open while `whileOpen` runs.
void endWithABoxDoing(void (*whileOpen)())
{
    reportToStderr();
    install_unhandled_error_hook();
    qt_exception_hook("std::runtime_error", "counted", {"  File \"a.cpp\", line 1, in f()"});
    qt_exception_hook("std::runtime_error", "counted", {"  File \"a.cpp\", line 1, in f()"});
    static void (*inBox)() = nullptr;
    inBox = whileOpen;
    set_unexpected_error_box([](const QString& text) {
        std::fprintf(stderr, "BOX[%s]\n", text.toUtf8().constData());
        if (text.contains("left main\n"))
            inBox();
    });
    []() noexcept { throwLeftMain(); }();
}

}  // namespace

// While the box of an end is open, its loop runs on, and an error that ends the process may
// come round again, here or on another thread: it is logged, and the repeats counted so far,
// and the process ends at once with the end's exit code.
TEST(UnhandledErrorHookDeathTest, AnotherEndWhileTheBoxOfTheFirstIsOpenIsLoggedAndEndsTheProcess)
{
    const char* const bothLoggedThenTheRepeats =
        "Unhandled exception\n.*left main\n.*Unhandled exception\n.*left main "
        "again\n.*Unhandled exception repeated 1 more times";
    EXPECT_EXIT(endWithABoxDoing([] { []() noexcept { throwAgainInTheBox(); }(); }),
                ::testing::ExitedWithCode(1), bothLoggedThenTheRepeats);
    EXPECT_EXIT(endWithABoxDoing([] {
                    std::thread([] { []() noexcept { throwAgainInTheBox(); }(); }).join();
                }),
                ::testing::ExitedWithCode(1), bothLoggedThenTheRepeats);
}

#include "test_unhandled_error_hook.moc"
