#pragma once

#include <QApplication>
#include <QCursor>

namespace varnolt::ui {

// While a modal box is up the pointer shows the normal arrow, also when the application has set the busy
// cursor; the cursor that was set comes back when the box closes.
class ArrowCursorWhileModal {
  public:
    ArrowCursorWhileModal() : m_active(QApplication::overrideCursor() != nullptr) {
        if (m_active) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    ~ArrowCursorWhileModal() {
        if (m_active) {
            QApplication::restoreOverrideCursor();
        }
    }
    ArrowCursorWhileModal(const ArrowCursorWhileModal&) = delete;
    ArrowCursorWhileModal& operator=(const ArrowCursorWhileModal&) = delete;

  private:
    bool m_active;
};

}  // namespace varnolt::ui
