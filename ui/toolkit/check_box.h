#pragma once

#include <QCheckBox>

// A check box with its caption at the left edge and the box at the right edge of the control, as the
// toolkit draws a check box whose caption stands left of the box. Qt's right-to-left mirror
// would move the caption's closing ":" to its start.
class TCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    using QCheckBox::QCheckBox;

    // The box's place within the control.
    QRect IndicatorRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
