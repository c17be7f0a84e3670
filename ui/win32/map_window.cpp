#include "map_window.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "coastline.h"
#include "failure_text.h"
#include "files/file_platform.h"
#include "main_window.h"
#include "png_file.h"
#include "resource.h"

namespace varnolt::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VarnoltMapWindow";
// After this long a read still under way shows as such in place of what the window showed before (a read
// that ends sooner, as nearly all do, shows no flash of the words).
constexpr UINT kReadingTimer = 1;
constexpr UINT kReadingDelayMs = 150;

constexpr wchar_t kNoDataWords[] = L"no data";

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kFrame = RGB(96, 96, 96);

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

int Scaled(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels * scale));
}

// A top-down 32-bit DIB of the picture's pixels, as map_image.h lays them out.
BITMAPINFO BitmapInfoOf(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Puts a picture of the map core on a device context, its top left corner at (x, y).
void PutImage(HDC dc, int x, int y, const map::MapImage& image) {
    if (image.Empty()) {
        return;
    }
    const BITMAPINFO info = BitmapInfoOf(image.width, image.height);
    ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height), 0, 0, 0,
                        static_cast<UINT>(image.height), image.pixels.data(), &info, DIB_RGB_COLORS);
}

void FrameAround(HDC dc, const RECT& inside, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT frame{inside.left - 1, inside.top - 1, inside.right + 1, inside.bottom + 1};
    ::FrameRect(dc, &frame, brush);
    ::DeleteObject(brush);
}

std::wstring FileNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of(platform::kNameBoundaries);
    return Wide(cut == std::string::npos ? path : path.substr(cut + 1));
}

// The folder part of a path (empty when it has none).
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut == 2 && path[1] == L':' ? 3 : cut);
}

// The name first proposed for the image of a file: its name with ".png" for its last extension.
std::wstring ImageNameFor(const std::string& input) {
    std::wstring name = FileNameOf(input);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) {
        name.resize(dot);
    }
    return name.empty() ? std::wstring(L"map.png") : name + L".png";
}

}  // namespace

// What a read thread and the window share: the window to post the outcome to, none once it is gone.
struct MapWindow::ReadShared {
    std::mutex mutex;
    HWND target = nullptr;
};

struct MapWindow::ReadOutcome {
    std::uint64_t number = 0;
    map::MapLoad load;
};

MapWindow::MapWindow(HWND owner, MapSource& source, FileDialogs& dialogs, MessageBoxes& boxes)
    : m_owner(owner),
      m_source(source),
      m_dialogs(dialogs),
      m_boxes(boxes),
      m_shared(std::make_shared<ReadShared>()) {
    m_imageRequest.save = true;
    static constexpr wchar_t kFilters[] = L"PNG images (*.png)\0*.png\0";
    m_imageRequest.filters.assign(kFilters, std::size(kFilters) - 1);
    m_imageRequest.defaultExtension = L"png";
    m_imageRequest.confirmReplace = true;
}

MapWindow::~MapWindow() {
    if (m_hwnd != nullptr) {
        ::DestroyWindow(m_hwnd);
    }
}

// ---- the window

void MapWindow::Create() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &MapWindow::WindowProc;
        windowClass.hInstance = Instance();
        windowClass.hIcon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(1));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered) {
        throw std::runtime_error("the map window cannot be created");
    }
    HDC screen = ::GetDC(nullptr);
    m_scale = ::GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ::ReleaseDC(nullptr, screen);
    // Beside the main window where the screen has room, otherwise where Windows puts a new window.
    const int width = Scaled(700, m_scale);
    const int height = Scaled(500, m_scale);
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    RECT main{};
    RECT work{};
    if (::GetWindowRect(m_owner, &main) && ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) &&
        main.right + width <= work.right) {
        x = main.right;
        y = std::max(work.top, std::min(main.top, work.bottom - height));
    }
    m_menu = ::LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_MAP_MENU));
    ::CreateWindowExW(0, kClassName, L"Map", WS_OVERLAPPEDWINDOW, x, y, width, height, m_owner, m_menu,
                      Instance(), this);
    if (m_hwnd == nullptr) {
        throw std::runtime_error("the map window cannot be created");
    }
}

LRESULT CALLBACK MapWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MapWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hwnd = hwnd;
        std::lock_guard<std::mutex> lock(self->m_shared->mutex);
        self->m_shared->target = hwnd;
    }
    auto* self = reinterpret_cast<MapWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // As the main window's handlers: the program goes on.
        self->m_boxes.Error(hwnd, Wide(error.what()));
        return 0;
    }
}

LRESULT MapWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            m_status =
                ::CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                                  0, 0, m_hwnd, reinterpret_cast<HMENU>(IDC_MapStatus), Instance(), nullptr);
            // The main window's font, and its bold face for the title.
            m_font = reinterpret_cast<HFONT>(::SendMessageW(m_owner, WM_GETFONT, 0, 0));
            LOGFONTW font{};
            if (m_font == nullptr || ::GetObjectW(m_font, sizeof(font), &font) == 0) {
                m_font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
                ::GetObjectW(m_font, sizeof(font), &font);
            }
            font.lfWeight = FW_BOLD;
            m_bold = ::CreateFontIndirectW(&font);
            ::SendMessageW(m_status, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
            HDC dc = ::GetDC(m_hwnd);
            HGDIOBJ old = ::SelectObject(dc, m_bold);
            TEXTMETRICW metrics{};
            ::GetTextMetricsW(dc, &metrics);
            m_textHeight = metrics.tmHeight;
            ::SelectObject(dc, m_font);
            SIZE noData{};
            ::GetTextExtentPoint32W(dc, kNoDataWords, static_cast<int>(std::wcslen(kNoDataWords)), &noData);
            m_noDataWidth = noData.cx;
            ::SelectObject(dc, old);
            ::ReleaseDC(m_hwnd, dc);
            return 0;
        }
        case WM_SIZE:
            ::SendMessageW(m_status, WM_SIZE, 0, 0);
            Relayout();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {Scaled(360, m_scale), Scaled(280, m_scale)};
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the picture covers it all
        case WM_PAINT:
            Paint();
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDM_MapSaveImage:
                    SaveImage();
                    break;
                case IDM_MapClose:
                    ::SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == 'S' && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0) {
                SaveImage();
                return 0;
            }
            if (wParam == VK_ESCAPE && m_dragging) {
                ::ReleaseCapture();  // ends the drag (WM_CAPTURECHANGED)
                return 0;
            }
            break;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                POINT at{};
                ::GetCursorPos(&at);
                ::ScreenToClient(m_hwnd, &at);
                const bool overMap = MapShown() && ::PtInRect(&m_layout.map, at);
                ::SetCursor(::LoadCursorW(nullptr, m_source.MapBusyCursor() ? IDC_WAIT
                                                   : overMap                ? IDC_CROSS
                                                                            : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN: {
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (MapShown() && ::PtInRect(&m_layout.map, at)) {
                m_dragging = true;
                m_dragFrom = m_dragTo = at;
                ::SetCapture(m_hwnd);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (!m_trackingLeave) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hwnd, 0};
                m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
            }
            if (m_dragging) {
                m_dragTo = at;
                ::InvalidateRect(m_hwnd, &m_layout.figure, FALSE);
            }
            ShowReadout(at.x, at.y);
            return 0;
        }
        case WM_MOUSELEAVE:
            m_trackingLeave = false;
            if (!m_dragging) {
                ::SendMessageW(m_status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
            }
            return 0;
        case WM_LBUTTONUP:
            if (m_dragging) {
                const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                m_dragging = false;
                ::ReleaseCapture();
                ::InvalidateRect(m_hwnd, &m_layout.figure, FALSE);
                FinishDrag(at);
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (m_dragging) {  // taken away, or Esc: the drag sets nothing
                m_dragging = false;
                ::InvalidateRect(m_hwnd, &m_layout.figure, FALSE);
            }
            return 0;
        case WM_TIMER:
            if (wParam == kReadingTimer) {
                ::KillTimer(m_hwnd, kReadingTimer);
                if (Reading()) {
                    m_showReading = true;
                    Invalidate();
                    ::SendMessageW(
                        m_status, SB_SETTEXTW, 0,
                        reinterpret_cast<LPARAM>((L"Reading " + Wide(m_readingPath) + L"...").c_str()));
                }
            }
            return 0;
        case kReadDone:
            TakeRead(std::unique_ptr<ReadOutcome>(reinterpret_cast<ReadOutcome*>(lParam)));
            return 0;
        case WM_CLOSE:
            // Closing hides the window; the main window stays as it was, and "&Map..." shows it again.
            if (m_dragging) {
                m_dragging = false;
                ::ReleaseCapture();
            }
            ::ShowWindow(m_hwnd, SW_HIDE);
            return 0;
        case WM_DESTROY: {
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                m_shared->target = nullptr;
            }
            // The outcomes posted before that are dropped with the window.
            MSG posted;
            while (::PeekMessageW(&posted, m_hwnd, kReadDone, kReadDone, PM_REMOVE)) {
                delete reinterpret_cast<ReadOutcome*>(posted.lParam);
            }
            return 0;
        }
        case WM_NCDESTROY:
            if (m_canvasDc != nullptr) {
                ::SelectObject(m_canvasDc, m_canvasOld);
                ::DeleteDC(m_canvasDc);
                m_canvasDc = nullptr;
            }
            if (m_canvas != nullptr) {
                ::DeleteObject(m_canvas);
                m_canvas = nullptr;
            }
            if (m_bold != nullptr) {
                ::DeleteObject(m_bold);
                m_bold = nullptr;
            }
            ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
            m_hwnd = nullptr;
            m_status = nullptr;
            m_menu = nullptr;  // destroyed with the window
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

void MapWindow::Show() {
    if (m_hwnd == nullptr) {
        Create();
    }
    const bool wasVisible = Visible();
    ::ShowWindow(m_hwnd, wasVisible ? SW_SHOW : SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hwnd);
    ::SetActiveWindow(m_hwnd);
    if (!wasVisible) {
        StartRead();  // while hidden it followed nothing
    }
}

void MapWindow::InputChanged() {
    if (Visible()) {
        StartRead();
    }
}

void MapWindow::BoundsChanged() {
    if (Visible() && m_grid != nullptr) {
        Invalidate();
    }
}

void MapWindow::UpdateCaption() {
    const std::wstring caption = m_grid != nullptr ? Wide(m_grid->Title()) + L" - Map" : std::wstring(L"Map");
    ::SetWindowTextW(m_hwnd, caption.c_str());
}

// ---- reading off the message loop

void MapWindow::StartRead() {
    const std::uint64_t number = ++m_newestRead;
    m_readingPath = m_source.MapInputText();
    const std::shared_ptr<ReadShared> shared = m_shared;
    const std::string path = m_readingPath;
    bool started = false;
    try {
        std::thread([shared, number, path] {
            try {
                auto outcome = std::make_unique<ReadOutcome>();
                outcome->number = number;
                outcome->load = map::LoadMapGrid(path);
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->target != nullptr &&
                    ::PostMessageW(shared->target, kReadDone, 0, reinterpret_cast<LPARAM>(outcome.get()))) {
                    outcome.release();  // the window takes it
                }
            } catch (...) {
                // Memory ran out for the outcome itself: a later input reads again.
            }
        }).detach();
        started = true;
    } catch (const std::system_error&) {
    }
    if (!started) {
        // No thread to be had: read here rather than show nothing.
        auto outcome = std::make_unique<ReadOutcome>();
        outcome->number = number;
        outcome->load = map::LoadMapGrid(path);
        TakeRead(std::move(outcome));
        return;
    }
    ::SetTimer(m_hwnd, kReadingTimer, kReadingDelayMs, nullptr);
}

void MapWindow::TakeRead(std::unique_ptr<ReadOutcome> outcome) {
    if (outcome == nullptr || outcome->number != m_newestRead) {
        return;  // an older input's, which a newer one has replaced
    }
    m_shownRead = outcome->number;
    m_grid = std::move(outcome->load.grid);
    m_reason = m_grid != nullptr ? std::string() : std::move(outcome->load.reason);
    m_showReading = false;
    ::KillTimer(m_hwnd, kReadingTimer);
    UpdateCaption();
    ::SendMessageW(m_status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
    Invalidate();
}

// ---- the pointer: read-out and drag

void MapWindow::ShowReadout(int x, int y) {
    const RECT& area = m_layout.map;
    std::wstring text;
    if (MapShown() && area.right > area.left) {
        const POINT at{std::clamp<LONG>(x, area.left, area.right - 1),
                       std::clamp<LONG>(y, area.top, area.bottom - 1)};
        if (m_dragging || (x == at.x && y == at.y)) {
            const map::MapFrame frame{area.right - area.left, area.bottom - area.top};
            text = Wide(m_grid->Readout(frame.LongitudeAt(at.x - area.left + 0.5),
                                        frame.LatitudeAt(at.y - area.top + 0.5)));
        }
    }
    if (m_dragging) {
        if (const std::optional<map::BoundBox> box = DraggedBox({x, y})) {
            text += L"    Bounds: X " + std::to_wstring(box->west) + L" to " + std::to_wstring(box->east) +
                    L", Y " + std::to_wstring(box->south) + L" to " + std::to_wstring(box->north);
        }
    }
    ::SendMessageW(m_status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::optional<map::BoundBox> MapWindow::DraggedBox(POINT end) const {
    const RECT& area = m_layout.map;
    const map::MapFrame frame{area.right - area.left, area.bottom - area.top};
    // A pointer over a pixel stands at the pixel's centre.
    return map::BoundsOfDrag(frame, m_dragFrom.x - area.left + 0.5, m_dragFrom.y - area.top + 0.5,
                             end.x - area.left + 0.5, end.y - area.top + 0.5);
}

void MapWindow::FinishDrag(POINT end) {
    if (const std::optional<map::BoundBox> box = DraggedBox(end)) {
        m_source.SetBoundsFromMap(*box);
    }
}

// ---- drawing

void MapWindow::Relayout() {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    RECT status{};
    if (m_status != nullptr && ::IsWindowVisible(m_status)) {
        ::GetWindowRect(m_status, &status);
    }
    Layout layout;
    layout.figure = {0, 0, client.right, std::max<LONG>(0, client.bottom - (status.bottom - status.top))};
    const int margin = Scaled(8, m_scale);
    const int line = m_textHeight;
    const int width = static_cast<int>(layout.figure.right);
    const int height = static_cast<int>(layout.figure.bottom);
    // The title, the map, and below it the caption, the bar with the no-data key, its ticks and their
    // numbers: as large as the window allows, the map twice as wide as high, in the middle.
    const int gap = Scaled(4, m_scale);
    const int barHeight = std::max(Scaled(14, m_scale), line);
    const int tickLength = Scaled(4, m_scale);
    const int above = margin + line + margin;
    const int below = margin + line + gap + barHeight + tickLength + line + margin;
    const int mapHeight = std::max(0, std::min((width - 2 * margin) / 2, height - above - below));
    const int mapWidth = 2 * mapHeight;
    const int left = (width - mapWidth) / 2;
    const int top = std::max(0, (height - above - mapHeight - below) / 2) + above;
    layout.title = {margin, top - margin - line, width - margin, top - margin};
    layout.map = {left, top, left + mapWidth, top + mapHeight};
    layout.caption = {left, layout.map.bottom + margin, left + mapWidth, layout.map.bottom + margin + line};
    // The key's words stand centred under it, wider than it: the bar ends where they leave room for the
    // number at its end.
    const int keyWidth = 2 * barHeight;
    layout.key = {layout.map.right - keyWidth, layout.caption.bottom + gap, layout.map.right,
                  layout.caption.bottom + gap + barHeight};
    const int keyOverhang = std::max(0, (m_noDataWidth - keyWidth) / 2);
    layout.bar = {left, layout.key.top, std::max<LONG>(left, layout.key.left - keyOverhang - 3 * margin),
                  layout.key.bottom};
    if (mapHeight == 0) {
        layout.map = {};
    }
    m_layout = layout;
    m_stale = true;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void MapWindow::Invalidate() {
    m_stale = true;
    if (m_hwnd != nullptr) {
        ::InvalidateRect(m_hwnd, &m_layout.figure, FALSE);
    }
}

void MapWindow::Compose() {
    const SIZE size{m_layout.figure.right, m_layout.figure.bottom};
    if (m_canvas == nullptr || size.cx != m_canvasSize.cx || size.cy != m_canvasSize.cy) {
        if (m_canvasDc == nullptr) {
            HDC screen = ::GetDC(m_hwnd);
            m_canvasDc = ::CreateCompatibleDC(screen);
            ::ReleaseDC(m_hwnd, screen);
        }
        if (m_canvas != nullptr) {
            ::SelectObject(m_canvasDc, m_canvasOld);
            ::DeleteObject(m_canvas);
            m_canvas = nullptr;
            m_canvasBits = nullptr;
        }
        m_canvasSize = size;
        if (size.cx > 0 && size.cy > 0) {
            const BITMAPINFO info = BitmapInfoOf(size.cx, size.cy);
            void* bits = nullptr;
            m_canvas = ::CreateDIBSection(m_canvasDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (m_canvas == nullptr) {
                throw std::bad_alloc();
            }
            m_canvasBits = static_cast<std::uint32_t*>(bits);
            m_canvasOld = ::SelectObject(m_canvasDc, m_canvas);
        }
    }
    m_stale = false;
    if (m_canvas == nullptr) {
        return;
    }
    HDC dc = m_canvasDc;
    HBRUSH paper = ::CreateSolidBrush(kPaper);
    ::FillRect(dc, &m_layout.figure, paper);
    ::DeleteObject(paper);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kInk);
    HGDIOBJ oldFont = ::SelectObject(dc, m_bold);
    // Until the first read has ended, and once a read has taken a while, the window says it reads.
    const bool reading = m_showReading || m_shownRead == 0;
    const bool showGrid = m_grid != nullptr && !reading;
    const std::wstring title = showGrid ? Wide(m_grid->Title()) : FileNameOf(m_readingPath);
    RECT place = m_layout.title;
    ::DrawTextW(dc, title.c_str(), -1, &place, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, m_font);
    const RECT& area = m_layout.map;
    if (!showGrid) {
        // The reason, or that the file is being read, where the map would be.
        const std::wstring text = reading ? L"Reading " + Wide(m_readingPath) + L"..." : Wide(m_reason);
        RECT box{m_layout.title.left, m_layout.title.bottom + m_textHeight, m_layout.title.right,
                 m_layout.figure.bottom - m_textHeight};
        RECT measured = box;
        ::DrawTextW(dc, text.c_str(), -1, &measured,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        const int height = measured.bottom - measured.top;
        box.top = std::max(box.top, (box.top + box.bottom - height) / 2);
        ::DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    } else if (area.right > area.left) {
        const map::MapImage image = map::DrawMap(*m_grid, area.right - area.left, area.bottom - area.top,
                                                 map::Coastlines(), m_source.MapBoundsBox());
        PutImage(dc, area.left, area.top, image);
        FrameAround(dc, area, kFrame);
        // The colour bar: its caption, the scale with a tick and number at each stop, the no-data key.
        place = m_layout.caption;
        ::DrawTextW(dc, Wide(m_grid->ScaleCaption()).c_str(), -1, &place,
                    DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        const RECT& bar = m_layout.bar;
        const int barWidth = bar.right - bar.left;
        PutImage(dc, bar.left, bar.top, map::DrawColourBar(m_grid->Scale(), barWidth, bar.bottom - bar.top));
        FrameAround(dc, bar, kFrame);
        const RECT& key = m_layout.key;
        PutImage(dc, key.left, key.top, map::DrawNoDataKey(key.right - key.left, key.bottom - key.top));
        FrameAround(dc, key, kFrame);
        const int tickLength = Scaled(4, m_scale);
        HBRUSH ink = ::CreateSolidBrush(kInk);
        LONG lastRight = LONG_MIN;
        const std::vector<map::BarTick> ticks = map::ColourBarTicks(m_grid->Scale());
        for (const map::BarTick& tick : ticks) {
            const int x =
                bar.left + std::min(barWidth - 1, static_cast<int>(std::lround(tick.fraction * barWidth)));
            const RECT mark{x, bar.bottom, x + 1, bar.bottom + tickLength};
            ::FillRect(dc, &mark, ink);
            const std::wstring number = Wide(tick.text);
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, number.c_str(), static_cast<int>(number.size()), &extent);
            // Centred on its tick, but not past the bar's ends by more than a margin.
            const int margin = Scaled(8, m_scale);
            const LONG left = std::max<LONG>(
                bar.left - margin, std::min<LONG>(x - extent.cx / 2, bar.right + margin - extent.cx));
            if (left > lastRight + Scaled(4, m_scale)) {
                ::TextOutW(dc, left, bar.bottom + tickLength, number.c_str(),
                           static_cast<int>(number.size()));
                lastRight = left + extent.cx;
            }
        }
        ::DeleteObject(ink);
        RECT keyText{key.left - m_textHeight * 2, key.bottom + tickLength, key.right + m_textHeight * 2,
                     key.bottom + tickLength + m_textHeight};
        ::DrawTextW(dc, kNoDataWords, -1, &keyText, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SelectObject(dc, oldFont);
    ::GdiFlush();
}

void MapWindow::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hwnd, &paint);
    if (m_stale) {
        Compose();
    }
    if (m_canvas != nullptr) {
        ::BitBlt(dc, 0, 0, m_canvasSize.cx, m_canvasSize.cy, m_canvasDc, 0, 0, SRCCOPY);
    }
    if (m_dragging) {
        // The rectangle being dragged, over the picture and within the map.
        const RECT& area = m_layout.map;
        const auto within = [](LONG v, LONG low, LONG high) { return std::clamp(v, low, high - 1); };
        RECT dragged{within(std::min(m_dragFrom.x, m_dragTo.x), area.left, area.right),
                     within(std::min(m_dragFrom.y, m_dragTo.y), area.top, area.bottom),
                     within(std::max(m_dragFrom.x, m_dragTo.x), area.left, area.right) + 1,
                     within(std::max(m_dragFrom.y, m_dragTo.y), area.top, area.bottom) + 1};
        ::DrawFocusRect(dc, &dragged);
    }
    ::EndPaint(m_hwnd, &paint);
}

map::MapImage MapWindow::Picture() {
    if (m_hwnd == nullptr) {
        return {};
    }
    if (m_stale || m_canvas == nullptr) {
        Compose();
    }
    map::MapImage picture(m_canvasSize.cx, m_canvasSize.cy);
    if (m_canvasBits != nullptr) {
        ::GdiFlush();
        // GDI leaves the fourth byte of what it draws as it likes: every pixel shown is opaque.
        std::transform(m_canvasBits, m_canvasBits + picture.pixels.size(), picture.pixels.begin(),
                       [](std::uint32_t pixel) { return pixel | 0xFF000000u; });
    }
    return picture;
}

// ---- "Save image..."

void MapWindow::SaveImage() {
    if (m_hwnd == nullptr) {
        return;
    }
    FileDialogRequest& request = m_imageRequest;
    // Each time the name of the file shown, in the folder of the image saved last (at first the file's).
    const std::string input = m_grid != nullptr ? m_grid->Path() : m_readingPath;
    if (request.folder.empty()) {
        request.folder = FolderOf(Wide(input));
    }
    request.fileName = ImageNameFor(input);
    const map::MapImage picture = Picture();
    if (picture.Empty() || !m_dialogs.Run(m_hwnd, request)) {
        return;
    }
    request.folder = FolderOf(request.fileName);
    const std::string path = Utf8(request.fileName);
    try {
        map::WritePngFile(path, picture);
    } catch (const std::bad_alloc&) {
        m_boxes.Error(m_hwnd, L"Unable to save the image: " + request.fileName +
                                  L"\nThere is not enough memory for the image.");
    } catch (const std::exception& error) {
        m_boxes.Error(m_hwnd, L"Unable to save the image: " + request.fileName + L"\n" +
                                  Wide(ui::FailureCauseText(error, std::string(), path, true)));
    }
}

}  // namespace varnolt::win32
