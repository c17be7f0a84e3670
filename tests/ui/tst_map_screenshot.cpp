// The map window on a real X display (Xvfb, through xvfb-run: CTest map_window_screenshot), checked in a
// screenshot of the whole screen as the X server shows it: the cells of a grid in the colours of their
// values, the fill as no data, the coastlines and the box of the bound fields, at the places on the screen
// where the map says they are. The screenshot is kept as build/screenshots/map-window.png.
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "FrmMap.h"
#include "colour_scale.h"
#include "grid_generator.h"
#include "map_canvas.h"
#include "map_drawing.h"
#include "spin_edit.h"
#include "ui_test_support.h"

namespace {

using varnolt::map::Rgba;

Rgba RgbaOf(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue()), 255};
}

}  // namespace

class TestMapScreenshot : public QObject {
    Q_OBJECT

  private slots:
    void mapPixelsOnTheScreen() {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "run on an X display (xvfb-run)");
        // Ozone: 150 DU west of 0, 450 DU east of it, no data from 30 to 40 S.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        varnolt::examples::GridShape shape;
        shape.dateLine = " Day: 227 Aug 15, 1993 EP/TOMS    OZONE    GEN:93.230";
        const varnolt::examples::GridShape layout = shape;
        const std::string text = varnolt::examples::MakeGridText(shape, [&](int i, int j) {
            const double latitude = layout.southCentre + j * layout.latitudeStep;
            if (latitude < -30.0 && latitude > -40.0) {
                return std::string("0");
            }
            return std::string(i < layout.longitudes / 2 ? "150" : "450");
        });
        const QString input = dir.filePath(QStringLiteral("ga930815.ept"));
        std::ofstream(input.toStdString(), std::ios::binary) << text;

        varnolt::test::Window window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        window.Get<QLineEdit>("EditInputFile")->setText(input);
        QTest::mouseClick(window.Get<QPushButton>("ButtonMap"), Qt::LeftButton);
        TFrmMap* map = window.form->MapWindow();
        QVERIFY(map != nullptr);
        map->move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(map));
        QTRY_VERIFY_WITH_TIMEOUT(map->Canvas()->HasMap(), 10000);
        // The box of 120 W to 60 W, 20 N to 60 N.
        QTest::mouseClick(window.Get<QCheckBox>("CheckBoxBounds"), Qt::LeftButton);
        window.Get<TSpinEdit>("Editwest")->setText(QStringLiteral("-120"));
        window.Get<TSpinEdit>("EditEast")->setText(QStringLiteral("-60"));
        window.Get<TSpinEdit>("EditSouth")->setText(QStringLiteral("20"));
        window.Get<TSpinEdit>("EditNorth")->setText(QStringLiteral("60"));
        map->raise();
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen != nullptr);
        QCursor::setPos(screen->geometry().bottomRight());  // the pointer out of the picture
        QTest::qWait(500);                                  // for the X server to show what was painted

        const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(VARNOLT_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        QVERIFY(shot.save(folder + QStringLiteral("/map-window.png"), "PNG"));

        const QRect area = map->Canvas()->MapRect();
        QVERIFY(area.width() >= 400);
        const QPoint origin = map->Canvas()->mapToGlobal(area.topLeft()) - screen->geometry().topLeft();
        const varnolt::map::MapFrame frame{area.width(), area.height()};
        const auto onScreen = [&](double longitude, double latitude) {
            return RgbaOf(shot.pixelColor(origin + QPoint(static_cast<int>(frame.XOf(longitude)),
                                                          static_cast<int>(frame.YOf(latitude)))));
        };
        const varnolt::map::ColourTable* ozone = varnolt::map::ColourTableNamed("ozone.txt");
        QVERIFY(ozone != nullptr);
        const varnolt::map::ColourScale scale({ozone->stops.begin(), ozone->stops.end()});
        // Open ocean, away from the coastlines: the west half at 150 DU, the east half at 450 DU.
        QCOMPARE(onScreen(-150.0, 10.0), scale.At(150.0));
        QCOMPARE(onScreen(-30.0, 50.0), scale.At(150.0));
        QCOMPARE(onScreen(80.0, -10.0), scale.At(450.0));
        QCOMPARE(onScreen(160.0, 30.0), scale.At(450.0));
        // The fill band as no data, both halves.
        QVERIFY(varnolt::map::IsNoData(onScreen(-150.0, -35.0)));
        QVERIFY(varnolt::map::IsNoData(onScreen(80.0, -35.0)));
        // The box's west and north edges.
        QCOMPARE(onScreen(-119.9, 40.0), varnolt::map::kBox);
        QCOMPARE(onScreen(-90.0, 59.9), varnolt::map::kBox);
        QCOMPARE(onScreen(-90.0, 40.0), scale.At(150.0));
        // South America's coasts along the equator, between 85 W and 30 W.
        int coast = 0;
        for (int x = static_cast<int>(frame.XOf(-85.0)); x < static_cast<int>(frame.XOf(-30.0)); ++x) {
            coast += RgbaOf(shot.pixelColor(origin + QPoint(x, static_cast<int>(frame.YOf(0.0))))) ==
                     varnolt::map::kCoastline;
        }
        QVERIFY2(coast >= 2, qPrintable(QString::number(coast)));
        map->close();
        window.form->close();
    }
};

VARNOLT_UI_TEST_MAIN(TestMapScreenshot)
#include "tst_map_screenshot.moc"
