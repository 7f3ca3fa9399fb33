#pragma once

// The program's one top-level window: the "Viewer" and "Exportor" tabs, a title naming the
// product version and the database, and a status bar with the connection state, the time of the
// newest live data and the plot's refresh state. Closing is refused while an export runs.

#include <QMainWindow>

class CsvOutWidget;
class QLabel;
class QTabWidget;
class ViewerTabWidget;

class AppFrame : public QMainWindow {
    Q_OBJECT
public:
    AppFrame();

    void initUI();
    void create_status_bar();

    QTabWidget* tab_widget = nullptr;
    ViewerTabWidget* viewerTab_widget = nullptr;
    CsvOutWidget* exportor_widget = nullptr;
    QLabel* status_left_label = nullptr;
    QLabel* status_right_label = nullptr;

public slots:
    void update_status_bar_left();
    void update_status_bar_right();
    void _on_add_to_exportor();

protected:
    void closeEvent(QCloseEvent* event) override;
};
