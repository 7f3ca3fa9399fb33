/*
 * Turns the export tab's inputs into checked values and texts. It parses tag ids and names from
 * export-list labels, gives the refusal message for an unusable request, and reads the sampling
 * step. It also builds the proposed file name and the confirmation text. Times are epoch seconds
 * and are shown in local time.
 */
#include "export/export_request.h"

#include "export/export_constants.h"
#include "support/text_format.h"

#include <QDateTime>

#include <stdexcept>

namespace csv_export {

ExportTags read_export_tags(const QStringList& labels)
{
    ExportTags tags;
    for (const QString& label : labels) {
        const std::optional<qint64> id = textfmt::tagIdFromLabel(label);
        // A single bad label rejects the whole list; no partial result is returned.
        if (!id)
            throw std::invalid_argument("export list entry without a tag id: \"" +
                                        label.toStdString() + "\"");
        tags.ids.push_back(*id);
        tags.names << textfmt::tagNameFromLabel(label);
    }
    return tags;
}

std::optional<QString> request_refusal(std::size_t tag_count, qint64 start, qint64 end)
{
    // The checks run in this order, and the first one that fails gives the message.
    if (tag_count == 0)
        return QStringLiteral("No tags selected for export!");
    if (end <= start)
        return QStringLiteral("End time must be greater than start time!");
    // For example, a range of 432000 seconds is accepted and 432001 is refused.
    if (end - start > max_duration_seconds)
        return QStringLiteral("Time range cannot exceed 5 days!");
    return std::nullopt;
}

qint64 parse_sampling_step(const QString& text)
{
    // No range check is done here; zero or a negative step is returned as parsed.
    const std::optional<qint64> step = textfmt::parseInteger(text);
    if (!step)
        throw std::invalid_argument("sampling time is not an integer: \"" + text.toStdString() +
                                    "\"");
    return *step;
}

QString proposed_file_name(qint64 end)
{
    return QStringLiteral("export_") + textfmt::localDateTimeText(end, FILE_NAME_TIME_FORMAT) +
           QStringLiteral(".csv");
}

qint64 wall_clock_seconds(qint64 epoch)
{
    // Adds the UTC offset in effect at that instant, giving local wall-clock seconds.
    return epoch + QDateTime::fromSecsSinceEpoch(epoch, Qt::LocalTime).offsetFromUtc();
}

QString duration_text(qint64 start, qint64 end)
{
    constexpr qint64 kDay = 86400;
    // The difference is taken between wall clocks. From local midnight to the next midnight across
    // a one-hour spring change, 23 hours pass but d is 86400, which shows as "1 days, 0 hours, 0
    // minutes".
    const qint64 d = wall_clock_seconds(end) - wall_clock_seconds(start);
    const qint64 days = textfmt::floorDiv(d, kDay);
    // Flooring keeps rest between 0 and 86399, so hours and minutes are never negative.
    const qint64 rest = d - kDay * days;
    const qint64 hours = rest / 3600;
    const qint64 minutes = rest % 3600 / 60;
    return QString::number(days) + QStringLiteral(" days, ") + QString::number(hours) +
           QStringLiteral(" hours, ") + QString::number(minutes) + QStringLiteral(" minutes");
}

QString confirmation_text(const ExportInfo& info)
{
    const qint64 start = info.start_time_stamp;
    const qint64 end = info.end_time_stamp;
    return QStringLiteral("Do you want to export data to csv as following?\nFile name: ") +
           info.file_name + QStringLiteral("\nFrom: ") +
           textfmt::localDateTimeText(start, EXPORT_TIME_FORMAT) + QStringLiteral("\nTo: ") +
           textfmt::localDateTimeText(end, EXPORT_TIME_FORMAT) + QStringLiteral("\nDuaration: ") +
           duration_text(start, end) + QStringLiteral("\nNumber of tags: ") +
           QString::number(static_cast<qulonglong>(info.dbid_list.size())) +
           QStringLiteral("\nSampling Time: ") + QString::number(info.sampling_time) +
           QStringLiteral(" seconds");
}

}  // namespace csv_export
