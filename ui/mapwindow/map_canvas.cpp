/*
 * Paints the session's map with its title, colour bar and caption, or a centred reason, and passes
 * the pointer's movements and drags to the session. Painting and hit tests both take their
 * geometry from LayOut, worked out afresh from the present size and font, so they agree without
 * stored rectangles. The map's pixels are kept in m_pixels and drawn again only when stale or of
 * another size. A drag lasts as long as m_dragFrom holds a place.
 */
#include "map_canvas.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "map_drawing.h"
#include "map_session.h"

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kBarHeight = 14;
constexpr int kTick = 3;
const char* const kNoDataText = "no data";

// The QImage refers to the pixels without copying them, so `pixels` must outlive it; a temporary
// MapImage must not be passed in and the result kept.
QImage ImageOf(const varnolt::map::MapImage& pixels) {
    // The map's pixels are QImage::Format_ARGB32 as they stand (map_image.h).
    return QImage(reinterpret_cast<const uchar*>(pixels.pixels.data()), pixels.width, pixels.height,
                  static_cast<qsizetype>(pixels.Stride()), QImage::Format_ARGB32);
}

}  // namespace

TMapCanvas::TMapCanvas(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and the read-out would
    // not follow the pointer.
    setMouseTracking(true);
    setAutoFillBackground(false);
    // Qt no longer clears the background, so paintEvent must cover the whole widget; its first
    // fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMapCanvas::ShowMap() {
    m_reason.clear();
    m_mapShown = true;
    // A new grid can have the same size as the last one, so comparing sizes would not show that
    // the pixels are out of date.
    m_stale = true;
    update();
}

void TMapCanvas::ShowReason(const QString& reason) {
    m_reason = reason;
    m_mapShown = false;
    // Otherwise the release of the button would still end a drag begun on the map that is gone.
    m_dragFrom.reset();
    update();
}

TMapCanvas::Layout TMapCanvas::LayOut() const {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics text(font());
    const QFontMetrics title(bold);
    Layout layout;
    layout.title = QRect(kMargin, kMargin, std::max(width() - 2 * kMargin, 0), title.height());
    // QRect::bottom() and right() name the last pixel inside, hence the + 1 wherever something is
    // placed after a rectangle.
    const int top = layout.title.bottom() + 1 + kGap;
    // The height kept under the map: the bar, its ticks and their labels, then the caption, with
    // the gaps between.
    const int below = kGap + kBarHeight + kTick + text.height() + kGap + text.height();
    const int across = width() - 2 * kMargin;
    const int down = height() - top - below - kMargin;
    // The map is twice as wide as high, so its width is bound by the canvas's width or by twice
    // the height left. An even width makes the half exact: with 501 across and 300 down it is 500
    // by 250. Below 16, negative values included, only the title is laid out and the empty map
    // rectangle tells callers so.
    int mapWidth = std::min(across, 2 * down);
    mapWidth -= mapWidth % 2;
    if (mapWidth < 16) {
        return layout;
    }
    layout.map = QRect((width() - mapWidth) / 2, top, mapWidth, mapWidth / 2);
    const int keyWidth = kBarHeight + 4 + text.horizontalAdvance(QString::fromLatin1(kNoDataText));
    const int barWidth = std::max(mapWidth - keyWidth - 4 * kGap, 16);
    layout.bar = QRect(layout.map.left(), layout.map.bottom() + 1 + kGap, barWidth, kBarHeight);
    // The key's square is set so that its label ends at the map's right edge; the bar gives up
    // that width and four gaps.
    layout.key = QRect(layout.map.right() + 1 - keyWidth, layout.bar.top(), kBarHeight, kBarHeight);
    layout.ticksTop = layout.bar.bottom() + 1 + kTick;
    layout.captionTop = layout.ticksTop + text.height() + kGap;
    return layout;
}

QRect TMapCanvas::MapRect() const {
    return HasMap() ? LayOut().map : QRect();
}

QPointF TMapCanvas::OnMap(const QPoint& position, const QRect& map) const {
    // The half puts the point at the pixel's centre: the map's top left pixel is (0.5, 0.5).
    return QPointF(position.x() - map.left() + 0.5, position.y() - map.top() + 0.5);
}

void TMapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!HasMap() || m_session == nullptr || !m_session->Grid()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(2 * kMargin, 2 * kMargin, -2 * kMargin, -2 * kMargin),
                         Qt::AlignCenter | Qt::TextWordWrap, m_reason);
        return;
    }
    PaintMap(painter, LayOut());
}

void TMapCanvas::PaintMap(QPainter& painter, const Layout& layout) {
    const varnolt::map::MapGrid& grid = *m_session->Grid();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(layout.title, Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(grid.Title()));
    painter.setFont(font());
    if (layout.map.isEmpty()) {
        return;
    }
    // A changed font can alter the map's size while the canvas keeps its own, so the sizes are
    // compared as well as the flag. Repaints during a drag reuse the pixels.
    if (m_stale || m_pixels.width != layout.map.width() || m_pixels.height != layout.map.height()) {
        m_pixels = m_session->Draw(layout.map.width(), layout.map.height());
        m_stale = false;
    }
    painter.drawImage(layout.map.topLeft(), ImageOf(m_pixels));
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel outline reaches one pixel beyond a QRect's right and bottom, so moving only the
    // top left corner puts the frame just outside the image on all four sides.
    painter.drawRect(layout.map.adjusted(-1, -1, 0, 0));

    // The rectangle being dragged.
    if (m_dragFrom) {
        // A drag may run left or up and may leave the map, so the corners are put in order and the
        // rectangle is cut to the map. Black dashes over a white line show on light and dark
        // colours alike.
        const QRect dragged = QRect(*m_dragFrom, m_dragTo).normalized().intersected(layout.map);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(dragged);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(dragged);
    }

    // The colour bar, its ticks, the key of no data and the caption.
    const varnolt::map::ColourScale& scale = grid.Scale();
    const varnolt::map::MapImage bar =
        varnolt::map::DrawColourBar(scale, layout.bar.width(), layout.bar.height());
    painter.drawImage(layout.bar.topLeft(), ImageOf(bar));
    const varnolt::map::MapImage key = varnolt::map::DrawNoDataKey(layout.key.width(), layout.key.height());
    painter.drawImage(layout.key.topLeft(), ImageOf(key));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(layout.bar.adjusted(-1, -1, 0, 0));
    painter.drawRect(layout.key.adjusted(-1, -1, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    painter.drawText(
        QPoint(layout.key.right() + 5, layout.key.top() + (kBarHeight + metrics.ascent()) / 2 - 1),
        QString::fromLatin1(kNoDataText));
    // Starts far enough left that the first label passes the test for room, even at the bar's left
    // end.
    int lastRight = layout.bar.left() - kMargin;
    for (const varnolt::map::BarTick& tick : varnolt::map::ColourBarTicks(scale)) {
        // Fractions 0 and 1 fall on the bar's first and last columns, hence width - 1: with a
        // width of 401, 0.5 lands 200 pixels in.
        const int x =
            layout.bar.left() + static_cast<int>(std::lround(tick.fraction * (layout.bar.width() - 1)));
        // Drawn before the test for room, so a tick without a label keeps its mark.
        painter.drawLine(x, layout.bar.bottom() + 1, x, layout.bar.bottom() + kTick);
        const QString text = QString::fromStdString(tick.text);
        const int textWidth = metrics.horizontalAdvance(text);
        const int left = std::clamp(x - textWidth / 2, layout.bar.left(), layout.bar.right() + 1 - textWidth);
        if (left < lastRight + 4) {
            continue;  // no room beside the last label
        }
        painter.drawText(QPoint(left, layout.ticksTop + metrics.ascent()), text);
        lastRight = left + textWidth;
    }
    painter.drawText(QRect(layout.map.left(), layout.captionTop, layout.map.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(grid.ScaleCaption()));
}

void TMapCanvas::resizeEvent(QResizeEvent* event) {
    m_stale = true;
    QWidget::resizeEvent(event);
}

void TMapCanvas::mousePressEvent(QMouseEvent* event) {
    const QRect map = MapRect();
    // A drag begins only on the map; with no map the rectangle is empty and contains nothing.
    if (event->button() == Qt::LeftButton && map.contains(event->position().toPoint())) {
        m_dragFrom = event->position().toPoint();
        m_dragTo = *m_dragFrom;
    }
    QWidget::mousePressEvent(event);
}

void TMapCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QRect map = MapRect();
    const QPoint position = event->position().toPoint();
    // The drag follows the pointer outside the map as well, whereas the read-out below stops at
    // its edge.
    if (m_dragFrom) {
        m_dragTo = position;
        update();
    }
    if (m_session != nullptr) {
        if (map.contains(position)) {
            const QPointF at = OnMap(position, map);
            m_session->PointerAt({map.width(), map.height()}, at.x(), at.y());
        } else {
            m_session->PointerLeft();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TMapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragFrom) {
        const QRect map = MapRect();
        // Both ends are measured against the map's present rectangle and are not cut to it: a
        // release 10 pixels left of the map gives x = -9.5. A click without movement arrives as a
        // drag with equal ends. The start is read before the reset that clears it.
        const QPointF from = OnMap(*m_dragFrom, map);
        const QPointF to = OnMap(event->position().toPoint(), map);
        m_dragFrom.reset();
        update();
        if (m_session != nullptr && !map.isEmpty()) {
            m_session->Dragged({map.width(), map.height()}, from.x(), from.y(), to.x(), to.y());
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void TMapCanvas::leaveEvent(QEvent* event) {
    if (m_session != nullptr) {
        m_session->PointerLeft();
    }
    QWidget::leaveEvent(event);
}
