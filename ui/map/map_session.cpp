/*
 * Keeps the map window in step with the input field, reading files on separate threads and
 * answering the pointer. Open and InputChanged start Read, whose thread posts the result back to
 * the window's thread, where Deliver accepts it or drops it. Each read has a generation number,
 * and only the latest may change what is shown. Threads reach the session through a shared
 * mailbox, never directly, so the session may end while a read is still running.
 */
#include "map_session.h"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "coastline.h"

namespace varnolt::map {

MapSession::MapSession(MapWindow& window, GridReader reader)
    : m_window(window), m_reader(std::move(reader)), m_mailbox(std::make_shared<Mailbox>()) {
    if (!m_reader) {
        m_reader = LoadMapGrid;
    }
    m_mailbox->session = this;
    m_mailbox->window = &m_window;
}

MapSession::~MapSession() {
    // The lock waits for a thread that is just posting, so the window is not used after this
    // returns. Later threads find a null window, and tasks already posted find a null session.
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->session = nullptr;
    m_mailbox->window = nullptr;
}

void MapSession::Open() {
    m_following = true;
    m_path = m_window.InputText();
    Read();
}

void MapSession::Close() {
    m_following = false;
    ++m_generation;  // a result still to come is for no one
    // The dropped result will not reach the line in Deliver that clears this, so it is cleared
    // here.
    m_reading = false;
}

void MapSession::InputChanged() {
    if (!m_following) {
        return;
    }
    std::string path = m_window.InputText();
    if (path == m_path) {
        return;
    }
    m_path = std::move(path);
    Read();
}

void MapSession::BoundsChanged() {
    if (m_following && m_grid) {
        m_window.ShowMap();
    }
}

void MapSession::Read() {
    // If the field moves from one file to another, the reads are numbered 1 and 2; should the
    // first finish last, its 1 no longer matches and Deliver drops it.
    const unsigned long generation = ++m_generation;
    m_grid.reset();
    m_reason = "Reading " + m_path + " ...";
    m_reading = true;
    m_window.ShowReason(m_reason);
    m_window.ShowStatus(std::string());
    try {
        // The thread is detached and may outlive the session, so it captures copies and the shared
        // mailbox but not this.
        std::thread([mailbox = m_mailbox, reader = m_reader, path = m_path, generation] {
            MapLoad load;
            try {
                load = reader(path);
            } catch (const std::exception& error) {
                load.reason = error.what();
            }
            const std::lock_guard lock(mailbox->mutex);
            if (mailbox->window == nullptr) {
                return;
            }
            mailbox->window->Post([mailbox, generation, load = std::move(load)]() mutable {
                // On the window's thread, where the session also ends: no lock is needed to look.
                if (mailbox->session != nullptr) {
                    mailbox->session->Deliver(generation, std::move(load));
                }
            });
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: read here, and let the window wait.
        Deliver(generation, m_reader(m_path));
    }
}

void MapSession::Deliver(unsigned long generation, MapLoad load) {
    if (generation != m_generation) {
        return;  // for a file the field no longer names, or a window closed since
    }
    m_reading = false;
    m_grid = std::move(load.grid);
    m_reason = std::move(load.reason);
    if (m_grid) {
        // The grid is stored before this call because the view draws through Draw, which returns
        // an empty image without one.
        m_window.ShowMap();
        m_window.ShowStatus(kHint);
    } else {
        m_window.ShowReason(m_reason);
    }
}

std::optional<BoundBox> MapSession::Box() const {
    if (!m_window.BoundsTicked()) {
        return std::nullopt;
    }
    return BoxOfFields(m_window.BoundValue(ui::BoundField::West), m_window.BoundValue(ui::BoundField::East),
                       m_window.BoundValue(ui::BoundField::South),
                       m_window.BoundValue(ui::BoundField::North));
}

MapImage MapSession::Draw(int width, int height) const {
    if (!m_grid) {
        return {};
    }
    return DrawMap(*m_grid, width, height, Coastlines(), Box());
}

void MapSession::PointerAt(const MapFrame& frame, double x, double y) {
    if (!m_grid || !frame.Holds(x, y)) {
        PointerLeft();
        return;
    }
    m_window.ShowStatus(m_grid->Readout(frame.LongitudeAt(x), frame.LatitudeAt(y)));
}

void MapSession::PointerLeft() {
    // Without a grid the line is blank, since there is no cell to point at.
    m_window.ShowStatus(m_grid ? kHint : "");
}

void MapSession::Dragged(const MapFrame& frame, double x0, double y0, double x1, double y1) {
    if (!m_grid) {
        return;
    }
    if (const std::optional<BoundBox> box = BoundsOfDrag(frame, x0, y0, x1, y1)) {
        // The fields are set before the redraw because Draw takes its box from them through Box.
        m_window.SetBounds(*box);
        m_window.ShowMap();
    }
}

}  // namespace varnolt::map
