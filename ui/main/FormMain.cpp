#include "FormMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <vector>

#include "FrmAbout.h"
#include "FrmMap.h"
#include "application.h"
#include "modal_cursor.h"
#include "paths.h"
#include "ui_FormMain.h"
#include "varnolt_version.h"
#include "window_rules.h"

using varnolt::ui::ArrowCursorWhileModal;

namespace {

// A dialog's filter list (window_rules.h) in the toolkit's "text|patterns|text|patterns" form.
QString FilterText(const std::vector<varnolt::ui::FileFilter>& filters) {
    QStringList parts;
    for (const varnolt::ui::FileFilter& filter : filters) {
        parts << QString::fromStdString(filter.text) << QString::fromStdString(filter.patterns);
    }
    return parts.join(QLatin1Char('|'));
}

}  // namespace

// The window as the Convert command sees it. Pending events are processed last in each notification that
// the command gives a round of events (the command spaces them during a run).
class TFormMain::CommandView final : public varnolt::ui::CommandWindow {
  public:
    explicit CommandView(TFormMain& form) : m_form(form) {}

    std::string InputText() override { return varnolt::ui::ToPath(Ui()->EditInputFile->text()); }
    std::string OutputText() override { return varnolt::ui::ToPath(Ui()->EditOutputFile->text()); }
    int BoundValue(varnolt::ui::BoundField field) override {
        switch (field) {
            case varnolt::ui::BoundField::North:
                return Ui()->EditNorth->value();
            case varnolt::ui::BoundField::South:
                return Ui()->EditSouth->value();
            case varnolt::ui::BoundField::East:
                return Ui()->EditEast->value();
            case varnolt::ui::BoundField::West:
                break;
        }
        return Ui()->Editwest->value();
    }
    bool Ignore999Ticked() override { return Ui()->CheckBoxIgnore999->isChecked(); }

    void ShowError(const std::string& text) override {
        ArrowCursorWhileModal arrow;
        m_form.m_services.boxes->Error(&m_form, QString::fromStdString(text));
    }
    varnolt::ui::ConfirmAnswer Ask(const std::string& question) override {
        ArrowCursorWhileModal arrow;
        return m_form.m_services.boxes->Confirm(&m_form, QString::fromStdString(question));
    }
    void ShowMessage(const std::string& text) override {
        ArrowCursorWhileModal arrow;
        m_form.m_services.boxes->Plain(&m_form, QString::fromStdString(text));
    }

    void ShowSelectLabel(bool shown) override { Ui()->LabelSelectFile->setVisible(shown); }
    void ShowConvertingLabel(bool shown) override {
        if (shown) {
            Ui()->LabelConverting->move(15, 10);
        }
        Ui()->LabelConverting->setVisible(shown);
    }
    void EnableFileButtons(bool enabled) override {
        Ui()->ButtonInputFile->setEnabled(enabled);
        Ui()->ButtonOutputFile->setEnabled(enabled);
        Ui()->ButtonConvert->setEnabled(enabled);
    }
    void SetBusyCursor(bool busy) override { m_form.SetBusyCursor(busy); }

    void SetProgressMaximum(std::size_t maximum) override {
        Ui()->ProgressBarConvert->setMaximum(static_cast<int>(std::min<std::size_t>(maximum, INT_MAX)));
    }
    void SetProgressPosition(std::size_t position) override {
        Ui()->ProgressBarConvert->setValue(static_cast<int>(std::min<std::size_t>(position, INT_MAX)));
    }

    void ProcessPendingEvents(Moment) override {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

  private:
    Ui::TFormMain* Ui() const { return m_form.m_ui.get(); }

    TFormMain& m_form;
};

// The two windows as the map session sees them: the input field, "Set bounds:" and the bound fields of the
// main window, and the map window. Tasks from reading threads are queued to the main window, which outlives
// the session.
class TFormMain::MapView final : public varnolt::map::MapWindow {
  public:
    explicit MapView(TFormMain& form) : m_form(form) {}

    std::string InputText() override { return varnolt::ui::ToPath(Ui()->EditInputFile->text()); }
    bool BoundsTicked() override { return Ui()->CheckBoxBounds->isChecked(); }
    int BoundValue(varnolt::ui::BoundField field) override { return m_form.m_view->BoundValue(field); }
    void SetBounds(const varnolt::map::BoundBox& box) override {
        // As a click on "Set bounds:" ticks it: its handler switches the bound controls on.
        Ui()->CheckBoxBounds->setChecked(true);
        Ui()->EditNorth->setValue(box.north);
        Ui()->EditSouth->setValue(box.south);
        Ui()->EditEast->setValue(box.east);
        Ui()->Editwest->setValue(box.west);
    }

    void ShowMap() override {
        if (m_form.m_map) {
            m_form.m_map->ShowMap();
        }
    }
    void ShowReason(const std::string& reason) override {
        if (m_form.m_map) {
            m_form.m_map->ShowReason(reason);
        }
    }
    void ShowStatus(const std::string& text) override {
        if (m_form.m_map) {
            m_form.m_map->ShowStatus(text);
        }
    }
    void Post(std::function<void()> task) override {
        QMetaObject::invokeMethod(&m_form, std::move(task), Qt::QueuedConnection);
    }

  private:
    Ui::TFormMain* Ui() const { return m_form.m_ui.get(); }

    TFormMain& m_form;
};

TFormMain::TFormMain(Services services, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TFormMain>()),
      m_services(std::move(services)),
      m_view(std::make_unique<CommandView>(*this)),
      m_command(*m_view, m_services.eventClock) {
    Q_INIT_RESOURCE(varnolt);
    if (!m_services.boxes) {
        m_services.boxes = std::make_unique<varnolt::ui::QtMessageBoxes>();
    }
    if (!m_services.fileDialogs) {
        m_services.fileDialogs = std::make_unique<varnolt::ui::QtFileDialogs>();
    }
    m_ui->setupUi(this);
    m_ui->Label2->setText(QStringLiteral("Version " VARNOLT_VERSION " - Varnolt Converter"));
    // A resizable frame with title bar, system menu, minimise box and close box; no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    OpenDialogEPAFile = new varnolt::ui::TFileDialog(
        varnolt::ui::FileDialogKind::Open, QStringLiteral("OpenDialogEPAFile"),
        FilterText(varnolt::ui::OpenDialogFilters()), *m_services.fileDialogs, this);
    SaveDialogTextFile = new varnolt::ui::TFileDialog(
        varnolt::ui::FileDialogKind::Save, QStringLiteral("SaveDialogTextFile"),
        FilterText(varnolt::ui::SaveDialogFilters()), *m_services.fileDialogs, this);
    ReadDecimalSeparator();
    // The map follows the input field and the box of the bounds while its window is open.
    m_mapView = std::make_unique<MapView>(*this);
    m_mapSession = std::make_unique<varnolt::map::MapSession>(*m_mapView);
    connect(m_ui->EditInputFile, &QLineEdit::textChanged, this, [this] { m_mapSession->InputChanged(); });
    connect(m_ui->CheckBoxBounds, &QCheckBox::toggled, this, [this] { m_mapSession->BoundsChanged(); });
    for (QLineEdit* field :
         {static_cast<QLineEdit*>(m_ui->EditNorth), static_cast<QLineEdit*>(m_ui->EditSouth),
          static_cast<QLineEdit*>(m_ui->EditEast), static_cast<QLineEdit*>(m_ui->Editwest)}) {
        connect(field, &QLineEdit::textChanged, this, [this] { m_mapSession->BoundsChanged(); });
    }
    // The window opens with the focus on the input field.
    m_ui->EditInputFile->setFocus(Qt::OtherFocusReason);
    FormCreate();
}

TFormMain::~TFormMain() {
    SetBusyCursor(false);
    m_mapSession.reset();
    m_map.reset();
}

void TFormMain::FormCreate() {
    m_command.ClearFlags();
}

// ---- file selection and filter options

void TFormMain::ButtonInputFileClick() {
    {
        ArrowCursorWhileModal arrow;
        if (OpenDialogEPAFile->Execute(this)) {
            m_ui->EditInputFile->setText(OpenDialogEPAFile->FileName());
        }
    }
    const QString input = m_ui->EditInputFile->text();
    if (input.isEmpty()) {
        return;
    }
    m_ui->EditOutputFile->setText(varnolt::ui::OutputNameFor(input));
}

void TFormMain::ButtonOutputFileClick() {
    ArrowCursorWhileModal arrow;
    if (SaveDialogTextFile->Execute(this)) {
        m_ui->EditOutputFile->setText(SaveDialogTextFile->FileName());
    }
}

void TFormMain::CheckBoxBoundsClick() {
    const bool on = m_ui->CheckBoxBounds->isChecked();
    m_command.Flags().BoundsEnabled = on;
    for (const varnolt::ui::BoundsControl control : varnolt::ui::kBoundsControls) {
        BoundsControlWidget(control)->setEnabled(on);
    }
    QCoreApplication::processEvents();
}

void TFormMain::CheckBoxIgnore999Click() {
    m_command.Flags().Ignore999 = m_ui->CheckBoxIgnore999->isChecked();
}

QWidget* TFormMain::BoundsControlWidget(varnolt::ui::BoundsControl control) const {
    using varnolt::ui::BoundsControl;
    switch (control) {
        case BoundsControl::FieldNorth:
            return m_ui->EditNorth;
        case BoundsControl::FieldSouth:
            return m_ui->EditSouth;
        case BoundsControl::FieldEast:
            return m_ui->EditEast;
        case BoundsControl::FieldWest:
            return m_ui->Editwest;
        case BoundsControl::LabelNorth:
            return m_ui->LabelNorth;
        case BoundsControl::LabelSouth:
            return m_ui->LabelSouth;
        case BoundsControl::LabelEast:
            return m_ui->LabelEast;
        case BoundsControl::LabelWest:
            return m_ui->LabelWest;
        case BoundsControl::Reset:
            break;
    }
    return m_ui->BtnBoundsReset;
}

void TFormMain::BtnBoundsResetClick() {
    using varnolt::ui::BoundField;
    using varnolt::ui::ResetBoundValue;
    m_ui->EditNorth->setValue(ResetBoundValue(BoundField::North));
    m_ui->EditSouth->setValue(ResetBoundValue(BoundField::South));
    m_ui->EditEast->setValue(ResetBoundValue(BoundField::East));
    m_ui->Editwest->setValue(ResetBoundValue(BoundField::West));
}

// ---- the map

void TFormMain::ButtonMapClick() {
    if (!m_map) {
        m_map = std::make_unique<TFrmMap>(*m_mapSession, *m_services.boxes, *m_services.fileDialogs);
    }
    if (m_map->isVisible()) {
        m_map->raise();
        m_map->activateWindow();
        return;
    }
    m_map->show();
    m_map->activateWindow();
    m_mapSession->Open();
}

// ---- about box and exit

void TFormMain::ButtonAboutClick() {
    if (m_about == nullptr) {
        return;
    }
    ArrowCursorWhileModal arrow;
    m_about->ShowModal();
}

void TFormMain::ButtonExitClick() {
    close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!m_command.RequestClose()) {
        // During a run the application is marked as ending; the run goes on to its end without its last
        // message, and the window closes once the Convert command has returned.
        if (TApplication* app = TApplication::Instance()) {
            app->Terminate();
        }
        event->ignore();
        return;
    }
    // The map window closes with the main window.
    if (m_map) {
        m_map->close();
    }
    QWidget::closeEvent(event);
}

// ---- the user's decimal separator, read at start and at every change of the locale

void TFormMain::ReadDecimalSeparator() {
    const QString separator =
        m_services.decimalSeparator ? m_services.decimalSeparator() : QLocale::system().decimalPoint();
    const QByteArray bytes = separator.toLocal8Bit();
    m_command.Format().decimalSeparator = bytes.size() == 1 ? bytes[0] : '.';
}

void TFormMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        ReadDecimalSeparator();
    }
    QWidget::changeEvent(event);
}

void TFormMain::showEvent(QShowEvent* event) {
    if (!m_placed && !event->spontaneous()) {
        // Centred on the whole desktop when it is first shown.
        if (const QScreen* desktop = screen()) {
            move(desktop->virtualGeometry().center() - rect().center());
        }
        m_placed = true;
    }
    QWidget::showEvent(event);
}

// ---- the Convert command

void TFormMain::SetBusyCursor(bool busy) {
    if (busy && !m_busyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    } else if (!busy && m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
}

void TFormMain::ButtonConvertClick() {
    if (m_command.Run() == varnolt::ui::ConvertCommand::Outcome::AlreadyRunning) {
        return;  // the button is disabled during a run; nothing can start a second one
    }
    // A close requested during the run is carried out now that the command has returned.
    if (m_command.ClosePending()) {
        close();
    }
}
