#pragma once

#include "export/export_services.h"
#include "export/worker_thread.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <memory>
#include <vector>

class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace taglist {
class TagListFilter;
}

// The "Exportor" tab: the catalogue's tags on the left (searchable), the tags to export on the
// right, the time range and sampling step, and Export / Cancel with a progress bar. Each export
// runs on a WorkerThread of its own, kept in worker_thread until the next export starts.
class CsvOutWidget : public QWidget {
    Q_OBJECT

public:
    explicit CsvOutWidget(QWidget* parent = nullptr);
    ~CsvOutWidget() override;

    QLineEdit* search_box = nullptr;
    QListWidget* listWidget1 = nullptr;  // tag list ("DB tags")
    QListWidget* listWidget2 = nullptr;  // export list ("Export tags")
    QDateTimeEdit* start_time_edit = nullptr;
    QDateTimeEdit* end_time_edit = nullptr;
    QLineEdit* sampling_time_edit = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* move_to_right_button = nullptr;
    QPushButton* move_to_left_button = nullptr;
    QProgressBar* progress_bar = nullptr;
    int last_selected_row_list1 = -1;
    int last_selected_row_list2 = -1;

    // The worker of the latest export, empty before the first. The main window refuses to close
    // while it isRunning().
    std::unique_ptr<WorkerThread> worker_thread;

    // Handed to every new worker; tests replace it to hold or fault an export.
    ExportServices worker_services = ExportServices::standard();

    void populate_listWidget1();
    QStringList _taginfo_to_list() const;
    void handle_item_clicked(QListWidgetItem* item, QListWidget* list_widget,
                             const QString& list_name);

public slots:
    // Puts the catalogue tags among `tag_ids` on the export list (in reverse catalogue order)
    // and sets the editors to the range; everything the lists held before is discarded.
    void load_screen_tags(const std::vector<int>& tag_ids, qint64 start_ts, qint64 end_ts);
    void search();
    void handle_item_clicked_list1(QListWidgetItem* item);
    void handle_item_clicked_list2(QListWidgetItem* item);
    void move_single_item_to_right(QListWidgetItem* item);
    void move_single_item_to_left(QListWidgetItem* item);
    void move_to_right();
    void move_to_left();
    // Validates, asks for the file and a confirmation, then starts a worker. Throws
    // std::invalid_argument when the sampling field or an export-list entry is no integer.
    void export_data();
    void on_task_completed();

protected:
    // Keeps the modifiers of the latest mouse event on either list for the click rules.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUI();
    QStringList _export_list_texts() const;
    void move_selection(QListWidget* from, QListWidget* to);
    // Appends the labels of `rows` of `from` to `to` in the order given, then takes the rows out
    // of `from`, at the cost of about one pass at most, however many rows move.
    void move_rows(QListWidget* from, QListWidget* to, std::vector<int> rows);

    Qt::KeyboardModifiers click_modifiers_ = Qt::NoModifier;
    std::unique_ptr<taglist::TagListFilter> tag_filter_;
};
