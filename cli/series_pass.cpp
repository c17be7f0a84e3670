#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/conversion_error.h"
#include "input_bytes.h"
#include "options.h"
#include "progress_display.h"
#include "series_run.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

namespace {

// Reads the files of a series in order, each whole: on a thread of its own, at most kAhead files ahead of
// the one the pass takes, when the run may use a second processor (the pass then decodes and writes one
// file while the next is read); in the pass's own thread otherwise. Only the reading runs on the second
// thread: the pass alone calls the steps, and so the output's library.
class SeriesReader {
  public:
    SeriesReader(const std::vector<SeriesFile>& files, const TableSettings& read, bool threaded,
                 const std::atomic<bool>& stop)
        : m_files(files), m_read(read), m_stop(stop) {
        if (threaded && files.size() > 1) {
            try {
                m_thread = std::thread([this] { ReadAhead(); });
            } catch (const std::system_error&) {
                // No second thread: the files are read as they are taken.
            }
        }
    }
    ~SeriesReader() {
        if (m_thread.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_cancelled = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
    }
    SeriesReader(const SeriesReader&) = delete;
    SeriesReader& operator=(const SeriesReader&) = delete;

    // The contents of the next file (file `index`: the files are taken in order, each once); its failure
    // to be read is thrown here, as reading it in this thread would throw it. None when the run was asked
    // to end before the file was read.
    std::optional<GridContents> Take(std::size_t index) {
        if (!m_thread.joinable()) {
            return ReadGridContents(m_reader.Read(m_files[index].path), m_files[index].path, m_read);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
        Read read = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        if (read.failure) {
            std::rethrow_exception(read.failure);
        }
        return std::move(read.contents);
    }

  private:
    static constexpr std::size_t kAhead = 2;

    struct Read {
        std::optional<GridContents> contents;
        std::exception_ptr failure;
    };

    void ReadAhead() {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_cancelled || m_ready.size() < kAhead; });
                if (m_cancelled) {
                    return;
                }
            }
            Read read;
            if (!m_stop.load()) {  // once the run is asked to end, the pass reads nothing more
                try {
                    read.contents.emplace(
                        ReadGridContents(m_reader.Read(m_files[i].path), m_files[i].path, m_read));
                } catch (...) {
                    read.failure = std::current_exception();
                }
            }
            const bool last = read.failure != nullptr || !read.contents;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_ready.push_back(std::move(read));
            }
            m_changed.notify_all();
            if (last) {
                return;  // the pass ends at this file
            }
        }
    }

    const std::vector<SeriesFile>& m_files;
    const TableSettings& m_read;
    const std::atomic<bool>& m_stop;
    InputReader m_reader;  // used by one thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Read> m_ready;  // read and not yet taken, in order
    bool m_cancelled = false;
    std::thread m_thread;  // last: started once the rest is in place
};

}  // namespace

SeriesPass PassOverSeries(const CliOptions& options, const std::vector<SeriesFile>& files,
                          const std::string& written, const char* barRows,
                          std::chrono::steady_clock::time_point start, const std::atomic<bool>& stop,
                          Console& console, const SeriesSteps& steps) {
    SeriesPass pass;
    BatchCounters counters;
    {
        std::unique_ptr<ProgressBar> bar;
        if (barRows != nullptr && !options.quiet && platform::StandardErrorIsTerminal()) {
            try {
                bar = std::make_unique<ProgressBar>(console, counters,
                                                    static_cast<std::int64_t>(files.size()), barRows);
            } catch (const std::system_error&) {
                // No thread for the bar: the run goes on without one.
            }
        }
        const SeriesFile* current = nullptr;
        try {
            steps.begin();
            const int jobs = options.jobs > 0 ? options.jobs : platform::ProcessorCount();
            SeriesReader reader(files, options.settings, jobs > 1, stop);
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (stop.load()) {
                    pass.interrupted = true;
                    break;
                }
                current = &files[i];
                const std::optional<GridContents> taken = reader.Take(i);
                if (!taken) {
                    pass.interrupted = true;
                    break;
                }
                const GridContents& contents = *taken;
                // The file's first lines were read once before: they must still say the same.
                if (!contents.date.date || !(*contents.date.date == current->date) ||
                    contents.product.product != current->product.product ||
                    !SameGeometry(contents.geometry, current->geometry)) {
                    throw ConversionError("it changed while the " + written + " was written");
                }
                current = nullptr;
                counters.rows.fetch_add(steps.step(i, contents));
                counters.filesDone.fetch_add(1);
            }
            if (pass.interrupted) {
                steps.abandon();
            } else {
                steps.finish();
            }
        } catch (const std::exception& error) {
            const std::string cause = ToolCause(error);
            pass.failure = current != nullptr ? "cannot read '" + current->path + "': " + cause : cause;
        }
    }
    pass.filesDone = counters.filesDone.load();
    pass.rows = counters.rows.load();
    pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return pass;
}

}  // namespace varnolt::cli
