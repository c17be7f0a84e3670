/*
 * Implements an integer edit field with two arrow buttons placed inside a QLineEdit. The text is
 * the only store of the number: value() parses it through m_limits, and steps and corrections
 * write it back with setValue. Key presses are filtered before QLineEdit sees them, and the limits
 * are enforced on stepping and on leaving the field, not while typing. The buttons are placed anew
 * when the size or the style changes.
 */
#include "spin_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

#include <cstddef>
#include <optional>
#include <string_view>

TSpinEdit::TSpinEdit(QWidget* parent) : QLineEdit(parent) {
    const auto makeButton = [this](Qt::ArrowType arrow, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        // The buttons never take the focus themselves; otherwise a press would move it out of the
        // field and trigger the correction in focusOutEvent.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(kRepeatDelayMs);
        button->setAutoRepeatInterval(kRepeatIntervalMs);
        button->setCursor(Qt::ArrowCursor);
        // Connected before the step slots below, and slots run in the order of connection, so the
        // field has the focus before its number changes.
        connect(button, &QToolButton::pressed, this, &TSpinEdit::ArrowPressed);
        return button;
    };
    m_up = makeButton(Qt::UpArrow, "upButton");
    m_down = makeButton(Qt::DownArrow, "downButton");
    // A press steps at once; with auto-repeat, pressed() comes again at every repeat (and not at release).
    connect(m_up, &QToolButton::pressed, this, &TSpinEdit::stepUp);
    connect(m_down, &QToolButton::pressed, this, &TSpinEdit::stepDown);
    // Keeps the text from running under the buttons.
    setTextMargins(0, 0, kButtonWidth, 0);
    PlaceButtons();
}

namespace {

// The view borrows the string's buffer; a temporary such as text() lives only to the end of the
// full expression, so the result must not be stored.
std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

int TSpinEdit::value() const {
    return m_limits.ValueOf(Utf16(text()));
}

void TSpinEdit::setValue(int value) {
    setText(QString::number(m_limits.Clamp(value)));
}

void TSpinEdit::stepUp() {
    if (isReadOnly()) {
        Beep();
        return;
    }
    setValue(m_limits.Stepped(Utf16(text()), m_increment));
}

void TSpinEdit::stepDown() {
    if (isReadOnly()) {
        Beep();
        return;
    }
    setValue(m_limits.Stepped(Utf16(text()), -m_increment));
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
            // Accepting the key keeps it from the parent, where Enter could press a dialog's
            // default button.
            Beep();
            event->accept();
            return;
        default:
            break;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Read at each key, so a changed default locale takes effect at once.
        const QString separator = QLocale().decimalPoint();
        // One refused character refuses the whole key event, so no part of its text is inserted.
        for (const QChar c : typed) {
            if (!varnolt::ui::IsAcceptedFieldChar(c.unicode(), Utf16(separator))) {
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
        // Corrected before the base class handles the event, so whatever reacts to the end of
        // editing reads the number within the limits.
        if (const std::optional<int> corrected = m_limits.OnLeaving(Utf16(text()))) {
            setValue(*corrected);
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
    // The upper button gets the odd pixel: an inner height of 21 splits into 11 and 10.
    const int upHeight = (inner + 1) / 2;
    const int x = width() - frame - kButtonWidth;
    m_up->setGeometry(x, frame, kButtonWidth, upHeight);
    m_down->setGeometry(x, frame + upHeight, kButtonWidth, inner - upHeight);
}
