#pragma once

// What the desktop program's tests share: a main that builds the program's own application object, fakes
// that answer the message boxes and file dialogs through the window's interfaces, and a helper that acts on
// a real modal window once it is up.
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FormMain.h"
#include "application.h"
#include "file_dialogs.h"
#include "message_boxes.h"

namespace varnolt::test {

// One box shown through the fake: its kind, its text and the pointer shape while it was up.
struct ShownBox {
    enum Kind { Error, Confirm, Plain } kind;
    QString text;
    std::optional<Qt::CursorShape> cursor;  // the application's override cursor, none when not set
};

class FakeMessageBoxes final : public ui::MessageBoxes {
  public:
    struct State {
        std::vector<ShownBox> shown;
        std::deque<ui::ConfirmAnswer> answers;  // answers to come; "&Yes" when none is left
        std::function<void(const ShownBox&)> onShow;
    };
    explicit FakeMessageBoxes(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void Error(QWidget*, const QString& text) override { Record(ShownBox::Error, text); }
    ui::ConfirmAnswer Confirm(QWidget*, const QString& text) override {
        Record(ShownBox::Confirm, text);
        if (m_state->answers.empty()) {
            return ui::ConfirmAnswer::Yes;
        }
        const ui::ConfirmAnswer answer = m_state->answers.front();
        m_state->answers.pop_front();
        return answer;
    }
    void Plain(QWidget*, const QString& text) override { Record(ShownBox::Plain, text); }

  private:
    void Record(ShownBox::Kind kind, const QString& text) {
        ShownBox box{kind, text, std::nullopt};
        if (const QCursor* cursor = QApplication::overrideCursor()) {
            box.cursor = cursor->shape();
        }
        m_state->shown.push_back(box);
        if (m_state->onShow) {
            m_state->onShow(box);
        }
    }
    std::shared_ptr<State> m_state;
};

class FakeFileDialogs final : public ui::FileDialogs {
  public:
    struct State {
        std::vector<ui::FileDialogRequest> requests;
        std::deque<std::optional<ui::FileDialogChoice>> answers;  // cancelled when none is left
    };
    explicit FakeFileDialogs(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::optional<ui::FileDialogChoice> Run(QWidget*, const ui::FileDialogRequest& request) override {
        m_state->requests.push_back(request);
        std::optional<ui::FileDialogChoice> answer;
        if (!m_state->answers.empty()) {
            answer.swap(m_state->answers.front());
            m_state->answers.pop_front();
        }
        return answer;
    }

  private:
    std::shared_ptr<State> m_state;
};

// A clock of the rounds of events that moves the whole spacing at every reading: every data line is a round,
// so that a test can act at a given line and see a click it queued there taken before the next.
inline ui::EventClock EveryLineClock() {
    return [now = std::make_shared<std::chrono::steady_clock::time_point>()] {
        return *now += ui::ConvertCommand::kEventSpacing;
    };
}

// A main window with fake boxes and dialogs, and the states the test reads and answers through.
struct Window {
    std::shared_ptr<FakeMessageBoxes::State> boxes = std::make_shared<FakeMessageBoxes::State>();
    std::shared_ptr<FakeFileDialogs::State> files = std::make_shared<FakeFileDialogs::State>();
    std::shared_ptr<QString> separator = std::make_shared<QString>(QStringLiteral("."));
    std::unique_ptr<TFormMain> form;

    explicit Window(ui::EventClock clock = EveryLineClock()) {
        TFormMain::Services services;
        services.boxes = std::make_unique<FakeMessageBoxes>(boxes);
        services.fileDialogs = std::make_unique<FakeFileDialogs>(files);
        services.decimalSeparator = [s = separator] { return *s; };
        services.eventClock = std::move(clock);
        form = std::make_unique<TFormMain>(std::move(services));
    }

    template <typename T>
    T* Get(const char* name) const {
        T* control = form->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }
};

// Calls `act` with the active modal window, polled every 10 ms from now on, until `act` returns true or
// `timeoutMs` has passed. Start it before the call that opens the modal window.
class ModalDriver : public QObject {
  public:
    explicit ModalDriver(std::function<bool(QWidget*)> act, int timeoutMs = 10000) : m_act(std::move(act)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, timeoutMs] {
            m_elapsed += 10;
            QWidget* modal = QApplication::activeModalWidget();
            if ((modal != nullptr && m_act(modal)) || m_elapsed > timeoutMs) {
                m_done = modal != nullptr || m_done;
                m_timer.stop();
            }
        });
        m_timer.start();
    }
    bool Done() const { return m_done; }

  private:
    std::function<bool(QWidget*)> m_act;
    QTimer m_timer;
    int m_elapsed = 0;
    bool m_done = false;
};

}  // namespace varnolt::test

// A test main that builds the program's own application object (so that its event dispatch, title and
// look are under test), with the desktop's native dialogs kept out and the application kept alive when a
// window closes.
#define VARNOLT_UI_TEST_MAIN(TestClass)                                \
    int main(int argc, char** argv) {                                  \
        TApplication app(argc, argv);                                  \
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true); \
        QApplication::setQuitOnLastWindowClosed(false);                \
        TestClass test;                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        return QTest::qExec(&test, argc, argv);                        \
    }
