/*
 * Draws the map, its title, colour bar and no-data key into an off-screen bitmap, and turns mouse,
 * keyboard, menu and timer messages into calls on the map session. Messages enter through
 * WindowProc, which finds the object belonging to the window and hands them to OnMessage; the
 * session answers through overrides such as ShowMap, ShowReason and SetBounds. Drawing is lazy:
 * Relayout and Redraw only mark the canvas stale and invalidate, and the next Paint or Picture
 * runs Compose. Post hands tasks from other threads to the window's thread, with m_postTarget
 * guarded by a mutex. Show opens the session; hiding or destroying the window closes it.
 */
#include "map_window.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "failure_text.h"
#include "file_names.h"
#include "files/file_naming.h"
#include "files/file_platform.h"
#include "main_window.h"
#include "png_file.h"
#include "resource.h"

namespace varnolt::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VarnoltMapWindow";
// After this long a read still under way shows as such in place of what the window showed before (a read
// that ends sooner, as nearly all do, shows no flash of its words).
constexpr UINT kReadingTimer = 1;
constexpr UINT kReadingDelayMs = 150;
constexpr wchar_t kTitle[] = L"Map";

// Measured once in OnCreate and drawn in Compose: Relayout keeps room for exactly these words
// beside the colour bar, so both must use the same text.
constexpr wchar_t kNoDataWords[] = L"no data";

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kFrame = RGB(96, 96, 96);

// A null name gives the module of the executable itself, so the icon and the menu are looked up in
// its resources.
HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

// Turns a length meant for 96 dots per inch into device pixels, rounded to the nearest: 760 at a
// scale of 1.5 gives 1140.
int Scaled(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels * scale));
}

// A top-down 32-bit DIB of the picture's pixels, as map_image.h lays them out.
BITMAPINFO BitmapInfoOf(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // The minus sign is what puts the first row at the top; a positive height would turn the
    // picture upside down.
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

// The frame lies one pixel outside the rectangle, so it hides nothing of the picture within: an
// inside from 10 to 110 gets its lines at 9 and at 110, the right edge being exclusive.
void FrameAround(HDC dc, const RECT& inside, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT frame{inside.left - 1, inside.top - 1, inside.right + 1, inside.bottom + 1};
    ::FrameRect(dc, &frame, brush);
    ::DeleteObject(brush);
}

// The name first proposed for the image of a file: its name with ".png" for its last extension.
std::wstring ImageNameFor(const std::string& input) {
    std::wstring name = Wide(std::string(PathName(input)));
    const std::size_t dot = name.find_last_of(L'.');
    // A dot in first place starts the name rather than an extension, so ".grid" becomes
    // ".grid.png", while "a.b.nc" becomes "a.b.png".
    if (dot != std::wstring::npos && dot > 0) {
        name.resize(dot);
    }
    return name.empty() ? std::wstring(L"map.png") : name + L".png";
}

}  // namespace

MapWindow::MapWindow(HWND owner, MapSource& source, FileDialogs& dialogs, MessageBoxes& boxes)
    : m_owner(owner), m_source(source), m_dialogs(dialogs), m_boxes(boxes) {
    static constexpr wchar_t kFilters[] = L"PNG images (*.png)\0*.png\0";
    m_imageRequest.save = true;
    // The length is passed because the text holds null characters, at which a plain assignment
    // would stop. Only the literal's own terminator is left out; the string supplies it again,
    // which gives the double null that ends a Windows filter list.
    m_imageRequest.filters.assign(kFilters, std::size(kFilters) - 1);
    m_imageRequest.defaultExtension = L"png";
}

// DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so their handlers still find
// the session, the mutex and the other members alive.
MapWindow::~MapWindow() {
    if (m_hwnd != nullptr) {
        ::DestroyWindow(m_hwnd);
    }
}

// ---- the window

void MapWindow::Create() {
    // Runs once in the process, since a class name can be registered only once. A failure is kept
    // as well: each later call throws without trying again.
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
    // Set before the window exists, because the messages sent during its creation already scale by
    // it. 144 dots per inch give 1.5.
    m_scale = ::GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ::ReleaseDC(nullptr, screen);
    // Beside the main window where the screen has room, otherwise where Windows puts a new window.
    const int width = Scaled(760, m_scale);
    const int height = Scaled(520, m_scale);
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    RECT main{};
    RECT work{};
    if (::GetWindowRect(m_owner, &main) && ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) &&
        main.right + width <= work.right) {
        x = main.right;
        // Level with the main window, but moved up where the bottom would leave the work area:
        // with a work area from 0 to 1040, a height of 520 and a main window at 700, the top
        // becomes 520. On a screen too low for the window the top edge wins.
        y = std::max(work.top, std::min(main.top, work.bottom - height));
    }
    HMENU menu = ::LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_MAP_MENU));
    ::CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, x, y, width, height, m_owner, menu,
                      Instance(), this);
    // The result of CreateWindowExW is not needed: WM_NCCREATE stores the handle through the
    // `this` passed as the last argument, and WM_NCDESTROY clears it if creation breaks off later.
    if (m_hwnd == nullptr) {
        if (menu != nullptr) {
            ::DestroyMenu(menu);
        }
        throw std::runtime_error("the map window cannot be created");
    }
}

// Runs inside CreateWindowExW, when m_hwnd is already set. It prepares what the first Relayout
// needs: the status bar, the fonts and the text measures.
void MapWindow::OnCreate() {
    m_status = ::CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                                 0, 0, m_hwnd, reinterpret_cast<HMENU>(IDC_MapStatus), Instance(), nullptr);
    // The main window's font, and its bold face for the title.
    m_font = reinterpret_cast<HFONT>(::SendMessageW(m_owner, WM_GETFONT, 0, 0));
    LOGFONTW font{};
    if (m_font == nullptr || ::GetObjectW(m_font, sizeof(font), &font) == 0) {
        // The main window may have no font set, or one that cannot be described. Neither this
        // stock font nor the main window's is deleted here; only m_bold belongs to this window.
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
    // The height of the bold face serves for every line of text in the layout, while the no-data
    // words are measured in the normal font they are drawn in.
    m_textHeight = metrics.tmHeight;
    ::SelectObject(dc, m_font);
    SIZE noData{};
    ::GetTextExtentPoint32W(dc, kNoDataWords, static_cast<int>(std::wcslen(kNoDataWords)), &noData);
    m_noDataWidth = noData.cx;
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hwnd, dc);
    ::EnableMenuItem(::GetMenu(m_hwnd), IDM_MapSaveImage, MF_BYCOMMAND | MF_GRAYED);
    // Matches the title given at creation and the greyed menu item, so that the first Redraw
    // without a map finds nothing to change.
    m_caption = kTitle;
}

LRESULT CALLBACK MapWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MapWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hwnd = hwnd;
        // Post may read the target from another thread, so each write to it is made under the
        // lock.
        const std::lock_guard<std::mutex> lock(self->m_postMutex);
        self->m_postTarget = hwnd;
    }
    // Read back even for WM_NCCREATE, which then goes on through OnMessage to DefWindowProcW; that
    // call has to succeed for the creation to continue.
    auto* self = reinterpret_cast<MapWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Windows sends WM_GETMINMAXINFO before WM_NCCREATE, when no object is attached yet; such
    // messages get the default handling.
    if (self == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Exceptions must not travel through the system code that called this procedure, so they end
    // here.
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // As an exception that escapes a handler of the main window: reported, and the program goes on.
        std::wstring text = Wide(error.what());
        // Letters and digits sort above the full stop, so "disk full" gets one added, while a text
        // that ends in a full stop or a closing bracket stays as it is.
        if (!text.empty() && text.back() > L'.') {
            text += L'.';
        }
        ::MessageBoxW(hwnd, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
        return 0;
    }
}

// A case that returns has dealt with its message; one that breaks leaves it to DefWindowProcW.
LRESULT MapWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_SIZE:
            ::SendMessageW(m_status, WM_SIZE, 0, 0);
            // Comes after the status bar has been told to fit itself to the new width, because
            // Relayout measures the bar to find the height left for the figure.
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
            if (LOWORD(wParam) == IDM_MapSaveImage) {
                SaveImage();
            } else if (LOWORD(wParam) == IDM_MapClose) {
                ::SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_KEYDOWN:
            // Alt must be up because AltGr reports itself as Ctrl with Alt, and a character typed
            // with it must not open the dialog. A negative key state means the key is down.
            if (wParam == 'S' && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0) {
                SaveImage();
                return 0;
            }
            if (wParam == VK_ESCAPE && m_dragging) {
                ::ReleaseCapture();  // the drag ends with WM_CAPTURECHANGED, setting nothing
                return 0;
            }
            break;
        case WM_SETCURSOR:
            // Only the client area gets its own cursor, the busy one before the cross; borders and
            // caption keep the system's. TRUE stops Windows from setting the class cursor over it.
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
                // A drag can start only on a shown map. The capture then keeps the mouse messages
                // coming when the pointer leaves the window.
                m_dragging = true;
                m_dragFrom = m_dragTo = at;
                ::SetCapture(m_hwnd);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            // Under capture the pointer may be left of or above the client area. The coordinates
            // come as 16-bit words, and the cast to short brings the sign back: 65531 is -5.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Windows sends WM_MOUSELEAVE once per request, so the flag asks for it again on the
            // first move after each leave.
            if (!m_trackingLeave) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hwnd, 0};
                m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
            }
            if (m_dragging) {
                m_dragTo = at;
                ::InvalidateRect(m_hwnd, &m_layout.map, FALSE);
            }
            OnPointer(at);
            return 0;
        }
        case WM_MOUSELEAVE:
            m_trackingLeave = false;
            // During a drag the captured moves still reach OnPointer, which itself tells the
            // session when the pointer is off the map.
            if (!m_dragging) {
                m_session.PointerLeft();
            }
            return 0;
        case WM_LBUTTONUP:
            if (m_dragging) {
                const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                const map::MapFrame frame = Frame();
                const POINT from = m_dragFrom;
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: that
                // handler would otherwise take the finished drag for a cancelled one. The frame
                // and the start point are copied beforehand.
                m_dragging = false;
                ::ReleaseCapture();
                ::InvalidateRect(m_hwnd, &m_layout.map, FALSE);
                // Not while a modal box of the main window holds its controls. A pointer over a pixel
                // stands at the pixel's centre.
                if (m_source.MapTakesInput()) {
                    // Positions are relative to the map, and the end is not clamped: with the
                    // map's left edge at 20, a start at 120 becomes 100.5 and a release at 10
                    // becomes -9.5.
                    m_session.Dragged(frame, from.x - m_layout.map.left + 0.5,
                                      from.y - m_layout.map.top + 0.5, at.x - m_layout.map.left + 0.5,
                                      at.y - m_layout.map.top + 0.5);
                }
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (m_dragging) {  // taken away, or Esc: the drag sets nothing
                m_dragging = false;
                ::InvalidateRect(m_hwnd, &m_layout.map, FALSE);
            }
            return 0;
        case WM_TIMER:
            if (wParam == kReadingTimer) {
                ::KillTimer(m_hwnd, kReadingTimer);
                // The read may have ended since the timer was set; then its result has already
                // been shown or will be by its own call. The timer is stopped first because it
                // would otherwise repeat.
                if (m_session.Reading()) {
                    Redraw();
                }
            }
            return 0;
        case kTask: {
            // Takes over the pointer that Post released into the queue, so the task is freed even
            // when it throws.
            const std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*task)();
            return 0;
        }
        case WM_CLOSE:
            // Closing hides the window and stops the map following the input field; the main window stays
            // as it was, and "&Map..." shows it again.
            if (m_dragging) {
                // Cleared first for the same reason as on button release: WM_CAPTURECHANGED
                // arrives within ReleaseCapture.
                m_dragging = false;
                ::ReleaseCapture();
            }
            ::ShowWindow(m_hwnd, SW_HIDE);
            m_session.Close();
            return 0;
        case WM_DESTROY: {
            {
                // The order matters: once the target is null, Post queues nothing more, so the
                // loop below removes the last tasks. The lock is let go before the loop, as Post
                // may be waiting for it.
                const std::lock_guard<std::mutex> lock(m_postMutex);
                m_postTarget = nullptr;
            }
            // The outcomes posted before that are dropped with the window.
            MSG posted;
            while (::PeekMessageW(&posted, m_hwnd, kTask, kTask, PM_REMOVE)) {
                delete reinterpret_cast<std::function<void()>*>(posted.lParam);
            }
            m_session.Close();
            return 0;
        }
        // The last message of the window. The handle is cleared so that a later Show creates a new
        // window, and the case returns rather than breaks because DefWindowProcW would then be
        // given a null handle.
        case WM_NCDESTROY:
            ReleaseCanvas();
            if (m_bold != nullptr) {
                ::DeleteObject(m_bold);
                m_bold = nullptr;
            }
            ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
            m_hwnd = nullptr;
            m_status = nullptr;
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
    // Asked before ShowWindow changes the answer: a window already on screen only comes to the
    // front, and its session is not opened a second time.
    const bool wasVisible = Visible();
    ::ShowWindow(m_hwnd, wasVisible ? SW_SHOW : SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hwnd);
    ::SetActiveWindow(m_hwnd);
    if (!wasVisible) {
        m_session.Open();  // while hidden it followed nothing
    }
}

// ---- the session's view

std::string MapWindow::InputText() {
    return m_source.MapInputText();
}

bool MapWindow::BoundsTicked() {
    return m_source.MapBoundsTicked();
}

int MapWindow::BoundValue(ui::BoundField field) {
    return m_source.MapBoundValue(field);
}

void MapWindow::SetBounds(const map::BoundBox& box) {
    m_source.SetBoundsFromMap(box);
}

void MapWindow::ShowMap() {
    if (m_hwnd == nullptr) {
        return;
    }
    ::KillTimer(m_hwnd, kReadingTimer);
    Redraw();
}

// The reason passed in is not kept: Compose asks the session for it when it draws.
void MapWindow::ShowReason(const std::string&) {
    if (m_hwnd == nullptr) {
        return;
    }
    // Without a canvas there is no earlier picture to leave on screen, so the words are drawn at
    // once. Otherwise the WM_TIMER handler redraws if the read is still under way by then.
    if (m_session.Reading() && m_canvas != nullptr) {
        // What was shown stays a moment, caption and all: most reads end before anyone would see the words.
        ::SetTimer(m_hwnd, kReadingTimer, kReadingDelayMs, nullptr);
        return;
    }
    ::KillTimer(m_hwnd, kReadingTimer);
    Redraw();
}

void MapWindow::ShowStatus(const std::string& text) {
    if (m_status != nullptr) {
        ::SendMessageW(m_status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
    }
}

void MapWindow::Post(std::function<void()> task) {
    // From a reading thread: the window runs the task when it comes to its message.
    auto posted = std::make_unique<std::function<void()>>(std::move(task));
    // Held across both the check and the post, so that WM_DESTROY cannot clear the target in
    // between: a task is either queued before the queue is emptied or not queued at all.
    const std::lock_guard<std::mutex> lock(m_postMutex);
    if (m_postTarget != nullptr &&
        ::PostMessageW(m_postTarget, kTask, 0, reinterpret_cast<LPARAM>(posted.get())) != FALSE) {
        // From here the queue's message owns the task. Without a target, or when posting fails,
        // the unique_ptr frees it without running it.
        posted.release();
    }
}

// ---- the pointer

map::MapFrame MapWindow::Frame() const {
    return {m_layout.map.right - m_layout.map.left, m_layout.map.bottom - m_layout.map.top};
}

// A place in the window but off the map, or any place while no map is shown, counts as the pointer
// having left.
void MapWindow::OnPointer(POINT at) {
    if (MapShown() && ::PtInRect(&m_layout.map, at)) {
        m_session.PointerAt(Frame(), at.x - m_layout.map.left + 0.5, at.y - m_layout.map.top + 0.5);
    } else {
        m_session.PointerLeft();
    }
}

// ---- drawing

void MapWindow::Relayout() {
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    RECT status{};
    // Without a visible status bar the rectangle stays zero and the figure takes the whole client
    // area.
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
    // The smaller of what width and height allow. With a figure of 600 by 440, a scale of 1 and
    // text 13 high, above is 29 and below 64: the width allows 292 and the height 347, so the map
    // is 584 by 292. The 55 rows left over are split, which puts its top at 27 + 29 = 56.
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
    // Half of what the words exceed the key by: 42 wide over a key of 28 gives 7. With the key at
    // 564 and a margin of 8 the bar ends at 533; its last number may reach 541, and the words
    // begin at 557.
    const int keyOverhang = std::max(0, (m_noDataWidth - keyWidth) / 2);
    layout.bar = {left, layout.key.top, std::max<LONG>(left, layout.key.left - keyOverhang - 3 * margin),
                  layout.key.bottom};
    // An all-zero rectangle contains no point, so no pointer position or drag can hit it, and
    // Compose skips the map, the bar and the key.
    if (mapHeight == 0) {
        layout.map = {};
    }
    m_layout = layout;
    // Nothing is drawn here, so several size changes before the next paint cost one Compose.
    m_stale = true;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void MapWindow::Redraw() {
    if (m_hwnd == nullptr) {
        return;
    }
    m_stale = true;
    ::InvalidateRect(m_hwnd, &m_layout.figure, FALSE);
    // The caption names the grid shown; "Save image..." is there while a map is.
    const std::wstring caption =
        MapShown() ? std::wstring(kTitle) + L" - " + Wide(m_session.Grid()->Title()) : std::wstring(kTitle);
    // The caption with a map always has a " - " part that the plain one lacks, so going from map
    // to no map or back always passes here, and the menu item can be updated along with the
    // caption.
    if (caption != m_caption) {
        m_caption = caption;
        ::SetWindowTextW(m_hwnd, caption.c_str());
        ::EnableMenuItem(::GetMenu(m_hwnd), IDM_MapSaveImage,
                         MF_BYCOMMAND | (MapShown() ? MF_ENABLED : MF_GRAYED));
    }
}

void MapWindow::ReleaseCanvas() {
    // A bitmap cannot be deleted while selected in a device context, so the original one is put
    // back first, and the context goes last.
    if (m_canvas != nullptr) {
        ::SelectObject(m_canvasDc, m_canvasOld);
        ::DeleteObject(m_canvas);
        m_canvas = nullptr;
        m_canvasBits = nullptr;
    }
    if (m_canvasDc != nullptr) {
        ::DeleteDC(m_canvasDc);
        m_canvasDc = nullptr;
    }
}

void MapWindow::Compose() {
    const SIZE size{m_layout.figure.right, m_layout.figure.bottom};
    // The bitmap is kept while the figure's size stays the same; a new grid or reason is drawn
    // over the old picture.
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
        // A DIB section cannot have a zero side. Such a figure leaves m_canvas null, and the
        // callers check for that.
        if (size.cx > 0 && size.cy > 0) {
            const BITMAPINFO info = BitmapInfoOf(size.cx, size.cy);
            void* bits = nullptr;
            m_canvas = ::CreateDIBSection(m_canvasDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            // m_canvas stays null after a failure, so the next Compose tries to create it again
            // although m_canvasSize already holds the new size.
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
    // A null grid means that the session has a reason or a read under way to show; the title is
    // then the bare file name.
    const map::MapGrid* grid = m_session.Grid().get();
    const std::wstring title =
        grid != nullptr ? Wide(grid->Title()) : Wide(std::string(PathName(m_session.Path())));
    RECT place = m_layout.title;
    ::DrawTextW(dc, title.c_str(), -1, &place, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, m_font);
    const RECT& area = m_layout.map;
    if (grid == nullptr) {
        // The reason, or that the file is being read, where the map would be.
        const std::wstring text = Wide(m_session.Reason());
        RECT box{m_layout.title.left, m_layout.title.bottom + m_textHeight, m_layout.title.right,
                 m_layout.figure.bottom - m_textHeight};
        RECT measured = box;
        ::DrawTextW(dc, text.c_str(), -1, &measured,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        const int height = measured.bottom - measured.top;
        // Centres the measured text: a box from 34 to 420 and a text 26 high give a top of 214. A
        // text taller than the box starts at the box's top, so its beginning stays readable.
        box.top = std::max(box.top, (box.top + box.bottom - height) / 2);
        ::DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    } else if (area.right > area.left) {
        const map::MapImage image = m_session.Draw(area.right - area.left, area.bottom - area.top);
        PutImage(dc, area.left, area.top, image);
        FrameAround(dc, area, kFrame);
        // The colour bar: its caption, the scale with a tick and number at each stop, the no-data key.
        place = m_layout.caption;
        ::DrawTextW(dc, Wide(grid->ScaleCaption()).c_str(), -1, &place,
                    DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        const RECT& bar = m_layout.bar;
        const int barWidth = bar.right - bar.left;
        PutImage(dc, bar.left, bar.top, map::DrawColourBar(grid->Scale(), barWidth, bar.bottom - bar.top));
        FrameAround(dc, bar, kFrame);
        const RECT& key = m_layout.key;
        PutImage(dc, key.left, key.top, map::DrawNoDataKey(key.right - key.left, key.bottom - key.top));
        FrameAround(dc, key, kFrame);
        const int tickLength = Scaled(4, m_scale);
        HBRUSH ink = ::CreateSolidBrush(kInk);
        // Lower than any position, so the first number is always drawn.
        LONG lastRight = LONG_MIN;
        const std::vector<map::BarTick> ticks = map::ColourBarTicks(grid->Scale());
        for (const map::BarTick& tick : ticks) {
            // A fraction of 1 would fall just past the bar, so it is held to the last pixel
            // column: on a bar 525 wide starting at 8, 0.5 gives 271 and 1 gives 532 rather than
            // 533.
            const int x =
                bar.left + std::min(barWidth - 1, static_cast<int>(std::lround(tick.fraction * barWidth)));
            const RECT mark{x, bar.bottom, x + 1, bar.bottom + tickLength};
            ::FillRect(dc, &mark, ink);
            const std::wstring number = Wide(tick.text);
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, number.c_str(), static_cast<int>(number.size()), &extent);
            // Centred on its tick, but not past the bar's ends by more than a margin.
            const int margin = Scaled(8, m_scale);
            // For a bar that ends at 533 with a margin of 8, a number 40 wide at tick 532 would
            // start at 512 when centred; it is moved to 501 and so ends at 541.
            const LONG left = std::max<LONG>(
                bar.left - margin, std::min<LONG>(x - extent.cx / 2, bar.right + margin - extent.cx));
            // A number too close to the last one drawn is left out, though its tick stays: after
            // one that ends at 120, the next must start at 125 or later. Numbers left out do not
            // move lastRight.
            if (left > lastRight + Scaled(4, m_scale)) {
                ::TextOutW(dc, left, bar.bottom + tickLength, number.c_str(),
                           static_cast<int>(number.size()));
                lastRight = left + extent.cx;
            }
        }
        ::DeleteObject(ink);
        // Wider than the key by two text heights on each side, because the words are wider than
        // the key and centring within it would cut them off.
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
    bool drawn = true;
    // A repaint for any other cause, such as a window moved away or a drag, only copies the
    // finished canvas.
    if (m_stale) {
        try {
            Compose();
        } catch (const std::bad_alloc&) {
            // Memory ran out for the picture: the words instead, until the window is drawn again.
            m_stale = false;
            drawn = false;
            HBRUSH paper = ::CreateSolidBrush(kPaper);
            ::FillRect(dc, &m_layout.figure, paper);
            ::DeleteObject(paper);
            RECT place = m_layout.figure;
            ::DrawTextW(dc, L"There is not enough memory to draw the map.", -1, &place,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    if (drawn && m_canvas != nullptr) {
        ::BitBlt(dc, 0, 0, m_canvasSize.cx, m_canvasSize.cy, m_canvasDc, 0, 0, SRCCOPY);
    }
    // Drawn on the screen only, never on the canvas, so the rectangle does not get into a saved
    // image, and the next copy of the canvas wipes the old one away.
    if (m_dragging) {
        // The rectangle being dragged, over the picture and within the map.
        const RECT& area = m_layout.map;
        // Holds a coordinate to the last pixel inside the map; the 1 added to right and bottom
        // makes them exclusive again. With a map from 8 to 592, a drag to 700 gives 591 and a
        // right edge of 592.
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
    // The window may not have been painted since the last change, so the canvas is brought up to
    // date here. Running out of memory is left to the caller.
    if (m_stale || m_canvas == nullptr) {
        Compose();
    }
    map::MapImage picture(m_canvasSize.cx, m_canvasSize.cy);
    // Rows of 32-bit pixels need no padding, so the bitmap can be copied as one run. GDI may still
    // hold drawing calls back, hence the flush before its memory is read.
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
    // A reference to the session's own pointer, which may change while the dialog is open, so the
    // grid is used only before the dialog runs.
    const std::shared_ptr<const map::MapGrid>& grid = m_session.Grid();
    if (m_hwnd == nullptr || grid == nullptr) {
        return;
    }
    // Taken before the dialog opens: the file gets the map as it was when the command was given.
    const map::MapImage picture = Picture();
    // The name of the file shown, with ".png", in the folder of the image saved last (at first the file's).
    if (m_imageRequest.folder.empty()) {
        m_imageRequest.folder = std::wstring(PathFolder(Wide(grid->Path())));
    }
    m_imageRequest.fileName = ImageNameFor(grid->Path());
    if (picture.Empty() || !m_dialogs.Run(m_hwnd, m_imageRequest)) {
        return;
    }
    // Remembered as soon as the dialog is confirmed, even if the user then declines to replace a
    // file or the writing fails.
    m_imageRequest.folder = std::wstring(PathFolder(m_imageRequest.fileName));
    const std::string path = Utf8(m_imageRequest.fileName);
    // The question the Convert command asks before it replaces a file.
    if (ui::FileExists(path) &&
        m_boxes.Confirm(m_hwnd, Wide(std::string(PathName(path)) + " exists - replace file?")) !=
            ui::ConfirmAnswer::Yes) {
        return;
    }
    // Failures are caught here rather than in WindowProc so that the message can name the file.
    // std::bad_alloc comes first, since the handler for std::exception would catch it too.
    try {
        map::WritePngFile(path, picture);
    } catch (const std::bad_alloc&) {
        m_boxes.Error(m_hwnd, L"The image cannot be saved as " + m_imageRequest.fileName +
                                  L": there is not enough memory for it.");
    } catch (const std::exception& error) {
        // The cause as the Convert command words one of its output ("The folder C:\maps does not
        // exist."), as a clause.
        std::wstring cause = Wide(ui::FailureCauseText(error, std::string(), path, true));
        // Only a capital followed by a small letter is lowered: "The folder" becomes "the folder",
        // while a cause that starts with "PNG" or "C:\" keeps its capital.
        if (cause.size() > 1 && cause[0] >= L'A' && cause[0] <= L'Z' && cause[1] >= L'a' &&
            cause[1] <= L'z') {
            cause[0] = static_cast<wchar_t>(cause[0] - L'A' + L'a');
        }
        m_boxes.Error(m_hwnd, L"The image cannot be saved as " + m_imageRequest.fileName + L": " + cause);
    }
}

}  // namespace varnolt::win32
