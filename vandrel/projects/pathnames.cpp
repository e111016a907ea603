#include "vandrel/projects/pathnames.h"

#include "platform/gui/window.h"
#include "vandrel/base/services.h"

#include <QDir>
#include <QFileDialog>

namespace vandrel {

QString MAKEFULLPATHNAME(const QString &path)
{
    QString full = path.startsWith(u'/') ? path : QLatin1Char('/') + path;
    if (!full.endsWith(u'/'))
        full += u'/';
    return full;
}

namespace {

// Folders on local paths only; the chooser is application-modal, so the
// window that asked cannot be closed underneath it. Without an owner it opens
// from the window in use (execModal).
QString desktopChooser(QWidget *owner, const QString &title)
{
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setSupportedSchemes({QStringLiteral("file")});
    dialog.setWindowModality(Qt::ApplicationModal);
    // Set after the mode, which would give an untitled chooser a title of its own.
    dialog.setWindowTitle(title);
    if (platform::gui::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString chosen = QDir::cleanPath(dialog.selectedFiles().constFirst());
    if (chosen.isEmpty() || !chosen.startsWith(u'/'))
        return {};
    return chosen;
}

}  // namespace

MYSELDIR::MYSELDIR(platform::gui::Window *owner, const QString &title)
    : owner_(owner ? owner->widget() : nullptr), title_(title)
{
}

void MYSELDIR::SHOW()
{
    const FolderChooser &chooser = services().folderChooser;
    path_ = chooser ? chooser(owner_, title_) : desktopChooser(owner_, title_);
    // Only the root keeps its final "/".
    while (path_.size() > 1 && path_.endsWith(u'/'))
        path_.chop(1);
}

QString GETPFAD(const QString &title)
{
    MYSELDIR chooser(nullptr, title);
    chooser.SHOW();
    return chooser.PFADNAME();
}

}  // namespace vandrel
