#pragma once

// The "Unexpected Error" boxes a driver has answered: each new one is printed between markers
// and counted, with how many were open at once and whether it opened inside a drawing.

#include "drawings.h"
#include "viewer_driver.h"

#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace viewer_driver {

class ErrorBoxesSeen {
public:
    // True when `box` is one not seen before.
    bool see(QMessageBox* box, QCustomPlot* plot)
    {
        if (box == current_)
            return false;
        current_ = box;
        ++count_;
        mostOpenAtOnce_ = std::max(mostOpenAtOnce_, openErrorBoxes());
        if (insideADrawing(plot))
            ++openedInsideADrawing_;
        std::fprintf(stderr, "=== box %d: %s ===\n%s=== end of box ===\n", count_,
                     qPrintable(box->windowTitle()), qPrintable(box->text()));
        return true;
    }

    int count() const { return count_; }

    void printCounts() const
    {
        std::fprintf(stderr, "=== unexpected error boxes: %d ===\n", count_);
        std::fprintf(stderr, "=== most boxes open at once: %d ===\n", mostOpenAtOnce_);
        std::fprintf(stderr, "=== boxes opened inside a drawing: %d ===\n", openedInsideADrawing_);
    }

private:
    QPointer<QMessageBox> current_;
    int count_ = 0;
    int mostOpenAtOnce_ = 0;
    int openedInsideADrawing_ = 0;
};

}  // namespace viewer_driver
