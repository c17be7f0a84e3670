#include "button.h"

#include <QShortcutEvent>

bool TButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        if (isEnabled()) {
            click();
        }
        return true;
    }
    return QPushButton::event(event);
}
