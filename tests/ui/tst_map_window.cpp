// The map window through the real main window, offscreen: "&Map..." opens it modeless over the input
// field, it follows the field, shows a file's reason in the words of the Convert command's failure, is not
// held by a named pipe, draws the box of the bound fields and moves it with them, sets them from a drag
// (and the Convert command then converts that box), reads the cell under the pointer, saves what it shows
// as a PNG file, and closes with the main window.
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>
#include <string>

#include "FrmMap.h"
#include "grid_generator.h"
#include "map_canvas.h"
#include "map_drawing.h"
#include "map_session.h"
#include "spin_edit.h"
#include "ui_test_support.h"

using varnolt::test::Window;
using varnolt::ui::FileDialogChoice;

namespace {

QString Written(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
}

QColor ColourOf(const varnolt::map::Rgba& colour) {
    return QColor(colour.r, colour.g, colour.b);
}

}  // namespace

class TestMapWindow : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Window> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;

    TFormMain* Form() const { return m_window->form.get(); }
    template <typename T>
    T* Get(const char* name) const {
        return m_window->Get<T>(name);
    }
    QString Grid(const QString& name) const {
        return Written(*m_dir, name, varnolt::examples::MakeGridText());
    }
    TMapCanvas* Canvas() const { return Form()->MapWindow()->Canvas(); }

    // Names `input` in the input field, opens the map with "&Map..." and waits until it has read the file.
    TFrmMap* OpenMap(const QString& input) {
        Get<QLineEdit>("EditInputFile")->setText(input);
        QTest::mouseClick(Get<QPushButton>("ButtonMap"), Qt::LeftButton);
        TFrmMap* map = Form()->MapWindow();
        if (map != nullptr) {
            // Until the window is up and the read has ended; a test's own check then shows either failing.
            static_cast<void>(QTest::qWaitForWindowExposed(map));
            static_cast<void>(QTest::qWaitFor(
                [&] { return !map->Canvas()->Reason().startsWith(QStringLiteral("Reading ")); }, 10000));
        }
        return map;
    }
    // The canvas as it is shown.
    QImage Shown() const { return Canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  private slots:
    void init() {
        m_window = std::make_unique<Window>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        Form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
    }
    void cleanup() {
        m_window.reset();
        m_dir.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + " left open"));
        }
    }

    void mapButtonOpensAModelessMapOfTheInput() {
        QVERIFY(Form()->MapWindow() == nullptr);
        const QString input = Grid(QStringLiteral("day001.epr"));
        TFrmMap* map = OpenMap(input);
        QVERIFY(map != nullptr);
        QVERIFY(map->isVisible());
        QVERIFY(Canvas()->HasMap());
        QCOMPARE(map->windowTitle(), QStringLiteral("Map - day001.epr, 288 x 180 grid"));
        QCOMPARE(map->StatusText(), QString::fromLatin1(varnolt::map::MapSession::kHint));
        // Modeless and resizable: the main window goes on taking input, nothing of it changed.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!map->isModal());
        QVERIFY(Form()->isEnabled());
        QVERIFY(map->minimumSize() != map->maximumSize());
        QCOMPARE(Get<QLineEdit>("EditInputFile")->text(), input);
        QCOMPARE(Get<QLineEdit>("EditOutputFile")->text(), QString());
        QVERIFY(!Get<QCheckBox>("CheckBoxBounds")->isChecked());
        QVERIFY(m_window->boxes->shown.empty());
        // The map takes the canvas at twice its height: resizing the window resizes it.
        const QRect before = Canvas()->MapRect();
        QCOMPARE(before.width(), 2 * before.height());
        map->resize(map->width() + 200, map->height() + 100);
        QTRY_VERIFY(Canvas()->MapRect().width() > before.width());
        // Closed, it leaves the main window as it was; "&Map..." shows the same window again.
        map->close();
        QVERIFY(Form()->isVisible());
        QCOMPARE(Get<QLineEdit>("EditInputFile")->text(), input);
        QCOMPARE(OpenMap(input), map);
        QVERIFY(Canvas()->HasMap());
        map->close();
    }

    void followsTheInputField() {
        TFrmMap* map = OpenMap(Grid(QStringLiteral("day001.epr")));
        QVERIFY(map != nullptr);
        varnolt::examples::GridShape omi = varnolt::examples::ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0);
        const QString other =
            Written(*m_dir, QStringLiteral("omi.epr"), varnolt::examples::MakeGridText(omi));
        Get<QLineEdit>("EditInputFile")->setText(other);
        QTRY_COMPARE(map->windowTitle(), QStringLiteral("Map - omi.epr, 360 x 180 grid"));
        QVERIFY(Canvas()->HasMap());
        // Typed on to a name that is no file: the reason in place of the map, and no image to save.
        QTest::keyClicks(Get<QLineEdit>("EditInputFile"), QStringLiteral("x"));
        QTRY_COMPARE(Canvas()->Reason(), QStringLiteral("The file %1x does not exist.").arg(other));
        QVERIFY(!Canvas()->HasMap());
        QVERIFY(!map->findChild<QPushButton*>(QStringLiteral("ButtonSaveImage"))->isEnabled());
        QCOMPARE(map->windowTitle(), QStringLiteral("Map"));
        // Closed, it follows nothing; opened again, the field as it stands.
        map->close();
        Get<QLineEdit>("EditInputFile")->setText(other);
        QTest::qWait(50);
        QVERIFY(!Canvas()->HasMap());
        QCOMPARE(OpenMap(other), map);
        QVERIFY(Canvas()->HasMap());
        map->close();
    }

    // A file that gives no map shows the cause the Convert command's failure message gives for it.
    void reasonOfAFileIsTheConversions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("written");
        QTest::newRow("missing") << "missing.epr" << QByteArray() << false;
        QTest::newRow("text") << "notes.epr" << QByteArray("a note\r\n") << true;
        for (const varnolt::examples::DamagedGrid& damaged : varnolt::examples::DamagedGrids()) {
            const std::string name = damaged.name;
            if (name == "blank_line_inside" || name == "cut_last_line" || name == "letter_in_a_field") {
                const std::string bytes = damaged.damage(varnolt::examples::MakeGridText());
                QTest::newRow(damaged.name)
                    << QString::fromLatin1(damaged.name) + ".epr"
                    << QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())) << true;
            }
        }
    }
    void reasonOfAFileIsTheConversions() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, written);
        const QString input = written ? Written(*m_dir, name, bytes.toStdString()) : m_dir->filePath(name);
        TFrmMap* map = OpenMap(input);
        QVERIFY(map != nullptr);
        QVERIFY(!Canvas()->HasMap());
        const QString reason = Canvas()->Reason();
        QVERIFY(!reason.isEmpty());
        // The conversion of the same file, through "&Convert".
        Get<QLineEdit>("EditOutputFile")->setText(m_dir->filePath(QStringLiteral("out.txt")));
        QTest::mouseClick(Get<QPushButton>("ButtonConvert"), Qt::LeftButton);
        QCOMPARE(m_window->boxes->shown.size(), std::size_t(1));
        QCOMPARE(m_window->boxes->shown[0].text,
                 QStringLiteral("Unable to process EPA file: %1\n%2").arg(input, reason));
        map->close();
    }

#ifndef Q_OS_WIN
    void aNamedPipeDoesNotHoldTheWindow() {
        const QString pipe = m_dir->filePath(QStringLiteral("pipe.epr"));
        QCOMPARE(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
        Get<QLineEdit>("EditInputFile")->setText(pipe);
        QTest::mouseClick(Get<QPushButton>("ButtonMap"), Qt::LeftButton);
        TFrmMap* map = Form()->MapWindow();
        QVERIFY(map != nullptr);
        QCOMPARE(Canvas()->Reason(), QStringLiteral("Reading %1 ...").arg(pipe));
        // The windows answer meanwhile: the bounds box switches, another file is shown.
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        QVERIFY(Get<TSpinEdit>("EditNorth")->isEnabled());
        const QString day = Grid(QStringLiteral("day.epr"));
        Get<QLineEdit>("EditInputFile")->setText(day);
        QTRY_VERIFY(Canvas()->HasMap());
        // The pipe's reader gets its end; what it read is not shown.
        const int writer = open(pipe.toLocal8Bit().constData(), O_WRONLY);
        QVERIFY(writer >= 0);
        close(writer);
        QTest::qWait(100);
        QVERIFY(Canvas()->HasMap());
        QCOMPARE(map->windowTitle(), QStringLiteral("Map - day.epr, 288 x 180 grid"));
        map->close();
    }
#endif

    void boxFollowsTheBoundFields() {
        TFrmMap* map = OpenMap(Grid(QStringLiteral("day.epr")));
        QVERIFY(map != nullptr);
        const QRect area = Canvas()->MapRect();
        const varnolt::map::MapFrame frame{area.width(), area.height()};
        const auto boxAt = [&](const QImage& shown, const varnolt::map::BoundBox& box) {
            const varnolt::map::PixelRect rect = varnolt::map::BoxRect(frame, box);
            const int middle = (rect.left + rect.right) / 2;
            return shown.pixelColor(area.left() + middle, area.top() + rect.top) ==
                       ColourOf(varnolt::map::kBox) &&
                   shown.pixelColor(area.left() + rect.left, area.top() + (rect.top + rect.bottom) / 2) ==
                       ColourOf(varnolt::map::kBox);
        };
        const varnolt::map::BoundBox first{-180, 180, -90, 30};
        Get<TSpinEdit>("EditNorth")->setText(QStringLiteral("30"));
        QVERIFY2(!boxAt(Shown(), first), "no box while \"Set bounds:\" is not ticked");
        QTest::mouseClick(Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        QVERIFY(boxAt(Shown(), first));
        // Editing a field moves the box.
        Get<TSpinEdit>("Editwest")->setText(QStringLiteral("-60"));
        Get<TSpinEdit>("EditSouth")->setText(QStringLiteral("-45"));
        QImage shown = Shown();
        QVERIFY(boxAt(shown, {-60, 180, -45, 30}));
        QVERIFY(!boxAt(shown, first));
        // Fields in an order the Convert command refuses draw no box.
        Get<TSpinEdit>("EditSouth")->setText(QStringLiteral("40"));
        QVERIFY(!boxAt(Shown(), {-60, 180, -45, 30}));
        map->close();
    }

    void dragSetsTheBoundFieldsThatConvertTakes() {
        TFrmMap* map = OpenMap(Grid(QStringLiteral("day.epr")));
        QVERIFY(map != nullptr);
        const QRect area = Canvas()->MapRect();
        QVERIFY(area.width() >= 400);
        // From the pixel at 0.5 E, 0.5 S to the one at 90.5 E, 44.5 N (each within half a degree at this
        // size): the whole degrees around them.
        const varnolt::map::MapFrame frame{area.width(), area.height()};
        const auto place = [&](double longitude, double latitude) {
            return area.topLeft() +
                   QPoint(static_cast<int>(frame.XOf(longitude)), static_cast<int>(frame.YOf(latitude)));
        };
        const QPoint from = place(0.5, -0.5);
        const QPoint to = place(90.5, 44.5);
        QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(Canvas(), to);
        QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(Get<QCheckBox>("CheckBoxBounds")->isChecked());
        QVERIFY(Form()->BoundsEnabled());
        QVERIFY(Get<TSpinEdit>("EditNorth")->isEnabled());
        QCOMPARE(Get<TSpinEdit>("Editwest")->text(), QStringLiteral("0"));
        QCOMPARE(Get<TSpinEdit>("EditEast")->text(), QStringLiteral("91"));
        QCOMPARE(Get<TSpinEdit>("EditSouth")->text(), QStringLiteral("-1"));
        QCOMPARE(Get<TSpinEdit>("EditNorth")->text(), QStringLiteral("45"));
        // A click sets nothing.
        QTest::mouseClick(Canvas(), Qt::LeftButton, Qt::NoModifier, area.center() + QPoint(-100, 20));
        QCOMPARE(Get<TSpinEdit>("EditEast")->text(), QStringLiteral("91"));
        // "&Convert" reads the fields as it reads typed ones: the table holds that box.
        const QString output = m_dir->filePath(QStringLiteral("box.txt"));
        Get<QLineEdit>("EditOutputFile")->setText(output);
        QTest::mouseClick(Get<QPushButton>("ButtonConvert"), Qt::LeftButton);
        QCOMPARE(m_window->boxes->shown.back().text, QStringLiteral("Conversion successful!"));
        std::ifstream table(output.toStdString());
        std::string row;
        std::getline(table, row);
        int rows = 0;
        while (std::getline(table, row)) {
            std::istringstream fields(row);
            std::string id;
            double longitude = 0;
            double latitude = 0;
            fields >> id >> longitude >> latitude;
            QVERIFY2(longitude >= 0 && longitude <= 91 && latitude >= -1 && latitude <= 45, row.c_str());
            ++rows;
        }
        // 73 columns (0.625 to 90.625) by 46 bands (-0.5 to 44.5).
        QCOMPARE(rows, 73 * 46);
        map->close();
    }

    void pointerReadsTheCell() {
        TFrmMap* map = OpenMap(Grid(QStringLiteral("day.epr")));
        QVERIFY(map != nullptr);
        const QRect area = Canvas()->MapRect();
        // The map's centre pixel: the cell east of 0 and south of the equator.
        QTest::mouseMove(Canvas(), area.topLeft() + QPoint(area.width() / 2, area.height() / 2));
        QTRY_VERIFY2(map->StatusText().startsWith(QStringLiteral("Lon 0.625  Lat -0.500  Field \"")),
                     qPrintable(map->StatusText()));
        QVERIFY(map->StatusText().endsWith(QStringLiteral(" %")));
        QTest::mouseMove(Canvas(), area.topLeft() + QPoint(-5, 10));
        QTRY_COMPARE(map->StatusText(), QString::fromLatin1(varnolt::map::MapSession::kHint));
        map->close();
    }

    void saveImageWritesWhatTheWindowShows() {
        TFrmMap* map = OpenMap(Grid(QStringLiteral("day.epr")));
        QVERIFY(map != nullptr);
        auto& files = *m_window->files;
        // A name without an extension gets ".png"; Ctrl+S opens the dialog as the button does.
        files.answers.push_back(FileDialogChoice{m_dir->filePath(QStringLiteral("picture")), 1});
        map->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(map));
        QTest::keyClick(map, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(files.requests.size(), std::size_t(1));
        QCOMPARE(files.requests[0].kind, varnolt::ui::FileDialogKind::Save);
        QCOMPARE(files.requests[0].filter, QStringLiteral("PNG images (*.png)|*.png"));
        const QString saved = m_dir->filePath(QStringLiteral("picture.png"));
        QImage image(saved, "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), Shown());
        // The map's pixels are among what was saved: the title above it, the colour bar below.
        const QRect area = Canvas()->MapRect();
        QVERIFY(area.top() > 10);
        QVERIFY(area.bottom() < image.height() - 30);
        // An existing file is replaced only after "&Yes".
        QFile::resize(saved, 10);
        files.answers.push_back(FileDialogChoice{saved, 1});
        m_window->boxes->answers.push_back(varnolt::ui::ConfirmAnswer::No);
        QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("ButtonSaveImage")), Qt::LeftButton);
        QCOMPARE(m_window->boxes->shown.back().text, QStringLiteral("picture.png exists - replace file?"));
        QCOMPARE(QFileInfo(saved).size(), 10);
        files.answers.push_back(FileDialogChoice{saved, 1});
        QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("ButtonSaveImage")), Qt::LeftButton);
        QVERIFY(QImage(saved, "PNG").size() == Canvas()->size());
        // Into a folder that does not exist: the reason, and nothing written.
        files.answers.push_back(FileDialogChoice{m_dir->filePath(QStringLiteral("none/p.png")), 1});
        QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("ButtonSaveImage")), Qt::LeftButton);
        QCOMPARE(m_window->boxes->shown.back().kind, varnolt::test::ShownBox::Error);
        QVERIFY(m_window->boxes->shown.back().text.startsWith(
            QStringLiteral("The image cannot be saved as %1: ")
                .arg(m_dir->filePath(QStringLiteral("none/p.png")))));
        map->close();
    }

    void closesWithTheMainWindow() {
        TFrmMap* map = OpenMap(Grid(QStringLiteral("day.epr")));
        QVERIFY(map != nullptr && map->isVisible());
        QVERIFY(Form()->close());
        QVERIFY(!map->isVisible());
    }
};

VARNOLT_UI_TEST_MAIN(TestMapWindow)
#include "tst_map_window.moc"
