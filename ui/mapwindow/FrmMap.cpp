/*
 * Puts the map canvas, the status line and the save command together in a window over a session it
 * only refers to, so the session must outlive it. ShowMap and ShowReason switch between a map and
 * the reason for having none, and keep the save button and the title in step. The button and
 * Ctrl+S lead through the same dialog and question about replacing to SaveImage.
 */
#include "FrmMap.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QShortcut>

#include "files/file_naming.h"
#include "map_session.h"
#include "modal_cursor.h"
#include "paths.h"
#include "ui_FrmMap.h"

namespace {

const QString kTitle = QStringLiteral("Map");

}  // namespace

TFrmMap::TFrmMap(varnolt::map::MapSession& session, varnolt::ui::MessageBoxes& boxes,
                 varnolt::ui::FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFrmMap>()), m_session(session), m_boxes(boxes) {
    // Qt needs this call when resources come from a static library. It stands before setupUi so
    // that they are registered when the form is built.
    Q_INIT_RESOURCE(varnolt);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window);
    // An open map keeps the program running no longer than the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui->MapCanvas->SetSession(&m_session);
    SaveDialogImage =
        new varnolt::ui::TFileDialog(varnolt::ui::FileDialogKind::Save, QStringLiteral("SaveDialogImage"),
                                     QStringLiteral("PNG images (*.png)|*.png"), dialogs, this);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] {
        // ShowReason disables the button, and the shortcut must then do nothing either.
        if (m_ui->ButtonSaveImage->isEnabled()) {
            ButtonSaveImageClick();
        }
    });
}

// Defined here, where ui_FrmMap.h makes Ui::TFrmMap complete, as the unique_ptr needs that to
// delete it.
TFrmMap::~TFrmMap() = default;

TMapCanvas* TFrmMap::Canvas() const {
    return m_ui->MapCanvas;
}

QString TFrmMap::StatusText() const {
    return m_ui->LabelMapStatus->text();
}

void TFrmMap::ShowMap() {
    m_ui->MapCanvas->ShowMap();
    m_ui->ButtonSaveImage->setEnabled(true);
    if (const auto& grid = m_session.Grid()) {
        setWindowTitle(kTitle + QStringLiteral(" - ") + QString::fromStdString(grid->Title()));
    }
}

void TFrmMap::ShowReason(const std::string& reason) {
    m_ui->MapCanvas->ShowReason(QString::fromStdString(reason));
    m_ui->ButtonSaveImage->setEnabled(false);
    setWindowTitle(kTitle);
}

void TFrmMap::ShowStatus(const std::string& text) {
    m_ui->LabelMapStatus->setText(QString::fromStdString(text));
}

bool TFrmMap::SaveImage(const QString& path, QString& why) {
    // Renders the canvas anew through its paint code, so windows lying over it do not appear. On a
    // high-density screen the image has more pixels than the canvas's nominal size.
    const QImage image = m_ui->MapCanvas->grab().toImage();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    if (!image.save(&file, "PNG")) {
        // If the device reports no error, the encoder itself failed and has no text to offer.
        why = file.error() != QFileDevice::NoError ? file.errorString()
                                                   : QStringLiteral("the image cannot be made");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

void TFrmMap::ButtonSaveImageClick() {
    // The slot is public, so it can be reached without the button's enabled state having been
    // checked.
    if (!m_ui->MapCanvas->HasMap()) {
        return;
    }
    varnolt::ui::ArrowCursorWhileModal arrow;
    if (!SaveDialogImage->Execute(this)) {
        return;
    }
    QString path = SaveDialogImage->FileName();
    // A name given without an extension gets the one of its kind.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".png");
    }
    const std::string pathText = path.toStdString();
    const std::string_view name = varnolt::PathName(pathText);
    // Asked after the extension is added, so the question concerns the name really written: "map"
    // asks about "map.png". Only a regular file prompts it; a directory of that name goes on to
    // SaveImage, which reports the failure.
    if (QFileInfo(path).isFile() &&
        m_boxes.Confirm(this, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                                  QStringLiteral(" exists - replace file?")) !=
            varnolt::ui::ConfirmAnswer::Yes) {
        return;
    }
    QString why;
    if (!SaveImage(path, why)) {
        m_boxes.Error(this, QStringLiteral("The image cannot be saved as %1: %2").arg(path, why));
    }
}

void TFrmMap::closeEvent(QCloseEvent* event) {
    // Every way of closing the window comes through here, so the session is told of each.
    m_session.Close();
    QWidget::closeEvent(event);
}
