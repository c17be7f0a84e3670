/*
 * Creates the application object of the Qt windows and turns exceptions that escape event handlers
 * into an error report. The constructor derives the title from the program's path, then sets up
 * the font substitute and the style. Each event passes through notify, which hands the text of a
 * caught exception to ReportException; that calls the installed report function or, without one,
 * shows a message box. Run and Terminate share m_inRun, so an exit request reaches the event loop
 * only while Run executes it.
 */
#include "application.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>
#include <exception>

#include "modal_cursor.h"

namespace varnolt::ui {

QString ApplicationTitleFromPath(const QString& programPath) {
    QString name = programPath;
    // lastIndexOf gives -1 for a missing separator, so a bare "CONVERT.EXE" has slash = -1 and
    // mid(0) keeps the whole name.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

namespace {

// The style of the program: the platform's own, with the program's tooltip timing.
class ToolkitStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return kHintPauseMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void ShowDefaultReport(const QString& caption, const QString& text) {
    // Declared before the box so that it is destroyed after it: the arrow stays until the box is
    // gone.
    ArrowCursorWhileModal arrow;
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

}  // namespace varnolt::ui

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_title = varnolt::ui::ApplicationTitleFromPath(applicationFilePath());
    // The windows name "MS Sans Serif"; where it is missing, a font of similar size in
    // which every caption fits its control stands in.
    if (!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))) {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QString::fromLatin1(varnolt::ui::kSubstituteFamily));
    }
#ifndef Q_OS_WIN
    // A desktop's own theme could change sizes that the fixed layout relies on: use Qt's own style.
    setStyle(new varnolt::ui::ToolkitStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
#else
    // QApplication takes ownership of the style, so nothing here deletes it.
    setStyle(new varnolt::ui::ToolkitStyle());
#endif
}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

int TApplication::Run() {
    m_inRun = true;
    const int code = exec();
    m_inRun = false;
    return code;
}

void TApplication::Terminate() {
    m_terminated = true;
    // exit() acts only on a running event loop; outside Run the mark alone records the request.
    if (m_inRun) {
        QCoreApplication::exit(0);
    }
}

void TApplication::SetErrorReport(ErrorReport report) {
    m_report = std::move(report);
}

void TApplication::ReportException(const QString& message) {
    const QString text = varnolt::ui::ErrorReportText(message);
    // An empty function, the initial state, selects the message box.
    if (m_report) {
        m_report(m_title, text);
    } else {
        varnolt::ui::ShowDefaultReport(m_title, text);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportException(QStringLiteral("Unknown exception"));
    }
    // Reached only after an exception: the sender is told that the event was not handled.
    return false;
}
