#include <chrono>
#include <memory>
#include <system_error>

#include "conversion_error.h"
#include "input_bytes.h"
#include "progress_display.h"
#include "series_run.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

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
            InputReader reader;
            const GridReadOptions read{options.settings.grid, options.settings.product,
                                       options.settings.date};
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (stop.load()) {
                    pass.interrupted = true;
                    break;
                }
                current = &files[i];
                const GridContents contents =
                    ReadGridContents(reader.Read(current->path), current->path, read);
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
