#pragma once
// The folder dialog "Verzeichnis wählen...": a tree of the folders below "/",
// read only when the user opens them, and an edit field that shows the
// selected folder and opens a typed path level by level. Hidden (dot) folders
// are left out. DirName is the chosen folder with a trailing "/" (or what the
// user typed) after OK and "" after Cancel.
//
// Item keys are the folders' full paths with a trailing "/". Tree items are
// found by symbol, which ignores case, while Linux folder names do not: the
// key symbol therefore marks every capital letter (dirKey), so /x/Plan/ and
// /x/plan/ stay two items.

#include "platform/gui/dialogwindow.h"
#include "platform/gui/treeview.h"
#include "ui_selectdir.h"

namespace vexaclas {

using platform::gui::Window;

class SelectDir : public platform::gui::DialogWindow {
    Q_OBJECT
public:
    // startFolder: opened level by level and selected; "" is the user's home.
    explicit SelectDir(Window *owner, const QString &startFolder = {});

    const platform::gui::Handlers &handlers() const override;

    // TRUE: folders get an open marker without a look inside them. Assign it
    // before folders are opened.
    void Turbo(bool on) { turbo_ = on; }
    bool Turbo() const { return turbo_; }
    QString DirName() const { return ui.SLEDIR->text(); }

    void PBOk();
    void PBCancel();

    // Reads the folder of an item that was not read yet; called when it opens.
    void TreeViewItemExpanding(platform::gui::TreeViewItem *item);
    void Calcule(platform::gui::TreeViewItem *item);
    void EditChange(const platform::gui::ControlEvent &e) override;
    void TreeViewSelectionChanged(const platform::gui::TreeViewSelectionEvent &e) override;
    // Files dropped on the dialog: the first one's path followed by "/" goes
    // into the edit field, which opens it.
    void Drop(const QStringList &files);
    void Resize();
    bool Dispatch(QEvent *event) override;

    // The key symbol of a folder path.
    static platform::Symbol dirKey(const QString &path);
    // The folder path of a tree item (its value {read, path}).
    static QString itemPath(const platform::gui::TreeViewItem *item);

    Ui::SELECTDIR ui;

private:
    platform::gui::TreeViewItem *addFolder(const QString &parentPath, const QString &path, const QString &text,
                                           int image, int selectedImage, bool marker);

    bool selecting_ = false;
    bool turbo_ = false;
};

}  // namespace vexaclas
