#pragma once

// The Convert command of the main window, with no toolkit in it: the checks in their order, the texts of
// its messages and its question, the replacement of an existing output file, the bounds and the two flags
// shared with the running pass, the run of the conversion pass with its three notifications, and the idle
// and busy states. Each window (Qt on Linux, Win32 on Windows) is a thin view that implements
// CommandWindow and calls Run on a click of its Convert button.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "conversion_pass.h"
#include "table/cell_filter.h"

namespace varnolt::ui {

// The answer to a confirmation: only Yes goes on.
enum class ConfirmAnswer { Yes, No, Closed };

// The four bound fields of the window.
enum class BoundField { North, South, East, West };

// What the command needs of its window. Texts are UTF-8.
class CommandWindow {
  public:
    virtual ~CommandWindow() = default;

    // The texts of the input and output fields, exactly as they stand.
    virtual std::string InputText() = 0;
    virtual std::string OutputText() = 0;
    // The value of a bound field: the integer in its text, even outside the field's limits; the field's
    // minimum for text that is no integer. Read only while the bounds are switched on.
    virtual int BoundValue(BoundField field) = 0;
    // Whether "Ignore '999' values:" is ticked.
    virtual bool Ignore999Ticked() = 0;

    // Modal boxes, each shown until the user closes it: an error ("Error", stop icon, "OK"), the
    // question ("Confirm", question icon, "&Yes" and "&No"), and a plain message under the program's title.
    virtual void ShowError(const std::string& text) = 0;
    virtual ConfirmAnswer Ask(const std::string& question) = 0;
    virtual void ShowMessage(const std::string& text) = 0;

    // The pieces of the busy state, switched one by one in the order the command gives.
    virtual void ShowSelectLabel(bool shown) = 0;
    // Shown: first moved to the place of the select label (15, 10 of the banner), where it then stays.
    virtual void ShowConvertingLabel(bool shown) = 0;
    // The input and output "Select..." buttons and "Convert".
    virtual void EnableFileButtons(bool enabled) = 0;
    virtual void SetBusyCursor(bool busy) = 0;

    // The progress bar (its minimum stays 0).
    virtual void SetProgressMaximum(std::size_t maximum) = 0;
    virtual void SetProgressPosition(std::size_t position) = 0;

    // Lets the window handle the events that wait (clicks on the controls that stay enabled, repaints),
    // asking the window system for new input. The command calls it when a run starts, once the lines are
    // loaded, at the end, and between data lines at most once per ConvertCommand::kEventSpacing.
    enum class Moment { Other, AfterDataLine };
    virtual void ProcessPendingEvents(Moment moment) = 0;
};

// The monotonic clock that spaces the rounds of events during a run. Tests give one of their own.
using EventClock = std::function<std::chrono::steady_clock::time_point()>;

class ConvertCommand {
  public:
    // Between two data lines the window's events are handled only once this much time has passed since
    // they were last handled: a round costs more than converting a line many times over (under Wine a
    // round trip to other processes), and a click taken some milliseconds later, which no one can tell,
    // still acts from the data line after the round that takes it. The progress bar moves at the same
    // rounds, and to the last line done before the closing message.
    static constexpr std::chrono::milliseconds kEventSpacing{20};

    // How a click ended.
    enum class Outcome {
        AlreadyRunning,  // a click during a run (the button is disabled then): nothing happened
        Refused,         // a check failed and its message was shown; no file touched
        Declined,        // the replacement question was not answered "&Yes"
        Succeeded,
        Failed,  // the failure message was shown; the output is as it was before the click
    };

    // An empty clock reads std::chrono::steady_clock.
    explicit ConvertCommand(CommandWindow& window, EventClock clock = {});
    ConvertCommand(const ConvertCommand&) = delete;
    ConvertCommand& operator=(const ConvertCommand&) = delete;

    // One click of "&Convert": the paths from the fields, the same-file check, the bounds checks, the
    // replacement question (after "&Yes" the new table takes the old file's place once it is complete; a
    // failed run leaves the old file as it was, or no file), the 999 option from its box, the run with its
    // busy state and progress, and the message that ends it.
    Outcome Run();

    // True while Run converts.
    bool Running() const { return m_running; }

    // The window is asked to close (its close box, "Exit", the system's request). True: it closes now.
    // During a run false: the run goes on to its end (a table is never left half written), the message
    // that would end it is not shown (it would only flash), and the window closes once Run has returned,
    // which ClosePending then says.
    bool RequestClose();
    bool ClosePending() const { return m_closePending; }

    // The paths of the last click, as typed.
    const std::string& InputFileName() const { return m_inputFileName; }
    const std::string& OutputFileName() const { return m_outputFileName; }

    // The two flags a running pass reads at every cell; the window's check boxes set them.
    ConversionFlags& Flags() { return m_flags; }
    const ConversionFlags& Flags() const { return m_flags; }
    // What the window's creation does to them (FormCreate): BoundsEnabled and Ignore999 both false.
    void ClearFlags() { m_flags = ConversionFlags{}; }
    // The decimal separator of the coordinates, read by the pass for every number.
    NumberFormat& Format() { return m_format; }
    const NumberFormat& Format() const { return m_format; }

  private:
    class Progress;

    void AfterSuccess();
    void AfterFailure(const std::string& cause);

    CommandWindow& m_window;
    EventClock m_clock;
    std::string m_inputFileName;
    std::string m_outputFileName;
    ConversionFlags m_flags;
    NumberFormat m_format;
    bool m_running = false;
    bool m_closePending = false;
};

}  // namespace varnolt::ui
