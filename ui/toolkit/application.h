#pragma once

#include <QApplication>
#include <QString>

#include <functional>

// The application object of the toolkit layer: the title derived from the program file's
// name, the error report for every exception that escapes an event handler, the look (font substitute,
// style, tooltip timing) and the "terminated" mark that a close request during a conversion leaves.
class TApplication : public QApplication {
    Q_OBJECT
  public:
    // Shows the report of an exception that escaped a handler: caption, text (the "." rule applied).
    using ErrorReport = std::function<void(const QString& caption, const QString& text)>;

    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The application object, or null when the running application is not a TApplication.
    static TApplication* Instance();

    // The application title: the program file's name by the rule of ApplicationTitleFromPath.
    const QString& Title() const { return m_title; }

    // Runs the event loop until the main window has closed (or Terminate was called).
    int Run();

    // Marks the application as ending. Inside Run, every modal loop then closes at once and the event loop
    // ends as soon as control returns to it; outside Run (tests), only the mark is set.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Clears the mark (tests that ended a program and go on with a new window).
    void ClearTerminated() { m_terminated = false; }

    // Replaces the error report (tests answer it without a person); an empty function restores the default.
    void SetErrorReport(ErrorReport report);

    // Catches every exception that escapes the handling of an event, shows the error report and goes on.
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void ReportException(const QString& message);

    QString m_title;
    ErrorReport m_report;
    bool m_terminated = false;
    bool m_inRun = false;
};

namespace varnolt::ui {

// The title for a program file: its name without the folder, cut at the first dot, every character after
// the first in lower case ("C:/bin/CONVERT.EXE" gives "Convert", "varnolt" gives "varnolt").
QString ApplicationTitleFromPath(const QString& programPath);

// The text of the error report: the message with "." appended when it is not empty and its last
// character sorts after "." (so "failed" gives "failed." while "failed!" and "(x)" stay as they are).
QString ErrorReportText(const QString& message);

// The family standing in for "MS Sans Serif" where that font is missing.
inline constexpr const char* kSubstituteFamily = "Liberation Sans Narrow";

// Tooltip timing: shown after 500 ms, for 2500 ms.
inline constexpr int kHintPauseMs = 500;
inline constexpr int kHintHidePauseMs = 2500;

}  // namespace varnolt::ui
