/*
 * Queues error boxes so each opens from the event loop, one at a time. report merges an error into
 * a waiting box of the same key, or counts it as overflow. showWaitingSoon then posts a single
 * queued call to showWaiting, which shows boxes one after another while none is open. showNow
 * bypasses the queue and stops every later box.
 */
#include "app/unexpected_error_boxes.h"

#include "app/app_constants.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

QString withCount(const QString& text, long long count)
{
    // One occurrence adds nothing; a count of 3 appends a note that the error occurred 3 times.
    if (count < 2)
        return text;
    return text + QStringLiteral("\nErrors of this kind (the same type, thrown through the same "
                                 "calls) occurred %1 times before this box could open; the first "
                                 "is shown.\n")
                      .arg(count);
}

QString furtherErrorsText(long long count)
{
    return QStringLiteral("%1 further errors occurred while the boxes before this one waited. The "
                          "log has them.\n")
        .arg(count);
}

}  // namespace

UnexpectedErrorBoxes::UnexpectedErrorBoxes(std::function<void(const QString&)> show)
    : show_(std::move(show))
{
}

void UnexpectedErrorBoxes::report(const QString& key, const QString& text)
{
    // A repeat of the kind now on screen is dropped rather than counted, and after showNow nothing
    // is queued any more.
    if (ending_ || (open_ && key == openKey_))
        return;
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&](const Waiting& w) { return w.key == key; });
    if (same != waiting_.end())
        ++same->count;
    else if (waiting_.size() < app_const::MOST_WAITING_ERROR_BOXES)
        waiting_.push_back({key, text, 1});
    else
        ++notWaiting_;
    showWaitingSoon();
}

void UnexpectedErrorBoxes::showWaitingSoon()
{
    if (showScheduled_ || open_)
        return;  // a box open now shows the waiting ones once it has closed
    // invokeMethod returns false when it could not post, which leaves showScheduled_ clear so the
    // next report tries again.
    showScheduled_ = QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            showScheduled_ = false;
            showWaiting();
        },
        Qt::QueuedConnection);
}

void UnexpectedErrorBoxes::showWaiting()
{
    // Checked again after each modal box returns, because errors reported during that box's loop
    // were queued meanwhile; the overflow box comes last, once waiting_ is empty.
    while (!open_ && !ending_ && (!waiting_.empty() || notWaiting_ > 0)) {
        QString text;
        if (!waiting_.empty()) {
            Waiting next = std::move(waiting_.front());
            waiting_.pop_front();
            openKey_ = next.key;
            text = withCount(next.text, next.count);
        } else {
            openKey_.clear();
            text = furtherErrorsText(std::exchange(notWaiting_, 0));
        }
        open_ = true;
        show(text);
        open_ = false;
    }
}

void UnexpectedErrorBoxes::showNow(const QString& text) noexcept
{
    ending_ = true;
    show(text);
}

void UnexpectedErrorBoxes::show(const QString& text) noexcept
{
    try {
        show_(text);
    } catch (...) {
        // A box that cannot be shown is given up; the error has been logged.
    }
}
