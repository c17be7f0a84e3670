#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QStyleOptionProgressBar;

// The toolkit's progress bar (TProgressBar): a minimum, a maximum and a position, drawn as a continuous
// bar without text. Setting the position outside the range brings it to the nearest end; an empty range
// (minimum = maximum, as after loading an empty input) shows an empty bar. Qt's QProgressBar repaints at
// once whenever the drawn bar changes, which a conversion that sets the position 2160 times in a few
// milliseconds would spend most of its time on: this one draws at most once per screen frame (16 ms),
// always showing the latest position.
class TProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

  public:
    static constexpr int kFrameMs = 16;

    explicit TProgressBar(QWidget* parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    void setMinimum(int minimum) { setRange(minimum, std::max(minimum, m_maximum)); }
    void setMaximum(int maximum) { setRange(std::min(m_minimum, maximum), maximum); }
    void setRange(int minimum, int maximum);

    // What the bar is drawn from.
    QStyleOptionProgressBar StyleOption() const;

  public slots:
    void setValue(int value);

  signals:
    void valueChanged(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void ScheduleRepaint();

    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    QElapsedTimer m_sinceRepaint;
    QTimer m_repaintTimer;
};
