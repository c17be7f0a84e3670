/*
 * Runs file dialogs through QFileDialog and keeps the last confirmed name and filter for the next
 * time. TFileDialog::Execute packs its state into a request, gives it to the FileDialogs object it
 * was built with, and stores the answer. QtFileDialogs translates the filter list with
 * QtNameFilters and maps the filter chosen back to its number, counted from 1. The FileDialogs
 * object is held by reference and must outlive the component.
 */
#include "file_dialogs.h"

#include <QFileDialog>

namespace varnolt::ui {

QStringList QtNameFilters(const QString& toolkitFilter) {
    QStringList result;
    const QStringList parts = toolkitFilter.split(QLatin1Char('|'));
    // Takes the parts in pairs: "Text|*.txt|All|*.*" gives two filters, while a last text without
    // patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString trimmed = pattern.trimmed();
#ifndef Q_OS_WIN
            if (trimmed == QLatin1String("*.*")) {
                trimmed = QStringLiteral("*");
            }
#endif
            if (!trimmed.isEmpty()) {
                patterns << trimmed;
            }
        }
        result << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

std::optional<FileDialogChoice> QtFileDialogs::Run(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner);
    dialog.setWindowModality(Qt::ApplicationModal);
    const bool open = request.kind == FileDialogKind::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The filters show as their texts read, without Qt's own list of patterns after them.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // An index outside the list selects nothing here, so the dialog keeps its own initial filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    FileDialogChoice choice;
    choice.fileName = dialog.selectedFiles().constFirst();
    // Stays as requested if the dialog names no filter of the list.
    choice.filterIndex = request.filterIndex;
    const QString shown = dialog.selectedNameFilter();
    // Cutting at the last " (" removes only the patterns QtNameFilters appended: "Text (*.txt)
    // (*.txt)" compares as "Text (*.txt)". Of two filters with the same text, the first one wins.
    for (qsizetype i = 0; i < filters.size(); ++i) {
        // With the details hidden, the dialog names a filter by its text alone.
        if (filters[i] == shown || filters[i].left(filters[i].lastIndexOf(QLatin1String(" ("))) == shown) {
            choice.filterIndex = static_cast<int>(i) + 1;
            break;
        }
    }
    return choice;
}

TFileDialog::TFileDialog(FileDialogKind kind, const QString& name, const QString& filter,
                         FileDialogs& dialogs, QObject* parent)
    : QObject(parent), m_kind(kind), m_filter(filter), m_dialogs(dialogs) {
    setObjectName(name);
}

bool TFileDialog::Execute(QWidget* owner) {
    FileDialogRequest request;
    request.kind = m_kind;
    request.filter = m_filter;
    request.filterIndex = m_filterIndex;
    request.fileName = m_fileName;
    const std::optional<FileDialogChoice> choice = m_dialogs.Run(owner, request);
    if (!choice) {
        return false;
    }
    m_fileName = choice->fileName;
    m_filterIndex = choice->filterIndex;
    return true;
}

}  // namespace varnolt::ui
