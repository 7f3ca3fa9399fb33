#include "dialogs/tag_list_rows.h"

#include <QListWidget>
#include <QStringList>

namespace taglist {

namespace {

constexpr long long kTakeCost = 64;   // one row taken where it is, besides its indexes
constexpr long long kRehideCost = 3;  // one hidden row in a refill, besides its entry

}  // namespace

bool takesInPlace(int rows, int hidden, int taken)
{
    return taken <= 1 ||
           static_cast<long long>(taken) * (kTakeCost + hidden) <= rows + kRehideCost * hidden;
}

TakenBy takeRows(QListWidget* list, const std::vector<int>& rows, int hiddenRows)
{
    if (takesInPlace(list->count(), hiddenRows, static_cast<int>(rows.size()))) {
        // From the last, so that no row still to be taken has moved.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            delete list->takeItem(*row);
        return TakenBy::InPlace;
    }
    QStringList staying;
    staying.reserve(list->count() - static_cast<int>(rows.size()));
    auto next = rows.begin();
    for (int row = 0; row < list->count(); ++row) {
        if (next != rows.end() && *next == row)
            ++next;
        else
            staying << list->item(row)->text();
    }
    list->clear();
    list->addItems(staying);
    return TakenBy::Refill;
}

}  // namespace taglist
