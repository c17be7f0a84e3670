#pragma once

#include <QProgressBar>

// A progress bar whose range may be empty (minimum = maximum, as after loading an empty input): it then
// shows an empty bar, where Qt's would switch to its moving "busy" indicator.
class TProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    using QProgressBar::QProgressBar;

  protected:
    void initStyleOption(QStyleOptionProgressBar* option) const override;
};
