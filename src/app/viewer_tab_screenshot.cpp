// Screenshot files of the viewer tab: saving the view settings with the tab's image, and
// restoring the tag rows from such a file.

#include "app/error_text.h"
#include "app/screenshot_settings.h"
#include "app/viewer_tab_widget.h"
#include "shared/shared_state.h"
#include "shims/loop_bridge.h"
#include "table/data_grid_panel.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPixmap>

// The settings map is built from the shared table state together with the current time in epoch
// seconds. The PNG text entries are then written from that map.
void ViewerTabWidget::take_screenshot(const QString& filepath)
{
    const auto metadata =
        screenshot::settings_map(table_data_global, QDateTime::currentSecsSinceEpoch());
    save_screenshot_with_metadata(filepath, metadata);
}

void ViewerTabWidget::save_screenshot_with_metadata(const QString& filepath,
                                                    const std::vector<pngtext::TextEntry>& metadata)
{
    // grab() renders the tab as it is shown now, with the plot, the tag table and the time bar,
    // and that picture becomes the PNG's image.
    const QImage image = grab().toImage();
    pngtext::write_png_file(filepath, image, metadata);
}

void ViewerTabWidget::load_screenshot(const QString& file_path)
{
    QString failure;
    try {
        // All the steps from reading the text chunks to announcing the change sit in one try, so a
        // throw from any of them ends in the failure box.
        const auto entries = screenshot::entries_by_key(pngtext::read_png_text(file_path));
        screenshot::apply_settings(entries, table_data_global.tableData);
        table_widget->update_table();
        // The table's tagChangedSignal is connected in connectWidgets to the display-data timer's
        // edit_addr_tags, so the timer learns the restored tags.
        emit table_widget->tagChangedSignal();
        // On success this return skips the failure box below.
        return;
    } catch (const std::exception& e) {
        failure = error_description(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The box opens after both catch blocks have ended, so the exception object is already gone
    // while the modal dialog runs.
    showLoadFailure(failure);
}

void ViewerTabWidget::showLoadFailure(const QString& description)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Fail to load file"),
                    QStringLiteral("Fail to load file: \n e = ") + description, QMessageBox::Ok);
    // The description quotes the file's own text.
    box.setTextFormat(Qt::PlainText);
    exec_dialog(box);
}
