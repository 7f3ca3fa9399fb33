#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Ready-made message boxes, file and colour dialogs, routed through one place so that tests
// can answer them without a screen. Message boxes show their text as plain text, so a server's
// error text can never be read as markup.
namespace ui_seam {

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton);

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter);
QColor getColor(const QColor& initial, QWidget* parent, const QString& title);

struct BoxCall {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// What a file dialog was opened with.
struct FileDialogCall {
    QString caption;
    QString proposedPath;
    QString filter;
};

// While a Script exists, every dialog, menu, message box, file and colour dialog is answered
// from it instead of a real modal loop. An ask with no answer queued fails the call with
// std::logic_error, so a test never hangs on an unexpected window.
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    static Script* current();

    // The handler may fill in and click the dialog; its return value is exec's result.
    void answerDialog(std::function<int(QDialog&)> handler);
    // Shorthands: accept or reject the next dialog untouched.
    void acceptDialog();
    void rejectDialog();
    // The handler returns the chosen action (nullptr: dismissed).
    void answerMenu(std::function<QAction*(QMenu&)> handler);
    // Choose the menu entry with this text (nullptr if there is none).
    void chooseMenuEntry(const QString& text);
    void answerQuestion(QMessageBox::StandardButton button);
    void answerFileName(const QString& path);  // empty: cancelled
    void answerColor(const QColor& color);     // invalid: cancelled

    const std::vector<BoxCall>& boxes() const { return boxes_; }
    const std::vector<FileDialogCall>& fileDialogs() const { return fileDialogs_; }
    std::vector<QString> menuEntriesSeen() const { return menuEntriesSeen_; }
    int pendingAnswers() const;

    // Used by the routing functions.
    int takeDialog(QDialog& dialog);
    QAction* takeMenu(QMenu& menu);
    QMessageBox::StandardButton takeQuestion(const QString& title, const QString& text);
    QString takeFileName(const FileDialogCall& call);
    QColor takeColor(const QString& title);
    void recordBox(QMessageBox::Icon icon, const QString& title, const QString& text);

private:
    Script* previous_;
    std::deque<std::function<int(QDialog&)>> dialogs_;
    std::deque<std::function<QAction*(QMenu&)>> menus_;
    std::deque<QMessageBox::StandardButton> questions_;
    std::deque<QString> fileNames_;
    std::deque<QColor> colors_;
    std::vector<BoxCall> boxes_;
    std::vector<FileDialogCall> fileDialogs_;
    std::vector<QString> menuEntriesSeen_;
};

}  // namespace ui_seam
