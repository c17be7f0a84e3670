/*
 * Keeps a clamped position within a range and draws it through the style, limiting how often it
 * repaints. Changes of range or value go to ScheduleRepaint, which updates at once or leaves it to
 * a single-shot timer; painting reads the members, so skipped steps cost nothing.
 */
#include "progress_bar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

TProgressBar::TProgressBar(QWidget* parent) : QWidget(parent) {
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        m_sinceRepaint.restart();
        update();
    });
}

void TProgressBar::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    const int clamped = std::clamp(m_value, m_minimum, m_maximum);
    if (clamped != m_value) {
        m_value = clamped;
        emit valueChanged(m_value);
    }
    ScheduleRepaint();
}

void TProgressBar::setValue(int value) {
    value = std::clamp(value, m_minimum, m_maximum);
    if (value == m_value) {
        return;
    }
    m_value = value;
    emit valueChanged(m_value);
    ScheduleRepaint();
}

void TProgressBar::ScheduleRepaint() {
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= kFrameMs) {
        m_sinceRepaint.restart();
        update();
    } else if (!m_repaintTimer.isActive()) {
        // If 5 ms have passed since the last repaint, the timer runs for the other 11; later
        // changes meanwhile find it active and add no repaint.
        m_repaintTimer.start(static_cast<int>(kFrameMs - m_sinceRepaint.elapsed()));
    }
}

QStyleOptionProgressBar TProgressBar::StyleOption() const {
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = m_minimum;
    option.maximum = m_maximum;
    option.progress = m_value;
    if (m_minimum == m_maximum) {
        // Qt styles draw a range of 0 to 0 as a busy indicator; 0 to 1 with progress 0 gives an
        // empty bar.
        option.maximum = m_minimum + 1;
    }
    option.textVisible = false;
    option.textAlignment = Qt::AlignCenter;
    option.state |= QStyle::State_Horizontal;
    return option;
}

void TProgressBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QStyleOptionProgressBar option = StyleOption();
    painter.drawControl(QStyle::CE_ProgressBar, option);
}
