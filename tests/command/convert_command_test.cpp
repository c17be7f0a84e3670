// The Convert command without a toolkit, through a fake window that records what the command asks of it:
// every check and its message in their order, the replacement question answered each way, the busy and
// idle states in the order they are switched, a run that fails part way, the flags acting on a running pass,
// and the output after a failed run: the old file as it was, or none, and the cause in the message.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/conversion_error.h"
#include "convert_command.h"
#include "device_readers.h"
#include "failure_text.h"
#include "file_names.h"
#include "grid_generator.h"
#include "window_rules.h"
#include "window_test_support.h"

namespace {

using varnolt::test::ReadBytes;
using varnolt::test::Rows;
using varnolt::test::ScratchDir;
using varnolt::test::WriteBytes;
using varnolt::ui::BoundField;
using varnolt::ui::CommandWindow;
using varnolt::ui::ConfirmAnswer;
using varnolt::ui::ConvertCommand;
using Outcome = ConvertCommand::Outcome;

const std::string kSame = "error:Output filename cannot be the same as the input filename!";
const std::string kXOrder = "error:X Min must be less than X Max!";
const std::string kYOrder = "error:Y Min must be less than Y Max!";
const std::string kSuccess = "message:Conversion successful!";
const std::string kFailure = "error:Unable to process EPA file: ";

// Records every call as one line of text: "error:...", "ask:...", "message:...", "select:0|1",
// "converting:0|1", "buttons:0|1", "cursor:0|1", "maximum:N", "position:N", "events", "line-events".
class FakeWindow final : public CommandWindow {
  public:
    std::string input;
    std::string output;
    int north = 90, south = -90, east = 180, west = -180;
    bool ignore999Ticked = false;
    std::deque<ConfirmAnswer> answers;  // "&Yes" when none is left
    std::vector<std::string> log;
    int boundReads = 0;
    std::function<void(std::size_t)> atPosition;  // called after each position is set

    std::string InputText() override { return input; }
    std::string OutputText() override { return output; }
    int BoundValue(BoundField field) override {
        ++boundReads;
        switch (field) {
            case BoundField::North:
                return north;
            case BoundField::South:
                return south;
            case BoundField::East:
                return east;
            case BoundField::West:
                break;
        }
        return west;
    }
    bool Ignore999Ticked() override { return ignore999Ticked; }
    void ShowError(const std::string& text) override { log.push_back("error:" + text); }
    ConfirmAnswer Ask(const std::string& question) override {
        log.push_back("ask:" + question);
        if (answers.empty()) {
            return ConfirmAnswer::Yes;
        }
        const ConfirmAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const std::string& text) override { log.push_back("message:" + text); }
    void ShowSelectLabel(bool shown) override { Flag("select", shown); }
    void ShowConvertingLabel(bool shown) override { Flag("converting", shown); }
    void EnableFileButtons(bool enabled) override { Flag("buttons", enabled); }
    void SetBusyCursor(bool busy) override { Flag("cursor", busy); }
    void SetProgressMaximum(std::size_t maximum) override {
        log.push_back("maximum:" + std::to_string(maximum));
    }
    void SetProgressPosition(std::size_t position) override {
        log.push_back("position:" + std::to_string(position));
        if (atPosition) {
            atPosition(position);
        }
    }
    void ProcessPendingEvents(Moment moment) override {
        log.push_back(moment == Moment::AfterDataLine ? "line-events" : "events");
    }

    // The boxes alone, in order.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const std::string& entry : log) {
            if (entry.starts_with("error:") || entry.starts_with("ask:") || entry.starts_with("message:")) {
                boxes.push_back(entry);
            }
        }
        return boxes;
    }
    // The log with each run of data lines in a row ("position:i" then "line-events", i rising by one) as
    // one entry "lines:first-last".
    std::vector<std::string> Squeezed() const {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < log.size()) {
            const auto lineAt = [this](std::size_t at) -> std::optional<std::size_t> {
                if (at + 1 < log.size() && log[at].starts_with("position:") && log[at + 1] == "line-events") {
                    return std::stoul(log[at].substr(9));
                }
                return std::nullopt;
            };
            const std::optional<std::size_t> first = lineAt(i);
            if (!first) {
                out.push_back(log[i++]);
                continue;
            }
            std::size_t last = *first;
            i += 2;
            while (lineAt(i) == last + 1) {
                ++last;
                i += 2;
            }
            out.push_back("lines:" + std::to_string(*first) + "-" + std::to_string(last));
        }
        return out;
    }

  private:
    void Flag(const char* name, bool on) { log.push_back(std::string(name) + (on ? ":1" : ":0")); }
};

// The clock of the rounds of events: it moves `step` at every reading. The command reads it once after each
// data line and once after each round. By default it moves the whole spacing, so that every data line
// is a round, as the tests that act at a given line need.
struct SteppingClock {
    std::chrono::steady_clock::time_point now;
    std::chrono::steady_clock::duration step = ConvertCommand::kEventSpacing;
};

class ConvertCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid_ = dir_.Text("grid.epr");
        output_ = dir_.Text("grid.txt");
        WriteBytes(grid_, varnolt::examples::MakeGridText());
    }

    // A grid of the first `lines` lines of the regular grid: the pass fails at line index `lines`.
    std::string ShortGrid(int lines) {
        const std::string whole = varnolt::examples::MakeGridText();
        std::size_t cut = 0;
        for (int line = 0; line < lines; ++line) {
            cut = whole.find('\n', cut) + 1;
        }
        const std::string path = dir_.Text("short.epr");
        WriteBytes(path, whole.substr(0, cut));
        return path;
    }

    ScratchDir dir_;
    std::string grid_;
    std::string output_;
    FakeWindow window_;
    SteppingClock clock_;
    ConvertCommand command_{window_, [this] { return clock_.now += clock_.step; }};
};

// ---- the checks before a run, and the two endings, as a table

struct CheckCase {
    const char* name;
    const char* input;   // "grid", "missing", "text" (a file that is no grid), "", or a name in the folder
    const char* output;  // "table", "", "folder", or a name in the folder
    bool oldTable;       // an old table at the output first
    std::optional<ConfirmAnswer> answer;
    bool bounds;  // "Set bounds:" ticked
    int west, east, south, north;
    Outcome outcome;
    // "<input>", "<output>", "<folder>" and "<missing folder>" in a text stand for the input, the output,
    // the scratch folder and a folder in it that does not exist; a text ending in "..." stands for any text
    // that begins with what comes before.
    std::vector<std::string> boxes;
    bool busyShown;
    const char* tableAfter;  // "old", "none", "whole", "box"
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

const CheckCase kCheckCases[] = {
    {"BothEmpty", "", "", false, {}, false, 0, 0, 0, 0, Outcome::Refused, {kSame}, false, "none"},
    {"SameFileRelativeAndAbsolute",
     "grid",
     "sub/../grid.epr",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Refused,
     {kSame},
     false,
     "none"},
    {"ReplaceNo",
     "grid",
     "table",
     true,
     ConfirmAnswer::No,
     false,
     0,
     0,
     0,
     0,
     Outcome::Declined,
     {"ask:grid.txt exists - replace file?"},
     false,
     "old"},
    {"ReplaceClosed",
     "grid",
     "table",
     true,
     ConfirmAnswer::Closed,
     false,
     0,
     0,
     0,
     0,
     Outcome::Declined,
     {"ask:grid.txt exists - replace file?"},
     false,
     "old"},
    {"ReplaceYes",
     "grid",
     "table",
     true,
     ConfirmAnswer::Yes,
     false,
     0,
     0,
     0,
     0,
     Outcome::Succeeded,
     {"ask:grid.txt exists - replace file?", kSuccess},
     true,
     "whole"},
    // The bounds are checked before the question, so a refusal touches no file.
    {"WestEqualsEast",
     "grid",
     "table",
     true,
     {},
     true,
     20,
     20,
     -90,
     90,
     Outcome::Refused,
     {kXOrder},
     false,
     "old"},
    {"WestAboveEast",
     "grid",
     "table",
     false,
     {},
     true,
     30,
     -30,
     -90,
     90,
     Outcome::Refused,
     {kXOrder},
     false,
     "none"},
    {"SouthEqualsNorth",
     "grid",
     "table",
     true,
     {},
     true,
     -10,
     10,
     5,
     5,
     Outcome::Refused,
     {kYOrder},
     false,
     "old"},
    {"BothOutOfOrderXFirst",
     "grid",
     "table",
     false,
     {},
     true,
     10,
     0,
     5,
     0,
     Outcome::Refused,
     {kXOrder},
     false,
     "none"},
    {"BoundsOffWestAboveEast",
     "grid",
     "table",
     false,
     {},
     false,
     100,
     -100,
     50,
     -50,
     Outcome::Succeeded,
     {kSuccess},
     true,
     "whole"},
    {"BoundsFilter",
     "grid",
     "table",
     false,
     {},
     true,
     -10,
     10,
     -5,
     5,
     Outcome::Succeeded,
     {kSuccess},
     true,
     "box"},
    // A failed run leaves no file where there was none, and the message gives the cause on a line of its own.
    {"MissingInput",
     "missing",
     "table",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {kFailure + "<input>\nThe file <input> does not exist."},
     true,
     "none"},
    {"EmptyOutput",
     "grid",
     "",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {kFailure + "<input>\nNo output file was given."},
     false,
     "none"},
    {"EmptyInput",
     "",
     "table",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {kFailure + "\nNo input file was given."},
     true,
     "none"},
    {"FolderAtOutputIsNotAskedAbout",
     "grid",
     "folder",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {kFailure + "<input>\n<folder> is a folder, not a file."},
     false,
     "none"},
    {"OutputFolderMissing",
     "grid",
     "no folder/grid.txt",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {kFailure + "<input>\nThe folder <missing folder> does not exist."},
     false,
     "none"},
    {"InputIsNoGrid",
     "text",
     "table",
     false,
     {},
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {kFailure + "<input>\nThe file is not a grid: ..."},
     true,
     "none"},
    // "&Yes" keeps the old table until the new one is complete: a run that fails leaves it as it was.
    {"ReplaceYesInputMissing",
     "missing",
     "table",
     true,
     ConfirmAnswer::Yes,
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {"ask:grid.txt exists - replace file?", kFailure + "<input>\nThe file <input> does not exist."},
     true,
     "old"},
    {"ReplaceYesInputIsNoGrid",
     "text",
     "table",
     true,
     ConfirmAnswer::Yes,
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {"ask:grid.txt exists - replace file?", kFailure + "<input>\nThe file is not a grid: ..."},
     true,
     "old"},
    {"ReplaceYesInputIsAFolder",
     "folder",
     "table",
     true,
     ConfirmAnswer::Yes,
     false,
     0,
     0,
     0,
     0,
     Outcome::Failed,
     {"ask:grid.txt exists - replace file?", kFailure + "<input>\n<input> is a folder, not a file."},
     true,
     "old"},
};

class ConvertCommandChecks : public ConvertCommandTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ConvertCommandChecks, MessagesOutcomeAndFiles) {
    const CheckCase& c = GetParam();
    const std::string input = std::string(c.input) == "grid"      ? grid_
                              : std::string(c.input) == "missing" ? dir_.Text("none.epr")
                              : std::string(c.input) == "text"    ? dir_.Text("notes.epr")
                              : std::string(c.input) == "folder"  ? dir_.Text()
                                                                  : std::string(c.input);
    const std::string output = std::string(c.output) == "table"    ? output_
                               : std::string(c.output) == "folder" ? dir_.Text()
                               : std::string(c.output).empty()     ? std::string()
                                                                   : dir_.Text(c.output);
    if (c.oldTable) {
        WriteBytes(output_, "old table");
    }
    if (std::string(c.input) == "text") {
        WriteBytes(input, "Notes on the day's ozone\r\nnothing else\r\n");
    }
    const std::set<std::string> namesBefore = dir_.Names();
    const std::string gridBefore = ReadBytes(grid_);
    window_.input = input;
    window_.output = output;
    if (c.answer) {
        window_.answers.push_back(*c.answer);
    }
    command_.Flags().BoundsEnabled = c.bounds;
    window_.west = c.west;
    window_.east = c.east;
    window_.south = c.south;
    window_.north = c.north;

    EXPECT_EQ(command_.Run(), c.outcome);

    const std::vector<std::string> boxes = window_.Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size()) << ::testing::PrintToString(boxes);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::string box = c.boxes[i];
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"<input>", input},
                                         {"<output>", output},
                                         {"<folder>", dir_.Text()},
                                         {"<missing folder>", dir_.Text("no folder")}}) {
            for (std::size_t at; (at = box.find(key)) != std::string::npos;) {
                box.replace(at, key.size(), value);
            }
        }
        if (box.ends_with("...")) {
            box.resize(box.size() - 3);
            EXPECT_TRUE(boxes[i].starts_with(box)) << boxes[i];
        } else {
            EXPECT_EQ(boxes[i], box);
        }
    }
    const bool busy = std::find(window_.log.begin(), window_.log.end(), "converting:1") != window_.log.end();
    EXPECT_EQ(busy, c.busyShown);
    if (!c.bounds) {
        EXPECT_EQ(window_.boundReads, 0) << "the bound fields are not read while the bounds are off";
    }
    EXPECT_EQ(command_.InputFileName(), input);
    EXPECT_EQ(command_.OutputFileName(), output);
    EXPECT_EQ(ReadBytes(grid_), gridBefore);
    EXPECT_FALSE(command_.Running());

    const std::string after = c.tableAfter;
    if (after == "old" || after == "none") {
        EXPECT_EQ(ReadBytes(output_), after == "old" ? "old table" : "(missing)");
        // Nothing else was left behind either: no temporary file, no table of another name.
        EXPECT_EQ(dir_.Names(), namesBefore);
    } else if (after == "whole") {
        EXPECT_EQ(Rows(output_).size(), varnolt::test::kRegularRows + 1);
    } else {
        const std::vector<std::string> rows = Rows(output_);
        ASSERT_EQ(rows.size(), 161u);  // 16 longitudes in 10 bands
        EXPECT_TRUE(rows[1].starts_with("1\t-9.375\t-4.500\t")) << rows[1];
    }
    // Every ending leaves the window idle: its last switches turn the buttons and labels back.
    if (busy) {
        const std::vector<std::string>& log = window_.log;
        EXPECT_NE(std::find(log.rbegin(), log.rend(), "buttons:1"), log.rend());
        EXPECT_EQ(*std::find_if(log.rbegin(), log.rend(),
                                [](const std::string& e) { return e.starts_with("cursor:"); }),
                  "cursor:0");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertCommandChecks, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// ---- the order of the switches in the two endings

TEST_F(ConvertCommandTest, SuccessSwitchesInOrder) {
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    const std::vector<std::string> expected = {
        "select:0",     "converting:1", "buttons:0", "cursor:1", "events",  // Started
        "maximum:2163", "events",                                           // LinesLoaded
        "lines:3-2162",                                                     // LineDone per data line
        "converting:0", "cursor:0",     kSuccess,    "select:1", "position:0", "buttons:1", "events",
    };
    EXPECT_EQ(window_.Squeezed(), expected);
    const std::vector<std::string> rows = Rows(output_);
    ASSERT_EQ(rows.size(), varnolt::test::kRegularRows + 1);
    EXPECT_EQ(rows[0], "ID\tLon\tLat\tValue");
    EXPECT_TRUE(rows.back().starts_with("51840\t179.375\t89.500\t"));
}

TEST_F(ConvertCommandTest, FailurePartWayKeepsTheProgressAndTheBusyCursorUntilTheMessageCloses) {
    // 100 lines: the pass fails at line index 100, after the rows of lines 3 to 99.
    const std::string shortGrid = ShortGrid(100);
    window_.input = shortGrid;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Failed);
    std::vector<std::string> log = window_.Squeezed();
    ASSERT_EQ(log.size(), 14u);
    EXPECT_TRUE(log[8].starts_with(kFailure + shortGrid + "\nThe file is not a grid: ")) << log[8];
    log[8] = "failure";
    const std::vector<std::string> expected = {
        "select:0",   "converting:1", "buttons:0", "cursor:1",     "events",    "maximum:100", "events",
        "lines:3-99", "failure",      "select:1",  "converting:0", "buttons:1", "events",      "cursor:0",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ReadBytes(output_), "(missing)");  // the rows written before the failure went with the run
}

// A file that would not give the whole grid, or whose lines the rules would misread (each of
// examples::DamagedGrids): the command says that it is not a grid, naming its first line at fault, and
// leaves no table.
class ConvertCommandDamaged : public ConvertCommandTest,
                              public ::testing::WithParamInterface<varnolt::examples::DamagedGrid> {};

TEST_P(ConvertCommandDamaged, SaysItIsNoGridNamingTheLine) {
    const varnolt::examples::DamagedGrid& c = GetParam();
    WriteBytes(grid_, c.damage(varnolt::examples::MakeGridText()));
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Failed);
    const std::vector<std::string> log = window_.Squeezed();
    const auto failure = std::find_if(log.begin(), log.end(),
                                      [](const std::string& entry) { return entry.starts_with(kFailure); });
    ASSERT_NE(failure, log.end());
    EXPECT_TRUE(failure->starts_with(kFailure + grid_ + "\nThe file is not a grid: ")) << *failure;
    const std::string named = "line " + std::to_string(c.line);
    const std::size_t at = failure->find(named);
    ASSERT_NE(at, std::string::npos) << *failure;
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>((*failure + ".")[at + named.size()]))) << *failure;
    if (c.names != nullptr) {
        EXPECT_NE(failure->find(c.names), std::string::npos) << *failure;
    }
    EXPECT_EQ(ReadBytes(output_), "(missing)");
}

INSTANTIATE_TEST_SUITE_P(Files, ConvertCommandDamaged, ::testing::ValuesIn(varnolt::examples::DamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that keeps every value where the rules read it (each of examples::UndamagedGrids: other line
// ends, trailing blanks of any length, card images of 80 columns, no labels) converts to the regular
// file's table.
class ConvertCommandUndamaged : public ConvertCommandTest,
                                public ::testing::WithParamInterface<varnolt::examples::UndamagedGrid> {};

TEST_P(ConvertCommandUndamaged, WritesTheRegularFilesTable) {
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    const std::string regular = ReadBytes(output_);
    const std::string changed = dir_.Text("changed.epr");
    WriteBytes(changed, GetParam().change(varnolt::examples::MakeGridText()));
    window_.input = changed;
    window_.output = dir_.Text("changed.txt");
    ASSERT_EQ(command_.Run(), Outcome::Succeeded) << window_.Boxes().back();
    EXPECT_EQ(ReadBytes(window_.output), regular);
}

INSTANTIATE_TEST_SUITE_P(Files, ConvertCommandUndamaged,
                         ::testing::ValuesIn(varnolt::examples::UndamagedGrids()),
                         [](const auto& info) { return std::string(info.param.name); });

// Between data lines the events are handled, and the bar moved, only once the spacing has passed since the
// last round; the rounds of the start, of the loaded lines and of the end stay, and the bar stands at the
// last line done when the closing message comes.
struct SpacingCase {
    const char* name;
    int millisecondsPerReading;
    int lines;  // of the input; 0 for the whole grid
    std::vector<std::string> expected;
};

const SpacingCase kSpacingCases[] = {
    {"ClockStands",
     0,
     0,
     {"select:0", "converting:1", "buttons:0", "cursor:1", "events", "maximum:2163", "events",
      "position:2162", "converting:0", "cursor:0", kSuccess, "select:1", "position:0", "buttons:1",
      "events"}},
    // Line L reads the clock at L ms until the round after line 22 (a reading of its own); from then on
    // a round every 20 lines. The failure at line 100 leaves the bar at line 99.
    {"OneMillisecondPerReading",
     1,
     100,
     {"select:0", "converting:1", "buttons:0", "cursor:1", "events", "maximum:100", "events", "lines:22-22",
      "lines:42-42", "lines:62-62", "lines:82-82", "position:99", kFailure + "<input>", "select:1",
      "converting:0", "buttons:1", "events", "cursor:0"}},
    // A slow machine: the spacing has passed at every line.
    {"EveryLineSlow",
     25,
     100,
     {"select:0", "converting:1", "buttons:0", "cursor:1", "events", "maximum:100", "events", "lines:3-99",
      kFailure + "<input>", "select:1", "converting:0", "buttons:1", "events", "cursor:0"}},
};

// Test names show a case by its name.
void PrintTo(const SpacingCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertCommandSpacing : public ConvertCommandTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(ConvertCommandSpacing, RoundsOfEventsDuringARun) {
    const SpacingCase& c = GetParam();
    clock_.step = std::chrono::milliseconds(c.millisecondsPerReading);
    window_.input = c.lines == 0 ? grid_ : ShortGrid(c.lines);
    window_.output = output_;
    ASSERT_EQ(command_.Run(), c.lines == 0 ? Outcome::Succeeded : Outcome::Failed);
    std::vector<std::string> expected = c.expected;
    for (std::string& entry : expected) {
        if (entry.ends_with("<input>")) {
            entry = entry.substr(0, entry.size() - 7) + window_.input;
        }
    }
    // The failure's cause, on the line after the input, is another test's matter.
    std::vector<std::string> log = window_.Squeezed();
    for (std::string& entry : log) {
        if (entry.starts_with(kFailure)) {
            entry = entry.substr(0, entry.find('\n'));
        }
    }
    EXPECT_EQ(log, expected);
    if (c.lines == 0) {
        EXPECT_EQ(Rows(output_).size(), varnolt::test::kRegularRows + 1);  // every row, however few rounds
    }
}

INSTANTIATE_TEST_SUITE_P(Clock, ConvertCommandSpacing, ::testing::ValuesIn(kSpacingCases),
                         [](const ::testing::TestParamInfo<SpacingCase>& info) { return info.param.name; });

TEST_F(ConvertCommandTest, FailureFromTheWindowDuringARunEndsInTheFailureMessage) {
    window_.input = grid_;
    window_.output = output_;
    window_.atPosition = [](std::size_t position) {
        if (position == 500) {
            throw std::runtime_error("a handler failed");
        }
    };
    WriteBytes(output_, "old table");
    ASSERT_EQ(command_.Run(), Outcome::Failed);
    EXPECT_EQ(window_.Boxes(), (std::vector<std::string>{"ask:grid.txt exists - replace file?",
                                                         kFailure + grid_ + "\nA handler failed."}));
    EXPECT_FALSE(command_.Running());
    EXPECT_EQ(ReadBytes(output_), "old table");
}

// Without the question nothing may be replaced: a file that appears at the output's name during the run
// is kept, and the run fails.
TEST_F(ConvertCommandTest, AFileThatAppearsDuringARunIsKept) {
    window_.input = grid_;
    window_.output = output_;
    window_.atPosition = [this](std::size_t position) {
        if (position == 1000) {
            WriteBytes(output_, "written meanwhile");
        }
    };
    ASSERT_EQ(command_.Run(), Outcome::Failed);
    EXPECT_EQ(window_.Boxes(), std::vector<std::string>{kFailure + grid_ + "\nA file " + output_ +
                                                        " appeared during the conversion; it was kept."});
    EXPECT_EQ(ReadBytes(output_), "written meanwhile");
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "grid.txt"}));
}

#ifndef _WIN32
// A device or a pipe at the output is written into, never replaced by a file; a pipe that no program reads
// fails the run at once instead of holding the window.
TEST_F(ConvertCommandTest, APipeThatNoProgramReadsFailsAtOnceAndStays) {
    ASSERT_EQ(::mkfifo(output_.c_str(), 0600), 0);
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Failed);
    EXPECT_EQ(window_.Boxes(), (std::vector<std::string>{
                                   "ask:grid.txt exists - replace file?",
                                   kFailure + grid_ + "\nNo program reads from the pipe " + output_ + "."}));
    EXPECT_TRUE(std::filesystem::is_fifo(output_));
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"grid.epr", "grid.txt"}));
}

// Convert into an output that cannot take a byte back: a pipe that a program reads, a terminal, /dev/stdout
// (here open on a file) and a link to it. A good grid gives it the table a regular file gets; a grid cut
// inside its last line, or with a line cut inside its values near the end, gives it nothing.
enum class Device { Pipe, Terminal, DevStdout, LinkToDevStdout };

struct DeviceCase {
    const char* name;
    Device device;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertCommandDevice : public ConvertCommandTest, public ::testing::WithParamInterface<DeviceCase> {
  protected:
    // Runs the command into the device; what reached it.
    std::string RunInto(Device device, const std::string& input, Outcome expected) {
        window_.input = input;
        window_.log.clear();
        std::unique_ptr<varnolt::testing::PipeReader> pipe;
        std::unique_ptr<varnolt::testing::PseudoTerminal> terminal;
        int savedOutput = -1;
        const std::string caught = dir_.Text("stdout.txt");
        switch (device) {
            case Device::Pipe:
                pipe = std::make_unique<varnolt::testing::PipeReader>(dir_.Text("pipe"));
                window_.output = dir_.Text("pipe");
                break;
            case Device::Terminal:
                terminal = std::make_unique<varnolt::testing::PseudoTerminal>();
                window_.output = terminal->Path();
                break;
            case Device::DevStdout:
            case Device::LinkToDevStdout: {
                if (device == Device::LinkToDevStdout) {
                    std::filesystem::create_symlink("/dev/stdout", dir_.Text("to-stdout"));
                }
                window_.output = device == Device::DevStdout ? "/dev/stdout" : dir_.Text("to-stdout");
                WriteBytes(caught, "");
                std::fflush(stdout);
                savedOutput = ::dup(1);
                const int file = ::open(caught.c_str(), O_WRONLY | O_CLOEXEC);
                ::dup2(file, 1);
                ::close(file);
                break;
            }
        }
        const Outcome outcome = command_.Run();
        if (savedOutput >= 0) {
            ::dup2(savedOutput, 1);
            ::close(savedOutput);
        }
        EXPECT_EQ(outcome, expected) << input;
        std::string bytes;
        switch (device) {
            case Device::Pipe:
                bytes = pipe->Bytes();
                std::filesystem::remove(dir_.Text("pipe"));
                break;
            case Device::Terminal:
                bytes = terminal->Screen();
                break;
            case Device::DevStdout:
            case Device::LinkToDevStdout:
                bytes = ReadBytes(caught);
                std::filesystem::remove(dir_.Text("to-stdout"));
                break;
        }
        return bytes;
    }
};

TEST_P(ConvertCommandDevice, GetsTheWholeTableOrNothing) {
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    const std::string table = ReadBytes(output_);
    std::vector<std::string> lines = varnolt::examples::SplitLines(varnolt::examples::MakeGridText());
    const std::string whole = varnolt::examples::JoinLines(lines);
    const std::string cut = dir_.Text("cut.epr");
    WriteBytes(cut, whole.substr(0, whole.size() - 40));
    lines.at(2100).resize(30);
    const std::string damaged = dir_.Text("damaged.epr");
    WriteBytes(damaged, varnolt::examples::JoinLines(lines));

    const std::string good = RunInto(GetParam().device, grid_, Outcome::Succeeded);
    EXPECT_TRUE(good == table) << good.size() << " bytes of " << table.size();
    for (const std::string& input : {cut, damaged}) {
        EXPECT_EQ(RunInto(GetParam().device, input, Outcome::Failed), "") << input;
        EXPECT_EQ(window_.Boxes().back().rfind(kFailure + input + "\nThe file is not a grid: ", 0), 0u)
            << window_.Boxes().back();
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ConvertCommandDevice,
                         ::testing::Values(DeviceCase{"PipeWithAReader", Device::Pipe},
                                           DeviceCase{"Terminal", Device::Terminal},
                                           DeviceCase{"DevStdout", Device::DevStdout},
                                           DeviceCase{"LinkToDevStdout", Device::LinkToDevStdout}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output named through symbolic links: after "&Yes" the file the chain leads to (each relative target
// read from its own link's folder) is replaced by the new table and the links stay; a link that leads
// nowhere is not asked about and gets its file created.
TEST_F(ConvertCommandTest, AnOutputLinkIsFollowedAndKept) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.Text("far"));
    WriteBytes(dir_.Text("far/old.txt"), "old table");
    fs::create_symlink("far/old.txt", dir_.Text("hop.txt"));
    fs::create_symlink("hop.txt", output_);
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    EXPECT_EQ(window_.Boxes().front(), "ask:grid.txt exists - replace file?");
    EXPECT_EQ(Rows(dir_.Text("far/old.txt")).size(), varnolt::test::kRegularRows + 1);
    EXPECT_TRUE(fs::is_symlink(output_));
    EXPECT_TRUE(fs::is_symlink(dir_.Text("hop.txt")));
    EXPECT_EQ(dir_.Names(), (std::set<std::string>{"far", "grid.epr", "grid.txt", "hop.txt"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Text("far")), fs::directory_iterator()), 1)
        << "a temporary file was left beside the target";

    const std::string nowhere = dir_.Text("nowhere.txt");
    fs::create_symlink("far/made.txt", nowhere);
    window_.output = nowhere;
    window_.log.clear();
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    for (const std::string& box : window_.Boxes()) {
        EXPECT_FALSE(box.starts_with("ask:")) << box;
    }
    EXPECT_EQ(Rows(dir_.Text("far/made.txt")).size(), varnolt::test::kRegularRows + 1);
    EXPECT_TRUE(fs::is_symlink(nowhere));
}

// The table that replaces an old one keeps the old file's permissions; a new one gets those of a new file.
TEST_F(ConvertCommandTest, AReplacedTableKeepsItsPermissions) {
    namespace fs = std::filesystem;
    WriteBytes(output_, "old table");
    fs::permissions(output_, fs::perms::owner_read | fs::perms::owner_write);
    window_.input = grid_;
    window_.output = output_;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    EXPECT_EQ(Rows(output_).size(), varnolt::test::kRegularRows + 1);
    EXPECT_EQ(fs::status(output_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string fresh = dir_.Text("fresh.txt");
    const mode_t mask = ::umask(022);
    window_.output = fresh;
    const Outcome outcome = command_.Run();
    ::umask(mask);
    ASSERT_EQ(outcome, Outcome::Succeeded);
    EXPECT_EQ(
        fs::status(fresh).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}
#endif

// ---- the flags and the shared state during a run

TEST_F(ConvertCommandTest, Ignore999IsTakenFromItsBoxAndAFlagChangedDuringARunActsFromTheNextLine) {
    WriteBytes(grid_, varnolt::examples::MakeGridText({}, [](int, int) { return std::string("999"); }));
    window_.input = grid_;
    window_.output = output_;
    command_.Flags().Ignore999 = true;
    window_.ignore999Ticked = false;  // the box decides at the start of the run
    window_.atPosition = [this](std::size_t position) {
        if (position == 1000) {
            command_.Flags().Ignore999 = true;  // as the check box's handler does inside the events
            EXPECT_TRUE(command_.Running());
        }
    };
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    // Lines 3 to 1000: 83 whole bands of 12 lines and 2 full lines of 25 cells.
    EXPECT_EQ(Rows(output_).size(), 83u * 288 + 2 * 25 + 1);
}

TEST_F(ConvertCommandTest, BoundsTakenAtTheStartStayForTheRun) {
    window_.input = grid_;
    window_.output = output_;
    window_.atPosition = [this](std::size_t position) {
        if (position == 500) {
            command_.Flags().BoundsEnabled = true;  // ticked during the run: the whole-world box applies
            window_.east = 0;
        }
    };
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    EXPECT_EQ(Rows(output_).size(), varnolt::test::kRegularRows + 1);
}

TEST_F(ConvertCommandTest, AClickDuringARunStartsNothing) {
    window_.input = grid_;
    window_.output = output_;
    std::optional<Outcome> nested;
    window_.atPosition = [&](std::size_t position) {
        if (position == 200) {
            nested = command_.Run();
        }
    };
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    EXPECT_EQ(nested, Outcome::AlreadyRunning);
    EXPECT_EQ(window_.Boxes(), std::vector<std::string>{kSuccess});
}

// A close asked for during a run waits for its end: the table is written whole, the message that would end
// the run is not shown, and the window learns after Run that it is to close. Both endings alike.
TEST_F(ConvertCommandTest, CloseDuringARunWaitsForItsEndWithoutTheLastMessage) {
    EXPECT_TRUE(command_.RequestClose()) << "idle: at once";
    EXPECT_FALSE(command_.ClosePending());
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "succeeding");
        window_.log.clear();
        window_.input = failing ? ShortGrid(100) : grid_;
        window_.output = output_;
        std::optional<bool> closesAtOnce;
        window_.atPosition = [&](std::size_t position) {
            if (position == 50) {
                closesAtOnce = command_.RequestClose();
            }
        };
        ASSERT_EQ(command_.Run(), failing ? Outcome::Failed : Outcome::Succeeded);
        EXPECT_EQ(closesAtOnce, false);
        EXPECT_TRUE(command_.ClosePending());
        EXPECT_TRUE(window_.Boxes().empty());
        EXPECT_FALSE(command_.Running());
        const std::vector<std::string> log = window_.Squeezed();
        EXPECT_EQ(std::count(log.begin(), log.end(), "cursor:0"), 1) << "the idle state comes back";
        if (!failing) {
            EXPECT_EQ(Rows(output_).size(), varnolt::test::kRegularRows + 1);
        }
        std::filesystem::remove(output_);
    }
}

TEST_F(ConvertCommandTest, DecimalSeparatorChangedDuringARun) {
    window_.input = grid_;
    window_.output = output_;
    window_.atPosition = [this](std::size_t position) {
        if (position == 1000) {
            command_.Format().decimalSeparator = ',';
        }
    };
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    const std::vector<std::string> rows = Rows(output_);
    EXPECT_TRUE(rows[1].starts_with("1\t-179.375\t-89.500\t"));
    EXPECT_TRUE(rows.back().starts_with("51840\t179,375\t89,500\t"));
}

// ---- the cause of a failure in the user's words, for failures a test run cannot easily bring about

struct CauseCase {
    const char* name;
    std::function<std::exception_ptr()> error;
    const char* input;
    const char* output;
    bool replacing;
    const char* words;
};

template <typename E>
std::function<std::exception_ptr()> Throwing(E error) {
    return [error] { return std::make_exception_ptr(error); };
}

class FailureWords : public ::testing::TestWithParam<CauseCase> {};

TEST_P(FailureWords, SayWhatFailedInTheUsersWords) {
    const CauseCase& c = GetParam();
    try {
        std::rethrow_exception(c.error());
    } catch (const std::exception& error) {
        EXPECT_EQ(varnolt::ui::FailureCauseText(error, c.input, c.output, c.replacing), c.words);
    }
}

#ifdef _WIN32
#define VARNOLT_FOLDER "C:\\out"
#define VARNOLT_SEPARATOR "\\"
#else
#define VARNOLT_FOLDER "/out"
#define VARNOLT_SEPARATOR "/"
#endif
constexpr const char* kIn = VARNOLT_FOLDER VARNOLT_SEPARATOR "day.epr";
constexpr const char* kOut = VARNOLT_FOLDER VARNOLT_SEPARATOR "day.txt";

const CauseCase kCauseCases[] = {
    {"OutputFolderMissing", Throwing(varnolt::FileFailure("create output file", kOut, ENOENT)), kIn, kOut,
     false, "The folder " VARNOLT_FOLDER " does not exist."},
    {"OutputFolderReadOnly", Throwing(varnolt::FileFailure("create output file", kOut, EACCES)), kIn, kOut,
     false, "You may not write in the folder " VARNOLT_FOLDER "."},
    {"OldTableReadOnly", Throwing(varnolt::FileFailure("write output file", kOut, EACCES)), kIn, kOut, true,
#ifdef _WIN32
     "The file " VARNOLT_FOLDER VARNOLT_SEPARATOR
     "day.txt cannot be replaced: it is read-only or in use by another program."},
#else
     "You may not write in the folder " VARNOLT_FOLDER "."},
#endif
    {"BareOutputNameInAFolderGone", Throwing(varnolt::FileFailure("create output file", "day.txt", ENOENT)),
     kIn, "day.txt", false, "The current folder does not exist."},
    {"DiskFull", Throwing(varnolt::FileFailure("write output file", kOut, ENOSPC)), kIn, kOut, false,
     "There is no room left on the disk for " VARNOLT_FOLDER VARNOLT_SEPARATOR "day.txt."},
    {"TableInUse", Throwing(varnolt::FileFailure("write output file", kOut, EBUSY)), kIn, kOut, true,
     "The file " VARNOLT_FOLDER VARNOLT_SEPARATOR "day.txt is in use by another program."},
    {"InputUnreadable", Throwing(varnolt::FileFailure("open input file", kIn, EACCES)), kIn, kOut, false,
     "You may not read the file " VARNOLT_FOLDER VARNOLT_SEPARATOR "day.epr."},
    {"InputTooLarge",
     Throwing(varnolt::FileFailure(varnolt::FileRole::Input, "input file is larger than the limit", EFBIG)),
     kIn, kOut, false,
     "The file " VARNOLT_FOLDER VARNOLT_SEPARATOR
     "day.epr is larger than 256 MiB, the most a grid file is read at."},
    {"OutOfMemory", Throwing(varnolt::OutOfMemory("not enough memory to convert the input")), kIn, kOut,
     false, "There is not enough memory for the conversion."},
    {"NoMemoryForAnException", Throwing(std::bad_alloc()), kIn, kOut, false,
     "There is not enough memory for the conversion."},
    {"LineOfTheFile",
     Throwing(
         varnolt::ConversionError(varnolt::FailureCause{varnolt::Failure::LineShort, 2, 7, "it ends early"})),
     kIn, kOut, false, "The file is not a grid: line 2 is short: it ends early."},
};

INSTANTIATE_TEST_SUITE_P(Table, FailureWords, ::testing::ValuesIn(kCauseCases),
                         [](const ::testing::TestParamInfo<CauseCase>& info) { return info.param.name; });

// ---- the file names

TEST(FileNames, RecognisedGridPatternsNameEveryProductsFiles) {
    EXPECT_EQ(varnolt::ui::RecognisedGridPatterns(),
              "*.ept; *.n7t; *.m3t; *.epa; *.n7a; *.epr; *.n7r; *.epe; *.erx; *.mon; L3_ozone_omi_*; "
              "L3_aersl_omi_*");
}

// ---- what both windows do alike

TEST(WindowRules, DialogFilters) {
    const std::vector<varnolt::ui::FileFilter> open = varnolt::ui::OpenDialogFilters();
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].text, "ep* files (*.epa), (*.epe), (*.epr), (*.ept), (*.txt)");
    EXPECT_EQ(open[0].patterns, "*.epa; *.epe; *.epr; *.ept; *.txt");
    EXPECT_EQ(open[1].text, "grid files (" + varnolt::ui::RecognisedGridPatterns() + ")");
    EXPECT_EQ(open[1].patterns, varnolt::ui::RecognisedGridPatterns());
    EXPECT_EQ(open[2].patterns, "*.*");
    const std::vector<varnolt::ui::FileFilter> save = varnolt::ui::SaveDialogFilters();
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].patterns, "*.txt");
}

// Reset gives the whole globe, which the command takes as a valid box.
TEST_F(ConvertCommandTest, ResetValuesAreTheWholeGlobe) {
    using varnolt::ui::BoundField;
    using varnolt::ui::ResetBoundValue;
    EXPECT_EQ(ResetBoundValue(BoundField::North), 90);
    EXPECT_EQ(ResetBoundValue(BoundField::South), -90);
    EXPECT_EQ(ResetBoundValue(BoundField::East), 180);
    EXPECT_EQ(ResetBoundValue(BoundField::West), -180);
    window_.input = grid_;
    window_.output = output_;
    window_.north = ResetBoundValue(BoundField::North);
    window_.south = ResetBoundValue(BoundField::South);
    window_.east = ResetBoundValue(BoundField::East);
    window_.west = ResetBoundValue(BoundField::West);
    command_.Flags().BoundsEnabled = true;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    EXPECT_EQ(Rows(output_).size(), varnolt::test::kRegularRows + 1);
}

TEST_F(ConvertCommandTest, AccentedNamesWork) {
    const std::string input = dir_.Text(
        "donn\xC3\xA9"
        "es du jour.epr");
    const std::string output = dir_.Text(
        "donn\xC3\xA9"
        "es du jour.txt");
    WriteBytes(input, varnolt::examples::MakeGridText());
    WriteBytes(output, "old");
    EXPECT_TRUE(varnolt::ui::FileExists(output));
    EXPECT_TRUE(varnolt::SameFile(input, dir_.Text("x/../donn\xC3\xA9"
                                                   "es du jour.epr")));
    window_.input = input;
    window_.output = output;
    ASSERT_EQ(command_.Run(), Outcome::Succeeded);
    EXPECT_EQ(window_.Boxes(), (std::vector<std::string>{"ask:donn\xC3\xA9"
                                                         "es du jour.txt exists - replace file?",
                                                         kSuccess}));
    EXPECT_EQ(Rows(output).size(), varnolt::test::kRegularRows + 1);
}

}  // namespace
