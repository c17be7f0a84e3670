#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "conversion_pass.h"
#include "file_dialogs.h"
#include "message_boxes.h"

namespace Ui {
class TFormMain;
}
class TFrmAbout;

// The main window FormMain (Parts 2.1 to 2.3), built from FormMain.ui. Its handlers are the slots named as
// the Parts name them; each is bound to its control's event in the window description and uses no sender.
// The state the Parts keep at unit level (the two paths, the two shared flags) lives here.
class TFormMain : public QWidget {
    Q_OBJECT
  public:
    // What the window shows its modal boxes and dialogs with, and where it reads the user's decimal
    // separator; an empty member takes the real one (Qt's boxes and dialogs, the user's locale).
    struct Services {
        std::unique_ptr<varnolt::ui::MessageBoxes> boxes;
        std::unique_ptr<varnolt::ui::FileDialogs> fileDialogs;
        std::function<QString()> decimalSeparator;
    };

    explicit TFormMain(Services services = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The about box that "&About..." shows (created after the main window).
    void SetAboutBox(TFrmAbout* box) { m_about = box; }

    // The paths of the last click of "&Convert", as typed.
    const std::string& InputFileName() const { return m_inputFileName; }
    const std::string& OutputFileName() const { return m_outputFileName; }
    // The two flags the conversion pass reads at every cell.
    bool BoundsEnabled() const { return m_flags.BoundsEnabled; }
    bool Ignore999() const { return m_flags.Ignore999; }
    // The decimal separator of the coordinates: the user's when it is a single character, else ".".
    char DecimalSeparator() const { return m_format.DecimalSeparator; }
    // True while the Convert command runs.
    bool Converting() const { return m_converting; }

  public slots:
    void ButtonInputFileClick();
    void ButtonOutputFileClick();
    void ButtonConvertClick();
    void ButtonAboutClick();
    void ButtonExitClick();
    void CheckBoxBoundsClick();
    void FormCreate();
    void CheckBoxIgnore999Click();
    void BtnBoundsResetClick();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    class Progress;

    void ReadDecimalSeparator();
    void ShowError(const QString& text);
    void ShowBusy();
    void SetBusyCursor(bool busy);
    void AfterSuccess();
    void AfterFailure(const QString& inputText);

    std::unique_ptr<Ui::TFormMain> m_ui;
    Services m_services;
    varnolt::ui::TFileDialog* OpenDialogEPAFile = nullptr;
    varnolt::ui::TFileDialog* SaveDialogTextFile = nullptr;
    TFrmAbout* m_about = nullptr;

    std::string m_inputFileName;
    std::string m_outputFileName;
    varnolt::ConversionFlags m_flags;
    varnolt::NumberFormat m_format;

    bool m_converting = false;
    bool m_busyCursor = false;
    bool m_closePending = false;
    bool m_placed = false;
};
