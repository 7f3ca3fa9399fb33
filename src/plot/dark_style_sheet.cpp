/*
 * Holds the dark theme as one Qt style sheet in a raw string literal and hands it out through
 * dark_style_sheet(). That function turns the literal into a QString once and returns the same
 * object on each call. The sheet is applied by whoever receives it.
 */
#include "plot/plot_theme.h"

// Written for this program rather than taken from a theme package: the widgets it uses, in one
// palette. Window #19232d (the dark plot background), raised #232f3b, frames #455364, text
// #e0e1e3, selection #346792, focus and hover #1a72bb, disabled text #788d9c.
namespace {

// The selectors ViewerTabWidget and PeriodSelector name the program's own widget classes. Qt
// matches them through each widget's meta-object class name, so renaming those classes silently
// drops their rules. Both check marks load :/dark_theme/check.svg from Qt's resource system, so
// that file must be compiled into the resources. Among rules of equal specificity the later one
// wins, which is how the lone QToolButton padding overrides the shared button rule above it.
// Scroll bar arrows are hidden by giving them zero size. The pane's -1px top overlaps the tab bar
// so that the selected tab's border blends into it.
const char* const kDarkSheet = R"qss(
QWidget {
    background-color: #19232d;
    color: #e0e1e3;
    selection-background-color: #346792;
    selection-color: #e0e1e3;
}
QWidget:disabled {
    color: #788d9c;
}
QToolTip {
    background-color: #232f3b;
    color: #e0e1e3;
    border: 1px solid #455364;
    padding: 2px;
}
QMainWindow::separator, QSplitter::handle {
    background-color: #455364;
}
QSplitter::handle:hover {
    background-color: #1a72bb;
}
QStatusBar {
    background-color: #232f3b;
    border-top: 1px solid #455364;
}
QStatusBar QLabel {
    background-color: transparent;
}
QMenuBar {
    background-color: #232f3b;
}
QMenuBar::item:selected {
    background-color: #346792;
}
QMenu {
    background-color: #232f3b;
    border: 1px solid #455364;
    padding: 2px;
}
QMenu::item {
    padding: 4px 24px 4px 24px;
}
QMenu::item:selected {
    background-color: #346792;
}
QMenu::item:disabled {
    color: #788d9c;
}
QMenu::separator {
    height: 1px;
    margin: 3px 6px;
    background-color: #455364;
}
QMenu::indicator {
    width: 12px;
    height: 12px;
    left: 6px;
}
QMenu::indicator:checked {
    background-color: #1a72bb;
    border: 1px solid #e0e1e3;
    image: url(:/dark_theme/check.svg);
}
QTabWidget::pane {
    border: 1px solid #455364;
    top: -1px;
}
QTabBar::tab {
    background-color: #232f3b;
    border: 1px solid #455364;
    padding: 5px 14px;
    margin-right: 1px;
}
QTabBar::tab:selected {
    background-color: #19232d;
    border-bottom-color: #19232d;
    color: #ffffff;
}
QTabBar::tab:hover:!selected {
    background-color: #2d3b48;
}
QGroupBox {
    border: 1px solid #455364;
    border-radius: 4px;
    margin-top: 12px;
    padding-top: 4px;
}
/* The time bar's frame has no title to make room for. */
ViewerTabWidget > QGroupBox {
    margin-top: 0px;
    padding-top: 0px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 0 4px;
}
QPushButton, QToolButton {
    background-color: #2d3b48;
    border: 1px solid #455364;
    border-radius: 4px;
    padding: 4px 10px;
}
QToolButton {
    padding: 3px;
}
QPushButton:hover, QToolButton:hover {
    border-color: #1a72bb;
}
QPushButton:pressed, QToolButton:pressed,
QPushButton:checked, QToolButton:checked {
    background-color: #346792;
}
/* The time bar gives its period buttons little more than their captions' width. */
PeriodSelector QPushButton {
    padding: 4px 2px;
}
QPushButton:default {
    border-color: #1a72bb;
}
QPushButton:disabled, QToolButton:disabled {
    background-color: #232f3b;
    color: #788d9c;
}
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox {
    background-color: #232f3b;
    border: 1px solid #455364;
    border-radius: 3px;
    padding: 2px 4px;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus {
    border-color: #1a72bb;
}
QComboBox {
    background-color: #232f3b;
    border: 1px solid #455364;
    border-radius: 3px;
    padding: 2px 4px;
}
QComboBox:hover, QComboBox:focus {
    border-color: #1a72bb;
}
QComboBox QAbstractItemView {
    background-color: #232f3b;
    border: 1px solid #455364;
    selection-background-color: #346792;
}
QCheckBox, QRadioButton {
    background-color: transparent;
    spacing: 6px;
}
QCheckBox::indicator, QRadioButton::indicator, QTableView::indicator,
QListView::indicator {
    width: 13px;
    height: 13px;
    background-color: #232f3b;
    border: 1px solid #788d9c;
}
QRadioButton::indicator {
    border-radius: 7px;
}
QRadioButton::indicator:checked {
    background-color: #1a72bb;
    border-color: #e0e1e3;
}
/* A box that only changed its fill would look the same checked or not. */
QCheckBox::indicator:checked, QTableView::indicator:checked, QListView::indicator:checked {
    background-color: #1a72bb;
    border-color: #e0e1e3;
    image: url(:/dark_theme/check.svg);
}
QAbstractItemView {
    background-color: #19232d;
    alternate-background-color: #232f3b;
    border: 1px solid #455364;
    gridline-color: #455364;
}
QAbstractItemView::item:selected {
    background-color: #346792;
}
QAbstractItemView::item:hover {
    background-color: #2d3b48;
}
QHeaderView {
    background-color: #232f3b;
}
QHeaderView::section {
    background-color: #232f3b;
    border: none;
    border-right: 1px solid #455364;
    border-bottom: 1px solid #455364;
    padding: 1px 5px;
}
QTableCornerButton::section {
    background-color: #232f3b;
    border: 1px solid #455364;
}
QScrollBar:horizontal {
    height: 12px;
    background-color: #19232d;
}
QScrollBar:vertical {
    width: 12px;
    background-color: #19232d;
}
QScrollBar::handle {
    background-color: #455364;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    min-width: 24px;
}
QScrollBar::handle:vertical {
    min-height: 24px;
}
QScrollBar::handle:hover {
    background-color: #1a72bb;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QSlider::groove:horizontal {
    height: 4px;
    background-color: #455364;
    border-radius: 2px;
}
QSlider::handle:horizontal {
    width: 12px;
    margin: -5px 0;
    background-color: #1a72bb;
    border-radius: 6px;
}
QSlider::sub-page:horizontal {
    background-color: #346792;
    border-radius: 2px;
}
QProgressBar {
    background-color: #232f3b;
    border: 1px solid #455364;
    border-radius: 3px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #346792;
}
QDialog, QMessageBox {
    background-color: #19232d;
}
)qss";

}  // namespace

// Returns a reference to a function-local static, so every caller shares one QString that lives
// until the program exits. C++ runs its initialisation once, even when the first calls come from
// several threads.
const QString& dark_style_sheet()
{
    // The literal is decoded as UTF-8 only on the first call; later calls return the stored
    // result.
    static const QString sheet = QString::fromUtf8(kDarkSheet);
    return sheet;
}
