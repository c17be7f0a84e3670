#include "spin_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent) : QLineEdit(parent) {
    const auto makeButton = [this](Qt::ArrowType arrow, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(kRepeatDelayMs);
        button->setAutoRepeatInterval(kRepeatIntervalMs);
        button->setCursor(Qt::ArrowCursor);
        connect(button, &QToolButton::pressed, this, &TSpinEdit::ArrowPressed);
        return button;
    };
    m_up = makeButton(Qt::UpArrow, "upButton");
    m_down = makeButton(Qt::DownArrow, "downButton");
    // A press steps at once; with auto-repeat, pressed() comes again at every repeat (and not at release).
    connect(m_up, &QToolButton::pressed, this, &TSpinEdit::stepUp);
    connect(m_down, &QToolButton::pressed, this, &TSpinEdit::stepDown);
    setTextMargins(0, 0, kButtonWidth, 0);
    PlaceButtons();
}

std::optional<int> TSpinEdit::ParseInteger(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c.unicode() - '0');
        if (magnitude > 1LL + std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool TSpinEdit::IsAcceptedChar(QChar c, const QString& separator) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return true;
    }
    if (c == QLatin1Char('+') || c == QLatin1Char('-') || QString(c) == separator) {
        return true;
    }
    return c.unicode() < 32 && c != QLatin1Char('\r');
}

int TSpinEdit::value() const {
    return ParseInteger(text()).value_or(m_min);
}

int TSpinEdit::Clamp(int value) const {
    if (m_max != m_min) {
        if (value < m_min) {
            return m_min;
        }
        if (value > m_max) {
            return m_max;
        }
    }
    return value;
}

void TSpinEdit::setValue(int value) {
    setText(QString::number(Clamp(value)));
}

void TSpinEdit::stepUp() {
    if (isReadOnly()) {
        Beep();
        return;
    }
    const long long next = static_cast<long long>(value()) + m_increment;
    setValue(static_cast<int>(std::min<long long>(next, std::numeric_limits<int>::max())));
}

void TSpinEdit::stepDown() {
    if (isReadOnly()) {
        Beep();
        return;
    }
    const long long next = static_cast<long long>(value()) - m_increment;
    setValue(static_cast<int>(std::max<long long>(next, std::numeric_limits<int>::min())));
}

void TSpinEdit::Beep() {
    QApplication::beep();
    emit beeped();
}

void TSpinEdit::ArrowPressed() {
    // A click on an arrow puts the focus into the field, as the toolkit's spin button does.
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            stepUp();
            event->accept();
            return;
        case Qt::Key_Down:
            stepDown();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Beep();
            event->accept();
            return;
        default:
            break;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString separator = QLocale().decimalPoint();
        for (const QChar c : typed) {
            if (!IsAcceptedChar(c, separator)) {
                Beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    // Leaving the field for another control corrects a number outside the limits; switching to another
    // window or opening the field's own menu is not leaving it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        const int current = value();
        if (Clamp(current) != current) {
            setValue(current);
        }
    }
    QLineEdit::focusOutEvent(event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void TSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        PlaceButtons();
    }
}

void TSpinEdit::PlaceButtons() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int inner = height() - 2 * frame;
    const int upHeight = (inner + 1) / 2;
    const int x = width() - frame - kButtonWidth;
    m_up->setGeometry(x, frame, kButtonWidth, upHeight);
    m_down->setGeometry(x, frame + upHeight, kButtonWidth, inner - upHeight);
}
