#include "selectdir.h"

#include "vexaclas/icons.h"

#include "platform/core/cp1252.h"
#include "platform/gui/dialogunits.h"
#include "platform/gui/events.h"

#include <QDir>
#include <algorithm>
#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vexaclas {

using platform::Symbol;
using platform::Value;
using platform::gui::CommandEvent;
using platform::gui::ControlEvent;
using platform::gui::Handlers;
using platform::gui::ImageList;
using platform::gui::TreeViewItem;
using platform::gui::TreeViewSelectionEvent;

namespace {

// Image numbers in the tree's image list.
enum : int { kFixedDrive = 2, kClosedFolder = 5, kOpenFolder = 6 };

const QString kRoot = QStringLiteral("/");
const QString kPlaceholder = QStringLiteral("DUMMY");

constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot;  // hidden ones left out

bool hasSubfolder(const QString &path)
{
    return QDirIterator(path, kFolders).hasNext();
}

bool isRead(const TreeViewItem *item)
{
    const platform::ArrayRef value = item->GetValue().toArray();
    return value && !value->empty() && (*value)[0].toLogic();
}

}  // namespace

SelectDir::SelectDir(Window *owner, const QString &startFolder) : DialogWindow(owner)
{
    UseLayout(ui);
    setMinimumSize(150, 150);
    ui.SLEDIR->setAcceptDrops(false);  // dropped files go to the dialog, not into the text
    setAcceptDrops(true);

    auto images = std::make_shared<ImageList>(QSize(16, 16));
    for (const QIcon &icon : {QIcon(DISQUETTE()), QIcon(FIXE()), QIcon(RESEAU()), QIcon(CDROM()), QIcon(CLOSEDIR()),
                              QIcon(OPENDIR())})
        images->Add(icon);
    ui.TVDIR->DeleteAll();
    ui.TVDIR->SetImageList(images);
    QObject::connect(ui.TVDIR, &QTreeWidget::itemExpanded, guard(), [this](QTreeWidgetItem *item) {
        TreeViewItemExpanding(dynamic_cast<TreeViewItem *>(item));
    });

    // One drive: the root of the file system, always with an open marker.
    addFolder({}, kRoot, kRoot, kFixedDrive, kFixedDrive, true);
    ui.SLEDIR->setText(startFolder.isEmpty() ? QDir::homePath() + kRoot : startFolder);
}

const Handlers &SelectDir::handlers() const
{
    static const Handlers table(DialogWindow::handlers(), {
        VANDREL_HANDLER(SelectDir, PBOk),
        VANDREL_HANDLER(SelectDir, PBCancel),
    });
    return table;
}

Symbol SelectDir::dirKey(const QString &path)
{
    QString key;
    key.reserve(path.size() + 8);
    for (QChar c : path) {
        const QChar lower = c.toLower();
        if (c == u'^')
            key += QStringLiteral("^^");
        else if (lower != c && platform::upperCp1252(lower) == c)
            key += QLatin1Char('^') + c;  // a capital that a symbol could not tell from its small letter
        else
            key += c;
    }
    return Symbol(key);
}

QString SelectDir::itemPath(const TreeViewItem *item)
{
    const platform::ArrayRef value = item ? item->GetValue().toArray() : nullptr;
    return value && value->size() > 1 ? (*value)[1].toString() : QString();
}

TreeViewItem *SelectDir::addFolder(const QString &parentPath, const QString &path, const QString &text, int image,
                                   int selectedImage, bool marker)
{
    auto *item = new TreeViewItem(dirKey(path), text, Value::array({false, path}), image, selectedImage);
    const Symbol parent = parentPath.isEmpty() ? Symbol() : dirKey(parentPath);
    if (!ui.TVDIR->AddItem(parent, item))
        return nullptr;
    if (marker)
        ui.TVDIR->AddItem(item->NameSym(), new TreeViewItem(dirKey(path + kPlaceholder), text,
                                                            Value::array({false, kPlaceholder})));
    return item;
}

void SelectDir::TreeViewItemExpanding(TreeViewItem *item)
{
    if (item && !isRead(item))
        Calcule(item);
}

void SelectDir::Calcule(TreeViewItem *item)
{
    const QCursor before = Pointer();
    SetPointer(Qt::WaitCursor);
    const QString path = itemPath(item);
    item->SetValue(Value::array({true, path}));
    QStringList names = QDir(path).entryList(kFolders, QDir::Unsorted);
    // Sorted as the tree's sorted insert does, capitals first between names
    // that differ only in case.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    ui.TVDIR->DeleteItem(dirKey(path + kPlaceholder));
    for (const QString &name : names) {
        const QString sub = path + name + kRoot;
        addFolder(path, sub, name, kClosedFolder, kOpenFolder, turbo_ || hasSubfolder(sub));
    }
    SetPointer(before);
}

void SelectDir::EditChange(const ControlEvent &e)
{
    DialogWindow::EditChange(e);
    if (selecting_ || e.NameSym() != Symbol("SLEDIR"))
        return;
    const QString typed = ui.SLEDIR->text();
    // Every level up to the last "/" opens (and is read when it opens first).
    for (qsizetype slash = typed.indexOf(kRoot); slash >= 0; slash = typed.indexOf(kRoot, slash + 1))
        ui.TVDIR->Expand(dirKey(typed.left(slash + 1)));
    if (ui.TVDIR->SelectItem(dirKey(typed)))
        ui.SLEDIR->setCursorPosition(int(typed.size()));
}

void SelectDir::TreeViewSelectionChanged(const TreeViewSelectionEvent &e)
{
    DialogWindow::TreeViewSelectionChanged(e);
    if (!e.newItem)
        return;
    selecting_ = true;
    ui.SLEDIR->setText(itemPath(e.newItem));
    selecting_ = false;
}

void SelectDir::Drop(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const QString first = files.front();
    ui.SLEDIR->setText(first.endsWith(kRoot) ? first : first + kRoot);
}

void SelectDir::Resize()
{
    // The edit keeps its place at the top; the buttons stand on the lower
    // edge, OK at the right and Cancel at the left; the tree takes the rest.
    // Margins of 6 and 5 dialog units.
    const QSize margins = platform::gui::convertSize(QSize(9, 8), font());
    const int margin = margins.width();
    const int bottom = margins.height();
    const int w = width();
    const int h = height();
    ui.SLEDIR->resize(w - 2 * margin, ui.SLEDIR->height());
    const int buttonY = h - bottom - ui.PBOK->height();
    ui.PBOK->move(w - margin - ui.PBOK->width(), buttonY);
    ui.PBCANCEL->move(margin, buttonY);
    const int treeY = ui.SLEDIR->geometry().bottom() + margin;
    ui.TVDIR->setGeometry(margin, treeY, w - 2 * margin, std::max(0, buttonY - margin + 2 - treeY));
}

bool SelectDir::Dispatch(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        Resize();
        break;
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QStringList files;
        for (const QUrl &url : drop->mimeData()->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
        Drop(files);
        drop->acceptProposedAction();
        return true;
    }
    default:
        if (event->type() == CommandEvent::eventType() &&
            static_cast<CommandEvent *>(event)->id() == platform::gui::kCancelCommand)
            PBCancel();  // Esc and the close box cancel: no folder is chosen
        break;
    }
    return DialogWindow::Dispatch(event);
}

void SelectDir::PBOk()
{
    EndDialog(1);
}

void SelectDir::PBCancel()
{
    ui.SLEDIR->clear();
    EndDialog(0);
}

}  // namespace vexaclas
