#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace varnolt::cli {

// Writes whole lines to standard error, one at a time, and keeps a progress line in place below them.
class Console {
  public:
    // A line of its own (the text without its line end); a progress line on show is cleared first.
    void Line(const std::string& text);
    // Replaces the progress line with `text`.
    void Status(const std::string& text);
    // Clears the progress line.
    void ClearStatus();

  private:
    std::mutex mutex_;
    bool statusShown_ = false;
};

// Counters of a batch, advanced by the workers and read by the display.
struct BatchCounters {
    std::atomic<std::int64_t> filesDone{0};
    std::atomic<std::int64_t> filesFailed{0};
    std::atomic<std::int64_t> rows{0};
};

// The progress line of a batch: files done of total, rows written, rate and time left, drawn when the
// batch starts and redrawn in place ten times a second by a thread of its own while it runs.
class ProgressBar {
  public:
    // `rowsName` names what counters.rows counts ("rows" of tables, "cells" of a cube).
    ProgressBar(Console& console, const BatchCounters& counters, std::int64_t totalFiles,
                std::string rowsName = "rows");
    ~ProgressBar();  // stops the thread and clears the line
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // The line for these figures in `width` columns.
    static std::string Format(std::int64_t done, std::int64_t total, std::int64_t failed, std::int64_t rows,
                              double seconds, int width, const std::string& rowsName = "rows");

  private:
    void Run();

    Console& console_;
    const BatchCounters& counters_;
    std::int64_t total_;
    std::string rowsName_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread thread_;
};

// 18921600 as "18,921,600".
std::string Grouped(std::int64_t value);

}  // namespace varnolt::cli
