#pragma once

#include <QPushButton>

// A push button whose keyboard accelerator ("&" in its caption) clicks it at once without moving the
// focus, as the toolkit's buttons do; Qt's own moves the focus to the button first, which would make a
// spin edit correct its number on Alt+C where a person expects it not to.
class TButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    bool event(QEvent* event) override;
};
