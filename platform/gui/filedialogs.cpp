#include "platform/gui/filedialogs.h"

#include "platform/gui/window.h"

#include <QFileDialog>

namespace platform::gui {

namespace {

FileDialogService *g_service = nullptr;

}  // namespace

FileDialogService &fileDialogs()
{
    static QtFileDialogs qt;
    return g_service ? *g_service : qt;
}

void setFileDialogService(FileDialogService *service)
{
    g_service = service;
}

namespace {

// Shows a dialog set up for its mode; the chosen file, empty on cancel.
QString runDialog(QFileDialog &dialog, const FileOpenRequest &request, const QString &suggested = {})
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setSupportedSchemes({QStringLiteral("file")});
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!request.pattern.isEmpty()) {
        dialog.setNameFilter(request.description.isEmpty()
                                 ? request.pattern
                                 : request.description + QStringLiteral(" (") + request.pattern + QLatin1Char(')'));
        // Windows names ignore case: "*.DWT" lists x.dwt too.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    }
    // After the filter, which may touch the name field.
    if (!suggested.isEmpty())
        dialog.selectFile(suggested);
    // Set after the mode, which would give the dialog a title of its own.
    if (!request.caption.isEmpty())
        dialog.setWindowTitle(request.caption);
    const int result = execModal(dialog);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString QtFileDialogs::openFile(const FileOpenRequest &request)
{
    QFileDialog dialog(request.owner, request.caption, request.folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runDialog(dialog, request);
}

QString QtFileDialogs::saveFile(const FileSaveRequest &request)
{
    QFileDialog dialog(request.owner, request.caption, request.folder);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return runDialog(dialog, request, request.suggested);
}

RecordingFileDialogs::RecordingFileDialogs() : previous_(g_service)
{
    g_service = this;
}

RecordingFileDialogs::~RecordingFileDialogs()
{
    g_service = previous_;
}

QString RecordingFileDialogs::openFile(const FileOpenRequest &request)
{
    requests_.append(request);
    return nextAnswer();
}

QString RecordingFileDialogs::saveFile(const FileSaveRequest &request)
{
    saveRequests_.append(request);
    return nextAnswer();
}

QString RecordingFileDialogs::nextAnswer()
{
    if (script_.empty())
        return {};
    QString file = script_.front();
    script_.pop_front();
    return file;
}

}  // namespace platform::gui
