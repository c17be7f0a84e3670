#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFrmAbout;
}

// The about box FrmAbout: created hidden at start-up and shown modally by "&About...", the same
// window every time, centred on the primary screen the first time and where it was last after that. OK
// (also Enter) and the close box close it; Esc does not.
class TFrmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    ~TFrmAbout() override;

    // Shows the box modally and returns when it has closed.
    void ShowModal();

  public slots:
    void OKButtonClick();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmAbout> m_ui;
    bool m_placed = false;
};
