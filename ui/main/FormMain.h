#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "convert_command.h"
#include "file_dialogs.h"
#include "message_boxes.h"
#include "window_rules.h"

namespace Ui {
class TFormMain;
}
class TFrmAbout;

// The main window FormMain, built from FormMain.ui: the controls, file selection, the filter options, the
// about box, exit, and the view of the Convert command (ui/command), which decides what a click of
// "&Convert" does and keeps the two paths and the two flags shared with a running pass. Each handler is
// bound to its control's event in the window description and uses no sender.
class TFormMain : public QWidget {
    Q_OBJECT
  public:
    // What the window shows its modal boxes and dialogs with, and where it reads the user's decimal
    // separator and the time that spaces the rounds of events during a run; an empty member takes the real
    // one (Qt's boxes and dialogs, the user's locale, the steady clock).
    struct Services {
        std::unique_ptr<varnolt::ui::MessageBoxes> boxes;
        std::unique_ptr<varnolt::ui::FileDialogs> fileDialogs;
        std::function<QString()> decimalSeparator;
        varnolt::ui::EventClock eventClock;
    };

    explicit TFormMain(Services services = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The about box that "&About..." shows (created after the main window).
    void SetAboutBox(TFrmAbout* box) { m_about = box; }

    // The paths of the last click of "&Convert", as typed.
    const std::string& InputFileName() const { return m_command.InputFileName(); }
    const std::string& OutputFileName() const { return m_command.OutputFileName(); }
    // The two flags the conversion pass reads at every cell.
    bool BoundsEnabled() const { return m_command.Flags().BoundsEnabled; }
    bool Ignore999() const { return m_command.Flags().Ignore999; }
    // The decimal separator of the coordinates: the user's when it is a single character, else ".".
    char DecimalSeparator() const { return m_command.Format().decimalSeparator; }
    // True while the Convert command runs.
    bool Converting() const { return m_command.Running(); }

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
    class CommandView;

    void ReadDecimalSeparator();
    void SetBusyCursor(bool busy);
    // The widget of a control that "Set bounds:" switches.
    QWidget* BoundsControlWidget(varnolt::ui::BoundsControl control) const;

    std::unique_ptr<Ui::TFormMain> m_ui;
    Services m_services;
    varnolt::ui::TFileDialog* OpenDialogEPAFile = nullptr;
    varnolt::ui::TFileDialog* SaveDialogTextFile = nullptr;
    TFrmAbout* m_about = nullptr;

    std::unique_ptr<CommandView> m_view;
    varnolt::ui::ConvertCommand m_command;

    bool m_busyCursor = false;
    bool m_placed = false;
};
