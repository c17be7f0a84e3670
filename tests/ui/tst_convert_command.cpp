// The Convert command: the checks and the question before a run, the busy and idle
// states, the two endings, and what the controls that stay enabled do during a run (the check boxes, the
// about box, a close request, a change of the decimal separator). The message boxes are answered through
// the window's interface; one test closes real ones.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>

#include "FrmAbout.h"
#include "grid_generator.h"
#include "paths.h"
#include "progress_bar.h"
#include "spin_edit.h"
#include "ui_test_support.h"

using varnolt::test::ModalDriver;
using varnolt::test::ShownBox;
using varnolt::test::Window;
using varnolt::ui::ConfirmAnswer;

namespace {

constexpr int kRegularRows = 51840;

// A file that cannot be opened gives a marker text rather than empty bytes, so a comparison can
// tell a missing file from an empty one and the failure message shows which it was.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("(missing)");
    }
    return file.readAll();
}

// Opening with WriteOnly alone truncates, so old contents do not survive. The bytes are flushed
// when `file` is destroyed, which means the window can read them as soon as this returns.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Splits at LF and drops the empty piece after the last one, then takes one byte off each row. The
// count includes the heading, so rows[n] is the row with ID n in a table.
QList<QByteArray> Rows(const QString& path) {
    QList<QByteArray> rows = ReadAll(path).split('\n');
    if (!rows.isEmpty() && rows.back().isEmpty()) {
        rows.removeLast();
    }
    for (QByteArray& row : rows) {
        row.chop(1);  // CR
    }
    return rows;
}

// The 360 x 180 grid of OMI daily files.
varnolt::examples::GridShape OmiDaily() {
    // Only the longitudes differ from the default shape: 360 centres from -179.5 in steps of 1.0
    // end at -179.5 + 359 = 179.5. The 180 latitude bands stay as they are.
    varnolt::examples::GridShape omi;
    omi.longitudes = 360;
    omi.westCentre = -179.5;
    omi.longitudeStep = 1.0;
    return omi;
}

// What the window showed when a box came up.
struct Snapshot {
    bool converting = false;      // LabelConverting visible
    bool selectShown = false;     // LabelSelectFile visible
    bool buttonsEnabled = false;  // the three buttons
};

}  // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function, or around
// each row of a function that has a _data() partner. State kept in members other than m_window
// therefore carries over from test to test.
class TestConvertCommand : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Window> m_window;
    QTemporaryDir m_dir;
    QString m_grid;    // a regular grid
    QString m_output;  // beside it
    // The working folder belongs to the whole process and one test changes it, so it is kept here
    // for cleanup() to put back.
    QString m_savedCurrent;

    TFormMain* Form() const { return m_window->form.get(); }
    template <typename T>
    T* Get(const char* name) const {
        // The name is the widget's object name and has to match it letter for letter, as in
        // "Editwest" with its small w.
        return m_window->Get<T>(name);
    }
    // The record grows for as long as the window lives. A test that converts twice therefore
    // expects a size of 2, or looks at back() for the latest box.
    std::vector<ShownBox>& Shown() const { return m_window->boxes->shown; }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // The names in the scratch folder, hidden ones included.
    QStringList Names() const {
        // Sorting by name makes two lists comparable when the folder has not changed. The Hidden
        // flag matters because a leftover working file with a leading dot would otherwise go
        // unnoticed.
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    void SetPaths(const QString& input, const QString& output) {
        Get<QLineEdit>("EditInputFile")->setText(input);
        Get<QLineEdit>("EditOutputFile")->setText(output);
    }
    // The click is delivered synchronously: the checks, the boxes and the whole run happen inside
    // this call, and the results can be examined on the next line.
    void Convert() { QTest::mouseClick(Get<QPushButton>("ButtonConvert"), Qt::LeftButton); }
    // isVisible() is true only when the parents are shown too, which is why init() shows the form
    // first. buttonsEnabled is true only if all three buttons are enabled; a single disabled one
    // makes it false.
    Snapshot Look() const {
        Snapshot s;
        s.converting = Get<QLabel>("LabelConverting")->isVisible();
        s.selectShown = Get<QLabel>("LabelSelectFile")->isVisible();
        s.buttonsEnabled = Get<QWidget>("ButtonInputFile")->isEnabled() &&
                           Get<QWidget>("ButtonOutputFile")->isEnabled() &&
                           Get<QWidget>("ButtonConvert")->isEnabled();
        return s;
    }
    // Idle means the select label is back, the converting label is gone, the buttons can be used,
    // no override cursor is left on Qt's stack and the form itself says it is not converting.
    void VerifyIdle() const {
        const Snapshot s = Look();
        QVERIFY(!s.converting);
        QVERIFY(s.selectShown);
        QVERIFY(s.buttonsEnabled);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(!Form()->Converting());
    }
    void TickBounds(int west, int east, int south, int north) {
        // The click toggles the box, so this expects it to be unticked; a second click switches
        // the bounds off again, as boundsOffWithWestAboveEast() does. The fields are filled as
        // text, in the way a person types, so values outside the limits can be entered.
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        Get<TSpinEdit>("Editwest")->setText(QString::number(west));
        Get<TSpinEdit>("EditEast")->setText(QString::number(east));
        Get<TSpinEdit>("EditSouth")->setText(QString::number(south));
        Get<TSpinEdit>("EditNorth")->setText(QString::number(north));
    }
    // Calls `act` once, from inside the notification that sets the progress bar to `index`.
    void AtLine(int index, std::function<void()> act) {
        // The flag is shared through a pointer because the lambda is not mutable. It is set before
        // `act` runs, so an action that brings the bar to the same value again does not run twice.
        auto once = std::make_shared<bool>(false);
        // Sender and receiver live in one thread, so `act` runs inside the run, before the bar's
        // setter returns. The bar has to take exactly the value `index`; if it steps over it,
        // `act` does not run. The connection ends when the bar is destroyed with its window.
        connect(Get<TProgressBar>("ProgressBarConvert"), &TProgressBar::valueChanged, this,
                [index, once, act = std::move(act)](int value) {
                    if (value == index && !*once) {
                        *once = true;
                        act();
                    }
                });
    }
    // A click that the window takes from its pending events, as a person's click during a run.
    static void QueueClick(QAbstractButton* button) {
        // Queued, so the click waits for the next round of events instead of running inside the
        // bar's notification. click() does nothing on a disabled button, just as a mouse click
        // would.
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The grid is written once for all the tests, since its text is long. Tests that need a
        // different input write a file of their own and remove it at the end.
        m_grid = Path("grid.epr");
        m_output = Path("grid.txt");
        const std::string text = varnolt::examples::MakeGridText();
        WriteAll(m_grid, QByteArray::fromStdString(text));
        m_savedCurrent = QDir::currentPath();
    }
    void init() {
        // Without an old table the replacement question does not come up, so a plain successful
        // run shows exactly one box. Tests about replacing write their own old table first.
        QFile::remove(m_output);
        m_window = std::make_unique<Window>();
        Form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
    }
    void cleanup() {
        m_window.reset();
        QDir::setCurrent(m_savedCurrent);
        // The terminated mark belongs to the application object, not to the window. The tests that
        // click Exit set it, and it would otherwise still be set in the next test.
        TApplication::Instance()->ClearTerminated();
        while (QApplication::overrideCursor() != nullptr) {
            // The cursor is restored before QFAIL because QFAIL returns from the function at once.
            QApplication::restoreOverrideCursor();
            QFAIL("an override cursor was left set");
        }
    }

    // ---- checks before a run

    void bothFieldsEmpty() {
        // Two empty paths count as the same file. That check comes before the ones for a missing
        // name, so the message is this one and not "No output file was given."
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].kind, ShownBox::Error);
        QCOMPARE(Shown()[0].text,
                 QStringLiteral("Output filename cannot be the same as the input filename!"));
        VerifyIdle();
        QCOMPARE(Form()->InputFileName(), std::string());
    }

    void sameFileRelativeAndAbsolute() {
        const QByteArray before = ReadAll(m_grid);
        // Makes the bare name "grid.epr" mean the file that m_grid names in full. cleanup()
        // returns to the old folder.
        QDir::setCurrent(m_dir.path());
        SetPaths(QStringLiteral("grid.epr"), m_grid);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text,
                 QStringLiteral("Output filename cannot be the same as the input filename!"));
        QCOMPARE(ReadAll(m_grid), before);
        // Paths as typed, "." and ".." resolved.
        SetPaths(m_dir.path() + QStringLiteral("/./sub/../grid.epr"), m_grid);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(2));
        QCOMPARE(Form()->InputFileName(),
                 (m_dir.path() + QStringLiteral("/./sub/../grid.epr")).toStdString());
        QCOMPARE(ReadAll(m_grid), before);
    }

    void sameFileThroughALink() {
        // The grid's bytes are compared after each attempt because a run that missed the link
        // would write the table over its own input.
        const QByteArray before = ReadAll(m_grid);
        const QString link = Path("link.epr");
        QVERIFY(QFile::link(m_grid, link));
        SetPaths(m_grid, link);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text,
                 QStringLiteral("Output filename cannot be the same as the input filename!"));
        QCOMPARE(ReadAll(m_grid), before);
        QFile::remove(link);
        // A hard link: one and the same file under two names.
        const QString hard = Path("hard.epr");
        std::error_code ec;
        std::filesystem::create_hard_link(m_grid.toStdString(), hard.toStdString(), ec);
        // Some file systems have no hard links; the second half is then skipped rather than
        // failed.
        if (!ec) {
            SetPaths(hard, m_grid);
            Convert();
            QCOMPARE(Shown().size(), std::size_t(2));
            QCOMPARE(ReadAll(m_grid), before);
            QFile::remove(hard);
        }
    }

    void outputExistsAnswerNoOrClosed_data() {
        QTest::addColumn<int>("answer");
        // The answers travel as int, a type QTest columns know without registration, and are
        // turned back into ConfirmAnswer when they are queued.
        QTest::newRow("No") << int(ConfirmAnswer::No);
        QTest::newRow("closed") << int(ConfirmAnswer::Closed);
    }
    void outputExistsAnswerNoOrClosed() {
        QFETCH(int, answer);
        WriteAll(m_output, "old table");
        m_window->boxes->answers.push_back(ConfirmAnswer(answer));
        SetPaths(m_grid, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].kind, ShownBox::Confirm);
        QCOMPARE(Shown()[0].text, QStringLiteral("grid.txt exists - replace file?"));
        QCOMPARE(ReadAll(m_output), QByteArray("old table"));
        VerifyIdle();
        // A finished run of this grid leaves the maximum at 2163, so 100 shows that the refused
        // run did not get as far as setting the bar.
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->maximum(), 100);
    }

    void outputExistsAnswerYes() {
        WriteAll(m_output, "old table");
        SetPaths(m_grid, m_output);
        Convert();
        // No answer was queued, yet the run goes on to its second box: with nothing in `answers`,
        // the test boxes answer Yes.
        QCOMPARE(Shown().size(), std::size_t(2));
        QCOMPARE(Shown()[0].kind, ShownBox::Confirm);
        QCOMPARE(Shown()[1].kind, ShownBox::Plain);
        // The grid has 288 longitudes in each of 180 bands, 288 x 180 = 51840 rows, and the
        // heading adds one.
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
    }

    void aFolderAtTheOutputPathIsNotAskedAbout() {
        SetPaths(m_grid, m_dir.path());
        Convert();
        // A single box, and it is the error: a folder at the output path exists, but it must not
        // lead to the question about replacing a file.
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text, QStringLiteral("Unable to process EPA file: ") + m_grid +
                                      QStringLiteral("\n") + m_dir.path() +
                                      QStringLiteral(" is a folder, not a file."));
    }

    // "&Yes" lets the new table replace the old one once it is complete: a run that fails leaves the old
    // table as it was, and no other file.
    void replacementAnsweredYesWithAFailingRunKeepsTheOldTable_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("inputBytes");  // none: the input is missing
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing input") << "none.epr" << QByteArray() << "The file {in} does not exist.";
        QTest::newRow("no grid") << "notes.epr" << QByteArray("Notes\r\nnothing else\r\n")
                                 << "The file is not a grid: ";
        // The 51840 cells take three characters each, 155520 in all, so 60000 bytes end well
        // inside the data: the run starts properly and fails part-way.
        QTest::newRow("cut grid") << "cut.epr"
                                  << QByteArray::fromStdString(varnolt::examples::MakeGridText()).left(60000)
                                  << "The file is not a grid: ";
    }
    void replacementAnsweredYesWithAFailingRunKeepsTheOldTable() {
        QFETCH(QString, input);
        QFETCH(QByteArray, inputBytes);
        QFETCH(QString, cause);
        const QString inputPath = Path(input.toLatin1().constData());
        // Empty bytes stand for an input that is not written at all, which is the "missing input"
        // row.
        if (!inputBytes.isEmpty()) {
            WriteAll(inputPath, inputBytes);
        }
        WriteAll(m_output, "old table");
        // Taken after the input and the old table are written, so that any difference at the end
        // comes from the run, such as a half-written table left beside the old one.
        const QStringList namesBefore = Names();
        SetPaths(inputPath, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(2));
        QCOMPARE(Shown()[0].text, QStringLiteral("grid.txt exists - replace file?"));
        QCOMPARE(Shown()[1].kind, ShownBox::Error);
        // The path is known only at run time, so {in} is filled in here, on a copy because
        // replace() changes the string it is called on. Only the start of the message is compared,
        // since the grid causes go on with details of their own.
        const QString expected = QStringLiteral("Unable to process EPA file: ") + inputPath +
                                 QStringLiteral("\n") +
                                 QString(cause).replace(QStringLiteral("{in}"), inputPath);
        QVERIFY2(Shown()[1].text.startsWith(expected), qPrintable(Shown()[1].text));
        QCOMPARE(ReadAll(m_output), QByteArray("old table"));
        QCOMPARE(Names(), namesBefore);
        VerifyIdle();
        QFile::remove(inputPath);
    }

    // The bounds are checked before the replacement question, so no file is touched.
    void boundsOutOfOrderTouchNoFile_data() {
        QTest::addColumn<int>("west");
        QTest::addColumn<int>("east");
        QTest::addColumn<int>("south");
        QTest::addColumn<int>("north");
        QTest::addColumn<QString>("message");
        // Equal bounds are refused like reversed ones: 20 is not less than 20.
        QTest::newRow("west = east") << 20 << 20 << -90 << 90 << "X Min must be less than X Max!";
        QTest::newRow("west > east") << 30 << -30 << -90 << 90 << "X Min must be less than X Max!";
        QTest::newRow("south = north") << -10 << 10 << 5 << 5 << "Y Min must be less than Y Max!";
        // Both pairs are wrong here, and the single message expected is the one about X, which
        // fixes the order of the two checks.
        QTest::newRow("both, X first") << 10 << 0 << 5 << 0 << "X Min must be less than X Max!";
    }
    void boundsOutOfOrderTouchNoFile() {
        QFETCH(int, west);
        QFETCH(int, east);
        QFETCH(int, south);
        QFETCH(int, north);
        QFETCH(QString, message);
        WriteAll(m_output, "old table");
        TickBounds(west, east, south, north);
        SetPaths(m_grid, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].kind, ShownBox::Error);
        QCOMPARE(Shown()[0].text, message);
        QCOMPARE(ReadAll(m_output), QByteArray("old table"));
        VerifyIdle();
        // Without an old table, none is created.
        QFile::remove(m_output);
        Convert();
        QVERIFY(!QFile::exists(m_output));
    }

    void boundsValuesAsTyped() {
        // Text that is no integer reads as the field's minimum: "-" in EditEast is -180, not above -180.
        TickBounds(-180, 0, -90, 90);
        // East becomes -180, equal to west, so the strict comparison fails and the run is refused.
        Get<TSpinEdit>("EditEast")->setText(QStringLiteral("-"));
        SetPaths(m_grid, m_output);
        Convert();
        QCOMPARE(Shown().back().text, QStringLiteral("X Min must be less than X Max!"));
        // A number outside the limits counts as it is.
        Get<TSpinEdit>("EditEast")->setText(QStringLiteral("500"));
        Get<TSpinEdit>("Editwest")->setText(QStringLiteral("-10"));
        Get<TSpinEdit>("EditSouth")->setText(QStringLiteral("-5"));
        Get<TSpinEdit>("EditNorth")->setText(QStringLiteral("5"));
        Convert();
        QCOMPARE(Shown().back().text, QStringLiteral("Conversion successful!"));
        // Longitudes -9.375 to 179.375 (152 per band) in 10 bands.
        QCOMPARE(Rows(m_output).size(), 152 * 10 + 1);
    }

    void boundsFilterTheRun() {
        TickBounds(-10, 10, -5, 5);
        SetPaths(m_grid, m_output);
        Convert();
        const QList<QByteArray> rows = Rows(m_output);
        // The centres from -9.375 to 9.375 in steps of 1.25 are 16, and the bands from -4.5 to 4.5
        // are 10: 160 rows and the heading.
        QCOMPARE(rows.size(), 161);
        // The ID is 1 although this cell is far into the grid: IDs number the rows written, not
        // the cells read. The value after the last tab is left out of the comparison.
        QCOMPARE(rows[1].left(rows[1].lastIndexOf('\t')), QByteArray("1\t-9.375\t-4.500"));
    }

    void boundsOffWithWestAboveEast() {
        TickBounds(100, -100, 50, -50);
        // The second click unticks the box. The reversed numbers stay in the fields but are then
        // neither checked nor applied.
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        QVERIFY(!Form()->BoundsEnabled());
        SetPaths(m_grid, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text, QStringLiteral("Conversion successful!"));
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
    }

    // ---- the two endings

    void successEndsIdle() {
        SetPaths(m_grid, m_output);
        Snapshot duringRun;
        bool busyCursor = false;
        // Any line inside the run would do; 100 is well clear of both ends. The state is stored
        // and checked afterwards, because a failing QVERIFY inside the lambda would leave only the
        // lambda.
        AtLine(100, [&] {
            duringRun = Look();
            busyCursor =
                QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        Snapshot atMessage;
        m_window->boxes->onShow = [&](const ShownBox&) { atMessage = Look(); };
        Convert();

        QVERIFY(duringRun.converting);
        QVERIFY(!duringRun.selectShown);
        QVERIFY(!duringRun.buttonsEnabled);
        QVERIFY(busyCursor);
        QCOMPARE(Get<QLabel>("LabelConverting")->pos(), QPoint(15, 10));

        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].kind, ShownBox::Plain);
        QCOMPARE(Shown()[0].text, QStringLiteral("Conversion successful!"));
        QVERIFY(!Shown()[0].cursor.has_value());  // the cursor is the default one before the message
        // The message comes between the two states: the converting label is already hidden, but
        // the select label and the buttons come back only after the box is closed.
        QVERIFY(!atMessage.converting);
        QVERIFY(!atMessage.selectShown);
        QVERIFY(!atMessage.buttonsEnabled);

        VerifyIdle();
        QCOMPARE(Get<QLabel>("LabelConverting")->pos(), QPoint(15, 10));
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->value(), 0);
        // The maximum is the number of lines in the file: 3 header lines and 180 bands of 12
        // lines, 2160, make 2163.
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->maximum(), 2163);
        const QList<QByteArray> rows = Rows(m_output);
        QCOMPARE(rows.size(), kRegularRows + 1);
        QCOMPARE(rows[0], QByteArray("ID\tLon\tLat\tValue"));
        QVERIFY(rows[1].startsWith("1\t-179.375\t-89.500\t"));
        // The last row is the north-east corner: the table runs west to east within a band and the
        // bands run from south to north.
        QVERIFY(rows.back().startsWith("51840\t179.375\t89.500\t"));
        QCOMPARE(Form()->InputFileName(), m_grid.toStdString());
        QCOMPARE(Form()->OutputFileName(), m_output.toStdString());
    }

    void progressFollowsEveryDataLine() {
        SetPaths(m_grid, m_output);
        QList<int> values;
        connect(Get<TProgressBar>("ProgressBarConvert"), &TProgressBar::valueChanged, this,
                [&](int v) { values << v; });
        Convert();
        // One value for each of the 2160 data lines, then the reset to 0. The values start at
        // index 3, so values[2159] is 3 + 2159 = 2162.
        QCOMPARE(values.size(), 2160 + 1);
        QCOMPARE(values.front(), 3);
        QCOMPARE(values[2159], 2162);
        QCOMPARE(values.back(), 0);
    }

    void missingInput() {
        const QString missing = Path("none.epr");
        SetPaths(missing, m_output);
        Snapshot atMessage;
        m_window->boxes->onShow = [&](const ShownBox&) { atMessage = Look(); };
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].kind, ShownBox::Error);
        QCOMPARE(Shown()[0].text, QStringLiteral("Unable to process EPA file: ") + missing +
                                      QStringLiteral("\nThe file ") + missing +
                                      QStringLiteral(" does not exist."));
        // The busy state was shown, and the hourglass turned into the arrow while the box was up.
        QVERIFY(atMessage.converting);
        QVERIFY(!atMessage.buttonsEnabled);
        QCOMPARE(Shown()[0].cursor, std::optional<Qt::CursorShape>(Qt::ArrowCursor));
        QVERIFY(!QFile::exists(m_output));  // a failed run leaves no file where there was none
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->maximum(), 100);
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->value(), 0);
        VerifyIdle();
    }

    void emptyOutputPath() {
        SetPaths(m_grid, QString());
        Snapshot atMessage;
        m_window->boxes->onShow = [&](const ShownBox&) { atMessage = Look(); };
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text, QStringLiteral("Unable to process EPA file: ") + m_grid +
                                      QStringLiteral("\nNo output file was given."));
        // The window is still idle when this box appears, and no override cursor is set: the
        // output name is checked before the busy state begins.
        QVERIFY(!atMessage.converting);
        QVERIFY(atMessage.buttonsEnabled);
        QVERIFY(!Shown()[0].cursor.has_value());
        VerifyIdle();
    }

    void emptyInputPath() {
        SetPaths(QString(), m_output);
        Snapshot atMessage;
        m_window->boxes->onShow = [&](const ShownBox&) { atMessage = Look(); };
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text, QStringLiteral("Unable to process EPA file: \nNo input file was given."));
        // An empty input name is reported from within the busy state, like a file that does not
        // exist.
        QVERIFY(atMessage.converting);
        QVERIFY(!QFile::exists(m_output));
        VerifyIdle();
    }

    void failureKeepsTheProgressBar() {
        // A grid of 100 lines fails at line index 100, after the rows of lines 3 to 99.
        QList<QByteArray> lines = ReadAll(m_grid).split('\n');
        const QString shortGrid = Path("short.epr");
        WriteAll(shortGrid, lines.mid(0, 100).join('\n') + '\n');
        SetPaths(shortGrid, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QVERIFY(Shown()[0].text.startsWith(QStringLiteral("Unable to process EPA file: ") + shortGrid +
                                           QStringLiteral("\nThe file is not a grid: ")));
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->maximum(), 100);
        // The bar stays at the last line that was read. Only a run that reaches its end puts it
        // back to 0.
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->value(), 99);
        QCOMPARE(Get<QLabel>("LabelConverting")->pos(), QPoint(15, 10));
        VerifyIdle();
        QVERIFY(!QFile::exists(m_output));  // the rows written before the failure went with the run
        QFile::remove(shortGrid);
    }

    // ---- grids other than the TOMS grid are read by the grid lines 2 and 3 declare

    void omiDailyFileConvertsByItsDeclaration() {
        const varnolt::examples::GridShape omi = OmiDaily();
        const QString grid = Path("L3_ozone_omi_20070601.txt");
        // The values run from 100 to 499, three digits throughout and never 999. As only the sum
        // of i and j counts, the value of a cell tells its place: the last one is (359 + 179) %
        // 400 + 100 = 238.
        WriteAll(grid, QByteArray::fromStdString(varnolt::examples::MakeGridText(
                           omi, [](int i, int j) { return std::to_string((i + j) % 400 + 100); })));
        SetPaths(grid, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].text, QStringLiteral("Conversion successful!"));
        const QList<QByteArray> rows = Rows(m_output);
        QCOMPARE(rows.size(), 360 * 180 + 1);
        QCOMPARE(rows[1], QByteArray("1\t-179.500\t-89.500\t100.0"));
        QCOMPARE(rows[360], QByteArray("360\t179.500\t-89.500\t459.0"));
        // Row 361 is the first of the second band, which shows that the band length of 360 comes
        // from the file and not from the regular grid's 288.
        QCOMPARE(rows[361], QByteArray("361\t-179.500\t-88.500\t101.0"));
        QCOMPARE(rows.back(), QByteArray("64800\t179.500\t89.500\t238.0"));
        VerifyIdle();
        QFile::remove(grid);
    }

    void fileDepartingFromItsDeclarationFails() {
        const varnolt::examples::GridShape omi = OmiDaily();
        QList<QByteArray> lines = QByteArray::fromStdString(varnolt::examples::MakeGridText(omi)).split('\n');
        lines[40] = " 12 13\r";
        const QString grid = Path("L3_ozone_omi_20070602.txt");
        WriteAll(grid, lines.join('\n'));
        SetPaths(grid, m_output);
        Convert();
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Shown()[0].kind, ShownBox::Error);
        QCOMPARE(Shown()[0].text, QStringLiteral("Unable to process EPA file: ") + grid +
                                      QStringLiteral("\nThe file is not a grid: line 41 is short: it holds 6 "
                                                     "characters where 25 values need 76."));
        VerifyIdle();
        QFile::remove(grid);
    }

    // ---- the options

    void ignore999TickedBeforeConvert() {
        auto* box = Get<QCheckBox>("CheckBoxIgnore999");
        {
            // With its signals blocked the box changes without telling the form. The run must
            // therefore read the box itself when it starts, which the check of Ignore999() after
            // Convert() confirms.
            QSignalBlocker quiet(box);  // the box ticked while the flag stayed false
            box->setChecked(true);
        }
        QVERIFY(!Form()->Ignore999());
        SetPaths(m_grid, m_output);
        Convert();
        QVERIFY(Form()->Ignore999());
        const QByteArray table = ReadAll(m_output);
        QVERIFY(!table.contains("\t999.0\r\n"));
        QVERIFY(Rows(m_output).size() < kRegularRows + 1);
    }

    void checkBoxDuringARunActsFromTheNextLine() {
        // Every cell 999: the rows of lines 3 to 1000 are written, none after the click.
        const QString all999 = Path("all999.epr");
        WriteAll(all999, QByteArray::fromStdString(varnolt::examples::MakeGridText(
                             {}, [](int, int) { return std::string("999"); })));
        SetPaths(all999, m_output);
        AtLine(1000, [&] { QueueClick(Get<QCheckBox>("CheckBoxIgnore999")); });
        Convert();
        QCOMPARE(Shown().back().text, QStringLiteral("Conversion successful!"));
        // Lines 3 to 1000: 83 whole bands of 12 lines and 2 full lines of 25 cells.
        QCOMPARE(Rows(m_output).size(), 83 * 288 + 2 * 25 + 1);
        QVERIFY(Form()->Ignore999());
        QFile::remove(all999);
    }

    // With rounds of events spaced by the clock (1 ms a reading: a round after every 20 data lines, at
    // lines 22, 42, ..., 1002, ...), the bar moves only at the rounds and a click queued at one is taken in
    // it: the rows of lines 3 to 1002 are written, none after.
    void checkBoxDuringSpacedRoundsActsFromTheLineAfterTheRound() {
        // Replaces the window that init() made with one whose clock is under the test's control.
        // The time sits behind a shared pointer, so copies of the callable move one and the same
        // clock forward.
        m_window =
            std::make_unique<Window>([now = std::make_shared<std::chrono::steady_clock::time_point>()] {
                return *now += std::chrono::milliseconds(1);
            });
        Form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
        const QString all999 = Path("all999.epr");
        WriteAll(all999, QByteArray::fromStdString(varnolt::examples::MakeGridText(
                             {}, [](int, int) { return std::string("999"); })));
        SetPaths(all999, m_output);
        std::vector<int> positions;
        connect(Get<TProgressBar>("ProgressBarConvert"), &TProgressBar::valueChanged, this,
                [&positions](int value) { positions.push_back(value); });
        // The line has to be one where a round falls, since the bar takes no values in between: 22
        // + 20 x 49 = 1002. With 1000 the click would not be made.
        AtLine(1002, [&] { QueueClick(Get<QCheckBox>("CheckBoxIgnore999")); });
        Convert();
        QCOMPARE(Shown().back().text, QStringLiteral("Conversion successful!"));
        // Lines 3 to 1002: 83 whole bands of 12 lines and 4 full lines of 25 cells.
        QCOMPARE(Rows(m_output).size(), 83 * 288 + 4 * 25 + 1);
        QVERIFY(Form()->Ignore999());
        // The rounds, the last line before the message, and 0 after it.
        QCOMPARE(positions.front(), 22);
        QCOMPARE(positions[1], 42);
        // The last round is at 22 + 20 x 107 = 2162, so k runs from 0 to 107 and gives 108 values.
        QCOMPARE(positions.size(), std::size_t(108 + 1));  // 22 + 20 k up to 2162, then 0
        QCOMPARE(positions.back(), 0);
        QFile::remove(all999);
    }

    void boundsBoxDuringARunKeepsTheWholeWorld() {
        SetPaths(m_grid, m_output);
        // The bounds are fixed when the run starts, unlike the 999 box, which acts from the next
        // line. The click does reach the form, as BoundsEnabled() shows afterwards, but the table
        // still holds the whole grid.
        AtLine(500, [&] { QueueClick(Get<QCheckBox>("CheckBoxBounds")); });
        AtLine(600, [&] { Get<TSpinEdit>("EditEast")->setText(QStringLiteral("0")); });
        Convert();
        QVERIFY(Form()->BoundsEnabled());
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
    }

    void aboutDuringARunPausesIt() {
        TFrmAbout about(Form());
        Form()->SetAboutBox(&about);
        SetPaths(m_grid, m_output);
        AtLine(500, [&] { QueueClick(Get<QPushButton>("ButtonAbout")); });
        QList<int> seen;
        std::optional<Qt::CursorShape> cursorWhileUp;
        // The driver calls this again while a modal window is up, until it returns true. Five
        // looks are taken before OK is clicked, so a run that went on behind the box would show up
        // as a changed bar value.
        ModalDriver driver([&](QWidget* modal) {
            if (modal != &about) {
                return false;
            }
            seen << Get<TProgressBar>("ProgressBarConvert")->value();
            cursorWhileUp = QApplication::overrideCursor()
                                ? std::optional(QApplication::overrideCursor()->shape())
                                : std::nullopt;
            if (seen.size() < 5) {
                return false;
            }
            QTest::mouseClick(about.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
            return true;
        });
        std::optional<Qt::CursorShape> cursorAfter;
        AtLine(700, [&] {
            cursorAfter = QApplication::overrideCursor()
                              ? std::optional(QApplication::overrideCursor()->shape())
                              : std::nullopt;
        });
        Convert();
        QVERIFY(driver.Done());
        QCOMPARE(seen, QList<int>(5, 500));
        QCOMPARE(cursorWhileUp, std::optional(Qt::ArrowCursor));
        QCOMPARE(cursorAfter, std::optional(Qt::WaitCursor));
        QCOMPARE(Shown().back().text, QStringLiteral("Conversion successful!"));
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
        // `about` is a local object, so the form must let go of it before it is destroyed at the
        // end of this function.
        Form()->SetAboutBox(nullptr);
    }

    void exitDuringARunFinishesItFirst() {
        SetPaths(m_grid, m_output);
        AtLine(800, [&] { QueueClick(Get<QPushButton>("ButtonExit")); });
        bool visibleAfterRequest = false;
        // Halfway between the request and the end of the run: the application is already marked as
        // terminated, but the window stays up until the table is complete.
        AtLine(1500,
               [&] { visibleAfterRequest = Form()->isVisible() && TApplication::Instance()->Terminated(); });
        Convert();
        QVERIFY(visibleAfterRequest);
        QVERIFY(Shown().empty());  // the message that ends the run would only flash
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
        QCOMPARE(Get<TProgressBar>("ProgressBarConvert")->value(), 0);
        QVERIFY(Get<QLabel>("LabelSelectFile")->isVisible() || !Form()->isVisible());
        QVERIFY(!Form()->isVisible());
        QVERIFY(TApplication::Instance()->Terminated());
    }

    // With the real boxes: no box waits for an answer (no one answers it here).
    void exitDuringARunLeavesNoRealBoxOpen() {
        TFormMain::Services services;
        // The bar has to report every line here, because the Exit click depends on it taking the
        // value 300. No message boxes are supplied, so the form uses its real ones.
        services.eventClock = varnolt::test::EveryLineClock();
        TFormMain form(std::move(services));
        form.show();
        form.findChild<QLineEdit*>("EditInputFile")->setText(m_grid);
        form.findChild<QLineEdit*>("EditOutputFile")->setText(m_output);
        connect(form.findChild<TProgressBar*>("ProgressBarConvert"), &TProgressBar::valueChanged, this,
                [&](int value) {
                    if (value == 300) {
                        QueueClick(form.findChild<QPushButton*>("ButtonExit"));
                    }
                });
        // A real box would wait inside this call with no one to close it, so getting past this
        // line is already part of the test.
        QTest::mouseClick(form.findChild<QPushButton*>("ButtonConvert"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void convertCannotStartASecondRun() {
        SetPaths(m_grid, m_output);
        bool disabled = false;
        AtLine(200, [&] {
            disabled = !Get<QPushButton>("ButtonConvert")->isEnabled();
            // Two ways in are tried from inside the run: the accelerator, which the disabled
            // button should ignore, and a direct call of the handler, which goes past the button
            // and has to be turned away by the form itself.
            QTest::keyClick(Form(), Qt::Key_C, Qt::AltModifier);
            Form()->ButtonConvertClick();
        });
        Convert();
        QVERIFY(disabled);
        QCOMPARE(Shown().size(), std::size_t(1));
        QCOMPARE(Rows(m_output).size(), kRegularRows + 1);
    }

    // ---- the decimal separator

    void separatorReadAtStart() {
        *m_window->separator = QStringLiteral(",");
        TFormMain::Services services;
        services.decimalSeparator = [] { return QStringLiteral(","); };
        QCOMPARE(TFormMain(std::move(services)).DecimalSeparator(), ',');
        TFormMain::Services twoChars;
        twoChars.decimalSeparator = [] { return QStringLiteral("<>"); };
        // A separator of more than one character cannot be used as the decimal sign, so the form
        // falls back to the point.
        QCOMPARE(TFormMain(std::move(twoChars)).DecimalSeparator(), '.');
        // The window's separator was changed above, but the form still has the one it read when it
        // was built. It reads it again only on a LocaleChange event, sent here so that it is
        // handled before the next line.
        QCOMPARE(Form()->DecimalSeparator(), '.');
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(Form(), &change);
        QCOMPARE(Form()->DecimalSeparator(), ',');
    }

    void separatorChangedDuringARun() {
        SetPaths(m_grid, m_output);
        AtLine(1000, [&] {
            *m_window->separator = QStringLiteral(",");
            QCoreApplication::postEvent(Form(), new QEvent(QEvent::LocaleChange));
        });
        Convert();
        const QList<QByteArray> rows = Rows(m_output);
        QCOMPARE(rows.size(), kRegularRows + 1);
        QVERIFY(rows[1].startsWith("1\t-179.375\t-89.500\t"));
        QVERIFY(rows.back().startsWith("51840\t179,375\t89,500\t"));
        // Lines 3 to 1000 with points, the rest with commas.
        const int pointRows = 83 * 288 + 2 * 25;
        QVERIFY(rows[pointRows].contains("."));
        QVERIFY(rows[pointRows].split('\t')[1].contains('.'));
        QVERIFY(rows[pointRows + 1].split('\t')[1].contains(','));
    }

    // ---- the spin edits and the two ways of clicking Convert

    void mouseClickCorrectsAFieldButTheAcceleratorDoesNot() {
        // Keyboard focus works only in the active window, and this test depends on which field has
        // it.
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
        TickBounds(-180, 180, -90, 90);
        SetPaths(m_grid, m_output);
        auto* east = Get<TSpinEdit>("EditEast");
        east->setFocus(Qt::TabFocusReason);
        east->setText(QStringLiteral("200"));
        // The accelerator starts the run without moving the focus, so the field is not left and
        // its 200 is not corrected.
        QTest::keyClick(Form(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(Shown().back().text, QStringLiteral("Conversion successful!"));
        QCOMPARE(east->text(), QStringLiteral("200"));
        // The first run made this file; without removing it the second run would stop to ask about
        // replacing it.
        QFile::remove(m_output);
        east->setFocus(Qt::TabFocusReason);
        // This is a mouse click, which takes the focus from the field; on being left, the field
        // corrects 200 to its limit of 180.
        Convert();
        QCOMPARE(east->text(), QStringLiteral("180"));
    }
};

// The .moc include that follows has to stay at the end of the file: the class with Q_OBJECT is
// declared in a .cpp, so its generated code must be compiled after the declaration in this same
// unit.
VARNOLT_UI_TEST_MAIN(TestConvertCommand)
#include "tst_convert_command.moc"
