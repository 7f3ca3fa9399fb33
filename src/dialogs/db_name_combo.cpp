/*
 * Lets a settable handler take over the combo box's popup request.
 */
#include "dialogs/db_name_combo.h"

#include "shims/slot_guard.h"

#include <utility>

DbNameCombo::DbNameCombo(QWidget* parent) : QComboBox(parent) {}

void DbNameCombo::setPopupHandler(std::function<void()> handler)
{
    popupHandler_ = std::move(handler);
}

// Calls the base class directly, so a handler that opens the list does not re-enter itself.
void DbNameCombo::showOriginalPopup() { QComboBox::showPopup(); }

void DbNameCombo::showPopup()
{
    slot_guard::run_guarded([&] {
        if (popupHandler_)
            popupHandler_();
        else
            showOriginalPopup();
    });
}
