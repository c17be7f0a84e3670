#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

#include "map_image.h"

namespace varnolt::map {
class MapSession;
}

// The map area of the map window, a view of the map session (ui/map/map_session.h): the grid's title,
// the map at the largest size of twice its height that fits, the colour bar with its ticks, a key of no
// data and the caption of the product, units and date; or the reason there is no map. The pointer over the
// map gives the read-out, a drag on it the bound fields.
class TMapCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit TMapCanvas(QWidget* parent = nullptr);

    void SetSession(varnolt::map::MapSession* session) { m_session = session; }

    // Draws the session's map again (a new grid, or the box moved).
    void ShowMap();
    // Shows `reason` in place of the map.
    void ShowReason(const QString& reason);

    // Whether a map is shown, and the reason shown in its place.
    bool HasMap() const { return m_reason.isEmpty() && m_mapShown; }
    const QString& Reason() const { return m_reason; }
    // Where the map lies in the canvas at its present size (empty when it shows none).
    QRect MapRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct Layout {
        QRect title;
        QRect map;
        QRect bar;
        QRect key;
        int ticksTop = 0;
        int captionTop = 0;
    };
    Layout LayOut() const;
    // A canvas position as a place on the map: pixels from its top left corner, the pointer at a pixel's
    // centre.
    QPointF OnMap(const QPoint& position, const QRect& map) const;
    void PaintMap(class QPainter& painter, const Layout& layout);

    varnolt::map::MapSession* m_session = nullptr;
    QString m_reason;
    bool m_mapShown = false;
    bool m_stale = true;
    varnolt::map::MapImage m_pixels;
    std::optional<QPoint> m_dragFrom;
    QPoint m_dragTo;
};
