#include "tool.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "file_conversion.h"
#include "options.h"
#include "output_naming.h"
#include "table_file.h"

namespace varnolt::cli {

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

std::atomic<bool> stopRequested{false};

extern "C" void OnInterrupt(int) {
    stopRequested.store(true);
}

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        p += done;
        left -= static_cast<std::size_t>(done);
    }
}

void Say(const std::string& line) {
    WriteAll(STDERR_FILENO, "varnolt-convert: " + line + "\n");
}

// Ctrl+C stops the run at its next data line; a shell that started the tool with SIGINT ignored keeps it so.
void CatchInterrupt() {
    struct sigaction current {};
    if (::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

std::string Grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

int RunTool(int argc, const char* const* argv) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    switch (parsed.action) {
        case CliAction::Help:
            WriteAll(STDOUT_FILENO, HelpText());
            return kExitConverted;
        case CliAction::Version:
            WriteAll(STDOUT_FILENO, VersionText());
            return kExitConverted;
        case CliAction::UsageError:
            Say(parsed.error);
            WriteAll(STDERR_FILENO, "Try 'varnolt-convert --help' for more information.\n");
            return kExitUsage;
        case CliAction::Run:
            break;
    }
    const CliOptions& options = parsed.options;
    FileJob job;
    job.input = options.inputs.front();
    job.output = options.output ? *options.output : DerivedOutputName(job.input);

    CatchInterrupt();
    const FileResult result =
        ConvertOneFile(job, options.settings, options.force, NewFileMode(), stopRequested);
    switch (result.outcome) {
        case Outcome::Converted:
            if (!options.quiet) {
                Say("converted '" + job.input + "' to '" + job.output + "': " + Grouped(result.rows) +
                    " rows");
            }
            return kExitConverted;
        case Outcome::Refused:
            Say("'" + job.input + "' not converted: " + result.cause);
            return kExitUsage;
        case Outcome::Failed:
            Say("cannot convert '" + job.input + "': " + result.cause);
            return kExitFailed;
        case Outcome::Interrupted:
            Say("interrupted; '" + job.output + "' was not written");
            return kExitInterrupted;
    }
    return kExitFailed;
}

}  // namespace varnolt::cli
