#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

#include "file_dialogs.h"
#include "map_canvas.h"
#include "message_boxes.h"

namespace Ui {
class TFrmMap;
}
namespace varnolt::map {
class MapSession;
}

// The map window FrmMap, built from FrmMap.ui: a resizable, modeless window that "&Map..." shows over the
// main window's input field. It is the Qt view of the map session (ui/map/map_session.h), which the main
// window keeps: the map area (TMapCanvas: title, map, colour bar, or the reason there is no map), the
// status line with the read-out under the pointer, and "Save image..." (Ctrl+S), which writes the map area
// as it is shown to a PNG file. Closing it stops the map following the input field and leaves the main
// window as it was.
class TFrmMap : public QWidget {
    Q_OBJECT
  public:
    TFrmMap(varnolt::map::MapSession& session, varnolt::ui::MessageBoxes& boxes,
            varnolt::ui::FileDialogs& dialogs, QWidget* parent = nullptr);
    ~TFrmMap() override;

    // The session's view.
    void ShowMap();
    void ShowReason(const std::string& reason);
    void ShowStatus(const std::string& text);

    TMapCanvas* Canvas() const;
    QString StatusText() const;

    // Writes what the map area shows, title and colour bar included, as a PNG file at `path`: the file is
    // replaced only once the image is complete. False, with the reason in `why`, when it cannot be.
    bool SaveImage(const QString& path, QString& why);

  public slots:
    void ButtonSaveImageClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmMap> m_ui;
    varnolt::map::MapSession& m_session;
    varnolt::ui::MessageBoxes& m_boxes;
    varnolt::ui::TFileDialog* SaveDialogImage = nullptr;
};
