#pragma once

#include <QString>

#include "convert_command.h"

class QWidget;

namespace varnolt::ui {

// The three kinds of modal message box the windows show (Overview, Platform interfaces). The windows
// reach them only through this interface, so that tests answer them without a person.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Caption "Error", stop icon, one "OK" button; Enter and Esc press OK.
    virtual void Error(QWidget* owner, const QString& text) = 0;
    // Caption "Confirm", question icon, "&Yes" (the default) and "&No"; Esc answers No.
    virtual ConfirmAnswer Confirm(QWidget* owner, const QString& text) = 0;
    // Captioned with the application title, no icon, one "OK" button.
    virtual void Plain(QWidget* owner, const QString& text) = 0;
};

// The boxes shown with QMessageBox, modal for the whole application and centred on the screen. Once the
// application is terminated (a close request during a conversion), a box opens and closes at once.
class QtMessageBoxes final : public MessageBoxes {
  public:
    void Error(QWidget* owner, const QString& text) override;
    ConfirmAnswer Confirm(QWidget* owner, const QString& text) override;
    void Plain(QWidget* owner, const QString& text) override;
};

}  // namespace varnolt::ui
