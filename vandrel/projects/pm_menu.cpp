/*
 * Builds the project page's context menu. Bearbeiten, Neu and Löschen call the page's member
 * functions directly. The four Ansicht items send their method name through the window's
 * DispatchCommand.
 */
#include "vandrel/projects/pm_menu.h"

#include "platform/gui/window.h"
#include "vandrel/projects/wdtapm.h"

#include <QAction>

namespace vandrel {

PM_MENU::PM_MENU(platform::gui::Window &window, ProjectPage &page) : Menu(window.widget())
{
    // No owner: the file commands go to the page's virtuals, not through
    // the name table, so a page needs no table entry for them.
    QMenu *popup = AddPopup(kPopup, QStringLiteral("X"));
    // Each slot captures page by reference, so the page must outlive the menu. With needsFile set,
    // nothing happens when no file is selected.
    const auto onFile = [&page](void (ProjectPage::*command)(), bool needsFile) {
        return [&page, command, needsFile] {
            // Only a listed, selected file can be opened or erased.
            if (!needsFile || !page.selectedFile().isEmpty())
                (page.*command)();
        };
    };
    connect(AddItem(popup, kBearbeiten, QStringLiteral("&Bearbeiten"), "PB_BEARBEITEN"), &QAction::triggered, this,
            onFile(&ProjectPage::PB_BEARBEITEN, true));
    AddSeparator(popup);
    connect(AddItem(popup, kNeu, QStringLiteral("&Neu..."), "PB_NEU"), &QAction::triggered, this,
            onFile(&ProjectPage::PB_NEU, false));
    AddSeparator(popup);
    connect(AddItem(popup, kLoeschen, QStringLiteral("&Löschen..."), "PB_LOESCHEN"), &QAction::triggered, this,
            onFile(&ProjectPage::PB_LOESCHEN, true));
    AddSeparator(popup);
    QMenu *views = AddPopup(kAnsicht, QStringLiteral("&Ansicht"), popup);
    const struct {
        int id;
        const char *text, *method;
    } viewItems[] = {
        {kGrosseSymbole, "&Große Symbole", "VIEWICONS"},
        {kKleineSymbole, "&Kleine Symbole", "VIEWSMALLICONS"},
        {kListe, "&Liste", "VIEWLIST"},
        {kDetails, "&Details", "VIEWDETAIL"},
    };
    platform::gui::Window *w = &window;
    // The window's widget is the context of the view slots, so they stop firing once that widget
    // is destroyed, even though w is a raw pointer.
    QWidget *alive = window.widget();
    for (const auto &v : viewItems) {
        // The symbol is built once per item, not on every trigger.
        const platform::Symbol method(v.method);
        connect(AddItem(views, v.id, QString::fromUtf8(v.text), v.method), &QAction::triggered, alive,
                [w, method] { w->DispatchCommand(method); });
    }
}

}  // namespace vandrel
