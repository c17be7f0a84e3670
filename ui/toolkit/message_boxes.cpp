/*
 * Shows the error, confirm and plain message boxes with QMessageBox. Each method builds its box
 * and passes it to Run, which centres it, waits for the answer and returns the button clicked.
 * Once the application is terminated, Run gives null without waiting, and Confirm reports that as
 * Closed.
 */
#include "message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "application.h"

namespace varnolt::ui {

namespace {

QString Title() {
    if (const TApplication* app = TApplication::Instance()) {
        return app->Title();
    }
    return QCoreApplication::applicationName();
}

// Shows `box` modally and returns the button that closed it, or null.
QAbstractButton* Run(QMessageBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    const TApplication* app = TApplication::Instance();
    if (app != nullptr && app->Terminated()) {
        // No exec() here: a nested event loop would wait for a person although the program is
        // ending.
        box.show();
        box.hide();
        return nullptr;
    }
    // The size must be final before the box is centred by its rectangle.
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        box.move(screen->availableGeometry().center() - box.rect().center());
    }
    box.exec();
    return box.clickedButton();
}

}  // namespace

void QtMessageBoxes::Error(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, owner);
    Run(box);
}

ConfirmAnswer QtMessageBoxes::Confirm(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton, owner);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Esc counts as a click on this button, so it answers No, not Closed.
    box.setEscapeButton(no);
    QAbstractButton* clicked = Run(box);
    if (clicked == yes) {
        return ConfirmAnswer::Yes;
    }
    return clicked == no ? ConfirmAnswer::No : ConfirmAnswer::Closed;
}

void QtMessageBoxes::Plain(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok, owner);
    Run(box);
}

}  // namespace varnolt::ui
