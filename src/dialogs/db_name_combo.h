#pragma once

#include <QComboBox>

#include <functional>

// An editable combo box whose popup can be taken over: while a handler is set, opening the list
// (arrow click or keyboard) runs the handler instead, and the handler opens the list itself
// through showOriginalPopup().
class DbNameCombo : public QComboBox {
public:
    explicit DbNameCombo(QWidget* parent = nullptr);

    void setPopupHandler(std::function<void()> handler);
    void showOriginalPopup();

    void showPopup() override;

private:
    std::function<void()> popupHandler_;
};
