#include "FormMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "FrmAbout.h"
#include "application.h"
#include "modal_cursor.h"
#include "paths.h"
#include "ui_FormMain.h"

using varnolt::ui::ArrowCursorWhileModal;

namespace {

// The filter lists of the two dialogs, in the toolkit's "text|patterns" form.
const char* const kOpenFilter =
    "ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt)|*.epa; *.epe; *.epr; *.ept; *.txt|all files "
    "(*.*)|*.*";
const char* const kSaveFilter = "text files (*.txt)|*.txt";

}  // namespace

// The three notifications the Convert command gives the conversion pass; each
// processes pending window events last. Events posted inside the program (queued clicks and signals,
// repaints, a change of the locale) are delivered at every notification. Asking the window system for new
// input costs more than converting a whole line, so after a data line it is asked only once at least
// kInputPollMs has passed since it was last asked: a person's click or key is then taken at most that much
// later, which no one can tell, and it still acts from the data line after the one it was taken at.
class TFormMain::Progress final : public varnolt::ConversionProgress {
  public:
    static constexpr qint64 kInputPollMs = 1;

    explicit Progress(TFormMain& form) : m_form(form) {}

    void Started() override {
        m_form.ShowBusy();
        ProcessPendingEvents(true);
    }
    void LinesLoaded(std::size_t count) override {
        m_form.m_ui->ProgressBarConvert->setMaximum(static_cast<int>(std::min<std::size_t>(count, INT_MAX)));
        ProcessPendingEvents(true);
    }
    void LineDone(std::size_t index) override {
        m_form.m_ui->ProgressBarConvert->setValue(static_cast<int>(std::min<std::size_t>(index, INT_MAX)));
        ProcessPendingEvents(false);
    }

  private:
    void ProcessPendingEvents(bool askWindowSystem) {
        QCoreApplication::sendPostedEvents();
        if (askWindowSystem || !m_sinceAsked.isValid() || m_sinceAsked.elapsed() >= kInputPollMs) {
            QCoreApplication::processEvents();
            m_sinceAsked.restart();
        }
    }

    TFormMain& m_form;
    QElapsedTimer m_sinceAsked;
};

TFormMain::TFormMain(Services services, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFormMain>()), m_services(std::move(services)) {
    Q_INIT_RESOURCE(varnolt);
    if (!m_services.boxes) {
        m_services.boxes = std::make_unique<varnolt::ui::QtMessageBoxes>();
    }
    if (!m_services.fileDialogs) {
        m_services.fileDialogs = std::make_unique<varnolt::ui::QtFileDialogs>();
    }
    m_ui->setupUi(this);
    // A resizable frame with title bar, system menu, minimise box and close box; no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    OpenDialogEPAFile =
        new varnolt::ui::TFileDialog(varnolt::ui::FileDialogKind::Open, QStringLiteral("OpenDialogEPAFile"),
                                     QString::fromLatin1(kOpenFilter), *m_services.fileDialogs, this);
    SaveDialogTextFile =
        new varnolt::ui::TFileDialog(varnolt::ui::FileDialogKind::Save, QStringLiteral("SaveDialogTextFile"),
                                     QString::fromLatin1(kSaveFilter), *m_services.fileDialogs, this);
    ReadDecimalSeparator();
    // The window opens with the focus on the input field.
    m_ui->EditInputFile->setFocus(Qt::OtherFocusReason);
    FormCreate();
}

TFormMain::~TFormMain() {
    SetBusyCursor(false);
}

void TFormMain::FormCreate() {
    m_flags.BoundsEnabled = false;
    m_flags.Ignore999 = false;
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
    m_flags.BoundsEnabled = on;
    for (QWidget* control : {static_cast<QWidget*>(m_ui->EditNorth), static_cast<QWidget*>(m_ui->EditSouth),
                             static_cast<QWidget*>(m_ui->EditEast), static_cast<QWidget*>(m_ui->Editwest),
                             static_cast<QWidget*>(m_ui->LabelNorth), static_cast<QWidget*>(m_ui->LabelSouth),
                             static_cast<QWidget*>(m_ui->LabelEast), static_cast<QWidget*>(m_ui->LabelWest),
                             static_cast<QWidget*>(m_ui->BtnBoundsReset)}) {
        control->setEnabled(on);
    }
    QCoreApplication::processEvents();
}

void TFormMain::CheckBoxIgnore999Click() {
    m_flags.Ignore999 = m_ui->CheckBoxIgnore999->isChecked();
}

void TFormMain::BtnBoundsResetClick() {
    m_ui->EditNorth->setValue(90);
    m_ui->EditSouth->setValue(-90);
    m_ui->EditEast->setValue(180);
    m_ui->Editwest->setValue(-180);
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
    if (m_converting) {
        // A close request during a run marks the application as ending; the run goes on to its end, its
        // last message box closes at once, and the window closes once the Convert command has returned.
        m_closePending = true;
        if (TApplication* app = TApplication::Instance()) {
            app->Terminate();
        }
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- the user's decimal separator, read at start and at every change of the locale

void TFormMain::ReadDecimalSeparator() {
    const QString separator =
        m_services.decimalSeparator ? m_services.decimalSeparator() : QLocale::system().decimalPoint();
    const QByteArray bytes = separator.toLocal8Bit();
    m_format.DecimalSeparator = bytes.size() == 1 ? bytes[0] : '.';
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

void TFormMain::ShowError(const QString& text) {
    ArrowCursorWhileModal arrow;
    m_services.boxes->Error(this, text);
}

void TFormMain::SetBusyCursor(bool busy) {
    if (busy && !m_busyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    } else if (!busy && m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
}

void TFormMain::ShowBusy() {
    m_ui->LabelSelectFile->hide();
    m_ui->LabelConverting->move(15, 10);
    m_ui->LabelConverting->show();
    m_ui->ButtonInputFile->setEnabled(false);
    m_ui->ButtonOutputFile->setEnabled(false);
    m_ui->ButtonConvert->setEnabled(false);
    SetBusyCursor(true);
}

void TFormMain::AfterSuccess() {
    m_ui->LabelConverting->hide();
    SetBusyCursor(false);
    {
        ArrowCursorWhileModal arrow;
        m_services.boxes->Plain(this, QStringLiteral("Conversion successful!"));
    }
    m_ui->LabelSelectFile->show();
    m_ui->ProgressBarConvert->setValue(0);
    m_ui->ButtonInputFile->setEnabled(true);
    m_ui->ButtonOutputFile->setEnabled(true);
    m_ui->ButtonConvert->setEnabled(true);
    QCoreApplication::processEvents();
}

void TFormMain::AfterFailure(const QString& inputText) {
    ShowError(QStringLiteral("Unable to process EPA file: ") + inputText);
    m_ui->LabelSelectFile->show();
    m_ui->LabelConverting->hide();
    m_ui->ButtonInputFile->setEnabled(true);
    m_ui->ButtonOutputFile->setEnabled(true);
    m_ui->ButtonConvert->setEnabled(true);
    QCoreApplication::processEvents();
    SetBusyCursor(false);
}

void TFormMain::ButtonConvertClick() {
    if (m_converting) {
        return;  // the button is disabled during a run; nothing can start a second one
    }
    // 1. The two paths exactly as typed.
    const QString inputText = m_ui->EditInputFile->text();
    const QString outputText = m_ui->EditOutputFile->text();
    m_inputFileName = varnolt::ui::ToPath(inputText);
    m_outputFileName = varnolt::ui::ToPath(outputText);

    // 2. The same-file check.
    if (varnolt::ui::SameFile(m_inputFileName, m_outputFileName)) {
        ShowError(QStringLiteral("Output filename cannot be the same as the input filename!"));
        return;
    }

    // 4. The bounds checks, before the replacement question: a command that ends at a bounds check has
    //    touched no file.
    varnolt::ConversionBounds bounds = varnolt::ConversionBounds::WholeWorld();
    if (m_flags.BoundsEnabled) {
        if (!(m_ui->Editwest->value() < m_ui->EditEast->value())) {
            ShowError(QStringLiteral("X Min must be less than X Max!"));
            return;
        }
        if (!(m_ui->EditSouth->value() < m_ui->EditNorth->value())) {
            ShowError(QStringLiteral("Y Min must be less than Y Max!"));
            return;
        }
        bounds.North = m_ui->EditNorth->value();
        bounds.South = m_ui->EditSouth->value();
        bounds.East = m_ui->EditEast->value();
        bounds.West = m_ui->Editwest->value();
    }

    // 3. The replacement question; "&Yes" deletes the old file at once (a failed deletion is not reported).
    if (varnolt::ui::FileExists(m_outputFileName)) {
        varnolt::ui::ConfirmAnswer answer;
        {
            ArrowCursorWhileModal arrow;
            answer = m_services.boxes->Confirm(
                this, varnolt::ui::LastPathComponent(outputText) + QStringLiteral(" exists - replace file?"));
        }
        if (answer != varnolt::ui::ConfirmAnswer::Yes) {
            return;
        }
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(m_outputFileName), ignored);
    }

    // 5. The 999 option from its box.
    m_flags.Ignore999 = m_ui->CheckBoxIgnore999->isChecked();

    // 6. The pass, with the three notifications; 7 and 8, its two endings.
    m_converting = true;
    bool succeeded = true;
    try {
        Progress progress(*this);
        varnolt::RunConversionPass(m_inputFileName, m_outputFileName, bounds, m_flags, m_format, progress);
    } catch (...) {
        succeeded = false;
    }
    if (succeeded) {
        AfterSuccess();
    } else {
        AfterFailure(inputText);
    }
    m_converting = false;

    if (m_closePending) {
        m_closePending = false;
        close();
    }
}
