#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace varnolt::ui {

enum class FileDialogKind { Open, Save };

// What a file dialog is shown with: its filter list in the toolkit's form ("text|patterns|text|patterns",
// patterns separated by ";"), the filter preselected (1 = the first) and the file name filled in.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString filter;
    int filterIndex = 1;
    QString fileName;
};

// A confirmed choice: the full path and the filter in use (1 = the first).
struct FileDialogChoice {
    QString fileName;
    int filterIndex = 1;
};

// Shows the system's file dialogs; tests answer them without a person.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The choice, or nothing when the dialog was cancelled.
    virtual std::optional<FileDialogChoice> Run(QWidget* owner, const FileDialogRequest& request) = 0;
};

// QFileDialog, modal: the open dialog accepts a name that does not exist, the save dialog does not ask
// about replacing a file, and neither adds an extension.
class QtFileDialogs final : public FileDialogs {
  public:
    std::optional<FileDialogChoice> Run(QWidget* owner, const FileDialogRequest& request) override;
};

// The filter list in Qt's form, one "text (patterns)" per filter. The text shows as given; the patterns
// are those given, blank-separated, except that "*.*" (every file on the toolkit's system) becomes "*"
// where a file name need not hold a dot.
QStringList QtNameFilters(const QString& toolkitFilter);

// The toolkit's open-file and save-file dialog components (TOpenDialog, TSaveDialog): each remembers the
// name and filter confirmed in it last and opens with them; a cancelled dialog leaves both as they were.
class TFileDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter)
    Q_PROPERTY(int FilterIndex READ FilterIndex)
    Q_PROPERTY(QString FileName READ FileName)

  public:
    TFileDialog(FileDialogKind kind, const QString& name, const QString& filter, FileDialogs& dialogs,
                QObject* parent);

    FileDialogKind Kind() const { return m_kind; }
    const QString& Filter() const { return m_filter; }
    int FilterIndex() const { return m_filterIndex; }
    const QString& FileName() const { return m_fileName; }

    // Shows the dialog modally; true when the user confirmed a choice.
    bool Execute(QWidget* owner);

  private:
    FileDialogKind m_kind;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_fileName;
    FileDialogs& m_dialogs;
};

}  // namespace varnolt::ui
