/*
 * Paints a check box with its indicator at the right edge and its caption in the space that
 * remains to the left. IndicatorRect gives the box's place, from which paintEvent derives the
 * label and focus rectangles, and hitButton makes the whole control clickable.
 */
#include "check_box.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

QRect TCheckBox::IndicatorRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    return QRect(width() - w, (height() - h) / 2, w, h);
}

void TCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton box = option;
    box.rect = IndicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QStyleOptionButton label = option;
    // With a width of 100, an indicator of 13 and a spacing of 6, the caption gets 100 - 13 - 6 =
    // 81 pixels; a very narrow control gives 0, not a negative width.
    label.rect = QRect(0, 0, std::max(0, box.rect.left() - spacing), height());
    painter.drawControl(QStyle::CE_CheckBoxLabel, label);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        const int textWidth = fontMetrics().horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
        focus.rect = QRect(0, 0, std::min(label.rect.width(), textWidth + 2), height()).adjusted(0, 1, 0, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool TCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
