/*
 * Routes every message box, question, file dialog and colour dialog through free functions that
 * either run the real Qt dialog or, while a Script is current, answer it from that Script's
 * queues. Scripts form a stack through previous_: constructing one makes it current, and
 * destroying it restores whichever was current before, so nested Scripts must end in reverse order
 * of creation. Each take method pops the oldest queued answer of its kind. When that queue is
 * empty, it throws std::logic_error through unexpected. Message boxes, file dialog arguments and
 * menu entries are also recorded for the test to inspect.
 */
#include "shims/ui_seam.h"

#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>

#include <stdexcept>

namespace ui_seam {
namespace {

// The Script answering asks right now, or null while real dialogs are shown. Only Script's
// constructor and destructor change it.
Script* g_current = nullptr;

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // With standard buttons, exec returns the clicked button's StandardButton value, so the cast
    // hands the caller the button that closed the box.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void plainBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    // Under a Script, an informational box is only recorded and nothing waits. It uses up no
    // queued answer.
    if (g_current) {
        g_current->recordBox(icon, title, text);
        return;
    }
    showBox(parent, icon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

[[noreturn]] void unexpected(const QString& what)
{
    // The message names the ask, for example: no scripted answer for colour dialog "Tag colour".
    throw std::logic_error(("no scripted answer for " + what).toStdString());
}

}  // namespace

void information(QWidget* parent, const QString& title, const QString& text)
{
    plainBox(parent, QMessageBox::Information, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    plainBox(parent, QMessageBox::Warning, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    plainBox(parent, QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    // A scripted question is recorded like any box and then answered from the question queue.
    // buttons and defaultButton are not checked, so a queued button outside them is still
    // returned.
    if (g_current) {
        g_current->recordBox(QMessageBox::Question, title, text);
        return g_current->takeQuestion(title, text);
    }
    return showBox(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    // Save and open dialogs share one answer queue, so paths must be queued in the order the code
    // opens the dialogs, whichever kind each is.
    if (g_current)
        return g_current->takeFileName({caption, dir, filter});
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    if (g_current)
        return g_current->takeFileName({caption, dir, filter});
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    // The initial colour is ignored under a Script, and an invalid queued colour stands for a
    // cancelled dialog.
    if (g_current)
        return g_current->takeColor(title);
    return QColorDialog::getColor(initial, parent, title);
}

Script::Script() : previous_(g_current) { g_current = this; }

Script::~Script() { g_current = previous_; }

Script* Script::current() { return g_current; }

void Script::answerDialog(std::function<int(QDialog&)> handler)
{
    dialogs_.push_back(std::move(handler));
}

void Script::acceptDialog()
{
    answerDialog([](QDialog& d) {
        d.accept();
        // After accept(), result() is QDialog::Accepted, and that value is what the caller
        // receives in place of exec's result.
        return d.result();
    });
}

void Script::rejectDialog()
{
    answerDialog([](QDialog& d) {
        d.reject();
        return d.result();
    });
}

void Script::answerMenu(std::function<QAction*(QMenu&)> handler)
{
    menus_.push_back(std::move(handler));
}

void Script::chooseMenuEntry(const QString& text)
{
    // Only the menu's own actions are compared, by exact text, and the first match wins. Submenu
    // entries are not searched, and no match dismisses the menu.
    answerMenu([text](QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    });
}

void Script::answerQuestion(QMessageBox::StandardButton button) { questions_.push_back(button); }

void Script::answerFileName(const QString& path) { fileNames_.push_back(path); }

void Script::answerColor(const QColor& color) { colors_.push_back(color); }

int Script::pendingAnswers() const
{
    // Zero once every queued answer has been used, which lets a test check that no expected ask
    // was skipped.
    return static_cast<int>(dialogs_.size() + menus_.size() + questions_.size() +
                            fileNames_.size() + colors_.size());
}

int Script::takeDialog(QDialog& dialog)
{
    if (dialogs_.empty())
        unexpected("dialog \"" + dialog.windowTitle() + "\"");
    auto handler = std::move(dialogs_.front());
    dialogs_.pop_front();
    // A real exec() shows the dialog first; a handler may rely on its widgets being laid out.
    dialog.setResult(QDialog::Rejected);
    // The result was set to Rejected first, so a handler that returns d.result() without accepting
    // reports a rejected dialog.
    return handler(dialog);
}

QAction* Script::takeMenu(QMenu& menu)
{
    // Entries are recorded before the empty check, so menuEntriesSeen() also lists an unexpected
    // menu's entries; separators are left out.
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            menuEntriesSeen_.push_back(action->text());
    if (menus_.empty())
        unexpected("menu");
    auto handler = std::move(menus_.front());
    menus_.pop_front();
    QAction* chosen = handler(menu);
    // Triggering runs the connected slots before takeMenu returns, as a real menu choice would.
    if (chosen)
        chosen->trigger();  // as QMenu::exec does
    return chosen;
}

// The text is not used; only the title appears in the error for a missing answer.
QMessageBox::StandardButton Script::takeQuestion(const QString& title, const QString&)
{
    if (questions_.empty())
        unexpected("question \"" + title + "\"");
    const auto button = questions_.front();
    questions_.pop_front();
    return button;
}

QString Script::takeFileName(const FileDialogCall& call)
{
    // Recorded before the empty check, so fileDialogs() also shows a call that had no queued
    // answer.
    fileDialogs_.push_back(call);
    if (fileNames_.empty())
        unexpected("file dialog \"" + call.caption + "\"");
    const QString path = fileNames_.front();
    fileNames_.pop_front();
    return path;
}

QColor Script::takeColor(const QString& title)
{
    if (colors_.empty())
        unexpected("colour dialog \"" + title + "\"");
    const QColor color = colors_.front();
    colors_.pop_front();
    return color;
}

void Script::recordBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    boxes_.push_back({icon, title, text});
}

}  // namespace ui_seam
