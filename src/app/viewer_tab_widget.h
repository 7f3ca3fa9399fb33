#pragma once

// The "Viewer" tab: creates the display-data timer, the plot, the tag table and the time bar,
// lays them out and wires them together, and saves and loads screenshot files (PNG images of
// the tab whose text chunks carry the view settings).

#include "app/png_text_file.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class DispDataTimer;
class GraphWidget;
class SpanControl;
class dataGridPanel;

class ViewerTabWidget : public QWidget {
    Q_OBJECT
public:
    explicit ViewerTabWidget(QWidget* parent = nullptr);
    ~ViewerTabWidget() override;

    void initUI();

    // Writes the view settings and the tab's image to `filepath` (PNG whatever the extension).
    // Throws on failure.
    void take_screenshot(const QString& filepath);
    void save_screenshot_with_metadata(const QString& filepath,
                                       const std::vector<pngtext::TextEntry>& metadata);
    // Restores the tag rows from a screenshot file, refreshes the tag table and announces the
    // tag change; any failure is shown in a "Fail to load file" box and changes no row.
    void load_screenshot(const QString& file_path);

    // Created first and held for the tab's life; not a child, so it is owned here.
    std::unique_ptr<DispDataTimer> disp_data_timer;
    GraphWidget* graph_widget = nullptr;
    dataGridPanel* table_widget = nullptr;
    SpanControl* spanControl = nullptr;

public slots:
    void open_save_dialog();
    void load_file();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectWidgets();
    void showLoadFailure(const QString& description);
};
