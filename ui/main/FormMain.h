#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "convert_command.h"
#include "file_dialogs.h"
#include "map_session.h"
#include "message_boxes.h"
#include "window_rules.h"

namespace Ui {
class TFormMain;
}
class TFrmAbout;
class TFrmMap;

// The main window FormMain, built from FormMain.ui: the controls, file selection, the filter options, the
// about box, exit, the view of the Convert command (ui/command), which decides what a click of
// "&Convert" does and keeps the two paths and the two flags shared with a running pass, and the map
// window (FrmMap, over the map session of ui/map) that "&Map..." shows. Each handler is bound to its
// control's event in the window description and uses no sender.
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
    // The map window, once "&Map..." has made it; null before.
    TFrmMap* MapWindow() const { return m_map.get(); }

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
    void ButtonMapClick();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    class CommandView;
    class MapView;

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

    // The map window, made on the first click of "&Map...", and the session it is the view of; the
    // session ends first, so that no reading thread posts to a window that is gone.
    std::unique_ptr<TFrmMap> m_map;
    std::unique_ptr<MapView> m_mapView;
    std::unique_ptr<varnolt::map::MapSession> m_mapSession;

    bool m_busyCursor = false;
    bool m_placed = false;
};
