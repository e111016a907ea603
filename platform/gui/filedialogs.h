#pragma once
// File-open dialogs. Every choice of a file goes through one service so that
// the program shows Qt's dialog and tests replace it with a recorder that
// answers from a script, as message boxes are replaced.

#include <QList>
#include <QString>
#include <deque>

class QWidget;

namespace platform::gui {

struct FileOpenRequest {
    QWidget *owner = nullptr;
    QString caption;
    QString folder;       // where the dialog starts
    QString description;  // the filter's text
    QString pattern;      // "*.DWT": names match without regard to case
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen existing file, empty when the dialog was cancelled.
    virtual QString openFile(const FileOpenRequest &request) = 0;
};

// The current service; Qt's dialog until another is installed.
FileDialogService &fileDialogs();
void setFileDialogService(FileDialogService *service);  // nullptr restores Qt's dialog

// Qt's own file dialog (not the desktop's native one, whose filters may
// count case), application-modal.
class QtFileDialogs final : public FileDialogService {
public:
    QString openFile(const FileOpenRequest &request) override;
};

// Records every request and answers from a script (empty, as a cancel, when
// the script is empty). Installs itself for its lifetime.
class RecordingFileDialogs final : public FileDialogService {
public:
    RecordingFileDialogs();
    ~RecordingFileDialogs() override;
    QString openFile(const FileOpenRequest &request) override;

    void answer(const QString &file) { script_.push_back(file); }
    const QList<FileOpenRequest> &requests() const { return requests_; }

private:
    QList<FileOpenRequest> requests_;
    std::deque<QString> script_;
    FileDialogService *previous_;
};

}  // namespace platform::gui
