#include "convert_command.h"

#include <utility>

#include "conversion_pass.h"
#include "failure_text.h"
#include "file_names.h"

namespace varnolt::ui {

namespace {

std::chrono::steady_clock::time_point SteadyNow() {
    return std::chrono::steady_clock::now();
}

}  // namespace

// The three notifications of the pass: the busy state, the range and the position of the progress bar.
// The window's pending events are handled after the first two, and after a data line once
// kEventSpacing has passed since they were last handled; the bar moves at those rounds.
class ConvertCommand::Progress final : public ConversionProgress {
  public:
    Progress(CommandWindow& window, const EventClock& clock) : m_window(window), m_clock(clock) {}

    void Started() override {
        m_window.ShowSelectLabel(false);
        m_window.ShowConvertingLabel(true);
        m_window.EnableFileButtons(false);
        m_window.SetBusyCursor(true);
        Round(CommandWindow::Moment::Other);
    }
    void LinesLoaded(std::size_t count) override {
        m_window.SetProgressMaximum(count);
        Round(CommandWindow::Moment::Other);
    }
    void LineDone(std::size_t index) override {
        m_lastLine = index;
        if (m_clock() - m_lastRound < kEventSpacing) {
            return;
        }
        ShowLastLine();
        Round(CommandWindow::Moment::AfterDataLine);
    }

    // Moves the bar to the last data line done, unless it stands there.
    void ShowLastLine() {
        if (m_lastLine != m_shownLine) {
            m_shownLine = m_lastLine;  // first: a window that throws here is not asked again
            m_window.SetProgressPosition(m_lastLine);
        }
    }

  private:
    void Round(CommandWindow::Moment moment) {
        m_window.ProcessPendingEvents(moment);
        m_lastRound = m_clock();  // after the round: a box held open during it does not count
    }

    CommandWindow& m_window;
    const EventClock& m_clock;
    std::chrono::steady_clock::time_point m_lastRound;
    std::size_t m_lastLine = 0;   // the last data line done (0: none yet)
    std::size_t m_shownLine = 0;  // where the bar was last moved to during the run
};

ConvertCommand::ConvertCommand(CommandWindow& window, EventClock clock)
    : m_window(window), m_clock(clock ? std::move(clock) : EventClock(&SteadyNow)) {}

ConvertCommand::Outcome ConvertCommand::Run() {
    if (m_running) {
        return Outcome::AlreadyRunning;
    }
    // The two paths exactly as typed.
    m_closePending = false;
    m_inputFileName = m_window.InputText();
    m_outputFileName = m_window.OutputText();

    if (SameFile(m_inputFileName, m_outputFileName)) {
        m_window.ShowError("Output filename cannot be the same as the input filename!");
        return Outcome::Refused;
    }

    // The bounds come before the replacement question, so that a command that ends at a bounds check
    // has touched no file.
    ConversionBounds bounds = ConversionBounds::WholeWorld();
    if (m_flags.BoundsEnabled) {
        if (!(m_window.BoundValue(BoundField::West) < m_window.BoundValue(BoundField::East))) {
            m_window.ShowError("X Min must be less than X Max!");
            return Outcome::Refused;
        }
        if (!(m_window.BoundValue(BoundField::South) < m_window.BoundValue(BoundField::North))) {
            m_window.ShowError("Y Min must be less than Y Max!");
            return Outcome::Refused;
        }
        bounds.North = m_window.BoundValue(BoundField::North);
        bounds.South = m_window.BoundValue(BoundField::South);
        bounds.East = m_window.BoundValue(BoundField::East);
        bounds.West = m_window.BoundValue(BoundField::West);
    }

    // "&Yes" lets the new table replace the old file once it is complete: until then the old file stays,
    // and a run that fails leaves it as it was.
    bool replacing = false;
    if (FileExists(m_outputFileName)) {
        if (m_window.Ask(std::string(PathName(m_outputFileName)) + " exists - replace file?") !=
            ConfirmAnswer::Yes) {
            return Outcome::Declined;
        }
        replacing = true;
    }

    m_flags.Ignore999 = m_window.Ignore999Ticked();

    m_running = true;
    bool succeeded = true;
    std::string cause;
    Progress progress(m_window, m_clock);
    try {
        // Without the question, a file that appears at the output's name during the run is kept.
        RunConversionPass(m_inputFileName, m_outputFileName, bounds, m_flags, m_format, progress,
                          replacing ? ExistingOutput::Replace : ExistingOutput::Keep);
        progress.ShowLastLine();
    } catch (const std::exception& error) {
        succeeded = false;  // every failure ends in the one message that names the input, with its cause
        try {
            cause = FailureCauseText(error, m_inputFileName, m_outputFileName, replacing);
        } catch (...) {
            cause.clear();  // no memory to word it: the message names the input alone
        }
    } catch (...) {
        succeeded = false;
    }
    if (!succeeded) {
        try {
            progress.ShowLastLine();  // the bar keeps the position reached
        } catch (...) {
            // The window failed once already; its message follows.
        }
    }
    if (succeeded) {
        AfterSuccess();
    } else {
        AfterFailure(cause);
    }
    m_running = false;
    return succeeded ? Outcome::Succeeded : Outcome::Failed;
}

bool ConvertCommand::RequestClose() {
    if (m_running) {
        m_closePending = true;
        return false;
    }
    return true;
}

// The normal cursor is back before the message; the select label, the bar at 0 and the buttons after it.
void ConvertCommand::AfterSuccess() {
    m_window.ShowConvertingLabel(false);
    m_window.SetBusyCursor(false);
    if (!m_closePending) {
        m_window.ShowMessage("Conversion successful!");
    }
    m_window.ShowSelectLabel(true);
    m_window.SetProgressPosition(0);
    m_window.EnableFileButtons(true);
    m_window.ProcessPendingEvents(CommandWindow::Moment::Other);
}

// The busy cursor lasts until the message has been closed; the bar keeps the range and position reached.
// The message names the input, and the cause on a line of its own when it is known.
void ConvertCommand::AfterFailure(const std::string& cause) {
    if (!m_closePending) {
        m_window.ShowError("Unable to process EPA file: " + m_inputFileName +
                           (cause.empty() ? "" : "\n" + cause));
    }
    m_window.ShowSelectLabel(true);
    m_window.ShowConvertingLabel(false);
    m_window.EnableFileButtons(true);
    m_window.ProcessPendingEvents(CommandWindow::Moment::Other);
    m_window.SetBusyCursor(false);
}

}  // namespace varnolt::ui
