#pragma once

#include "dialogs/tag_selection.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QTableWidget;

namespace taglist {
class TagListFilter;
}

// The dialog in which the user composes the displayed tags: a table of rows on the left, the
// searchable tag catalogue (TSDBConn::tag_list) on the right. OK hands back one entry per row
// in selected_signals.
class SelectionDialog : public QDialog {
    Q_OBJECT

public:
    SelectionDialog();
    ~SelectionDialog() override;

    QTableWidget* selected_table = nullptr;
    QListWidget* signal_list = nullptr;
    QLineEdit* search_box = nullptr;
    QPushButton* refresh_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* ok_button = nullptr;

    // Built by OK: one entry per table row, empty before.
    dialogs::SelectedSignals selected_signals;

    // Fills rows from tag names, looked up as dialogs::TagsByName does (empty or unknown names
    // leave their row as it is).
    void populate_selected_signals(const QStringList& tag_names);
    void highlight_duplicates();

public slots:
    void insert_signal_to_selected(QListWidgetItem* item);
    void show_signal_list_context_menu(const QPoint& pos);
    void show_table_context_menu(const QPoint& pos);
    void search();
    void refresh_tag_list();
    void on_ok_button_clicked();
    void on_reset_button_clicked();

private:
    void _swap_table_rows(int row1, int row2);
    QStringList _taginfo_to_list() const;
    // A cell without an item reads as a null text.
    QString _row_text(int row) const;
    QStringList _row_texts() const;

    std::unique_ptr<taglist::TagListFilter> signal_filter_;
};
