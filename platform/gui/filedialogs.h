#pragma once
// File dialogs (open and save). Every choice of a file goes through one service so that
// the program shows Qt's dialog and tests replace it with a recorder that
// answers from a script, as message boxes are replaced.

#include <QList>
#include <QString>
#include <deque>

class QWidget;

namespace platform::gui {

struct FileOpenRequest {
    QWidget *owner = nullptr;
    QString caption;      // none: the dialog's own title
    QString folder;       // where the dialog starts
    QString description;  // the filter's text; none: the pattern alone
    QString pattern;      // "*.DWT": names match without regard to case
};

struct FileSaveRequest : FileOpenRequest {
    QString suggested;  // the name (or path) offered first
    // The dialog itself asks before it takes an existing file, and stays
    // open for another name on No.
    bool confirmOverwrite = false;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen existing file, empty when the dialog was cancelled.
    virtual QString openFile(const FileOpenRequest &request) = 0;
    // The file to write, empty when cancelled. It may exist: unless the
    // request has the dialog confirm it, the caller asks itself before it
    // replaces a file.
    virtual QString saveFile(const FileSaveRequest &request) = 0;
};

// The current service; Qt's dialog until another is installed.
FileDialogService &fileDialogs();
void setFileDialogService(FileDialogService *service);  // nullptr restores Qt's dialog

// Qt's own file dialog (not the desktop's native one, whose filters may
// count case), application-modal.
class QtFileDialogs final : public FileDialogService {
public:
    QString openFile(const FileOpenRequest &request) override;
    QString saveFile(const FileSaveRequest &request) override;
};

// Records every request and answers open and save alike from one script (empty, as a cancel, when
// the script is empty). Installs itself for its lifetime.
class RecordingFileDialogs final : public FileDialogService {
public:
    RecordingFileDialogs();
    ~RecordingFileDialogs() override;
    QString openFile(const FileOpenRequest &request) override;
    QString saveFile(const FileSaveRequest &request) override;

    void answer(const QString &file) { script_.push_back(file); }
    const QList<FileOpenRequest> &requests() const { return requests_; }
    const QList<FileSaveRequest> &saveRequests() const { return saveRequests_; }

private:
    QString nextAnswer();

    QList<FileOpenRequest> requests_;
    QList<FileSaveRequest> saveRequests_;
    std::deque<QString> script_;
    FileDialogService *previous_;
};

}  // namespace platform::gui
