// The map window without a toolkit, through a fake window: it reads the file the input field names off the
// window's thread and follows the field, drops the result of a file the field no longer names, shows the
// reason of a file that gives no map, draws the box of the bound fields, and turns a drag into the bound
// fields and a pointer into the read-out.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "grid_generator.h"
#include "map_session.h"
#include "temp_dir.h"

namespace {

using namespace varnolt::map;
using varnolt::ui::BoundField;

// Records what the session asks of the window as lines of text ("map", "reason:...", "status:...",
// "bounds:W E S N") and keeps the tasks posted to it until the test runs them, as a window's event loop
// would.
class FakeWindow final : public MapWindow {
  public:
    std::string input;
    bool ticked = false;
    int west = -180, east = 180, south = -90, north = 90;
    std::vector<std::string> calls;
    MapSession* session = nullptr;  // for the drawing a real window does on ShowMap

    std::string InputText() override { return input; }
    bool BoundsTicked() override { return ticked; }
    int BoundValue(BoundField field) override {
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
    void SetBounds(const BoundBox& box) override {
        ticked = true;
        west = box.west;
        east = box.east;
        south = box.south;
        north = box.north;
        calls.push_back("bounds:" + std::to_string(west) + " " + std::to_string(east) + " " +
                        std::to_string(south) + " " + std::to_string(north));
    }
    void ShowMap() override {
        calls.push_back("map");
        if (session != nullptr) {
            drawn = session->Draw(360, 180);
        }
    }
    void ShowReason(const std::string& reason) override { calls.push_back("reason:" + reason); }
    void ShowStatus(const std::string& text) override { calls.push_back("status:" + text); }
    void Post(std::function<void()> task) override {
        {
            const std::lock_guard lock(mutex_);
            posted_.push_back(std::move(task));
        }
        arrived_.notify_all();
    }

    // Waits up to 10 s for `count` tasks in all to have been posted, then runs those waiting. False when they
    // did not come.
    bool RunPosted(std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(10),
                               [&] { return postedInAll_ + posted_.size() >= count; })) {
            return false;
        }
        std::deque<std::function<void()>> tasks;
        tasks.swap(posted_);
        postedInAll_ += tasks.size();
        lock.unlock();
        for (const auto& task : tasks) {
            task();
        }
        return true;
    }
    std::size_t Posted() {
        const std::lock_guard lock(mutex_);
        return postedInAll_ + posted_.size();
    }

    MapImage drawn;

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
    std::size_t postedInAll_ = 0;
};

// A reader that holds the read of one path until the test lets it go, and says when it has returned.
class HeldReader {
  public:
    explicit HeldReader(std::string held) : held_(std::move(held)) {}
    GridReader Reader() {
        return [this](const std::string& path) {
            if (path == held_) {
                std::unique_lock lock(mutex_);
                released_.wait(lock, [&] { return release_; });
            }
            MapLoad load = LoadMapGrid(path);
            if (path == held_) {
                returned_ = true;
            }
            return load;
        };
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    bool Returned() const { return returned_; }

  private:
    std::string held_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::atomic<bool> returned_ = false;
};

class MapSessionTest : public ::testing::Test {
  protected:
    std::string Grid(const std::string& name) { return dir_.Write(name, varnolt::examples::MakeGridText()); }
    varnolt::testing::TempDir dir_;
    FakeWindow window_;
};

TEST_F(MapSessionTest, OpenReadsTheInputOffTheWindowsThreadAndShowsTheMap) {
    window_.input = Grid("day001.epr");
    MapSession session(window_);
    window_.session = &session;
    session.Open();
    EXPECT_TRUE(session.Reading());
    EXPECT_EQ(window_.calls,
              (std::vector<std::string>{"reason:Reading " + window_.input + " ...", "status:"}));
    ASSERT_TRUE(window_.RunPosted());
    EXPECT_FALSE(session.Reading());
    ASSERT_TRUE(session.Grid());
    EXPECT_EQ(session.Grid()->Path(), window_.input);
    EXPECT_EQ(window_.calls.back(), std::string("status:") + MapSession::kHint);
    EXPECT_EQ(window_.calls[window_.calls.size() - 2], "map");
    EXPECT_EQ(window_.drawn.width, 360);
}

TEST_F(MapSessionTest, FollowsTheInputAndDropsTheReadOfAFileNoLongerNamed) {
    const std::string slow = Grid("slow.epr");
    const std::string quick = Grid("quick.epr");
    HeldReader reader(slow);
    MapSession session(window_, reader.Reader());
    window_.input = slow;
    session.Open();
    // The field changes while the first file is still being read: the second is read and shown.
    window_.input = quick;
    session.InputChanged();
    ASSERT_TRUE(window_.RunPosted(1));
    ASSERT_TRUE(session.Grid());
    EXPECT_EQ(session.Grid()->Path(), quick);
    // The first read ends at last: its result is dropped.
    reader.Release();
    ASSERT_TRUE(window_.RunPosted(2));
    EXPECT_EQ(session.Grid()->Path(), quick);
    EXPECT_EQ(session.Path(), quick);
    // The same text again reads nothing; another file is read.
    const std::size_t calls = window_.calls.size();
    session.InputChanged();
    EXPECT_EQ(window_.calls.size(), calls);
    window_.input = dir_.Write("missing-next.epr", "");
    std::filesystem::remove(window_.input);
    session.InputChanged();
    ASSERT_TRUE(window_.RunPosted(3));
    EXPECT_FALSE(session.Grid());
    EXPECT_EQ(window_.calls.back(), "reason:The file " + window_.input + " does not exist.");
}

TEST_F(MapSessionTest, ReasonOfAFileThatGivesNoMap) {
    const std::string damaged = dir_.Write(
        "damaged.epr", varnolt::examples::DamagedGrids().front().damage(varnolt::examples::MakeGridText()));
    const std::string expected = LoadMapGrid(damaged).reason;
    ASSERT_EQ(expected.rfind("The file is not a grid: ", 0), 0u) << expected;
    for (const auto& [input, reason] : std::vector<std::pair<std::string, std::string>>{
             {damaged, expected},
             {"", "No input file was given."},
             {dir_.Path().string(), dir_.Path().string() + " is a folder, not a file."}}) {
        FakeWindow window;
        window.input = input;
        MapSession session(window);
        session.Open();
        ASSERT_TRUE(window.RunPosted());
        EXPECT_FALSE(session.Grid());
        EXPECT_EQ(session.Reason(), reason);
        EXPECT_EQ(window.calls.back(), "reason:" + reason);
        EXPECT_TRUE(session.Draw(100, 50).Empty());
    }
}

TEST_F(MapSessionTest, ClosedItFollowsNothingAndDropsTheReadUnderWay) {
    const std::string slow = Grid("slow.epr");
    HeldReader reader(slow);
    MapSession session(window_, reader.Reader());
    window_.input = slow;
    session.Open();
    session.Close();
    reader.Release();
    ASSERT_TRUE(window_.RunPosted());
    EXPECT_FALSE(session.Grid());
    window_.input = Grid("other.epr");
    const std::size_t calls = window_.calls.size();
    session.InputChanged();
    EXPECT_EQ(window_.calls.size(), calls);
    // Opened again, it reads the field as it stands.
    session.Open();
    ASSERT_TRUE(window_.RunPosted(2));
    ASSERT_TRUE(session.Grid());
    EXPECT_EQ(session.Grid()->Path(), window_.input);
}

TEST_F(MapSessionTest, ASessionEndedBeforeItsReadPostsNothing) {
    const std::string slow = Grid("slow.epr");
    HeldReader reader(slow);
    {
        MapSession session(window_, reader.Reader());
        window_.input = slow;
        session.Open();
    }
    reader.Release();
    for (int i = 0; i < 200 && !reader.Returned(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(reader.Returned());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(window_.Posted(), 0u);
}

#ifndef _WIN32
// A named pipe that no program writes: the window goes on answering and shows the next file named.
TEST_F(MapSessionTest, ANamedPipeDoesNotHoldTheWindow) {
    const std::string pipe = (dir_ / "pipe.epr").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    MapSession session(window_);
    window_.input = pipe;
    session.Open();
    EXPECT_TRUE(session.Reading());
    window_.input = Grid("day.epr");
    session.InputChanged();
    ASSERT_TRUE(window_.RunPosted());
    ASSERT_TRUE(session.Grid());
    // The reader of the pipe gets its end, and its result is dropped.
    const int writer = open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    close(writer);
    ASSERT_TRUE(window_.RunPosted(2));
    EXPECT_EQ(session.Grid()->Path(), window_.input);
}
#endif

TEST_F(MapSessionTest, TheBoxOfTheBoundFieldsWhenTicked) {
    window_.input = Grid("day.epr");
    MapSession session(window_);
    window_.session = &session;
    session.Open();
    ASSERT_TRUE(window_.RunPosted());
    EXPECT_EQ(session.Box(), std::nullopt);
    window_.ticked = true;
    window_.west = -10;
    window_.east = 10;
    window_.south = -20;
    window_.north = 20;
    EXPECT_EQ(session.Box(), (BoundBox{-10, 10, -20, 20}));
    // Editing a field draws the map again, with the box where the fields put it.
    session.BoundsChanged();
    EXPECT_EQ(window_.calls.back(), "map");
    const PixelRect rect = BoxRect(MapFrame{360, 180}, BoundBox{-10, 10, -20, 20});
    EXPECT_EQ(window_.drawn.ColourAt(rect.left, rect.top + 10), kBox);
    EXPECT_EQ(window_.drawn.ColourAt(rect.right, rect.bottom - 10), kBox);
    // Fields out of the order the Convert command accepts draw no box.
    window_.east = -10;
    EXPECT_EQ(session.Box(), std::nullopt);
    session.BoundsChanged();
    EXPECT_NE(window_.drawn.ColourAt(rect.left, rect.top + 10), kBox);
}

TEST_F(MapSessionTest, DragSetsTheBoundFieldsAndPointerReadsTheCell) {
    window_.input = Grid("day.epr");
    MapSession session(window_);
    const MapFrame frame{720, 360};
    // Before the grid is shown a drag sets nothing.
    session.Open();
    session.Dragged(frame, 339.5, 119.5, 401.5, 191.0);
    EXPECT_FALSE(window_.ticked);
    ASSERT_TRUE(window_.RunPosted());

    session.Dragged(frame, 339.5, 119.5, 401.5, 191.0);
    EXPECT_TRUE(window_.ticked);
    EXPECT_EQ(window_.calls[window_.calls.size() - 2], "bounds:-11 21 -6 31");
    EXPECT_EQ(window_.calls.back(), "map");
    EXPECT_EQ(session.Box(), (BoundBox{-11, 21, -6, 31}));
    // A click sets nothing.
    const std::size_t calls = window_.calls.size();
    session.Dragged(frame, 100.0, 100.0, 101.0, 101.0);
    EXPECT_EQ(window_.calls.size(), calls);

    // Over the cell of 11.875 W, 45.5 N (two pixels a degree: x 336.5, y 89.5).
    session.PointerAt(frame, 336.5, 89.5);
    EXPECT_EQ(window_.calls.back(), "status:" + session.Grid()->Readout(-11.875, 45.5));
    EXPECT_EQ(window_.calls.back().rfind("status:Lon -11.875  Lat 45.500  Field ", 0), 0u)
        << window_.calls.back();
    session.PointerAt(frame, 720.0, 10.0);
    EXPECT_EQ(window_.calls.back(), std::string("status:") + MapSession::kHint);
}

}  // namespace
