#pragma once

#include <QLineEdit>

#include <optional>

class QToolButton;

// The integer spin edit of the bounds fields, which Qt's QSpinBox does not match: an edit
// box whose text is kept as typed or pasted, read as the integer in it even outside the limits (text that
// is no integer reads as the minimum), with two arrow buttons and the Up and Down keys stepping by 1 within
// the limits, and the correction to the nearest limit made only when the focus leaves it.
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

    int minValue() const { return m_min; }
    void setMinValue(int value) { m_min = value; }
    int maxValue() const { return m_max; }
    void setMaxValue(int value) { m_max = value; }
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

    // The decimal integer in `text` (optional sign, digits, nothing else, within 32 bits).
    static std::optional<int> ParseInteger(const QString& text);
    // Whether typing `c` is accepted: digits, "+", "-", the decimal separator `separator`, and control
    // characters other than Enter (CR).
    static bool IsAcceptedChar(QChar c, const QString& separator);

  signals:
    // A refused key: the field beeps.
    void beeped();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int Clamp(int value) const;
    void Beep();
    void PlaceButtons();
    void ArrowPressed();

    int m_min = 0;
    int m_max = 0;
    int m_increment = 1;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};
