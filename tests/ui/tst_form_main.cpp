// The main window and the about box: every control in its initial state, the focus order, file
// selection, the filter options and the about box, with the modal boxes answered through the window's
// interfaces (and, for the wiring, one real file dialog and the real about box).
#include <QCheckBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

#include "FrmAbout.h"
#include "paths.h"
#include "progress_bar.h"
#include "spin_edit.h"
#include "ui_test_support.h"
#include "varnolt_version.h"

using varnolt::test::ModalDriver;
using varnolt::test::Window;
using varnolt::ui::FileDialogChoice;
using varnolt::ui::FileDialogKind;

namespace {

// The three entries of the Win32 window's list too: the ep* files, the grid files, all files.
const QString kOpenFilter =
    QStringLiteral(
        "ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt)|*.epa; *.epe; *.epr; *.ept; *.txt|") +
    QStringLiteral("grid files (%1)|%1|all files (*.*)|*.*")
        .arg(QString::fromStdString(varnolt::ui::RecognisedGridPatterns()));
// Same layout as kOpenFilter: caption and pattern list alternate with '|' between them. A single
// pair here, so QtNameFilters yields a single entry from it, as qtFilterLists checks.
const QString kSaveFilter = QStringLiteral("text files (*.txt)|*.txt");

// Gives the caption or content that initialState compares with its text column. The casts go by
// base class, so check boxes and push buttons both take the QAbstractButton branch. A widget that
// matches no branch, such as the panel or the group box, gives a null string, which compares equal
// to the "" in its row. The group box title is therefore checked separately, in
// initialStateDetails.
QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    return QString();
}

// Types a full path into a file dialog's name field, as a person would (selectFile leaves a field that has
// the focus alone).
void TypeFileName(QFileDialog* dialog, const QString& path) {
    // The name field is looked up by the object name it has inside Qt's own file dialog widget. A
    // native platform dialog has no such child.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failed QVERIFY leaves only this helper, not the test that called it. The callers therefore
    // compare selectedFiles() with the wanted path before they accept the dialog.
    QVERIFY(field != nullptr);
    field->setText(path);
}

// The controls that are enabled and disabled together with CheckBoxBounds. GroupBox1 itself is not
// among them: it stays enabled while its children are off.
QStringList BoundControls() {
    return {"EditNorth",  "EditSouth", "EditEast",  "Editwest",      "LabelNorth",
            "LabelSouth", "LabelEast", "LabelWest", "BtnBoundsReset"};
}

}  // namespace

// Drives TFormMain through its widgets, as a user would, and compares the results on the widgets
// and on the form's getters. Each test function, and each data row, gets a new Window from init()
// and loses it in cleanup(), so no test sees another's clicks or text. File dialogs and message
// boxes are normally answered by recording fakes: a test queues answers first, clicks, then reads
// the recorded requests. Tests that open a real modal dialog set up a ModalDriver before the
// click, because the click does not return until the dialog has closed.
class TestFormMain : public QObject {
    Q_OBJECT

  private:
    // Owns the form and gives access to the fakes. It is set only between init() and cleanup();
    // Form() and Get() dereference it without a check, so they must not be called outside a
    // running test.
    std::unique_ptr<Window> m_window;

    TFormMain* Form() const { return m_window->form.get(); }
    // Looks a control up by object name, so the spelling has to match exactly: "Editwest" has a
    // small w, unlike "EditEast".
    template <typename T>
    T* Get(const char* name) const {
        return m_window->Get<T>(name);
    }
    // Records the focused widget before each Tab, so the first entry is the starting control and n
    // steps show n - 1 moves. The last Tab is pressed too, but where it leads is not recorded. The
    // window must be active and a control focused, since each key goes to the current focus
    // widget.
    QList<QWidget*> TabWalk(int steps) {
        QList<QWidget*> order;
        for (int i = 0; i < steps; ++i) {
            order << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return order;
    }

  private slots:
    // Qt Test calls this before every test function and every data row. Waiting for the window to
    // be exposed matters because isVisible() on a child is true only when its window is shown.
    // Exposed does not mean active: tests that depend on focus activate the window themselves.
    void init() {
        m_window = std::make_unique<Window>();
        Form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
    }
    void cleanup() {
        // The form goes first, so that the loop below does not find the test's own main window
        // still visible.
        m_window.reset();
        // No window or dialog is left open by a test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The list of top-level widgets holds hidden ones too, so visibility is tested and not
            // mere existence.
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " left open"));
        }
    }

    // ---- the window and its controls

    void windowProperties() {
        QCOMPARE(Form()->windowTitle(), QStringLiteral("Varnolt data converter"));
        QCOMPARE(Form()->size(), QSize(413, 383));
        // The flags are a bit set that also carries the window type, so single bits are tested
        // instead of comparing the whole value.
        const Qt::WindowFlags flags = Form()->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!Form()->windowIcon().isNull());
        // value(0) gives an invalid size when the icon has no sizes, so the comparison fails
        // cleanly where an index would run out of range.
        QCOMPARE(Form()->windowIcon().availableSizes().value(0), QSize(32, 32));
        // The window's font names "MS Sans Serif", at 8 points.
        QCOMPARE(Form()->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(Form()->font().pointSize(), 8);
        // The two file dialogs belong to the window (initialState checks the other 27 components and the map
        // button).
        QCOMPARE(Form()->findChild<QObject*>("OpenDialogEPAFile")->parent(), Form());
        QCOMPARE(Form()->findChild<QObject*>("SaveDialogTextFile")->parent(), Form());
    }

    // Qt Test pairs this with initialState() by the _data suffix. Geometry is relative to the
    // parent named in the row, so controls inside GroupBox1 have small coordinates of their own.
    void initialState_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");

        // The name is both the row's tag in the test log and the object name to look up. enabled
        // and visible default to true, so only the rows that differ spell them out.
        const auto row = [](const char* name, const char* kind, const char* parent, QRect g, const char* text,
                            const char* hint, bool enabled = true, bool visible = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(parent) << g << QString::fromLatin1(text)
                                << QString::fromLatin1(hint) << enabled << visible;
        };
        row("Panel1", "QFrame", "TFormMain", {0, 0, 411, 31}, "", "");
        row("LabelSelectFile", "QLabel", "Panel1", {15, 10, 224, 13},
            "Select a TOMS file and click Convert...", "");
        // Hidden at the start because it shares the panel's space with LabelSelectFile: this one
        // spans x 40 to 207 and y 5 to 18, the other x 15 to 239 and y 10 to 23. The leading true
        // is there only to reach the visible argument.
        row("LabelConverting", "QLabel", "Panel1", {40, 5, 167, 13}, "Converting file, please wait...", "",
            true, false);
        row("Label1", "QLabel", "TFormMain", {19, 39, 43, 13}, "Input file:", "");
        row("EditInputFile", "QLineEdit", "TFormMain", {18, 55, 293, 21}, "", "");
        row("ButtonInputFile", "TButton", "TFormMain", {323, 53, 75, 25}, "&Select...",
            "Select an input file");
        row("Label4", "QLabel", "TFormMain", {19, 84, 51, 13}, "Output file:", "");
        row("EditOutputFile", "QLineEdit", "TFormMain", {19, 100, 292, 21}, "", "");
        row("ButtonOutputFile", "TButton", "TFormMain", {323, 98, 75, 25}, "S&elect...",
            "Select an output file");
        row("CheckBoxBounds", "TCheckBox", "TFormMain", {20, 135, 81, 17},
            "Set bounds:", "Set bounds of area");
        row("CheckBoxIgnore999", "TCheckBox", "TFormMain", {135, 135, 121, 17},
            "Ignore '999' values:", "'999' values will not be converted");
        row("ButtonConvert", "TButton", "TFormMain", {323, 142, 75, 25}, "&Convert", "Convert file");
        // The box is expected to be enabled although the controls in it are not; each of them is
        // disabled on its own, which is why the rows below end in false.
        row("GroupBox1", "QGroupBox", "TFormMain", {20, 155, 241, 126}, "", "");
        // The +-90 (latitude) fields carry Y, the +-180 (longitude) fields X.
        row("LabelEast", "QLabel", "GroupBox1", {15, 20, 33, 13}, "Y Max:", "", false);
        row("EditNorth", "TSpinEdit", "GroupBox1", {55, 15, 50, 22}, "90", "Max Y (between -90 and 90)",
            false);
        // The label names do not follow the fields they stand beside. LabelNorth at x 135 captions
        // EditEast at x 175, LabelEast captions EditNorth, LabelWest captions EditSouth and
        // LabelSouth captions Editwest. Go by position and caption when changing either.
        row("LabelNorth", "QLabel", "GroupBox1", {135, 20, 33, 13}, "X Max:", "", false);
        row("EditEast", "TSpinEdit", "GroupBox1", {175, 15, 50, 22}, "180", "Max X (between -180 and 180)",
            false);
        row("LabelWest", "QLabel", "GroupBox1", {20, 55, 30, 13}, "Y Min:", "", false);
        row("EditSouth", "TSpinEdit", "GroupBox1", {55, 50, 50, 22}, "-90", "Min Y (between -90 and 90)",
            false);
        row("LabelSouth", "QLabel", "GroupBox1", {138, 55, 30, 13}, "X Min:", "", false);
        row("Editwest", "TSpinEdit", "GroupBox1", {175, 50, 50, 22}, "-180", "Min X (between -180 and 180)",
            false);
        row("BtnBoundsReset", "TButton", "GroupBox1", {150, 90, 75, 25}, "Reset", "Reset values", false);
        row("ButtonAbout", "TButton", "TFormMain", {323, 218, 75, 25}, "&About...", "About Varnolt");
        row("ButtonExit", "TButton", "TFormMain", {323, 259, 75, 25}, "E&xit", "Exit program");
        // In the free place between "&Convert" and "&About...".
        row("ButtonMap", "TButton", "TFormMain", {323, 180, 75, 25}, "&Map...",
            "Show the input file on a map");
        row("Label5", "QLabel", "TFormMain", {20, 302, 44, 13}, "Progress:", "");
        row("ProgressBarConvert", "TProgressBar", "TFormMain", {20, 319, 376, 17}, "", "Conversion progress");
        // The version is joined in at compile time from varnolt_version.h, so a new version number
        // needs no change to this row.
        row("Label2", "QLabel", "TFormMain", {240, 352, 166, 13},
            "Version " VARNOLT_VERSION " - Varnolt Converter", "");
    }

    void initialState() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);

        // findChild searches the whole tree, so a control is found wherever it is nested. That is
        // why the direct parent is compared separately below.
        QWidget* control = Form()->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // className() names the most derived class that has its own Q_OBJECT macro. A row with
        // "TButton" therefore requires a class of that name with meta-object data, and a plain
        // QPushButton would fail.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(TextOf(control), text);
        QCOMPARE(control->toolTip(), hint);
        // -1 is Qt's default, where the display time depends on the text length. Controls with a
        // hint must set 2500 milliseconds, and those without must leave the default alone.
        QCOMPARE(control->toolTipDuration(), hint.isEmpty() ? -1 : 2500);
        QCOMPARE(control->isEnabled(), enabled);
        QCOMPARE(control->isVisible(), visible);
    }

    void initialStateDetails() {
        // The form's getters and the check boxes are tested side by side, so that the two cannot
        // disagree at the start.
        QVERIFY(!Form()->BoundsEnabled());
        QVERIFY(!Form()->Ignore999());
        QVERIFY(!Get<QCheckBox>("CheckBoxBounds")->isChecked());
        QVERIFY(!Get<QCheckBox>("CheckBoxIgnore999")->isChecked());
        auto* bar = Get<TProgressBar>("ProgressBarConvert");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        // Each start value lies on one end of its range: the two maximum fields at the upper
        // limit, the two minimum fields at the lower. Together they cover the full -90 to 90 by
        // -180 to 180 area.
        const struct {
            const char* name;
            int min, max, value;
        } spins[] = {{"EditNorth", -90, 90, 90},
                     {"EditSouth", -90, 90, -90},
                     {"EditEast", -180, 180, 180},
                     {"Editwest", -180, 180, -180}};
        for (const auto& s : spins) {
            auto* spin = Get<TSpinEdit>(s.name);
            QCOMPARE(spin->minValue(), s.min);
            QCOMPARE(spin->maxValue(), s.max);
            QCOMPARE(spin->value(), s.value);
        }
        // Bold labels on the white panel; the panel and the group box show no caption.
        QVERIFY(Get<QLabel>("LabelSelectFile")->font().bold());
        QVERIFY(Get<QLabel>("LabelConverting")->font().bold());
        QVERIFY(!Get<QLabel>("Label1")->font().bold());
        // The palette colour alone is not enough: a child widget fills its background with it only
        // when autoFillBackground is on, so both are checked.
        QCOMPARE(Get<QFrame>("Panel1")->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(Get<QFrame>("Panel1")->autoFillBackground());
        QVERIFY(Get<QGroupBox>("GroupBox1")->title().isEmpty());
        // No button is the window's default button.
        for (QPushButton* button : Form()->findChildren<QPushButton*>()) {
            QVERIFY(!button->isDefault());
        }
    }

    // Qt derives these shortcuts from the ampersand in the caption: "&Select..." gives Alt+S and
    // "S&elect..." gives Alt+E. The letters must stay distinct, because Qt does not click a button
    // for a shortcut that two of them share. A changed caption can therefore break this test.
    void accelerators() {
        QCOMPARE(Get<QPushButton>("ButtonInputFile")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
        QCOMPARE(Get<QPushButton>("ButtonOutputFile")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
        QCOMPARE(Get<QPushButton>("ButtonConvert")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
        QCOMPARE(Get<QPushButton>("ButtonAbout")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
        QCOMPARE(Get<QPushButton>("ButtonExit")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
        QCOMPARE(Get<QPushButton>("ButtonMap")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_M));
    }

    void layoutIsFixedOnResize() {
        // The positions are taken before the resize and must hold both above and below the initial
        // 413 by 383, so no layout or anchoring may move the controls.
        const QRect convert = Get<QWidget>("ButtonConvert")->geometry();
        const QRect bar = Get<QWidget>("ProgressBarConvert")->geometry();
        Form()->resize(700, 600);
        // Lets pending resize and layout events run; without this, a control that moves late would
        // go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(Get<QWidget>("ButtonConvert")->geometry(), convert);
        QCOMPARE(Get<QWidget>("ProgressBarConvert")->geometry(), bar);
        Form()->resize(200, 150);
        QCoreApplication::processEvents();
        QCOMPARE(Get<QWidget>("ButtonConvert")->geometry(), convert);
    }

    void hintsAndTooltips() {
        // Qt asks the application's style for this delay, not the single widget, so it is read
        // from there.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        // Only the controls with a hint show one; labels, edit boxes, the panel and the group box have none.
        for (const char* name :
             {"Label1", "EditInputFile", "EditOutputFile", "Panel1", "GroupBox1", "LabelEast"}) {
            QVERIFY2(Get<QWidget>(name)->toolTip().isEmpty(), name);
        }
        // A widget without a tool tip passes the event on to its parent. A hint on the window
        // would thus appear over the labels and edit boxes that should show none.
        QVERIFY(Form()->toolTip().isEmpty());
    }

    void focusOrder() {
        // Tab only moves the focus, and focusWidget() only gives a widget, when the window is
        // active; being exposed is not enough.
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
        QCOMPARE(QApplication::focusWidget(), Get<QWidget>("EditInputFile"));
        // "&Map..." comes last, after the seed's order.
        const QStringList expected = {"EditInputFile",    "ButtonInputFile", "EditOutputFile",
                                      "ButtonOutputFile", "CheckBoxBounds",  "CheckBoxIgnore999",
                                      "ButtonConvert",    "ButtonAbout",     "ButtonExit",
                                      "ButtonMap",        "EditInputFile"};
        QStringList order;
        // Eleven steps for ten controls: the repeated EditInputFile at the end proves that the
        // order wraps. The bounds controls are skipped here because they are disabled.
        for (QWidget* w : TabWalk(expected.size())) {
            order << (w ? w->objectName() : QStringLiteral("(none)"));
        }
        QCOMPARE(order, expected);

        // With "Set bounds:" ticked the group box's controls join, in their own order.
        Get<QCheckBox>("CheckBoxBounds")->setChecked(true);
        // The first walk pressed Tab eleven times, which leaves the focus on ButtonInputFile, so
        // the second walk has to be put back to the start.
        Get<QWidget>("EditInputFile")->setFocus(Qt::TabFocusReason);
        const QStringList withBounds = {
            "EditInputFile",     "ButtonInputFile", "EditOutputFile", "ButtonOutputFile", "CheckBoxBounds",
            "CheckBoxIgnore999", "EditNorth",       "EditSouth",      "EditEast",         "Editwest",
            "BtnBoundsReset",    "ButtonConvert",   "ButtonAbout",    "ButtonExit",       "ButtonMap"};
        order.clear();
        // Fifteen steps: the ten controls from before plus the four spin edits and the reset
        // button. The four bounds labels are enabled as well but take no focus.
        for (QWidget* w : TabWalk(withBounds.size())) {
            order << (w ? w->objectName() : QStringLiteral("(none)"));
        }
        QCOMPARE(order, withBounds);
        // These must refuse the focus by policy and not merely be missing from the two walks
        // above.
        for (const char* name : {"Panel1", "GroupBox1", "ProgressBarConvert", "Label1"}) {
            QCOMPARE(Get<QWidget>(name)->focusPolicy(), Qt::NoFocus);
        }
    }

    void exitClosesTheWindowWithoutAQuestion() {
        QTest::mouseClick(Get<QPushButton>("ButtonExit"), Qt::LeftButton);
        QVERIFY(!Form()->isVisible());
        // The fake records each message box it is asked to show, so an empty list proves that no
        // question was put to the user.
        QVERIFY(m_window->boxes->shown.empty());
    }

    void closeBoxClosesTheWindow() {
        // close() returns false when the window refuses the close event. The form must outlive
        // closing, since the next line still uses it and m_window deletes it later.
        QVERIFY(Form()->close());
        QVERIFY(!Form()->isVisible());
        QVERIFY(m_window->boxes->shown.empty());
    }

    // Measures each caption with the font its widget really uses and compares it with the fixed
    // geometry. A longer caption, a wider font or a smaller control shows up here before it is cut
    // off on screen.
    void everyCaptionFitsItsControl() {
#ifndef Q_OS_WIN
        // "MS Sans Serif" stands in for a font that Linux lacks.
        QCOMPARE(QFontInfo(Get<QLabel>("Label1")->font()).family(),
                 QString::fromLatin1(varnolt::ui::kSubstituteFamily));
#endif
        // The about box is never shown here; it is built only so that its labels and button are
        // measured as well.
        TFrmAbout about(Form());
        QList<QWidget*> controls = Form()->findChildren<QWidget*>();
        controls += about.findChildren<QWidget*>();
        // Widgets that are neither label, check box nor push button match no branch and are passed
        // over.
        for (QWidget* w : controls) {
            const QFontMetrics fm(w->font());
            const QString name = w->objectName();
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->wordWrap()) {
                    // Wraps the text at the label's real width in a rectangle 1000 pixels high,
                    // enough to let it run freely, and then compares the height it took with the
                    // label's.
                    const QRect needed =
                        fm.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
                    QVERIFY2(needed.height() <= label->height(), qPrintable(name));
                    QVERIFY2(needed.height() <= 4 * fm.lineSpacing(), qPrintable(name));
                } else {
                    QVERIFY2(fm.horizontalAdvance(label->text()) <= label->width(), qPrintable(name));
                    QVERIFY2(fm.height() <= label->height(), qPrintable(name));
                }
            } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
                // The caption shares the width with the indicator and the gap after it. Both
                // depend on the style, so they are asked for and not assumed.
                const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
                const int spacing = box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
                QVERIFY2(fm.horizontalAdvance(box->text()) + spacing + indicator <= box->width(),
                         qPrintable(name));
                QVERIFY2(fm.height() <= box->height(), qPrintable(name));
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                QString caption = button->text();
                // The ampersand marks the shortcut and takes no width when drawn, so it must not
                // be counted.
                caption.remove(QLatin1Char('&'));
                // Allows 12 pixels for the sides and 6 for top and bottom. A 75 by 25 button thus
                // has 63 pixels for its caption and 19 for the font's height.
                QVERIFY2(fm.horizontalAdvance(caption) + 12 <= button->width(), qPrintable(name));
                QVERIFY2(fm.height() + 6 <= button->height(), qPrintable(name));
            }
        }
    }

    // ---- file selection

    void outputName_data() {
        // The rule behind these rows: the last three characters are replaced by "txt", without
        // looking for a dot. "day001.epa" loses "epa" and ends in ".txt", but "x.html" loses "tml"
        // and becomes "x.htxt".
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("epa") << "C:\\data\\day001.epa"
                             << "C:\\data\\day001.txt";
        QTest::newRow("ept") << "C:\\data\\oz.ept"
                             << "C:\\data\\oz.txt";
        QTest::newRow("txt gives the input itself") << "C:\\data\\x.txt"
                                                    << "C:\\data\\x.txt";
        QTest::newRow("TXT differs in case only") << "C:\\data\\x.TXT"
                                                  << "C:\\data\\x.txt";
        QTest::newRow("four-letter extension") << "C:\\data\\x.html"
                                               << "C:\\data\\x.htxt";
        // No dot is needed: "grid" loses "rid", and "g" plus "txt" gives "gtxt".
        QTest::newRow("no extension") << "C:\\data\\grid"
                                      << "C:\\data\\gtxt";
        QTest::newRow("three characters") << "abc"
                                          << "txt";
        // A name shorter than three characters is used up entirely, leaving just "txt".
        QTest::newRow("one character") << "a"
                                       << "txt";
        QTest::newRow("unix path") << "/data/day001.epr"
                                   << "/data/day001.txt";
        // Characters, not bytes, as the tool derives it (tests/cli, DerivedName).
        QTest::newRow("accented extension") << "jour.\xC3\xA9pr"
                                            << "jour.txt";
        // Four characters, the last two of them three bytes each in UTF-8. Cutting three
        // characters removes the dot as well and leaves "a"; cutting three bytes would only remove
        // the last character.
        QTest::newRow("CJK") << "a.\xE6\x97\xA5\xE6\x9C\xAC"
                             << "atxt";
    }

    void outputName() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        // A cancelled open dialog still derives the output from the input field.
        Get<QLineEdit>("EditInputFile")->setText(input);
        // A marker that must be overwritten; if it survived, the click would not have derived
        // anything. With no answer queued, the fake dialog acts as cancelled.
        Get<QLineEdit>("EditOutputFile")->setText(QStringLiteral("typed.txt"));
        QTest::mouseClick(Get<QPushButton>("ButtonInputFile"), Qt::LeftButton);
        QCOMPARE(Get<QLineEdit>("EditInputFile")->text(), input);
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), output);
        // Calls the function directly too, so the window and the function are held to the same
        // result.
        QCOMPARE(varnolt::ui::OutputNameFor(input), output);
    }

    // The exception to the rule in outputName: with an empty input field a cancel derives nothing
    // and a typed output name survives. The dialog itself is still requested once.
    void cancelledOpenWithEmptyInputChangesNothing() {
        Get<QLineEdit>("EditOutputFile")->setText(QStringLiteral("typed.txt"));
        QTest::mouseClick(Get<QPushButton>("ButtonInputFile"), Qt::LeftButton);
        QCOMPARE(m_window->files->requests.size(), std::size_t(1));
        QCOMPARE(Get<QLineEdit>("EditInputFile")->text(), QString());
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), QStringLiteral("typed.txt"));
    }

    void openDialogConfirmedAndRemembered() {
        auto& files = *m_window->files;
        // One answer is queued, so the first click is confirmed and the later clicks are
        // cancelled. The 2 is the filter the user picked, counted from 1: the grid files.
        files.answers.push_back(FileDialogChoice{QStringLiteral("C:\\data\\day001.epa"), 2});
        Get<QLineEdit>("EditOutputFile")->setText(QStringLiteral("typed.txt"));
        QTest::mouseClick(Get<QPushButton>("ButtonInputFile"), Qt::LeftButton);
        QCOMPARE(Get<QLineEdit>("EditInputFile")->text(), QStringLiteral("C:\\data\\day001.epa"));
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), QStringLiteral("C:\\data\\day001.txt"));

        QCOMPARE(files.requests.size(), std::size_t(1));
        QCOMPARE(files.requests[0].kind, FileDialogKind::Open);
        QCOMPARE(files.requests[0].filter, kOpenFilter);
        // Counted from 1, so this preselects the ep* entry.
        QCOMPARE(files.requests[0].filterIndex, 1);
        QCOMPARE(files.requests[0].fileName, QString());

        // Opened again: the last confirmed name and filter; a cancel keeps them.
        QTest::mouseClick(Get<QPushButton>("ButtonInputFile"), Qt::LeftButton);
        QCOMPARE(files.requests[1].fileName, QStringLiteral("C:\\data\\day001.epa"));
        QCOMPARE(files.requests[1].filterIndex, 2);
        // The third request shows that the cancelled second one cleared neither the name nor the
        // filter.
        QTest::mouseClick(Get<QPushButton>("ButtonInputFile"), Qt::LeftButton);
        QCOMPARE(files.requests[2].fileName, QStringLiteral("C:\\data\\day001.epa"));
        QCOMPARE(files.requests[2].filterIndex, 2);
    }

    void saveDialogCancelledAndConfirmed() {
        auto& files = *m_window->files;
        Get<QLineEdit>("EditOutputFile")->setText(QStringLiteral("typed.txt"));
        QTest::mouseClick(Get<QPushButton>("ButtonOutputFile"), Qt::LeftButton);
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), QStringLiteral("typed.txt"));
        QCOMPARE(files.requests.back().kind, FileDialogKind::Save);
        QCOMPARE(files.requests.back().filter, kSaveFilter);
        // The request carries no name although the field holds "typed.txt": the dialog starts from
        // its last confirmed name, not from what was typed in the field.
        QCOMPARE(files.requests.back().fileName, QString());

        // A name without an extension on purpose: it must reach the field unchanged, with no
        // ".txt" added.
        files.answers.push_back(FileDialogChoice{QStringLiteral("/tmp/out/table"), 1});
        QTest::mouseClick(Get<QPushButton>("ButtonOutputFile"), Qt::LeftButton);
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), QStringLiteral("/tmp/out/table"));
        // Cancelled again, since the one answer is used up; both the remembered name and the field
        // must stay.
        QTest::mouseClick(Get<QPushButton>("ButtonOutputFile"), Qt::LeftButton);
        QCOMPARE(files.requests.back().fileName, QStringLiteral("/tmp/out/table"));
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), QStringLiteral("/tmp/out/table"));
    }

    void qtFilterLists() {
        // The conversion keeps each caption whole and appends its patterns in a further pair of
        // brackets, with spaces in place of "; ". So "text files (*.txt)|*.txt" becomes "text
        // files (*.txt) (*.txt)". The doubled brackets are needed, as Qt takes its patterns from
        // the last pair.
        QStringList open = varnolt::ui::QtNameFilters(kOpenFilter);
        QCOMPARE(open.size(), 3);
        QCOMPARE(
            open[0],
            QStringLiteral(
                "ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt) (*.epa *.epe *.epr *.ept *.txt)"));
        // Only the two ends are compared, because the list comes from RecognisedGridPatterns().
        // They still show both forms: "; " between patterns in the caption, spaces in the part Qt
        // reads.
        QVERIFY2(open[1].startsWith(QStringLiteral("grid files (*.ept; ")) &&
                     open[1].endsWith(QStringLiteral(" L3_aersl_omi_*)")),
                 qPrintable(open[1]));
#ifdef Q_OS_WIN
        QCOMPARE(open[2], QStringLiteral("all files (*.*) (*.*)"));
#else
        // Away from Windows "*.*" matches only names that contain a dot, so the pattern becomes
        // "*" while the caption stays as it is.
        QCOMPARE(open[2], QStringLiteral("all files (*.*) (*)"));
#endif
        QCOMPARE(varnolt::ui::QtNameFilters(kSaveFilter),
                 QStringList{QStringLiteral("text files (*.txt) (*.txt)")});
    }

    // The wiring with a real dialog: the open dialog shows the filters, takes a name that does not exist
    // and adds no extension.
    void realOpenDialog() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Only the path is built; the file is never created, so accepting it shows that the dialog
        // does not insist on an existing file.
        const QString missing = dir.filePath(QStringLiteral("day001.epa"));
        TFormMain::Services services;
        // Only the message boxes are replaced, so the click opens a real QFileDialog. The fake is
        // built on m_window's record, although this form is a second one beside the fixture's.
        services.boxes = std::make_unique<varnolt::test::FakeMessageBoxes>(m_window->boxes);
        TFormMain form(std::move(services));
        form.show();
        QStringList filters;
        QString selectedFilter;
        bool noConfirm = false;
        // Must exist before the click, which blocks in the dialog's own event loop. The callback
        // returns true once it has dealt with the dialog, and Done() reports that afterwards. It
        // stores its findings in the locals above, which stay alive because the click returns only
        // after the dialog is gone.
        ModalDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            noConfirm = dialog->testOption(QFileDialog::DontConfirmOverwrite);
            TypeFileName(dialog, missing);
            // Confirms that the dialog has taken up the typed path before it is accepted;
            // otherwise the callback returns false and leaves it open.
            if (dialog->selectedFiles().value(0) != missing) {
                return false;
            }
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // possible, and being virtual it still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
        QTest::mouseClick(form.findChild<QPushButton*>("ButtonInputFile"), Qt::LeftButton);
        QVERIFY(driver.Done());
        QCOMPARE(filters, varnolt::ui::QtNameFilters(kOpenFilter));
        // The first filter is preselected and shown with its own text.
        QCOMPARE(selectedFilter, QStringLiteral("ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt)"));
        QVERIFY(noConfirm);
        QCOMPARE(form.findChild<QLineEdit*>("EditInputFile")->text(), missing);
        QCOMPARE(form.findChild<QLineEdit*>("EditOutputFile")->text(),
                 dir.filePath(QStringLiteral("day001.txt")));
        form.close();
    }

    void realSaveDialogAddsNoExtension() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("table"));
        // Built without any services, so the form supplies its own real dialogs. The directory is
        // new and empty, so "table" does not exist and there is nothing to overwrite.
        TFormMain form;
        form.show();
        ModalDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            TypeFileName(dialog, name);
            if (dialog->selectedFiles().value(0) != name) {
                return false;
            }
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
        QTest::mouseClick(form.findChild<QPushButton*>("ButtonOutputFile"), Qt::LeftButton);
        QVERIFY(driver.Done());
        // A default suffix on the dialog would turn the name into "table.txt" and fail here.
        QCOMPARE(form.findChild<QLineEdit*>("EditOutputFile")->text(), name);
        form.close();
    }

    // ---- the filter options

    void boundsSwitchingKeepsTheValues() {
        auto* bounds = Get<QCheckBox>("CheckBoxBounds");
        QTest::mouseClick(bounds, Qt::LeftButton);
        QVERIFY(bounds->isChecked());
        QVERIFY(Form()->BoundsEnabled());
        for (const QString& name : BoundControls()) {
            // The buffer behind qPrintable lives only until the end of the full expression, so it
            // is passed on directly and not kept in a pointer.
            QVERIFY2(Get<QWidget>(qPrintable(name))->isEnabled(), qPrintable(name));
        }
        Get<TSpinEdit>("EditNorth")->setText(QStringLiteral("45"));
        // A lone minus is a half-typed number. It is chosen because any tidying of the field when
        // the box is switched would change it.
        Get<TSpinEdit>("Editwest")->setText(QStringLiteral("-"));

        QTest::mouseClick(bounds, Qt::LeftButton);
        QVERIFY(!Form()->BoundsEnabled());
        for (const QString& name : BoundControls()) {
            QVERIFY2(!Get<QWidget>(qPrintable(name))->isEnabled(), qPrintable(name));
        }
        // The fields are compared as text: disabling them must neither clear nor correct them,
        // whether the content is a number or not.
        QCOMPARE(Get<TSpinEdit>("EditNorth")->text(), QStringLiteral("45"));
        QCOMPARE(Get<TSpinEdit>("Editwest")->text(), QStringLiteral("-"));

        QTest::mouseClick(bounds, Qt::LeftButton);
        QCOMPARE(Get<TSpinEdit>("EditNorth")->text(), QStringLiteral("45"));
        QVERIFY(Get<TSpinEdit>("EditNorth")->isEnabled());
    }

    void boundsClickProcessesPendingEvents() {
        bool ran = false;
        // A zero timer fires only when the event loop runs. The simulated click does not run it by
        // itself, so ran turns true during the click only if the check box's handler processes
        // events.
        QTimer::singleShot(0, this, [&] { ran = true; });
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        QVERIFY(ran);
        // The 999 box processes none.
        bool ran999 = false;
        QTimer::singleShot(0, this, [&] { ran999 = true; });
        QTest::mouseClick(Get<QCheckBox>("CheckBoxIgnore999"), Qt::LeftButton);
        QVERIFY(!ran999);
        // Besides proving that the timer works, this waits for it to fire while ran999 still
        // exists, because the lambda writes to that local by reference.
        QTRY_VERIFY(ran999);
    }

    void resetRestoresTheDefaults() {
        // The reset button is disabled until the box is ticked, so a click on it would otherwise
        // have no effect.
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        // One field each in a different state: a valid number, a lone minus, a value above the 180
        // limit and an empty text. Reset must recover from all four.
        Get<TSpinEdit>("EditNorth")->setText(QStringLiteral("10"));
        Get<TSpinEdit>("EditSouth")->setText(QStringLiteral("-"));
        Get<TSpinEdit>("EditEast")->setText(QStringLiteral("200"));
        Get<TSpinEdit>("Editwest")->setText(QString());
        QTest::mouseClick(Get<QPushButton>("BtnBoundsReset"), Qt::LeftButton);
        QCOMPARE(Get<TSpinEdit>("EditNorth")->text(), QStringLiteral("90"));
        QCOMPARE(Get<TSpinEdit>("EditSouth")->text(), QStringLiteral("-90"));
        QCOMPARE(Get<TSpinEdit>("EditEast")->text(), QStringLiteral("180"));
        QCOMPARE(Get<TSpinEdit>("Editwest")->text(), QStringLiteral("-180"));
        // Reset restores the numbers only; the box stays ticked and the bounds stay in force.
        QVERIFY(Form()->BoundsEnabled());
        QVERIFY(Get<QCheckBox>("CheckBoxBounds")->isChecked());
    }

    // The two options are independent: ticking this box must not switch the bounds on or enable
    // their fields.
    void ignore999Flag() {
        auto* box = Get<QCheckBox>("CheckBoxIgnore999");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(Form()->Ignore999());
        QVERIFY(!Form()->BoundsEnabled());
        QVERIFY(!Get<QWidget>("EditNorth")->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!Form()->Ignore999());
    }

    void spinEditInTheWindow() {
        // The correction tested below happens when a field loses the focus, which needs an active
        // window.
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        auto* east = Get<TSpinEdit>("EditEast");
        east->setFocus(Qt::TabFocusReason);
        east->selectAll();
        // While typing, a value beyond the limit is let through, and value() reports 200 as it
        // stands. Only leaving the field brings it back to 180.
        QTest::keyClicks(east, QStringLiteral("200"));
        QCOMPARE(east->text(), QStringLiteral("200"));
        QCOMPARE(east->value(), 200);
        Get<QWidget>("EditInputFile")->setFocus(Qt::TabFocusReason);
        QCOMPARE(east->text(), QStringLiteral("180"));

        auto* north = Get<TSpinEdit>("EditNorth");
        north->setFocus(Qt::TabFocusReason);
        // The field already holds its maximum of 90, so a step up must stop there and not go to 91
        // or wrap to -90.
        QTest::keyClick(north, Qt::Key_Up);
        QCOMPARE(north->text(), QStringLiteral("90"));

        // Unlike an excessive number, an empty text is not corrected on leaving. value() still has
        // to give a number and falls back to the field's minimum, -180; a lone minus gives the
        // same.
        east->setFocus(Qt::TabFocusReason);
        east->setText(QString());
        Get<QWidget>("EditInputFile")->setFocus(Qt::TabFocusReason);
        QCOMPARE(east->text(), QString());
        QCOMPARE(east->value(), -180);
        east->setText(QStringLiteral("-"));
        QCOMPARE(east->value(), -180);
    }

    // ---- the about box

    void aboutBoxIsModalAndReused() {
        // Owned by this function although the form is its parent. It is destroyed at the end of
        // the test, before the form, so the form must not keep the pointer beyond that.
        TFrmAbout about(Form());
        Form()->SetAboutBox(&about);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.size(), QSize(298, 243));
        // Equal minimum and maximum sizes are what keep the user from resizing the box.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(about.findChild<QLabel*>("ProductName")->text(), QStringLiteral("Varnolt Converter"));
        QCOMPARE(about.findChild<QLabel*>("Version")->text(), QStringLiteral("Version " VARNOLT_VERSION));
        auto* ok = about.findChild<QPushButton*>("OKButton");
        QVERIFY(ok->isDefault());
        // Centred in the 298 pixel width: (298 - 75) / 2 is 111.5, rounded down to 111.
        QCOMPARE(ok->geometry(), QRect(111, 205, 75, 25));

        QPoint firstPlace;
        // What the callback sees is stored here and checked after the click. QVERIFY and QCOMPARE
        // leave a function with a plain return, which a callback returning bool cannot do.
        QWidget* focusWhenShown = nullptr;
        bool escapeKeptItOpen = false;
        ModalDriver first([&](QWidget* modal) {
            if (modal != &about) {
                return false;
            }
            firstPlace = about.pos();
            focusWhenShown = QApplication::focusWidget();
            // Escape would close an ordinary QDialog. This one has to stay open, and that must be
            // read before the click on OK closes it.
            QTest::keyClick(&about, Qt::Key_Escape);
            escapeKeptItOpen = about.isVisible();
            QTest::mouseClick(ok, Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(Get<QPushButton>("ButtonAbout"), Qt::LeftButton);
        QVERIFY(first.Done());
        QVERIFY(escapeKeptItOpen);
        // QCOMPARE wants both sides to have the same type, hence the cast to QWidget.
        QCOMPARE(focusWhenShown, static_cast<QWidget*>(ok));
        QVERIFY(!about.isVisible());
        // Checked after closing on purpose: exec() turns modality on only while it runs, so this
        // holds only if the dialog itself is set modal.
        QVERIFY(about.isModal());

        // Moved by the user, it comes back where it was left; Enter closes it.
        about.move(firstPlace + QPoint(30, 20));
        QPoint secondPlace;
        TFrmAbout* shown = nullptr;
        // Takes any TFrmAbout here and compares the address afterwards, so a newly created second
        // box would be caught.
        ModalDriver second([&](QWidget* modal) {
            shown = qobject_cast<TFrmAbout*>(modal);
            if (shown == nullptr) {
                return false;
            }
            secondPlace = shown->pos();
            // The key goes to the dialog and not to the button, so it closes the box only through
            // the default button.
            QTest::keyClick(shown, Qt::Key_Return);
            return true;
        });
        QTest::mouseClick(Get<QPushButton>("ButtonAbout"), Qt::LeftButton);
        QVERIFY(second.Done());
        QCOMPARE(shown, &about);
        // The second showing must not centre the box again: it has to appear exactly 30 pixels
        // right of and 20 below its first place.
        QCOMPARE(secondPlace, firstPlace + QPoint(30, 20));
        QVERIFY(!about.isVisible());
        // about ends with this function while the form lives on until cleanup(), so the form's
        // pointer is cleared first.
        Form()->SetAboutBox(nullptr);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its generated meta-object code has to
// be included below, after the full class definition.
VARNOLT_UI_TEST_MAIN(TestFormMain)
#include "tst_form_main.moc"
