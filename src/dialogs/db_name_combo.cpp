#include "dialogs/db_name_combo.h"

#include <utility>

DbNameCombo::DbNameCombo(QWidget* parent) : QComboBox(parent) {}

void DbNameCombo::setPopupHandler(std::function<void()> handler)
{
    popupHandler_ = std::move(handler);
}

void DbNameCombo::showOriginalPopup() { QComboBox::showPopup(); }

void DbNameCombo::showPopup()
{
    if (popupHandler_)
        popupHandler_();
    else
        showOriginalPopup();
}
