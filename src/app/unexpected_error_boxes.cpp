#include "app/unexpected_error_boxes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

QString withCount(const QString& text, int count)
{
    if (count < 2)
        return text;
    return text + QStringLiteral("\nThis error occurred %1 times before this box could open.\n")
                      .arg(count);
}

}  // namespace

UnexpectedErrorBoxes::UnexpectedErrorBoxes(std::function<void(const QString&)> show)
    : show_(std::move(show))
{
}

void UnexpectedErrorBoxes::report(const QString& key, const QString& text, bool inDrawing)
{
    if (open_ && key == openKey_) {
        ++foldedIntoOpen_;
        return;
    }
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&](const Waiting& w) { return w.key == key; });
    if (same != waiting_.end())
        ++same->count;
    else
        waiting_.push_back({key, text, 1});
    if (open_)
        return;  // shown once the open box has closed
    if (inDrawing)
        showWaitingSoon();
    else
        showWaiting();
}

void UnexpectedErrorBoxes::showWaitingSoon()
{
    if (showScheduled_)
        return;
    // A queued call runs from the event loop, once the drawing that failed has ended.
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
    while (!open_ && !waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        open_ = true;
        openKey_ = next.key;
        foldedIntoOpen_ = 0;
        try {
            show_(withCount(next.text, next.count));
        } catch (...) {
            // A box that cannot be shown is given up; the error has been logged.
        }
        open_ = false;
        if (foldedIntoOpen_ > 0)
            spdlog::warn("The error of the box just closed occurred " +
                         std::to_string(foldedIntoOpen_) + " more times while it was open");
    }
}
