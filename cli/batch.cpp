/*
 * Plans and runs the conversion of several input files and words the outcome in one line.
 * PlanBatch pairs inputs with outputs, and its error must be looked at before the jobs go to
 * RunBatch. There a few threads draw job indexes from one shared counter and convert each file
 * through ConvertOneFile, until the jobs run out or a stop is requested. Summary then counts the
 * outcomes left in the result.
 */
#include "batch.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "output_naming.h"
#include "progress_display.h"
#include "tool_platform.h"
#include "tool_wording.h"

namespace varnolt::cli {

// On an error the jobs paired so far stay in the plan, so a filled job list does not mean that the
// batch may run. With -o every input gets the same output; two or more such inputs are refused by
// the check for shared outputs below.
BatchPlan PlanBatch(const std::vector<std::string>& inputs, const OutputChoice& choice) {
    BatchPlan plan;
    plan.jobs.reserve(inputs.size());
    for (const std::string& input : inputs) {
        FileJob job;
        job.input = input;
        job.derivedOutput = !choice.file;
        if (choice.file) {
            job.output = *choice.file;
        } else if (choice.directory) {
            job.output = DerivedOutputNameIn(*choice.directory, input);
        } else if (DerivableInPlace(input)) {
            job.output = DerivedTableName(input);
        } else {
            // Replacing the last three characters would reach into the folder's name.
            plan.error = "the table's name cannot be derived from '" + input +
                         "', whose own name has three characters or fewer; name the table with -o FILE or "
                         "put it in a folder with -d DIR";
            return plan;
        }
        plan.jobs.push_back(std::move(job));
    }
    // One job cannot clash with another, and a table over its own input is refused by
    // ConvertOneFile.
    if (plan.jobs.size() < 2) {
        return plan;
    }
    // Two tables under one name would leave only one of them; a table over another input would destroy
    // that input, perhaps before it is read.
    std::unordered_map<std::string, std::size_t> inputAt;
    std::unordered_map<std::string, std::size_t> outputAt;
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        inputAt.emplace(ComparablePath(plan.jobs[i].input), i);
    }
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const FileJob& job = plan.jobs[i];
        const std::string output = ComparablePath(job.output);
        // emplace keeps an earlier entry and returns it, which gives the other input's name. With
        // a.txt and b.txt both going to t, job 0 enters t, job 1 finds index 0 there, and the
        // message names both.
        const auto [at, inserted] = outputAt.emplace(output, i);
        if (!inserted) {
            const FileJob& other = plan.jobs[at->second];
            plan.error =
                "'" + other.input + "' and '" + job.input + "' would both be written to '" + job.output + "'";
            return plan;
        }
        const auto input = inputAt.find(output);
        // A job whose output is its own input passes here; ConvertOneFile refuses that file alone
        // and the rest of the batch still runs.
        if (input != inputAt.end() && input->second != i) {
            plan.error = "the table of '" + job.input + "' would replace the input '" +
                         plan.jobs[input->second].input + "'";
            return plan;
        }
    }
    return plan;
}

BatchResult RunBatch(const std::vector<FileJob>& jobs, const BatchOptions& options,
                     const std::atomic<bool>& stop, BatchCounters& counters) {
    BatchResult result;
    // Files never started count as interrupted.
    result.files.assign(jobs.size(), FileResult{Outcome::Interrupted, 0, {}});
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // One reader per thread (not a thread_local: the MinGW run-time can crash destroying those as
        // threads end).
        InputReader reader;
        while (!stop.load()) {
            // fetch_add gives each index to exactly one thread, so the threads write different
            // elements of result.files and need no lock.
            const std::size_t i = next.fetch_add(1);
            if (i >= jobs.size()) {
                return;
            }
            FileResult file;
            try {
                file = ConvertOneFile(jobs[i], options.settings, options.force, options.newFileMode, reader,
                                      stop, &counters.rows);
            } catch (const std::exception& error) {
                // Whatever escapes one file (memory exhausted while naming it, say) fails that file alone.
                file = {Outcome::Failed, 0, WordedFailure(error, kToolTerms)};
            }
            if (file.outcome == Outcome::Interrupted) {
                result.files[i] = std::move(file);
                return;
            }
            // Refused files count as failed too. filesFailed goes up before filesDone, so a failed
            // file is not counted as done while still missing from the failures.
            if (file.outcome != Outcome::Converted) {
                counters.filesFailed.fetch_add(1);
            }
            result.files[i] = std::move(file);
            counters.filesDone.fetch_add(1);
        }
    };

    // The calling thread is one of the workers: 8 jobs at a time for 3 files give 3 threads, hence
    // 2 helpers. With no files no helper starts and work() returns at once.
    const std::size_t wanted =
        std::min<std::size_t>(options.jobs < 1 ? 1 : static_cast<std::size_t>(options.jobs), jobs.size());
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the ones there share the work
        }
    }
    work();
    // The helpers use this function's locals by reference, so they must have ended before it
    // returns.
    for (std::thread& helper : helpers) {
        helper.join();
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.interrupted = stop.load();
    return result;
}

std::string Summary(const BatchResult& result) {
    std::int64_t converted = 0;
    std::int64_t failed = 0;
    std::int64_t notConverted = 0;
    std::int64_t rows = 0;
    // The three counts add up to the total. Two converted files of 100 and 200 rows and a refused
    // one give "converted 2 of 3 files, 300 rows" and "; 1 failed".
    for (const FileResult& file : result.files) {
        switch (file.outcome) {
            case Outcome::Converted:
                ++converted;
                rows += file.rows;
                break;
            case Outcome::Refused:
            case Outcome::Failed:
                ++failed;
                break;
            case Outcome::Interrupted:
                ++notConverted;
                break;
        }
    }
    const auto total = static_cast<std::int64_t>(result.files.size());
    std::string text = std::string(result.interrupted ? "interrupted: " : "") + "converted " +
                       Grouped(converted) + " of " + Grouped(total) + (total == 1 ? " file, " : " files, ") +
                       Grouped(rows) + (rows == 1 ? " row" : " rows") + ", in " +
                       SecondsText(result.seconds) + " s";
    if (failed > 0) {
        text += "; " + Grouped(failed) + " failed";
    }
    if (notConverted > 0) {
        text += "; " + Grouped(notConverted) + " not converted";
    }
    return text;
}

int ProcessorCount() {
    return platform::ProcessorCount();
}

}  // namespace varnolt::cli
