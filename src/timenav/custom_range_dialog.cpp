/*
 * Asks the user for a start and an end time in a modal dialog whose two date-time editors begin at
 * the window that lasts duration_sec and ends at now_sec. The dialog is run through exec_dialog,
 * and only an accepted dialog yields a range, read back from both editors as epoch seconds without
 * checking their order.
 */
#include "timenav/custom_range_dialog.h"

#include "shims/loop_bridge.h"
#include "shims/slot_guard.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Each editor is owned by the dialog, carries one of the two exported object names, shows time to
// the second and starts at epoch_sec.
QDateTimeEdit* make_editor(QDialog& dialog, const char* name, qint64 epoch_sec)
{
    auto* editor = new QDateTimeEdit(&dialog);
    editor->setObjectName(QString::fromLatin1(name));
    editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    editor->setCalendarPopup(true);
    editor->setDateTime(QDateTime::fromSecsSinceEpoch(epoch_sec));
    return editor;
}

}  // namespace

std::optional<CustomRange> ask_custom_range(QWidget* parent, qint64 now_sec, qint64 duration_sec)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Custom Time Range"));
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);

    QDateTimeEdit* start = make_editor(dialog, CUSTOM_RANGE_START_EDIT, now_sec - duration_sec);
    QDateTimeEdit* end = make_editor(dialog, CUSTOM_RANGE_END_EDIT, now_sec);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    slot_guard::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    slot_guard::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    layout->addWidget(new QLabel(QStringLiteral("Start Time:"), &dialog));
    layout->addWidget(start);
    layout->addWidget(new QLabel(QStringLiteral("End Time:"), &dialog));
    layout->addWidget(end);
    layout->addWidget(buttons);

    // Any result but Accepted, closing the window included, gives nullopt. The editors are read
    // only after the dialog has ended, while the stack-owned dialog still holds them.
    if (exec_dialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return CustomRange{start->dateTime().toSecsSinceEpoch(), end->dateTime().toSecsSinceEpoch()};
}
