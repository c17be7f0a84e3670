// The Win32 window of the desktop program, created in this process from the program's own resources and
// driven with window messages as a person's clicks and keys arrive: texts set, buttons and check boxes
// clicked, texts and enabled states read. Questions are answered through the window's box interface, and
// one test finds a real message box by its title and closes it. The map window is driven the same way:
// the pointer's messages for the read-out and the drag, Ctrl+S for its image, which Windows' own decoder
// reads back; and one test reads its pixels back from the display. Under Wine with Xvfb.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <wincodec.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "coastline.h"
#include "grid_generator.h"
#include "main_window.h"
#include "map_drawing.h"
#include "map_window.h"
#include "resource.h"
#include "varnolt_version.h"
#include "window_test_support.h"

namespace {

using varnolt::test::ReadBytes;
using varnolt::test::Rows;
using varnolt::test::ScratchDir;
using varnolt::test::WriteBytes;
using varnolt::ui::ConfirmAnswer;
using varnolt::win32::MainWindow;
using varnolt::win32::Utf8;
using varnolt::win32::Wide;

constexpr std::size_t kRegularRows = varnolt::test::kRegularRows;

struct Shown {
    std::string kind;  // "error", "confirm", "plain"
    std::string text;
};

struct BoxState {
    std::vector<Shown> shown;
    std::deque<ConfirmAnswer> answers;  // "&Yes" when none is left
};

class FakeBoxes final : public varnolt::win32::MessageBoxes {
  public:
    explicit FakeBoxes(std::shared_ptr<BoxState> state) : m_state(std::move(state)) {}
    void Error(HWND, const std::wstring& text) override { m_state->shown.push_back({"error", Utf8(text)}); }
    ConfirmAnswer Confirm(HWND, const std::wstring& text) override {
        m_state->shown.push_back({"confirm", Utf8(text)});
        if (m_state->answers.empty()) {
            return ConfirmAnswer::Yes;
        }
        const ConfirmAnswer answer = m_state->answers.front();
        m_state->answers.pop_front();
        return answer;
    }
    void Plain(HWND, const std::wstring& text) override { m_state->shown.push_back({"plain", Utf8(text)}); }

  private:
    std::shared_ptr<BoxState> m_state;
};

struct DialogState {
    std::deque<std::optional<std::wstring>> answers;      // cancelled when none is left
    std::vector<varnolt::win32::FileDialogRequest> seen;  // each showing as it was asked for
};

class FakeDialogs final : public varnolt::win32::FileDialogs {
  public:
    explicit FakeDialogs(std::shared_ptr<DialogState> state) : m_state(std::move(state)) {}
    bool Run(HWND, varnolt::win32::FileDialogRequest& request) override {
        m_state->seen.push_back(request);
        if (m_state->answers.empty() || !m_state->answers.front()) {
            if (!m_state->answers.empty()) {
                m_state->answers.pop_front();
            }
            return false;
        }
        request.fileName = *m_state->answers.front();
        m_state->answers.pop_front();
        return true;
    }

  private:
    std::shared_ptr<DialogState> m_state;
};

constexpr wchar_t kDocuments[] = L"C:\\Users\\someone\\Documents";

// The entries of a dialog's filter list ("text\0patterns\0...\0", ended by an empty entry or the end of
// the text, whose own null ends the list as the dialog reads it).
std::vector<std::wstring> FilterEntries(const std::wstring& filters) {
    std::vector<std::wstring> entries;
    const wchar_t* at = filters.c_str();
    while (*at != L'\0') {
        entries.emplace_back(at);
        at += entries.back().size() + 1;
    }
    return entries;
}

// Actions run from inside the notification that moves the progress bar to a position.
std::map<std::size_t, std::function<void()>>& AtPosition() {
    static std::map<std::size_t, std::function<void()>> actions;
    return actions;
}

// Called with every position the progress bar is moved to.
std::function<void(std::size_t)>& EveryPosition() {
    static std::function<void(std::size_t)> watch;
    return watch;
}

LRESULT CALLBACK ProgressWatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == PBM_SETPOS && EveryPosition()) {
        EveryPosition()(static_cast<std::size_t>(wParam));
    }
    if (message == PBM_SETPOS) {
        if (auto found = AtPosition().find(static_cast<std::size_t>(wParam)); found != AtPosition().end()) {
            auto action = std::move(found->second);
            AtPosition().erase(found);
            action();
        }
    }
    return result;
}

// Calls `act` from a thread timer every 20 ms (also inside modal loops) until it returns true.
std::function<bool()>& TimerAction() {
    static std::function<bool()> action;
    return action;
}

void CALLBACK TimerTick(HWND, UINT, UINT_PTR id, DWORD) {
    if (TimerAction() && TimerAction()()) {
        TimerAction() = nullptr;
        ::KillTimer(nullptr, id);
    }
}

// The timers set, killed at the end of each test.
std::vector<UINT_PTR>& Timers() {
    static std::vector<UINT_PTR> timers;
    return timers;
}

void EveryTick(std::function<bool()> act) {
    TimerAction() = std::move(act);
    Timers().push_back(::SetTimer(nullptr, 0, 20, &TimerTick));
}

// The cells of data lines 3 to `last` of a regular grid: bands of 12 lines, 11 of 25 cells and one of 13.
std::size_t CellsUpTo(std::size_t last) {
    std::size_t cells = 0;
    for (std::size_t line = 3; line <= last; ++line) {
        cells += (line - 3) % 12 == 11 ? 13 : 25;
    }
    return cells;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return text;
}

class Win32Window : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);
    }

    void SetUp() override {
        grid_ = dir_.Text("grid.epr");
        output_ = dir_.Text("grid.txt");
        WriteBytes(grid_, varnolt::examples::MakeGridText());
        MakeWindow(true);
    }
    void TearDown() override {
        window_.reset();
        AtPosition().clear();
        EveryPosition() = nullptr;
        TimerAction() = nullptr;
        for (UINT_PTR timer : Timers()) {
            ::KillTimer(nullptr, timer);
        }
        Timers().clear();
        Pump();
    }

    void MakeWindow(bool fakeBoxes) {
        window_.reset();
        varnolt::win32::MainWindowServices services;
        if (fakeBoxes) {
            services.boxes = std::make_unique<FakeBoxes>(boxes_);
        }
        services.fileDialogs = std::make_unique<FakeDialogs>(dialogs_);
        services.decimalSeparator = [s = separator_] { return *s; };
        services.quitWhenClosed = false;
        services.documentsFolder = [] { return std::wstring(kDocuments); };
        // A clock that moves the whole spacing at every reading: every data line is a round of events, so
        // that a test can act at a given line and see a click it posted there taken before the next.
        services.eventClock = [now = std::make_shared<std::chrono::steady_clock::time_point>()] {
            return *now += varnolt::ui::ConvertCommand::kEventSpacing;
        };
        window_ = std::make_unique<MainWindow>(std::move(services));
        ASSERT_TRUE(window_->Open());
        window_->Show();
        ::SetWindowSubclass(Control(IDC_ProgressBarConvert), &ProgressWatch, 7, 0);
        Pump();
    }

    static void Pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!MainWindow::TranslateDialogMessage(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }

    HWND Control(int id) const { return window_->Control(id); }
    void SetText(int id, const std::string& text) { ::SetWindowTextW(Control(id), Wide(text).c_str()); }
    std::string Text(int id) const { return Utf8(WindowText(Control(id))); }
    void Click(int id) { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }
    void PostClick(int id) { ::PostMessageW(Control(id), BM_CLICK, 0, 0); }
    bool Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }
    bool Visible(int id) const { return ::IsWindowVisible(Control(id)) != FALSE; }
    int Position() const {
        return static_cast<int>(::SendMessageW(Control(IDC_ProgressBarConvert), PBM_GETPOS, 0, 0));
    }
    int Maximum() const {
        return static_cast<int>(::SendMessageW(Control(IDC_ProgressBarConvert), PBM_GETRANGE, FALSE, 0));
    }
    void Convert(const std::string& input, const std::string& output) {
        SetText(IDC_EditInputFile, input);
        SetText(IDC_EditOutputFile, output);
        Click(IDC_ButtonConvert);
    }
    void TickBounds(int west, int east, int south, int north) {
        Click(IDC_CheckBoxBounds);
        SetText(IDC_Editwest, std::to_string(west));
        SetText(IDC_EditEast, std::to_string(east));
        SetText(IDC_EditSouth, std::to_string(south));
        SetText(IDC_EditNorth, std::to_string(north));
    }
    bool Idle() const {
        return Visible(IDC_LabelSelectFile) && !Visible(IDC_LabelConverting) &&
               Enabled(IDC_ButtonInputFile) && Enabled(IDC_ButtonOutputFile) && Enabled(IDC_ButtonConvert) &&
               !window_->BusyCursor() && !window_->Command().Running();
    }
    std::vector<Shown>& Boxes() { return boxes_->shown; }

    ScratchDir dir_;
    std::string grid_;
    std::string output_;
    std::shared_ptr<BoxState> boxes_ = std::make_shared<BoxState>();
    std::shared_ptr<DialogState> dialogs_ = std::make_shared<DialogState>();
    std::shared_ptr<std::wstring> separator_ = std::make_shared<std::wstring>(L".");
    std::unique_ptr<MainWindow> window_;
};

// ---- the window as it opens

TEST_F(Win32Window, ControlsInTheirInitialState) {
    EXPECT_EQ(WindowText(window_->Handle()), L"Varnolt data converter");
    struct Row {
        int id;
        const wchar_t* text;
        bool enabled;
        bool visible;
    };
    const Row rows[] = {
        {IDC_LabelSelectFile, L"Select a TOMS file and click Convert...", true, true},
        {IDC_LabelConverting, L"Converting file, please wait...", true, false},
        {IDC_Label1, L"Input file:", true, true},
        {IDC_EditInputFile, L"", true, true},
        {IDC_ButtonInputFile, L"&Select...", true, true},
        {IDC_Label4, L"Output file:", true, true},
        {IDC_EditOutputFile, L"", true, true},
        {IDC_ButtonOutputFile, L"S&elect...", true, true},
        {IDC_CheckBoxBounds, L"Set bounds:", true, true},
        {IDC_CheckBoxIgnore999, L"Ignore '999' values:", true, true},
        {IDC_ButtonConvert, L"&Convert", true, true},
        {IDC_LabelEast, L"Y Max:", false, true},
        {IDC_EditNorth, L"90", false, true},
        {IDC_LabelNorth, L"X Max:", false, true},
        {IDC_EditEast, L"180", false, true},
        {IDC_LabelWest, L"Y Min:", false, true},
        {IDC_EditSouth, L"-90", false, true},
        {IDC_LabelSouth, L"X Min:", false, true},
        {IDC_Editwest, L"-180", false, true},
        {IDC_BtnBoundsReset, L"Reset", false, true},
        {IDC_ButtonAbout, L"&About...", true, true},
        {IDC_ButtonExit, L"E&xit", true, true},
        {IDC_ButtonMap, L"&Map...", true, true},
        {IDC_Label5, L"Progress:", true, true},
        {IDC_Label2, L"Version " VARNOLT_VERSION_WIDE L" - Varnolt Converter", true, true},
    };
    RECT client;
    ::GetClientRect(window_->Handle(), &client);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(WindowText(Control(row.id)), row.text);
        EXPECT_EQ(Enabled(row.id), row.enabled);
        EXPECT_EQ(Visible(row.id), row.visible);
        // Nothing is cut off: every control lies inside the client area, whatever the resolution.
        RECT place;
        ::GetWindowRect(Control(row.id), &place);
        ::MapWindowPoints(nullptr, window_->Handle(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, client.right);
        EXPECT_LE(place.bottom, client.bottom);
    }
    // Native controls: check boxes with the caption on the left, the common controls' progress bar.
    for (int id : {IDC_CheckBoxBounds, IDC_CheckBoxIgnore999}) {
        EXPECT_TRUE(::GetWindowLongPtrW(Control(id), GWL_STYLE) & BS_LEFTTEXT);
    }
    wchar_t className[64] = {};
    ::GetClassNameW(Control(IDC_ProgressBarConvert), className, 64);
    EXPECT_STREQ(className, L"msctls_progress32");
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Maximum(), 100);
    EXPECT_EQ(::GetFocus(), Control(IDC_EditInputFile));
    // The hints: one tooltip per hinted control, with its text.
    EXPECT_EQ(::SendMessageW(window_->Tooltips(), TTM_GETTOOLCOUNT, 0, 0), 14);
    wchar_t hint[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window_->Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Control(IDC_EditEast));
    tool.lpszText = hint;
    ::SendMessageW(window_->Tooltips(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(hint, L"Max X (between -180 and 180)");
    // The about box exists, hidden.
    EXPECT_TRUE(::IsWindow(window_->About()));
    EXPECT_FALSE(::IsWindowVisible(window_->About()));
    EXPECT_FALSE(window_->Command().Flags().BoundsEnabled);
    EXPECT_FALSE(window_->Command().Flags().Ignore999);
}

TEST_F(Win32Window, FocusOrderWithAndWithoutTheBounds) {
    const auto order = [this] {
        std::vector<int> ids;
        HWND at = Control(IDC_EditInputFile);
        for (int i = 0; i < 20; ++i) {
            at = ::GetNextDlgTabItem(window_->Handle(), at, FALSE);
            ids.push_back(::GetDlgCtrlID(at));
            if (at == Control(IDC_EditInputFile)) {
                break;
            }
        }
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<int>{IDC_ButtonInputFile, IDC_EditOutputFile, IDC_ButtonOutputFile,
                                         IDC_CheckBoxBounds, IDC_CheckBoxIgnore999, IDC_ButtonConvert,
                                         IDC_ButtonAbout, IDC_ButtonExit, IDC_ButtonMap, IDC_EditInputFile}));
    Click(IDC_CheckBoxBounds);
    EXPECT_TRUE(window_->Command().Flags().BoundsEnabled);
    EXPECT_EQ(order(),
              (std::vector<int>{IDC_ButtonInputFile, IDC_EditOutputFile, IDC_ButtonOutputFile,
                                IDC_CheckBoxBounds, IDC_CheckBoxIgnore999, IDC_EditNorth, IDC_EditSouth,
                                IDC_EditEast, IDC_Editwest, IDC_BtnBoundsReset, IDC_ButtonConvert,
                                IDC_ButtonAbout, IDC_ButtonExit, IDC_ButtonMap, IDC_EditInputFile}));
    Click(IDC_CheckBoxBounds);
    EXPECT_FALSE(window_->Command().Flags().BoundsEnabled);
    EXPECT_FALSE(Enabled(IDC_BtnBoundsReset));
}

// ---- the file dialogs

TEST_F(Win32Window, DialogsOpenInDocumentsThenWhereTheLastFileWasPicked) {
    dialogs_->answers.push_back(L"D:\\data\\day 1.ept");
    Click(IDC_ButtonInputFile);
    Click(IDC_ButtonInputFile);  // cancelled: the folder stays
    Click(IDC_ButtonInputFile);
    dialogs_->answers.push_back(L"E:\\tables\\day 1.txt");
    Click(IDC_ButtonOutputFile);
    Click(IDC_ButtonOutputFile);
    const std::vector<varnolt::win32::FileDialogRequest>& seen = dialogs_->seen;
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].folder, kDocuments);
    EXPECT_EQ(seen[1].folder, L"D:\\data");
    EXPECT_EQ(seen[2].folder, L"D:\\data");
    EXPECT_EQ(seen[3].folder, kDocuments);
    EXPECT_EQ(seen[4].folder, L"E:\\tables");
    // A name typed without an extension is saved as a table; the open dialog adds none.
    EXPECT_EQ(seen[3].defaultExtension, L"txt");
    EXPECT_EQ(seen[0].defaultExtension, L"");
    // The first entry as it always was, then every name the converter recognises, then all files.
    const std::wstring recognised =
        L"*.ept; *.n7t; *.m3t; *.epa; *.n7a; *.epr; *.n7r; *.epe; *.erx; *.mon; L3_ozone_omi_*; "
        L"L3_aersl_omi_*";
    EXPECT_EQ(
        FilterEntries(seen[0].filters),
        (std::vector<std::wstring>{L"ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt)",
                                   L"*.epa; *.epe; *.epr; *.ept; *.txt", L"grid files (" + recognised + L")",
                                   recognised, L"all files (*.*)", L"*.*"}));
    EXPECT_EQ(FilterEntries(seen[3].filters), (std::vector<std::wstring>{L"text files (*.txt)", L"*.txt"}));
}

// A fixed frame: the window cannot be resized (its controls stay where they are).
TEST_F(Win32Window, FixedDialogFrame) {
    const LONG_PTR style = ::GetWindowLongPtrW(window_->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(::GetWindowLongPtrW(window_->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

// ---- the sample, in a folder and under a name no 8-bit code page holds together

TEST_F(Win32Window, SampleConvertsToTheLinuxToolsTableUnderAUnicodeName) {
    const std::string expected = ReadBytes(VARNOLT_LINUX_SAMPLE_TABLE);
    ASSERT_NE(expected, "(missing)")
        << "the Linux tool's table of the sample is made by tools/windows-build-and-test.sh";
    std::filesystem::create_directory(varnolt::platform::PathFromText(dir_.Text("\xE6\x97\xA5\xE6\x9C\xAC")));
    const std::string input = dir_.Text(
        "\xE6\x97\xA5\xE6\x9C\xAC/donn\xC3\xA9"
        "es du jour.epr");
    WriteBytes(input, ReadBytes(VARNOLT_SAMPLE_GRID));
    // Chosen in the open dialog: the output name follows.
    dialogs_->answers.push_back(Wide(input));
    Click(IDC_ButtonInputFile);
    const std::string output = dir_.Text(
        "\xE6\x97\xA5\xE6\x9C\xAC/donn\xC3\xA9"
        "es du jour.txt");
    ASSERT_EQ(Text(IDC_EditOutputFile), output);
    Click(IDC_ButtonConvert);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Conversion successful!");
    EXPECT_TRUE(ReadBytes(output) == expected) << "the window's table differs from the Linux tool's";
    EXPECT_EQ(window_->Command().InputFileName(), input);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Position(), 0);
}

// ---- the checks before a run

TEST_F(Win32Window, SameFileInOtherLetterCaseIsRefused) {
    const std::string before = ReadBytes(grid_);
    Convert(grid_, dir_.Text("GRID.EPR"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].kind, "error");
    EXPECT_EQ(Boxes()[0].text, "Output filename cannot be the same as the input filename!");
    EXPECT_EQ(ReadBytes(grid_), before);
    EXPECT_TRUE(Idle());
}

struct ReplaceCase {
    const char* name;
    ConfirmAnswer answer;
    bool replaced;
};

class Win32WindowReplace : public Win32Window, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(Win32WindowReplace, QuestionAnswered) {
    WriteBytes(output_, "old table");
    boxes_->answers.push_back(GetParam().answer);
    Convert(grid_, output_);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].kind, "confirm");
    EXPECT_EQ(Boxes()[0].text, "grid.txt exists - replace file?");
    if (GetParam().replaced) {
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[1].text, "Conversion successful!");
        EXPECT_EQ(Rows(output_).size(), kRegularRows + 1);
    } else {
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(ReadBytes(output_), "old table");
    }
    EXPECT_TRUE(Idle());
}

INSTANTIATE_TEST_SUITE_P(Answers, Win32WindowReplace,
                         ::testing::Values(ReplaceCase{"Yes", ConfirmAnswer::Yes, true},
                                           ReplaceCase{"No", ConfirmAnswer::No, false},
                                           ReplaceCase{"Closed", ConfirmAnswer::Closed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that fails leaves the old table as it was after "&Yes", or no file where there was none, and no
// other file; the message gives the cause on a line of its own, the paths as typed.
struct FailingRunCase {
    const char* name;
    const char* input;   // a name in the folder; "grid" for the regular grid
    const char* bytes;   // what the input holds; nullptr: the input is missing
    const char* output;  // a name in the folder
    bool oldTable;       // an old table at the output first
    const char* cause;  // "{in}", "{folder}" stand for the input's path and the folder's; "..." ends a prefix
};

class Win32WindowFailingRun : public Win32Window, public ::testing::WithParamInterface<FailingRunCase> {};

TEST_P(Win32WindowFailingRun, LeavesTheOldTableOrNone) {
    const FailingRunCase& c = GetParam();
    const std::string input = std::string(c.input) == "grid" ? grid_ : dir_.Text(c.input);
    if (c.bytes != nullptr) {
        WriteBytes(input, c.bytes);
    }
    const std::string output = dir_.Text(c.output);
    if (c.oldTable) {
        WriteBytes(output_, "old table");
    }
    const std::set<std::string> namesBefore = dir_.Names();
    Convert(input, output);
    ASSERT_EQ(Boxes().size(), c.oldTable ? 2u : 1u);
    if (c.oldTable) {
        EXPECT_EQ(Boxes()[0].text, "grid.txt exists - replace file?");
    }
    EXPECT_EQ(Boxes().back().kind, "error");
    std::string cause = c.cause;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{in}", input}, {"{folder}", dir_.Text()}}) {
        for (std::size_t at; (at = cause.find(key)) != std::string::npos;) {
            cause.replace(at, key.size(), value);
        }
    }
    const std::string expected = "Unable to process EPA file: " + input + "\n" + cause;
    if (expected.ends_with("...")) {
        EXPECT_TRUE(Boxes().back().text.starts_with(expected.substr(0, expected.size() - 3)))
            << Boxes().back().text;
    } else {
        EXPECT_EQ(Boxes().back().text, expected);
    }
    EXPECT_EQ(ReadBytes(output_), c.oldTable ? "old table" : "(missing)");
    EXPECT_EQ(dir_.Names(), namesBefore) << "a failed run left a file behind";
    EXPECT_TRUE(Idle());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Win32WindowFailingRun,
    ::testing::Values(FailingRunCase{"MissingInputOverAnOldTable", "none.epr", nullptr, "grid.txt", true,
                                     "The file {in} does not exist."},
                      FailingRunCase{"NoGridOverAnOldTable", "notes.epr", "Notes\r\nnothing else\r\n",
                                     "grid.txt", true, "The file is not a grid: ..."},
                      FailingRunCase{"MissingInputWithoutATable", "none.epr", nullptr, "grid.txt", false,
                                     "The file {in} does not exist."},
                      FailingRunCase{"OutputFolderMissing", "grid", nullptr, "no folder\\grid.txt", false,
                                     "The folder {folder}\\no folder does not exist."}),
    [](const auto& info) { return std::string(info.param.name); });

// A table held open by another program without leave to delete it cannot be replaced: the run fails at the
// end and the old table stays.
TEST_F(Win32Window, ATableInUseIsKept) {
    WriteBytes(output_, "old table");
    const HANDLE held =
        ::CreateFileW(varnolt::platform::SystemName(output_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Convert(grid_, output_);
    ::CloseHandle(held);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Unable to process EPA file: " + grid_ + "\nThe file " + output_ +
                                   " cannot be replaced: it is read-only or in use by another program.");
    EXPECT_EQ(ReadBytes(output_), "old table");
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "grid.txt"}));
    EXPECT_TRUE(Idle());
}

struct BoundsCase {
    const char* name;
    const char *west, *east, *south, *north;  // the texts of the fields
    const char* message;
};

class Win32WindowBounds : public Win32Window, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(Win32WindowBounds, OutOfOrderTouchesNoFile) {
    const BoundsCase& c = GetParam();
    WriteBytes(output_, "old table");
    Click(IDC_CheckBoxBounds);
    SetText(IDC_Editwest, c.west);
    SetText(IDC_EditEast, c.east);
    SetText(IDC_EditSouth, c.south);
    SetText(IDC_EditNorth, c.north);
    Convert(grid_, output_);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].kind, "error");
    EXPECT_EQ(Boxes()[0].text, c.message);
    EXPECT_EQ(ReadBytes(output_), "old table");
    EXPECT_TRUE(Idle());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32WindowBounds,
    ::testing::Values(
        BoundsCase{"WestEqualsEast", "20", "20", "-90", "90", "X Min must be less than X Max!"},
        BoundsCase{"SouthAboveNorth", "-10", "10", "6", "5", "Y Min must be less than Y Max!"},
        // "-" is no integer and reads as the field's minimum, -180.
        BoundsCase{"NoIntegerIsTheMinimum", "-180", "-", "-90", "90", "X Min must be less than X Max!"},
        // Outside the limits the number counts as typed: 500 is above 200.
        BoundsCase{"OutsideTheLimitsAsTyped", "500", "200", "-90", "90", "X Min must be less than X Max!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Window, BoundsFilterTheRunAndTheFieldsFollowTheirRules) {
    TickBounds(-10, 10, -5, 5);
    Convert(grid_, output_);
    const std::vector<std::string> rows = Rows(output_);
    ASSERT_EQ(rows.size(), 161u);
    EXPECT_EQ(rows[1].substr(0, rows[1].rfind('\t')), "1\t-9.375\t-4.500");
    // Typing: a letter is refused, digits and signs are taken.
    const HWND east = Control(IDC_EditEast);
    SetText(IDC_EditEast, "1");
    ::SendMessageW(east, WM_CHAR, L'a', 0);
    ::SendMessageW(east, WM_CHAR, L'\r', 0);
    EXPECT_EQ(Text(IDC_EditEast), "1");
    // Out of the limits: kept while typed, corrected when the focus leaves; text that is no integer stays.
    SetText(IDC_EditEast, "200");
    ::SetFocus(east);
    EXPECT_EQ(Text(IDC_EditEast), "200");
    ::SetFocus(Control(IDC_EditInputFile));
    EXPECT_EQ(Text(IDC_EditEast), "180");
    SetText(IDC_EditEast, "-");
    ::SetFocus(east);
    ::SetFocus(Control(IDC_EditInputFile));
    EXPECT_EQ(Text(IDC_EditEast), "-");
    // The arrows step within the limits.
    SetText(IDC_EditNorth, "90");
    NMUPDOWN step{};
    step.hdr.hwndFrom = Control(IDC_ArrowsNorth);
    step.hdr.idFrom = IDC_ArrowsNorth;
    step.hdr.code = UDN_DELTAPOS;
    step.iDelta = 1;
    ::SendMessageW(window_->Handle(), WM_NOTIFY, IDC_ArrowsNorth, reinterpret_cast<LPARAM>(&step));
    EXPECT_EQ(Text(IDC_EditNorth), "90");
    step.iDelta = -1;
    ::SendMessageW(window_->Handle(), WM_NOTIFY, IDC_ArrowsNorth, reinterpret_cast<LPARAM>(&step));
    EXPECT_EQ(Text(IDC_EditNorth), "89");
    Click(IDC_BtnBoundsReset);
    EXPECT_EQ(Text(IDC_EditNorth), "90");
    EXPECT_EQ(Text(IDC_Editwest), "-180");
}

// ---- during a run

TEST_F(Win32Window, BusyDuringARunIdleAfter) {
    bool busy = false;
    POINT labelAt{};
    AtPosition()[100] = [&] {
        busy = Visible(IDC_LabelConverting) && !Visible(IDC_LabelSelectFile) &&
               !Enabled(IDC_ButtonInputFile) && !Enabled(IDC_ButtonOutputFile) &&
               !Enabled(IDC_ButtonConvert) && window_->BusyCursor() && Enabled(IDC_CheckBoxBounds) &&
               Enabled(IDC_ButtonAbout) && Enabled(IDC_ButtonExit);
        RECT place;
        ::GetWindowRect(Control(IDC_LabelConverting), &place);
        labelAt = {place.left, place.top};
        ::ScreenToClient(window_->Handle(), &labelAt);
    };
    Convert(grid_, output_);
    EXPECT_TRUE(busy);
    RECT expected{BUSY_LABEL_LEFT_DLU, BUSY_LABEL_TOP_DLU, 0, 0};
    ::MapDialogRect(window_->Handle(), &expected);
    EXPECT_EQ(labelAt.x, expected.left);
    EXPECT_EQ(labelAt.y, expected.top);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Conversion successful!");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Maximum(), 2163);
}

TEST_F(Win32Window, FailedRunKeepsTheProgressAndNamesTheInput) {
    const std::string missing = dir_.Text("none.epr");
    Convert(missing, output_);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].kind, "error");
    EXPECT_EQ(Boxes()[0].text,
              "Unable to process EPA file: " + missing + "\nThe file " + missing + " does not exist.");
    EXPECT_EQ(ReadBytes(output_), "(missing)");
    EXPECT_TRUE(Idle());
}

TEST_F(Win32Window, CheckBoxesActOnARunningPass) {
    WriteBytes(grid_, varnolt::examples::MakeGridText({}, [](int, int) { return std::string("999"); }));
    AtPosition()[1000] = [&] { PostClick(IDC_CheckBoxIgnore999); };
    AtPosition()[1200] = [&] { PostClick(IDC_CheckBoxBounds); };  // bounds taken at the start: whole world
    // The click is taken between two data lines; the line after it is the first without rows.
    std::optional<std::size_t> firstDropped;
    EveryPosition() = [&](std::size_t position) {
        if (!firstDropped && window_->Command().Flags().Ignore999) {
            firstDropped = position;
        }
    };
    Convert(grid_, output_);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Conversion successful!");
    ASSERT_TRUE(firstDropped.has_value());
    EXPECT_GT(*firstDropped, 1000u);
    EXPECT_LT(*firstDropped, 2162u);
    EXPECT_EQ(Rows(output_).size(), CellsUpTo(*firstDropped - 1) + 1);
    EXPECT_TRUE(window_->Command().Flags().Ignore999);
    EXPECT_TRUE(window_->Command().Flags().BoundsEnabled);
}

TEST_F(Win32Window, AboutDuringARunHoldsItUntilClosed) {
    AtPosition()[500] = [&] { PostClick(IDC_ButtonAbout); };
    std::vector<int> seen;
    bool mainDisabled = false;
    EveryTick([&] {
        if (!::IsWindowVisible(window_->About())) {
            return false;
        }
        seen.push_back(Position());
        mainDisabled = !::IsWindowEnabled(window_->Handle());
        if (seen.size() < 5) {
            return false;
        }
        ::SendMessageW(::GetDlgItem(window_->About(), IDOK), BM_CLICK, 0, 0);
        return true;
    });
    Convert(grid_, output_);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_GE(seen[0], 500);
    EXPECT_EQ(seen, std::vector<int>(5, seen[0]));  // the run waits while the box is up
    EXPECT_TRUE(mainDisabled);
    EXPECT_FALSE(::IsWindowVisible(window_->About()));
    EXPECT_TRUE(::IsWindowEnabled(window_->Handle()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Conversion successful!");
    EXPECT_EQ(Rows(output_).size(), kRegularRows + 1);
}

TEST_F(Win32Window, AboutBoxClosesOnEnterNotOnEscAndOpensWhereItWasLeft) {
    std::vector<std::string> steps;
    RECT first{};
    int tick = 0;
    EveryTick([&] {
        const HWND about = window_->About();
        if (!::IsWindowVisible(about)) {
            return false;
        }
        HWND focus = ::GetFocus();
        switch (tick++) {
            case 0:
                ::GetWindowRect(about, &first);
                steps.push_back(focus == ::GetDlgItem(about, IDOK) ? "focus on OK" : "focus elsewhere");
                ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
                ::PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0);
                return false;
            case 1:
                steps.push_back("still up after Esc");
                ::PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
                ::PostMessageW(focus, WM_KEYUP, VK_RETURN, 0);
                return false;
            default:
                return false;
        }
    });
    Click(IDC_ButtonAbout);
    EXPECT_EQ(steps, (std::vector<std::string>{"focus on OK", "still up after Esc"}));
    EXPECT_FALSE(::IsWindowVisible(window_->About()));
    // Moved, closed and opened again: where it was left.
    ::SetWindowPos(window_->About(), nullptr, first.left + 40, first.top + 30, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
    RECT again{};
    EveryTick([&] {
        if (!::IsWindowVisible(window_->About())) {
            return false;
        }
        ::GetWindowRect(window_->About(), &again);
        ::SendMessageW(::GetDlgItem(window_->About(), IDOK), BM_CLICK, 0, 0);
        return true;
    });
    Click(IDC_ButtonAbout);
    EXPECT_EQ(again.left, first.left + 40);
    EXPECT_EQ(again.top, first.top + 30);
}

// The about box names the MIT licence and the one holder of LICENSE and the version record, and every
// text fits its label in the dialog's font: a line its width, the wrapped paragraph its height.
TEST_F(Win32Window, AboutBoxNamesTheLicenceAndItsTextsFitTheirLabels) {
    const HWND about = window_->About();
    EXPECT_NE(WindowText(::GetDlgItem(about, IDC_Copyright)).find(L"MIT licence"), std::wstring::npos);
    EXPECT_EQ(WindowText(::GetDlgItem(about, IDC_Comments))
                  .rfind(L"Copyright \u00A9 2026 Varnolt Converter contributors.", 0),
              0u);
    const HDC dc = ::GetDC(about);
    const HGDIOBJ before =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(about, WM_GETFONT, 0, 0)));
    for (const int id : {IDC_ProductName, IDC_Version, IDC_Copyright, IDC_AboutLabel1, IDC_Comments}) {
        const HWND label = ::GetDlgItem(about, id);
        const std::wstring text = WindowText(label);
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
        RECT box{};
        ::GetClientRect(label, &box);
        RECT needed = box;
        const UINT wrap = id == IDC_Comments ? DT_WORDBREAK : DT_SINGLELINE;
        ::DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_NOPREFIX | wrap);
        EXPECT_LE(needed.right - needed.left, box.right - box.left) << Utf8(text);
        EXPECT_LE(needed.bottom - needed.top, box.bottom - box.top) << Utf8(text);
    }
    ::SelectObject(dc, before);
    ::ReleaseDC(about, dc);
}

TEST_F(Win32Window, CloseDuringARunIsHonouredAfterIt) {
    AtPosition()[800] = [&] { ::PostMessageW(window_->Handle(), WM_CLOSE, 0, 0); };
    bool openAfterRequest = false;
    AtPosition()[1500] = [&] { openAfterRequest = window_->Open() && ::IsWindowVisible(window_->Handle()); };
    Convert(grid_, output_);
    EXPECT_TRUE(openAfterRequest);
    EXPECT_FALSE(window_->Open());
    EXPECT_TRUE(Boxes().empty());  // the closing message would only flash
    EXPECT_EQ(Rows(output_).size(), kRegularRows + 1);
}

TEST_F(Win32Window, DecimalSeparatorReadAgainWhenTheSettingsChange) {
    EXPECT_EQ(window_->Command().Format().decimalSeparator, '.');
    *separator_ = L",";
    ::SendMessageW(window_->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(window_->Command().Format().decimalSeparator, ',');
    *separator_ = L"\u066B";  // not one 8-bit character: the point
    ::SendMessageW(window_->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(window_->Command().Format().decimalSeparator, '.');
}

// ---- a real message box, found by its title and closed

TEST_F(Win32Window, RealErrorBoxFoundByTitleAndClosed) {
    MakeWindow(false);
    std::wstring text;
    bool ownerDisabled = false;
    EveryTick([&] {
        const HWND box = ::FindWindowW(L"#32770", L"Error");
        if (box == nullptr || !::IsWindowVisible(box)) {
            return false;
        }
        ::EnumChildWindows(
            box,
            [](HWND child, LPARAM found) -> BOOL {
                wchar_t className[32] = {};
                ::GetClassNameW(child, className, 32);
                if (std::wstring(className) == L"Static" && ::GetWindowTextLengthW(child) > 0) {
                    *reinterpret_cast<std::wstring*>(found) = WindowText(child);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        ownerDisabled = !::IsWindowEnabled(window_->Handle());
        ::SendMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        return true;
    });
    Convert("", "");
    EXPECT_EQ(text, L"Output filename cannot be the same as the input filename!");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(Idle());
}

// ---- the map window

// The place of "&Map...": in the free place of the right-hand column, under "&Convert" and above
// "&About...", as wide as they are and on no other control.
TEST_F(Win32Window, MapButtonInTheFreePlaceOfTheRightColumn) {
    const auto placeOf = [this](int id) {
        RECT place;
        ::GetWindowRect(Control(id), &place);
        ::MapWindowPoints(nullptr, window_->Handle(), reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    const RECT map = placeOf(IDC_ButtonMap);
    // As the dialog places a control: its corner and its size each from dialog units.
    RECT expected{215, 111, 50, 15};  // 323, 180 pixels, 75 x 25, at 96 dots per inch
    ::MapDialogRect(window_->Handle(), &expected);
    EXPECT_EQ(map.left, expected.left);
    EXPECT_EQ(map.top, expected.top);
    EXPECT_EQ(map.right - map.left, expected.right);
    EXPECT_EQ(map.bottom - map.top, expected.bottom);
    const RECT convert = placeOf(IDC_ButtonConvert);
    const RECT about = placeOf(IDC_ButtonAbout);
    EXPECT_EQ(map.left, convert.left);
    EXPECT_EQ(map.right, about.right);
    EXPECT_GT(map.top, convert.bottom);
    EXPECT_LT(map.bottom, about.top);
    for (HWND child = ::GetWindow(window_->Handle(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        if (id == IDC_ButtonMap || !::IsWindowVisible(child)) {
            continue;
        }
        RECT other = placeOf(id);
        RECT overlap;
        EXPECT_FALSE(::IntersectRect(&overlap, &map, &other)) << "the button lies on control " << id;
    }
    wchar_t hint[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window_->Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Control(IDC_ButtonMap));
    tool.lpszText = hint;
    ::SendMessageW(window_->Tooltips(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(hint, L"Show the input file on a map");
}

using varnolt::map::BoundBox;
using varnolt::map::MapImage;
using varnolt::win32::MapWindow;

// The pixels of `image` in `area` of a larger picture.
MapImage Part(const MapImage& picture, const RECT& area) {
    MapImage part(area.right - area.left, area.bottom - area.top);
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            part.At(x, y) = picture.At(area.left + x, area.top + y);
        }
    }
    return part;
}

// How many pixels of two pictures of one size differ (all of them when the sizes differ).
std::size_t Differing(const MapImage& a, const MapImage& b) {
    if (a.width != b.width || a.height != b.height) {
        return std::max(a.pixels.size(), b.pixels.size()) + 1;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        count += (a.pixels[i] & 0xFFFFFFu) != (b.pixels[i] & 0xFFFFFFu) ? 1 : 0;
    }
    return count;
}

// The pixels of a PNG file as Windows' own decoder (WIC) reads them; none when it refuses the file.
std::optional<MapImage> DecodedByWindows(const std::string& path) {
    IWICImagingFactory* factory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
        ADD_FAILURE() << "no imaging factory";
        return std::nullopt;
    }
    std::optional<MapImage> image;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    GUID format{};
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetContainerFormat(&format)) && format == GUID_ContainerFormatPng &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                        0.0, WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->GetSize(&width, &height))) {
        MapImage pixels(static_cast<int>(width), static_cast<int>(height));
        if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                            reinterpret_cast<BYTE*>(pixels.pixels.data())))) {
            image = std::move(pixels);
        }
    }
    for (IUnknown* object : std::initializer_list<IUnknown*>{converter, frame, decoder, factory}) {
        if (object != nullptr) {
            object->Release();
        }
    }
    return image;
}

std::wstring StatusText(HWND status) {
    wchar_t text[512] = {};
    ::SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

class Win32Map : public Win32Window {
  protected:
    static void SetUpTestSuite() {
        Win32Window::SetUpTestSuite();
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }

    MapWindow& Map() { return window_->Map(); }

    // Lets the window's messages run until `done`, at most ten seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Pump();
            ::Sleep(2);
        }
        Pump();
        return true;
    }
    // Lets the window's messages run for `ms` milliseconds.
    static void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }

    // Opens the map of `input` with "&Map...", the window at a size whose map has two pixels a degree or
    // more, and waits for the file to be read.
    void OpenMap(const std::string& input) {
        SetText(IDC_EditInputFile, input);
        Click(IDC_ButtonMap);
        ASSERT_TRUE(Map().Visible());
        ::SetWindowPos(Map().Handle(), nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(PumpUntil([&] { return !Map().Session().Reading(); }));
        const RECT area = Map().MapRect();
        ASSERT_GE(area.right - area.left, 720);
    }

    // The map core's picture of the grid shown, at the map's size, with the box given.
    MapImage Expected(const std::optional<BoundBox>& box) {
        const RECT area = Map().MapRect();
        return varnolt::map::DrawMap(*Map().Session().Grid(), area.right - area.left, area.bottom - area.top,
                                     varnolt::map::Coastlines(), box);
    }
    MapImage Shown() { return Part(Map().Picture(), Map().MapRect()); }

    // The pointer at client pixel (x, y) of the map window, with the left button as `button` gives.
    void Mouse(UINT message, int x, int y) {
        ::SendMessageW(Map().Handle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }

    // Ctrl+S in the map window.
    void ControlS() {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        ::SendMessageW(Map().Handle(), WM_KEYDOWN, 'S', 0);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
    }
};

TEST_F(Win32Map, OpensBesideTheMainWindowAndFollowsTheInput) {
    OpenMap(grid_);
    // A window of its own class, resizable, owned by the main window, which stays as it was.
    wchar_t className[64] = {};
    ::GetClassNameW(Map().Handle(), className, 64);
    EXPECT_STREQ(className, L"VarnoltMapWindow");
    EXPECT_TRUE(::GetWindowLongPtrW(Map().Handle(), GWL_STYLE) & WS_THICKFRAME);
    EXPECT_EQ(::GetWindow(Map().Handle(), GW_OWNER), window_->Handle());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Text(IDC_EditInputFile), grid_);
    ASSERT_NE(Map().Session().Grid(), nullptr);
    EXPECT_EQ(WindowText(Map().Handle()), L"Map - grid.epr, 288 x 180 grid");
    // The map core's picture, pixel for pixel, where the window lays out its map.
    EXPECT_EQ(Differing(Shown(), Expected(std::nullopt)), 0u);

    // Another file typed into the input field: its map follows.
    const std::string aerosol = dir_.Text("day.epa");
    varnolt::examples::GridShape shape = varnolt::examples::ShapeOf(1440, -179.875, 0.25, 720, -89.875, 0.25);
    shape.dateLine = " Day: 15 Aug 15, 1993 EP/TOMS    AEROSOL";
    WriteBytes(aerosol, varnolt::examples::MakeGridText(shape));
    SetText(IDC_EditInputFile, aerosol);
    ASSERT_TRUE(PumpUntil([&] { return !Map().Session().Reading(); }));
    ASSERT_NE(Map().Session().Grid(), nullptr);
    EXPECT_EQ(Map().Session().Grid()->Geometry().columns, 1440);
    EXPECT_EQ(WindowText(Map().Handle()), L"Map - day.epa, 1440 x 720 grid");
    EXPECT_EQ(Differing(Shown(), Expected(std::nullopt)), 0u);

    // Closed, it hides and follows nothing; the main window is as it was; "&Map..." shows it again.
    ::SendMessageW(Map().Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(Map().Visible());
    EXPECT_TRUE(::IsWindowVisible(window_->Handle()));
    EXPECT_TRUE(Idle());
    SetText(IDC_EditInputFile, grid_);
    EXPECT_FALSE(Map().Session().Reading());
    Click(IDC_ButtonMap);
    ASSERT_TRUE(PumpUntil([&] { return !Map().Session().Reading(); }));
    ASSERT_NE(Map().Session().Grid(), nullptr);
    EXPECT_EQ(Map().Session().Grid()->Geometry().columns, 288);
    // Closing the main window closes the map with it.
    ::SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(window_->Open());
    EXPECT_EQ(Map().Handle(), nullptr);
}

// Alt+M is the button's key, as Alt+C is "&Convert"'s: it opens the map.
TEST_F(Win32Map, AltMOpensTheMap) {
    SetText(IDC_EditInputFile, grid_);
    ::PostMessageW(Control(IDC_EditInputFile), WM_SYSCHAR, L'm', 1 << 29);
    Pump();
    EXPECT_TRUE(Map().Visible());
    EXPECT_TRUE(PumpUntil([&] { return Map().MapShown(); }));
}

// While a modal box of the main window is up (here the about box), a drag on the map sets nothing.
TEST_F(Win32Map, ADragDuringAModalBoxSetsNothing) {
    OpenMap(grid_);
    const RECT area = Map().MapRect();
    EveryTick([&] {
        if (!::IsWindowVisible(window_->About())) {
            return false;
        }
        Mouse(WM_LBUTTONDOWN, area.left + 10, area.top + 10);
        Mouse(WM_LBUTTONUP, area.left + 200, area.top + 100);
        ::SendMessageW(::GetDlgItem(window_->About(), IDOK), BM_CLICK, 0, 0);
        return true;
    });
    Click(IDC_ButtonAbout);
    EXPECT_FALSE(window_->Command().Flags().BoundsEnabled);
    EXPECT_EQ(Text(IDC_Editwest), "-180");
    EXPECT_EQ(Text(IDC_EditNorth), "90");
    // Once it is closed the same drag sets the fields.
    Mouse(WM_LBUTTONDOWN, area.left + 10, area.top + 10);
    Mouse(WM_LBUTTONUP, area.left + 200, area.top + 100);
    EXPECT_TRUE(window_->Command().Flags().BoundsEnabled);
    EXPECT_NE(Text(IDC_Editwest), "-180");
}

// A file that gives no map: the window shows the cause the Convert command's message gives for it.
struct NoMapCase {
    const char* name;
    const char* bytes;  // nullptr: no such file
};

class Win32MapReason : public Win32Map, public ::testing::WithParamInterface<NoMapCase> {};

TEST_P(Win32MapReason, IsTheConvertCommandsCause) {
    OpenMap(grid_);
    const std::string input = dir_.Text(std::string(GetParam().name) + ".epr");
    if (GetParam().bytes != nullptr) {
        WriteBytes(input, GetParam().bytes);
    }
    SetText(IDC_EditInputFile, input);
    ASSERT_TRUE(PumpUntil([&] { return !Map().Session().Reading(); }));
    EXPECT_EQ(Map().Session().Grid(), nullptr);
    EXPECT_FALSE(Map().MapShown());
    EXPECT_EQ(WindowText(Map().Handle()), L"Map");
    Convert(input, output_);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Unable to process EPA file: " + input + "\n" + Map().Session().Reason());
    // The words are drawn where the map was: no pixel of a map is left.
    const MapImage shown = Map().Picture();
    std::size_t ink = 0;
    for (const std::uint32_t pixel : shown.pixels) {
        ink += (pixel & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
    }
    EXPECT_GT(ink, 0u);
    EXPECT_LT(ink, shown.pixels.size() / 20);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Win32MapReason,
    ::testing::Values(NoMapCase{"missing", nullptr}, NoMapCase{"not_a_grid", "Notes\r\nnothing else\r\n"},
                      NoMapCase{"cut",
                                " Day: 1 Jan  1, 1997 EP/TOMS    REFLECTIVITY\r\n"
                                " Longitudes:  288 bins centered on 179.375 W to 179.375 E  (1.25 degree "
                                "steps)\r\n"
                                " Latitudes :  180 bins centered on  89.5   S to  89.5   N  (1.00 degree "
                                "steps)\r\n  1  2  3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Map, TheBoxFollowsTheBoundFields) {
    OpenMap(grid_);
    // Unticked: no box, whatever the fields hold.
    SetText(IDC_Editwest, "-30");
    EXPECT_EQ(Differing(Shown(), Expected(std::nullopt)), 0u);
    // Ticked: the box of the fields; editing a field moves it.
    TickBounds(-30, 60, -10, 45);
    EXPECT_EQ(Differing(Shown(), Expected(BoundBox{-30, 60, -10, 45})), 0u);
    const varnolt::map::MapFrame frame{Map().MapRect().right - Map().MapRect().left,
                                       Map().MapRect().bottom - Map().MapRect().top};
    const varnolt::map::PixelRect box = varnolt::map::BoxRect(frame, BoundBox{-30, 60, -10, 45});
    EXPECT_EQ(Shown().ColourAt(box.left, (box.top + box.bottom) / 2), varnolt::map::kBox);
    SetText(IDC_EditEast, "90");
    EXPECT_EQ(Differing(Shown(), Expected(BoundBox{-30, 90, -10, 45})), 0u);
    Click(IDC_BtnBoundsReset);
    EXPECT_EQ(Differing(Shown(), Expected(BoundBox{-180, 180, -90, 90})), 0u);
    // Fields the Convert command would refuse (X Min not below X Max) draw no box.
    SetText(IDC_Editwest, "20");
    SetText(IDC_EditEast, "20");
    EXPECT_EQ(Differing(Shown(), Expected(std::nullopt)), 0u);
    SetText(IDC_EditEast, "40");
    Click(IDC_CheckBoxBounds);  // unticked
    EXPECT_EQ(Differing(Shown(), Expected(std::nullopt)), 0u);
}

TEST_F(Win32Map, ADragTicksTheBoundsAndSetsTheFieldsThatCoverIt) {
    OpenMap(grid_);
    const RECT area = Map().MapRect();
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const auto longitude = [&](int x) { return -180.0 + (x - area.left + 0.5) * 360.0 / width; };
    const auto latitude = [&](int y) { return 90.0 - (y - area.top + 0.5) * 180.0 / height; };
    // A click sets nothing.
    const int x0 = area.left + width / 4 + 1;
    const int y0 = area.top + height / 5 + 1;
    Mouse(WM_LBUTTONDOWN, x0, y0);
    Mouse(WM_LBUTTONUP, x0, y0);
    EXPECT_FALSE(window_->Command().Flags().BoundsEnabled);
    EXPECT_EQ(Text(IDC_Editwest), "-180");
    // A drag from the south east to the north west: the whole degrees around it.
    const int x1 = area.left + width * 3 / 5 + 3;
    const int y1 = area.top + height * 7 / 10 + 2;
    Mouse(WM_LBUTTONDOWN, x1, y1);
    Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2);
    Mouse(WM_MOUSEMOVE, x0, y0);
    EXPECT_EQ(StatusText(Map().StatusBar()).substr(0, 4), L"Lon ");
    EXPECT_EQ(::GetCapture(), Map().Handle());
    Mouse(WM_LBUTTONUP, x0, y0);
    Pump();
    const BoundBox expected{
        static_cast<int>(std::floor(longitude(x0))), static_cast<int>(std::ceil(longitude(x1))),
        static_cast<int>(std::floor(latitude(y1))), static_cast<int>(std::ceil(latitude(y0)))};
    EXPECT_EQ(::IsDlgButtonChecked(window_->Handle(), IDC_CheckBoxBounds), BST_CHECKED);
    EXPECT_TRUE(window_->Command().Flags().BoundsEnabled);
    EXPECT_TRUE(Enabled(IDC_EditNorth));
    EXPECT_TRUE(Enabled(IDC_BtnBoundsReset));
    EXPECT_EQ(Text(IDC_Editwest), std::to_string(expected.west));
    EXPECT_EQ(Text(IDC_EditEast), std::to_string(expected.east));
    EXPECT_EQ(Text(IDC_EditSouth), std::to_string(expected.south));
    EXPECT_EQ(Text(IDC_EditNorth), std::to_string(expected.north));
    EXPECT_EQ(Differing(Shown(), Expected(expected)), 0u);
    // A drag past the map's edge stops at the fields' limits; the box was ticked already.
    Mouse(WM_LBUTTONDOWN, area.left, area.top);
    Mouse(WM_LBUTTONUP, area.right + 40, area.bottom + 40);
    EXPECT_EQ(Text(IDC_Editwest), "-180");
    EXPECT_EQ(Text(IDC_EditEast), "180");
    EXPECT_EQ(Text(IDC_EditSouth), "-90");
    EXPECT_EQ(Text(IDC_EditNorth), "90");
}

TEST_F(Win32Map, ThePointerReadsOutItsCell) {
    // Cell 134 of band 135 (12.5 to 11.25 W, 45 to 46 N) holds 22.
    WriteBytes(grid_, varnolt::examples::MakeGridText({}, [](int i, int j) {
                   return i == 134 && j == 135 ? std::string(" 22") : std::string(" 50");
               }));
    OpenMap(grid_);
    const RECT area = Map().MapRect();
    const int x = area.left + static_cast<int>((180.0 - 11.875) * (area.right - area.left) / 360.0);
    const int y = area.top + static_cast<int>((90.0 - 45.5) * (area.bottom - area.top) / 180.0);
    Mouse(WM_MOUSEMOVE, x, y);
    EXPECT_EQ(Utf8(StatusText(Map().StatusBar())), "Lon -11.875  Lat 45.500  Field \" 22\"  Value 22 %");
    ::SendMessageW(Map().Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Utf8(StatusText(Map().StatusBar())), varnolt::map::MapSession::kHint);
}

TEST_F(Win32Map, ControlSSavesWhatTheWindowShowsAsPng) {
    OpenMap(grid_);
    TickBounds(-30, 60, -10, 45);
    const std::string image = dir_.Text("saved map.png");
    dialogs_->answers.push_back(Wide(image));
    ControlS();
    ASSERT_EQ(dialogs_->seen.size(), 1u);
    const varnolt::win32::FileDialogRequest& asked = dialogs_->seen[0];
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.defaultExtension, L"png");
    EXPECT_EQ(asked.fileName, L"grid.png");
    EXPECT_EQ(asked.folder, Wide(dir_.Text()));
    EXPECT_EQ(FilterEntries(asked.filters), (std::vector<std::wstring>{L"PNG images (*.png)", L"*.png"}));
    EXPECT_TRUE(Boxes().empty());
    // Read back by Windows' own decoder: the window's picture, title, map, box and colour bar, pixel for
    // pixel.
    const std::optional<MapImage> saved = DecodedByWindows(image);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(Differing(*saved, Map().Picture()), 0u);
    EXPECT_EQ(Differing(Part(*saved, Map().MapRect()), Expected(BoundBox{-30, 60, -10, 45})), 0u);
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "saved map.png"}));
    // Saved again over it from the menu, in the folder saved in last: the question first, "&No" keeps it.
    Click(IDC_CheckBoxBounds);
    const std::string before = ReadBytes(image);
    dialogs_->answers.push_back(Wide(image));
    boxes_->answers.push_back(ConfirmAnswer::No);
    ::SendMessageW(Map().Handle(), WM_COMMAND, IDM_MapSaveImage, 0);
    ASSERT_EQ(dialogs_->seen.size(), 2u);
    EXPECT_EQ(dialogs_->seen[1].folder, Wide(dir_.Text()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].kind, "confirm");
    EXPECT_EQ(Boxes()[0].text, "saved map.png exists - replace file?");
    EXPECT_EQ(ReadBytes(image), before);
    dialogs_->answers.push_back(Wide(image));
    ControlS();  // the question answered "&Yes": replaced
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].kind, "confirm");
    ASSERT_TRUE(DecodedByWindows(image).has_value());
    EXPECT_EQ(Differing(Part(*DecodedByWindows(image), Map().MapRect()), Expected(std::nullopt)), 0u);
    // A folder that does not exist: the Convert command's words for it; nothing written.
    const std::string nowhere = dir_.Text("no folder\\map.png");
    dialogs_->answers.push_back(Wide(nowhere));
    ControlS();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].kind, "error");
    EXPECT_EQ(Boxes()[2].text, "The image cannot be saved as " + nowhere + ": the folder " +
                                   dir_.Text("no folder") + " does not exist.");
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "saved map.png"}));
    // Cancelled: nothing written; and with no map shown there is nothing to save.
    ControlS();
    EXPECT_EQ(dialogs_->seen.size(), 5u);
    SetText(IDC_EditInputFile, dir_.Text("none.epr"));
    ASSERT_TRUE(PumpUntil([&] { return !Map().Session().Reading(); }));
    ControlS();
    EXPECT_EQ(dialogs_->seen.size(), 5u);
    EXPECT_EQ(::GetMenuState(::GetMenu(Map().Handle()), IDM_MapSaveImage, MF_BYCOMMAND) & MF_GRAYED,
              static_cast<UINT>(MF_GRAYED));
}

// A named pipe nobody writes to: its read waits on a thread of its own while the window goes on, a newer
// input is shown meanwhile, and the pipe's grid, written at last, does not replace it.
TEST_F(Win32Map, ANamedPipeLeavesTheWindowAnsweringAndANewerInputWins) {
    const std::wstring pipeName =
        L"\\\\.\\pipe\\varnolt-map-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                           1, 1 << 16, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OpenMap(grid_);
    SetText(IDC_EditInputFile, Utf8(pipeName));
    PumpFor(400);
    EXPECT_TRUE(Map().Session().Reading());
    EXPECT_FALSE(Map().MapShown());
    EXPECT_EQ(Map().Session().Reason(), "Reading " + Utf8(pipeName) + " ...");
    // The window still answers: another file is read and shown.
    const std::string other = dir_.Text("other.epr");
    WriteBytes(other, varnolt::examples::MakeGridText(
                          varnolt::examples::ShapeOf(360, -179.5, 1.0, 180, -89.5, 1.0)));
    SetText(IDC_EditInputFile, other);
    ASSERT_TRUE(PumpUntil([&] { return !Map().Session().Reading(); }));
    ASSERT_NE(Map().Session().Grid(), nullptr);
    EXPECT_EQ(Map().Session().Grid()->Path(), other);
    // The pipe's read ends with a grid of its own, which is dropped.
    ::ConnectNamedPipe(pipe, nullptr);
    const std::string bytes = varnolt::examples::MakeGridText();
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::FlushFileBuffers(pipe);
    ::CloseHandle(pipe);
    PumpFor(300);
    ASSERT_NE(Map().Session().Grid(), nullptr);
    EXPECT_EQ(Map().Session().Grid()->Path(), other);
    EXPECT_FALSE(Map().Session().Reading());
}

// What the display shows under Xvfb: the map window's pixels read back from the screen are the map core's
// picture where the window lays out its map, and the colour bar's.
TEST_F(Win32Map, ScreenshotShowsTheMapOnTheDisplay) {
    OpenMap(grid_);
    TickBounds(-30, 60, -10, 45);
    ::SetWindowPos(Map().Handle(), HWND_TOP, 10, 10, 800, 600, SWP_SHOWWINDOW);
    ::RedrawWindow(Map().Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(300);
    RECT client{};
    ::GetClientRect(Map().Handle(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(Map().Handle(), &origin);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP shot = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, shot);
    ASSERT_TRUE(::BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY));
    ::GdiFlush();
    MapImage screenshot(client.right, client.bottom);
    std::copy_n(static_cast<const std::uint32_t*>(bits), screenshot.pixels.size(), screenshot.pixels.begin());
    ::SelectObject(memory, old);
    ::DeleteObject(shot);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // The map with its box, and the picture above the status bar as a whole.
    EXPECT_EQ(Differing(Part(screenshot, Map().MapRect()), Expected(BoundBox{-30, 60, -10, 45})), 0u);
    const MapImage picture = Map().Picture();
    EXPECT_EQ(Differing(Part(screenshot, RECT{0, 0, picture.width, picture.height}), picture), 0u);
}

}  // namespace
