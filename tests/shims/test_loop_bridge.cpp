/*
 * Checks the loop wrappers exec_dialog, exec_menu and exec_app, and the ui_seam scripting around
 * them. With no script active, the wrappers run the real Qt modal loops and return what those
 * loops return. While a ui_seam::Script lives, dialogs, menus, message boxes and file or colour
 * prompts are answered from its queue in the order they were added. It records what was shown and
 * throws std::logic_error when asked for an answer it does not hold. Scripts nest, and current()
 * always names the innermost live one.
 */
#include "shims/loop_bridge.h"
#include "shims/ui_seam.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// The real modal loops, closed from inside by a timer: what production code gets.
TEST(LoopBridge, DialogResultFollowsHowItWasClosed)
{
    struct Case {
        const char* how;
        std::function<void(QDialog&)> close;
        int expected;
    } cases[] = {
        {"accept", [](QDialog& d) { d.accept(); }, QDialog::Accepted},
        {"reject", [](QDialog& d) { d.reject(); }, QDialog::Rejected},
        {"escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"close", [](QDialog& d) { d.close(); }, QDialog::Rejected},
        {"done(7)", [](QDialog& d) { d.done(7); }, 7},
    };
    // Escape and close() count as rejection, while done(7) passes its code through.
    for (const auto& c : cases) {
        QDialog dialog;
        // A zero-delay timer fires only once the dialog's own loop is running. The dialog is its
        // context, so the callback is tied to the dialog's lifetime.
        QTimer::singleShot(0, &dialog, [&] { c.close(dialog); });
        EXPECT_EQ(exec_dialog(dialog), c.expected) << c.how;
    }
}

TEST(LoopBridge, MenuDismissedGivesNoAction)
{
    QMenu menu;
    QAction* first = menu.addAction("First");
    QTimer::singleShot(0, &menu, [&] { QTest::keyClick(&menu, Qt::Key_Escape); });
    // Escape dismisses the menu without choosing, which gives a null action.
    EXPECT_EQ(exec_menu(menu, QPoint(10, 10)), nullptr);

    QTimer::singleShot(0, &menu, [&] { first->trigger(); menu.close(); });
    QAction* chosen = nullptr;
    // The chosen action is captured through the menu's triggered signal.
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { chosen = a; });
    exec_menu(menu, QPoint(10, 10));
    EXPECT_EQ(chosen, first);
}

TEST(LoopBridge, AppLoopReturnsTheExitCode)
{
    auto* app = qApp;
    QTimer::singleShot(0, app, [] { QApplication::exit(3); });
    // The same application loop can be run more than once. exit(3) returns 3, and quit() returns
    // 0.
    EXPECT_EQ(exec_app(*app), 3);
    QTimer::singleShot(0, app, [] { QApplication::quit(); });
    EXPECT_EQ(exec_app(*app), 0);
}

TEST(UiSeam, ScriptAnswersInOrderAndFailsOnUnexpectedAsks)
{
    // While the script lives, the calls below are answered from it instead of showing anything.
    ui_seam::Script script;
    script.acceptDialog();
    script.rejectDialog();
    script.chooseMenuEntry("Second");
    script.answerQuestion(QMessageBox::Yes);
    script.answerFileName("/tmp/out.csv");

    QDialog dialog;
    dialog.setWindowTitle("Custom");
    // Answers are consumed in order, whatever the dialog's title.
    EXPECT_EQ(exec_dialog(dialog), QDialog::Accepted);
    EXPECT_EQ(exec_dialog(dialog), QDialog::Rejected);

    QMenu menu;
    menu.addAction("First");
    QAction* second = menu.addAction("Second");
    bool triggered = false;
    QObject::connect(second, &QAction::triggered, [&] { triggered = true; });
    // The menu entry is chosen by its text, and that action is really triggered. The script also
    // records the entries it saw, in menu order.
    EXPECT_EQ(exec_menu(menu, QPoint()), second);
    EXPECT_TRUE(triggered);
    EXPECT_EQ(script.menuEntriesSeen(), (std::vector<QString>{"First", "Second"}));

    // A warning takes no queued answer but is recorded as a box, with its text kept exactly as
    // given.
    ui_seam::warning(nullptr, "Error", "<b>not markup</b>");
    EXPECT_EQ(ui_seam::question(nullptr, "Confirm", "Go?", QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No),
              QMessageBox::Yes);
    EXPECT_EQ(ui_seam::getSaveFileName(nullptr, "Save", "", ""), "/tmp/out.csv");
    ASSERT_EQ(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(script.boxes()[0].text, "<b>not markup</b>");
    // All five queued answers have now been used.
    EXPECT_EQ(script.pendingAnswers(), 0);

    // With the queue empty, any further ask throws, including getColor, which was never scripted.
    EXPECT_THROW(exec_dialog(dialog), std::logic_error);
    EXPECT_THROW(exec_menu(menu, QPoint()), std::logic_error);
    EXPECT_THROW(ui_seam::getColor(Qt::red, nullptr, "Colour"), std::logic_error);
}

TEST(UiSeam, NestedScriptsRestoreTheOuterOne)
{
    ui_seam::Script outer;
    {
        ui_seam::Script inner;
        // The innermost live script is current. When it is destroyed, the outer one becomes
        // current again.
        EXPECT_EQ(ui_seam::Script::current(), &inner);
    }
    EXPECT_EQ(ui_seam::Script::current(), &outer);
}
