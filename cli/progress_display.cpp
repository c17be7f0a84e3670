/*
 * Draws a progress line on standard error from counters that other threads advance, and lets whole
 * messages through without mixing the two. The bar's own thread samples the counters, formats them
 * and hands the line to the console, whose mutex and shown flag settle what must be cleared first.
 * The console and the counters are held by reference and must outlive the bar.
 */
#include "progress_display.h"

#include <cmath>
#include <cstdio>

#include "base/number_format.h"
#include "tool_platform.h"

namespace varnolt::cli {

namespace {

std::string Clock(double seconds) {
    // Rounding comes before the split into units, so 59.6 seconds show as "1:00" and not as
    // "0:60".
    const long total = std::lround(seconds);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

void Console::Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing and message go out in one call under the lock, so a redraw by the bar's thread
    // cannot fall between them.
    platform::WriteAll(
        platform::kStandardErrorFd,
        (statusShown_ ? platform::ClearLineText(platform::TerminalWidth()) : std::string()) + text + "\n");
    statusShown_ = false;
}

void Console::Status(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // No line end is added: the cursor has to stay on this line for the next clearing to reach it.
    platform::WriteAll(platform::kStandardErrorFd, platform::ClearLineText(platform::TerminalWidth()) + text);
    statusShown_ = true;
}

void Console::ClearStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (statusShown_) {
        platform::WriteAll(platform::kStandardErrorFd, platform::ClearLineText(platform::TerminalWidth()));
        statusShown_ = false;
    }
}

ProgressBar::ProgressBar(Console& console, const BatchCounters& counters, std::int64_t totalFiles,
                         std::string rowsName)
    : console_(console),
      counters_(counters),
      total_(totalFiles),
      rowsName_(std::move(rowsName)),
      start_(std::chrono::steady_clock::now()) {
    // Started in the body, once the members that Run reads are set. A failure to start a thread
    // leaves the constructor as std::system_error.
    thread_ = std::thread([this] { Run(); });
}

ProgressBar::~ProgressBar() {
    {
        // Set under the mutex, so that Run cannot miss the wake-up between testing the flag and
        // going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    wake_.notify_all();
    // Joining comes before clearing, or a last redraw could put the line back.
    thread_.join();
    console_.ClearStatus();
}

void ProgressBar::Run() {
    constexpr auto kInterval = std::chrono::milliseconds(100);
    std::unique_lock<std::mutex> lock(mutex_);
    // The line is drawn before the first wait, so even a batch that ends at once shows it. The
    // mutex is released only while waiting, and the wait returns true as soon as `finished_` is
    // set.
    do {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        console_.Status(Format(counters_.filesDone.load(), total_, counters_.filesFailed.load(),
                               counters_.rows.load(), seconds, platform::TerminalWidth(), rowsName_));
    } while (!wake_.wait_for(lock, kInterval, [this] { return finished_; }));
}

std::string ProgressBar::Format(std::int64_t done, std::int64_t total, std::int64_t failed, std::int64_t rows,
                                double seconds, int width, const std::string& rowsName) {
    std::string figures(" ");
    figures += Grouped(done);
    figures += '/';
    figures += Grouped(total);
    figures += " files";
    if (failed > 0) {
        figures += ", ";
        figures += Grouped(failed);
        figures += " failed";
    }
    figures += ", ";
    figures += Grouped(rows < 0 ? 0 : rows);
    figures += ' ';
    figures += rowsName;
    // Both must be above zero, or the divisions for rate and time left would have a zero divisor.
    // With 20 of 100 files done in 10 seconds, the rate is 2.0 and 80 / 2.0 gives "0:40 left".
    if (done > 0 && seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        char text[32];
        std::snprintf(text, sizeof text, ", %.1f files/s", rate);
        figures += text;
        figures += ", ";
        figures += Clock(static_cast<double>(total - done) / rate);
        figures += " left";
    }
    // The bar keeps one width while the figures change, 10 to 30 columns as the terminal allows; the last
    // column stays empty so that the terminal does not wrap.
    constexpr int kFiguresWidth = 60;
    // Besides the figures, one column stays empty and two hold the brackets: 80 columns give a bar
    // of 17, 93 or more give 30.
    const int barWidth = std::max(10, std::min(30, width - 1 - 2 - kFiguresWidth));
    // Multiplied before dividing, as done / total alone would be 0 until the end; the result is
    // rounded down.
    const int filled = total > 0 ? static_cast<int>(barWidth * done / total) : 0;
    std::string line(1, '[');
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '-');
    line += ']';
    line += figures;
    // Long figures are cut from the right, so the time left goes first.
    if (width > 1 && static_cast<int>(line.size()) > width - 1) {
        line.resize(static_cast<std::size_t>(width - 1));
    }
    return line;
}

std::string Grouped(std::int64_t value) {
    // The qualified name is needed: a plain Grouped would find this function and call itself
    // without end.
    return varnolt::Grouped(value);
}

}  // namespace varnolt::cli
