#include "FrmAbout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "ui_FrmAbout.h"
#include "varnolt_version.h"

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFrmAbout>()) {
    m_ui->setupUi(this);
    m_ui->Version->setText(QStringLiteral("Version " VARNOLT_VERSION));
    // A fixed dialog frame with title bar and close box, without minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::ShowModal() {
    if (!m_placed) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
        m_placed = true;
    }
    m_ui->OKButton->setFocus(Qt::OtherFocusReason);
    exec();
}

void TFrmAbout::OKButtonClick() {
    accept();
}

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
    // No button is a cancel button, so Esc does not close the box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
