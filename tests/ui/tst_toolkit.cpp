// The toolkit layer under the windows: the application title, the error report for an
// exception that escapes a handler, the spin edit's rules, accelerators that leave the focus alone, check
// boxes with the caption at the left, the progress bar's empty range and the three real message boxes.
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyleOptionProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "button.h"
#include "check_box.h"
#include "progress_bar.h"
#include "spin_edit.h"
#include "ui_test_support.h"

using varnolt::test::ModalDriver;

namespace {

// A small window holding what a test needs, shown and active.
struct Harness {
    // The window owns the three widgets below through Qt's parent link and deletes them in its
    // destructor. It has to stay the first member, because the initializers that follow pass its
    // address.
    QWidget window;
    TSpinEdit* spin = new TSpinEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    TButton* button = new TButton(QStringLiteral("&Go"), &window);

    // Showing and activating only asks the window system for the active state. A test that relies
    // on focus therefore calls qWaitForWindowActive on the window before it touches the widgets.
    Harness() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        layout->addWidget(button);
        // The limits go in before the value, because setValue clamps to them: with -180 to 180 in
        // force, 500 would be stored as 180.
        spin->setMinValue(-180);
        spin->setMaxValue(180);
        spin->setValue(180);
        spin->setFixedSize(50, 22);
        window.show();
        window.activateWindow();
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot named x_data fills a table
// first, and x then runs once for each of its rows. All tests share the one TApplication built by
// main, so whatever a test changes on it lasts until cleanup() puts it back.
class TestToolkit : public QObject {
    Q_OBJECT

  private slots:
    // Runs after each test function and each data row, also after a failed one. The report lambdas
    // capture locals of their test by reference, so they must be dropped here; an empty function
    // brings back the default box that defaultReportBox() expects. Without ClearTerminated, later
    // boxes would close before a driver could read them.
    void cleanup() {
        if (TApplication* app = TApplication::Instance()) {
            app->SetErrorReport({});
            app->ClearTerminated();
        }
        // Keeps processing events for up to five seconds, so a box that is still closing does not
        // reach the next test's driver.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // ---- the application object

    void title_data() {
        // The rows pin the rule step by step: drop the directory, with either kind of slash, cut
        // at the first dot, keep the first character and lower the rest. So C:\bin\CONVERT.EXE
        // becomes CONVERT.EXE, then CONVERT, then Convert.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("upper case with extension") << "C:\\bin\\CONVERT.EXE"
                                                   << "Convert";
        QTest::newRow("the program") << "/usr/bin/varnolt"
                                     << "varnolt";
        QTest::newRow("cut at the first dot") << "/opt/My.Prog.exe"
                                              << "My";
        // The first character is kept as it is, not raised: xYZ gives xyz, not Xyz.
        QTest::newRow("first character kept") << "xYZ"
                                              << "xyz";
        QTest::newRow("forward slashes") << "C:/Tools/Varnolt.exe"
                                         << "Varnolt";
    }
    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(varnolt::ui::ApplicationTitleFromPath(path), title);
    }

    void titleOfThisProgram() {
        // Ties the stored title to the path rule; the literal below then guards against both sides
        // being wrong in the same way. Renaming the test executable breaks that second check.
        QCOMPARE(TApplication::Instance()->Title(),
                 varnolt::ui::ApplicationTitleFromPath(QCoreApplication::applicationFilePath()));
        QCOMPARE(TApplication::Instance()->Title(), QStringLiteral("tst_toolkit"));
    }

    void reportText_data() {
        // A full stop is added only when the last character is a letter or a digit. Other endings,
        // a trailing blank included, leave the message unchanged.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << "Cannot open file"
                                << "Cannot open file.";
        QTest::newRow("digit") << "Error 5"
                               << "Error 5.";
        QTest::newRow("dot") << "Done."
                             << "Done.";
        QTest::newRow("exclamation") << "Failed!"
                                     << "Failed!";
        QTest::newRow("parenthesis") << "Failed (disk)"
                                     << "Failed (disk)";
        QTest::newRow("blank") << "Failed "
                               << "Failed ";
        // There is no last character to look at here, so the text has to come back empty and not
        // as a lone dot.
        QTest::newRow("empty") << ""
                               << "";
    }
    void reportText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(varnolt::ui::ErrorReportText(message), text);
    }

    // An exception that escapes a handler is reported with the title as caption; the rest of the handler
    // is abandoned and the program goes on.
    void escapingExceptionIsReported() {
#if defined(__SANITIZE_ADDRESS__)
        // Qt Widgets is built without exception cleanups, so an exception that leaves a click handler skips
        // the destructors of the event's points on its way to the application object: a few hundred bytes
        // that the leak check would count. The timer test below covers the report under the sanitizers.
        QSKIP("a click whose handler throws leaks Qt's event points under AddressSanitizer");
#endif
        QStringList reports;
        // Replaces the modal box with a recorder, so the click below returns without anyone having
        // to close a window. Caption and text are joined with a bar so that one comparison covers
        // both.
        TApplication::Instance()->SetErrorReport([&](const QString& caption, const QString& text) {
            reports << caption + QLatin1Char('|') + text;
        });
        QPushButton button(QStringLiteral("Throw"));
        int reachedEnd = 0;
        int clicks = 0;
        // Only the first click throws. The counter after the throw tells the two apart: it stays 0
        // after the first click and becomes 1 after the second, which shows that the handler still
        // works once an exception has passed through.
        connect(&button, &QPushButton::clicked, this, [&] {
            ++clicks;
            if (clicks == 1) {
                throw std::runtime_error("Cannot open file");
            }
            ++reachedEnd;
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(reports, QStringList{QStringLiteral("tst_toolkit|Cannot open file.")});
        QCOMPARE(reachedEnd, 0);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(reachedEnd, 1);
        // Still one entry, so the second, normal click added no report.
        QCOMPARE(reports.size(), 1);
        QVERIFY(!button.isDown());
    }

    void escapingExceptionFromATimerIsReported() {
        QStringList reports;
        TApplication::Instance()->SetErrorReport(
            [&](const QString&, const QString& text) { reports << text; });
        // The zero timer fires only when events are next processed, which is inside QTRY_COMPARE.
        // The exception thus starts in the event dispatch and not in the body of the test.
        QTimer::singleShot(0, this, [] { throw std::logic_error("Range check error"); });
        QTRY_COMPARE(reports, QStringList{QStringLiteral("Range check error.")});
    }

    // The default report: a box captioned with the title, with the stop icon and OK.
    void defaultReportBox() {
        QString caption;
        QString text;
        // Starts with a value other than the expected one, so the check fails if the driver never
        // saw a box.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        // The driver polls from a timer, and that timer keeps firing inside the box's own event
        // loop. Returning false means "not my window yet, try again"; returning true ends the
        // polling.
        ModalDriver driver([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                return false;
            }
            // Everything is copied while the box is up, since it may no longer exist after the key
            // press that closes it.
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            QTest::keyClick(box, Qt::Key_Escape);
            return true;
        });
        // Nothing happens until QTRY_VERIFY processes events. The throw then opens the box, whose
        // nested loop lets the driver read it and press Esc, and only after that does the outer
        // wait go on.
        QTimer::singleShot(0, this, [] { throw std::runtime_error("Disk full"); });
        QTRY_VERIFY(driver.Done());
        QCOMPARE(caption, QStringLiteral("tst_toolkit"));
        QCOMPARE(text, QStringLiteral("Disk full."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }

    // ---- the spin edit

    void valueReadsTheTextOrTheMinimum() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        // setText does not clamp, so value() can return a number outside the limits. Text that is
        // no number reads as the minimum, while setValue clamps before it writes the text.
        h.spin->setText(QStringLiteral("200"));
        QCOMPARE(h.spin->value(), 200);
        h.spin->setText(QStringLiteral("-"));
        QCOMPARE(h.spin->value(), -180);
        h.spin->setText(QString());
        QCOMPARE(h.spin->value(), -180);
        h.spin->setValue(500);
        QCOMPARE(h.spin->text(), QStringLiteral("180"));
        h.spin->setValue(-500);
        QCOMPARE(h.spin->text(), QStringLiteral("-180"));
    }

    void typing() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        QSignalSpy beeps(h.spin, &TSpinEdit::beeped);
        h.spin->setFocus(Qt::TabFocusReason);
        h.spin->clear();
        QTest::keyClicks(h.spin, QStringLiteral("-12"));
        QCOMPARE(h.spin->text(), QStringLiteral("-12"));
        QCOMPARE(beeps.count(), 0);
        // Three refused characters, the blank among them, give three beeps and leave the text
        // alone. Return and Enter beep as well, which brings the count to 5.
        QTest::keyClicks(h.spin, QStringLiteral("a x"));
        QCOMPARE(h.spin->text(), QStringLiteral("-12"));
        QCOMPARE(beeps.count(), 3);
        QTest::keyClick(h.spin, Qt::Key_Return);
        QCOMPARE(beeps.count(), 4);
        QTest::keyClick(h.spin, Qt::Key_Enter);
        QCOMPARE(beeps.count(), 5);
        // "+", the decimal separator and Backspace are taken.
        QTest::keyClicks(h.spin, QStringLiteral("+") + QLocale().decimalPoint());
        // The key filter judges single characters and not the whole text, so a string that is no
        // number can still be typed.
        QCOMPARE(h.spin->text(), QStringLiteral("-12+") + QLocale().decimalPoint());
        QTest::keyClick(h.spin, Qt::Key_Backspace);
        QTest::keyClick(h.spin, Qt::Key_Backspace);
        QCOMPARE(h.spin->text(), QStringLiteral("-12"));
        QCOMPARE(beeps.count(), 5);
        // Delete, whose text on X11 is DEL, takes the character after the cursor, without a beep.
        QTest::keyClick(h.spin, Qt::Key_Home);
        // The key text is given explicitly, so that the filter sees a control character together
        // with the Delete key. With the cursor at the start, the minus sign goes and -12 becomes
        // 12.
        QTest::sendKeyEvent(QTest::Click, h.spin, Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier);
        QCOMPARE(h.spin->text(), QStringLiteral("12"));
        QCOMPARE(beeps.count(), 5);
    }

    void pastedTextIsKept() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.spin->setFocus(Qt::TabFocusReason);
        QApplication::clipboard()->setText(QStringLiteral("12ab"));
        h.spin->clear();
        // Pasting goes around the key filter, so the letters get in. The text then reads as the
        // minimum, and leaving the field does not rewrite it, because only a whole number is
        // corrected.
        h.spin->paste();
        QCOMPARE(h.spin->text(), QStringLiteral("12ab"));
        QCOMPARE(h.spin->value(), -180);
        h.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(h.spin->text(), QStringLiteral("12ab"));
    }

    void correctionOnlyWhenTheFocusLeaves() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.spin->setFocus(Qt::TabFocusReason);
        // An out-of-range number may stand while the field has the focus; otherwise a half-typed
        // number could be changed under the user's hands. Losing the focus clamps it: 200 becomes
        // 180, and below, -500 becomes -180.
        h.spin->setText(QStringLiteral("200"));
        QCOMPARE(h.spin->text(), QStringLiteral("200"));
        h.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(h.spin->text(), QStringLiteral("180"));

        h.spin->setFocus(Qt::MouseFocusReason);
        h.spin->setText(QStringLiteral("-500"));
        h.other->setFocus(Qt::MouseFocusReason);
        QCOMPARE(h.spin->text(), QStringLiteral("-180"));

        // These are not whole numbers, so there is nothing to clamp and the text stays as typed,
        // even though value() would read "-" as -180.
        for (const QString& text : {QStringLiteral("-"), QString(), QStringLiteral("1.5")}) {
            h.spin->setFocus(Qt::TabFocusReason);
            h.spin->setText(text);
            h.other->setFocus(Qt::TabFocusReason);
            QCOMPARE(h.spin->text(), text);
        }
    }

    void arrowKeysStepWithinTheLimits() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.spin->setMinValue(-90);
        h.spin->setMaxValue(90);
        h.spin->setValue(90);
        h.spin->setFocus(Qt::TabFocusReason);
        QTest::keyClick(h.spin, Qt::Key_Up);
        QCOMPARE(h.spin->text(), QStringLiteral("90"));
        QTest::keyClick(h.spin, Qt::Key_Down);
        QCOMPARE(h.spin->text(), QStringLiteral("89"));
        // The step starts from value(): "-" reads as the minimum, -90, and one step up gives -89.
        h.spin->setText(QStringLiteral("-"));
        QTest::keyClick(h.spin, Qt::Key_Up);
        QCOMPARE(h.spin->text(), QStringLiteral("-89"));
        h.spin->setText(QStringLiteral("-90"));
        QTest::keyClick(h.spin, Qt::Key_Down);
        QCOMPARE(h.spin->text(), QStringLiteral("-90"));
        // The step is taken first and clamped afterwards: 200 - 1 = 199, which becomes 90 and not
        // 89.
        h.spin->setText(QStringLiteral("200"));
        QTest::keyClick(h.spin, Qt::Key_Down);
        QCOMPARE(h.spin->text(), QStringLiteral("90"));
    }

    void arrowButtonsStepAndRepeat() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.spin->setValue(0);
        QToolButton* up = h.spin->upButton();
        QCOMPARE(up->autoRepeatDelay(), 400);
        QCOMPARE(up->autoRepeatInterval(), 100);
        QCOMPARE(h.spin->downButton()->autoRepeatDelay(), 400);
        // An arrow button that took the focus would make the edit lose it, and so trigger the
        // correction in the middle of stepping.
        QCOMPARE(up->focusPolicy(), Qt::NoFocus);
        // QRect::right() is the last column inside the rectangle, so "less than the width" means
        // that the button lies within the edit.
        QVERIFY(up->geometry().right() < h.spin->width());
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(h.spin->value(), 1);
        QTest::mouseClick(h.spin->downButton(), Qt::LeftButton);
        QTest::mouseClick(h.spin->downButton(), Qt::LeftButton);
        QCOMPARE(h.spin->value(), -1);
        // Held: one step at once, the next only after 400 ms, then one every 100 ms.
        h.spin->setValue(0);
        QElapsedTimer held;
        // Started before the press, so the measured time is never shorter than the time the button
        // was held.
        held.start();
        QTest::mousePress(up, Qt::LeftButton);
        QCOMPARE(h.spin->value(), 1);
        QTest::qWait(100);
        if (held.elapsed() < TSpinEdit::kRepeatDelayMs - 50) {  // unless this machine stalled meanwhile
            QCOMPARE(h.spin->value(), 1);
        }
        // With the first step at the press, the second after 400 ms and the third after 500 ms, 3
        // is due at about half a second. The limit of 2000 ms leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(h.spin->value() >= 3, 2000);
        QTest::mouseRelease(up, Qt::LeftButton);
        const int released = h.spin->value();
        // Long enough for two more repeats at 100 ms each, so a timer still running after the
        // release would change the value.
        QTest::qWait(250);
        QCOMPARE(h.spin->value(), released);
        // The buttons stop at the limits.
        h.spin->setValue(180);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(h.spin->value(), 180);
    }

    void keyboardEntrySelectsTheWholeText() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        // The edit may already have the focus when the window becomes active, and setting it again
        // would then not count as an entry. Moving it away first makes the next line a real one.
        h.other->setFocus(Qt::TabFocusReason);
        h.spin->setFocus(Qt::TabFocusReason);
        QCOMPARE(h.spin->selectedText(), QStringLiteral("180"));
        h.other->setFocus(Qt::TabFocusReason);
        h.spin->setFocus(Qt::MouseFocusReason);
        QCOMPARE(h.spin->selectedText(), QString());
    }

    void disabledTakesNoInput() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.spin->setEnabled(false);
        // Disabling the edit must reach its child buttons too.
        QVERIFY(!h.spin->upButton()->isEnabled());
        QTest::mouseClick(h.spin->upButton(), Qt::LeftButton);
        QTest::keyClicks(h.spin, QStringLiteral("5"));
        QCOMPARE(h.spin->text(), QStringLiteral("180"));
    }

    // ---- buttons, check boxes, progress bar

    void acceleratorClicksWithoutMovingTheFocus() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        QSignalSpy clicks(h.button, &QPushButton::clicked);
        h.spin->setFocus(Qt::TabFocusReason);
        // An out-of-range number serves as a probe: if the accelerator moved the focus even
        // briefly, the text would turn into 180.
        h.spin->setText(QStringLiteral("200"));
        // Sent to the window and not to the button; the "&G" in the caption makes Alt+G its
        // shortcut.
        QTest::keyClick(&h.window, Qt::Key_G, Qt::AltModifier);
        QCOMPARE(clicks.count(), 1);
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.spin));
        QCOMPARE(h.spin->text(), QStringLiteral("200"));
        // A mouse click takes the focus, so the field corrects its number.
        QTest::mouseClick(h.button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(h.spin->text(), QStringLiteral("180"));
    }

    void checkBoxCaptionLeftOfTheBox() {
        QWidget window;
        TCheckBox box(QStringLiteral("Set bounds:"), &window);
        box.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
        box.setGeometry(20, 135, 81, 17);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect indicator = box.IndicatorRect();
        // The indicator ends flush with the right edge: the width is 81 and QRect::right() is
        // inclusive, so it must be 80.
        QCOMPARE(indicator.right(), box.width() - 1);
        QVERIFY(indicator.left() > box.fontMetrics().horizontalAdvance(box.text()));
        QSignalSpy toggles(&box, &QCheckBox::toggled);
        // Caption and indicator both toggle the box, so the second click undoes the first and the
        // signal count ends at 2.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 8));  // on the caption
        QVERIFY(box.isChecked());
        QTest::mouseClick(&box, Qt::LeftButton, {}, indicator.center());
        QVERIFY(!box.isChecked());
        QCOMPARE(toggles.count(), 2);
    }

    void progressBarEmptyRangeShowsAnEmptyBar() {
        TProgressBar bar;
        // A plain QProgressBar shows a busy indicator for the range 0 to 0. Here the style option
        // gets the range 0 to 1 with progress 0, which draws as an empty bar.
        bar.setRange(0, 0);
        QStyleOptionProgressBar option = bar.StyleOption();
        QCOMPARE(option.minimum, 0);
        QCOMPARE(option.maximum, 1);
        QCOMPARE(option.progress, 0);
        QVERIFY(!option.textVisible);
        bar.setRange(0, 2163);
        bar.setValue(2162);
        option = bar.StyleOption();
        QCOMPARE(option.maximum, 2163);
        QCOMPARE(option.progress, 2162);
    }

    void progressBarKeepsItsPositionWithinTheRange() {
        TProgressBar bar;
        QCOMPARE(bar.maximum(), 100);
        // A plain QProgressBar ignores a value outside its range; this one takes the nearest
        // limit. Lowering the maximum below the position pulls it along too, from 80 to 50.
        bar.setValue(150);
        QCOMPARE(bar.value(), 100);
        bar.setValue(-5);
        QCOMPARE(bar.value(), 0);
        bar.setValue(80);
        bar.setMaximum(50);
        QCOMPARE(bar.value(), 50);
    }

    // Positions set faster than the screen shows them are drawn at most once per frame, the last one last.
    void progressBarDrawsAtMostOncePerFrame() {
        // Records the value at the moment of each paint, then leaves the drawing to the base
        // class.
        struct CountingBar : TProgressBar {
            int paints = 0;
            int lastPainted = -1;
            void paintEvent(QPaintEvent* e) override {
                ++paints;
                lastPainted = value();
                TProgressBar::paintEvent(e);
            }
        } bar;
        bar.setRange(0, 2163);
        bar.resize(376, 17);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Lets the paints caused by showing the window finish before the counter is set to zero.
        QTest::qWait(50);
        bar.paints = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 3; i <= 2162; ++i) {
            bar.setValue(i);
            // Delivers the pending update after each of the 2160 steps. Without this call Qt would
            // merge the updates and the count would say nothing about the bar's own limit.
            QCoreApplication::sendPostedEvents();
        }
        const qint64 elapsed = clock.elapsed();
        // One paint per elapsed frame, plus two for the first paint and for rounding: if the loop
        // takes ten frames, 12 paints still pass.
        QVERIFY2(bar.paints <= 2 + elapsed / TProgressBar::kFrameMs, qPrintable(QString::number(bar.paints)));
        // The last position may still be waiting for its frame when the loop ends, so this waits
        // for it to be drawn.
        QTRY_COMPARE(bar.lastPainted, 2162);
    }

    // ---- the three message boxes, shown for real

    void errorBox() {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool modal = false;
        // Error() blocks until its box is closed, so the driver has to be running before the call.
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr) {
                return false;
            }
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            modal = box->windowModality() == Qt::ApplicationModal;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            QTest::keyClick(box, Qt::Key_Escape);  // Esc presses OK
            return true;
        });
        varnolt::ui::QtMessageBoxes boxes;
        boxes.Error(nullptr, QStringLiteral("X Min must be less than X Max!"));
        QVERIFY(driver.Done());
        QCOMPARE(caption, QStringLiteral("Error"));
        QCOMPARE(text, QStringLiteral("X Min must be less than X Max!"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(modal);
    }

    void confirmBox_data() {
        // Both columns are plain integers, which QFETCH can read without registering the enum
        // types. Key 0 stands for no key: the box is closed through close().
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter presses Yes") << int(Qt::Key_Return) << int(varnolt::ui::ConfirmAnswer::Yes);
        QTest::newRow("Esc answers No") << int(Qt::Key_Escape) << int(varnolt::ui::ConfirmAnswer::No);
        QTest::newRow("N answers No") << int(Qt::Key_N) << int(varnolt::ui::ConfirmAnswer::No);
        QTest::newRow("close box") << 0 << int(varnolt::ui::ConfirmAnswer::No);
    }
    void confirmBox() {
        QFETCH(int, key);
        QFETCH(int, answer);
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr) {
                return false;
            }
            if (key == Qt::Key_N && QApplication::activeWindow() != box) {
                // An accelerator reaches only the active window: wait until the box is.
                box->activateWindow();
                return false;
            }
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons.clear();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (key == 0) {
                box->close();
            } else {
                // Only N needs Alt, as the accelerator of "&No"; Return and Esc are sent bare.
                QTest::keyClick(box, Qt::Key(key), key == Qt::Key_N ? Qt::AltModifier : Qt::NoModifier);
            }
            return true;
        });
        varnolt::ui::QtMessageBoxes boxes;
        const auto result = boxes.Confirm(nullptr, QStringLiteral("ga.txt exists - replace file?"));
        QVERIFY(driver.Done());
        QCOMPARE(int(result), answer);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(text, QStringLiteral("ga.txt exists - replace file?"));
        QCOMPARE(icon, QMessageBox::Question);
        // The order of the buttons depends on the platform's style, so they are sorted before the
        // comparison.
        buttons.sort();
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(buttons, (QStringList{QStringLiteral("&No"), QStringLiteral("&Yes")}));
        QCOMPARE(defaultButton, QStringLiteral("&Yes"));
    }

    void plainBox() {
        QString caption, text;
        // Warning here, because NoIcon is the expected result and would pass even if no box had
        // been seen.
        QMessageBox::Icon icon = QMessageBox::Warning;
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr) {
                return false;
            }
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
            return true;
        });
        varnolt::ui::QtMessageBoxes boxes;
        boxes.Plain(nullptr, QStringLiteral("Conversion successful!"));
        QVERIFY(driver.Done());
        QCOMPARE(caption, TApplication::Instance()->Title());
        QCOMPARE(text, QStringLiteral("Conversion successful!"));
        QCOMPARE(icon, QMessageBox::NoIcon);
    }

    // Once the application is ending, a box opens and closes at once, without a person.
    void boxesCloseAtOnceWhenTerminated() {
        // No driver is started, so a box that waited for an answer would block the test. Confirm
        // must give Closed, which callers can tell apart from a No; cleanup() clears the flag
        // afterwards.
        TApplication::Instance()->Terminate();
        varnolt::ui::QtMessageBoxes boxes;
        boxes.Plain(nullptr, QStringLiteral("Conversion successful!"));
        boxes.Error(nullptr, QStringLiteral("Unable to process EPA file: x"));
        QCOMPARE(int(boxes.Confirm(nullptr, QStringLiteral("x exists - replace file?"))),
                 int(varnolt::ui::ConfirmAnswer::Closed));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

// The main from this macro builds the TApplication before the test object, so Instance() is
// available in the slots. The moc file is included below because the Q_OBJECT class is declared in
// a source file.
VARNOLT_UI_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
