#pragma once

#include <QLineEdit>

#include "bound_field.h"

class QToolButton;

// The integer spin edit of the bounds fields, which Qt's QSpinBox does not match: an edit box with two
// arrow buttons over the rules of the bound fields (bound_field.h): its text is kept as typed or pasted and
// read as the integer in it even outside the limits (text that is no integer reads as the minimum), the
// arrow buttons and the Up and Down keys step within the limits, and the correction to the nearest limit is
// made only when the focus leaves it.
class TSpinEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(int increment READ increment WRITE setIncrement)

  public:
    // Holding an arrow button repeats the step after this delay, then at this interval.
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatIntervalMs = 100;
    // Width of the arrow buttons at the right end of the field.
    static constexpr int kButtonWidth = 15;

    explicit TSpinEdit(QWidget* parent = nullptr);

    int minValue() const { return m_limits.minimum; }
    void setMinValue(int value) { m_limits.minimum = value; }
    int maxValue() const { return m_limits.maximum; }
    void setMaxValue(int value) { m_limits.maximum = value; }
    int increment() const { return m_increment; }
    void setIncrement(int value) { m_increment = value; }

    // The integer in the text, unchanged even outside the limits; the minimum for any other text.
    int value() const;
    // Shows `value`, brought within the limits (when they differ).
    void setValue(int value);

    // One step up or down from value(), within the limits.
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

  signals:
    // A refused key: the field beeps.
    void beeped();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Beep();
    void PlaceButtons();
    void ArrowPressed();

    varnolt::ui::FieldLimits m_limits;
    int m_increment = 1;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};
