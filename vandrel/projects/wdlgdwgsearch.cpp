/*
 * Lets the user pick a drawing from the folders of a support path. The path comes from the host
 * through preferencesSupportPath or is passed in, and is split on ";" into folders_. The drawings
 * of the first folder are listed at once. Selecting a folder refills drawings_ and the drawing
 * list. Selecting a drawing updates fileName_ and the preview, and a click on a drawing acts as
 * OK. PBOK leaves FILENAME without the ".DWG" extension, and Destroy releases the preview control
 * before the base class.
 */
#include "vandrel/projects/wdlgdwgsearch.h"

#include "outside/vexastd/mydir.h"
#include "platform/core/filenames.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/strarr.h"

#include <QVBoxLayout>

#include <algorithm>

namespace vandrel {

using platform::Symbol;
using platform::Value;
using platform::gui::ControlEvent;

WDLGDWGSEARCH_VO::WDLGDWGSEARCH_VO(Window *owner) : MyDialogWindow(owner)
{
    UseLayout(ui);
    // Fixes the size the layout gave the window.
    setFixedSize(size());
    SetCaption(QStringLiteral("DWGs im AutoCAD Map - Supportpfad..."));
}

QString preferencesSupportPath()
{
    // One plain attempt: a host that does not know the property (release 2000
    // keeps it under Preferences.Files) must not hold the dialog up.
    try {
        const Value host = vexaclas::GetGlobal(Symbol("OACAD"));
        return hostGet(hostGet(host, QStringLiteral("Preferences")), QStringLiteral("SupportPath")).toString();
    } catch (...) {
        return QString();
    }
}

WDLGDWGSEARCH::WDLGDWGSEARCH(Window *owner, const QString &caption) : WDLGDWGSEARCH_VO(owner)
{
    init(caption, preferencesSupportPath());
}

WDLGDWGSEARCH::WDLGDWGSEARCH(Window *owner, const QString &caption, const QString &supportPath)
    : WDLGDWGSEARCH_VO(owner)
{
    init(caption, supportPath);
}

WDLGDWGSEARCH::~WDLGDWGSEARCH() = default;

void WDLGDWGSEARCH::init(const QString &caption, const QString &supportPath)
{
    SetCaption(caption);
    // The preview control fills the placeholder widget through a margin-free layout.
    preview_ = new DWGCTRL(ui.OCXPREVIEW);
    auto *layout = new QVBoxLayout(ui.OCXPREVIEW);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);

    // "A;B" gives two folders. An empty path, or one starting with ";", leaves the folder list
    // unfilled and OK disabled.
    folders_ = vexaclas::StrArr(supportPath, QStringLiteral(";")).AStrings();
    if (!folders_.isEmpty() && !folders_.first().isEmpty()) {
        for (const QString &folder : folders_)
            ui.LSTSUPPORT->AddItem(folder);
        // Item number 1 selects the first entry, the same folder that is filled next.
        ui.LSTSUPPORT->SetCurrentItemNo(1);
        FILLDWG(folders_.first());
        showDrawings();
        // The first drawing seeds FILENAME with its extension still on; only PBOK strips it.
        fileName_ = ui.LSTDWG->CurrentItem();
    } else {
        ui.PBOK->setEnabled(false);
    }
    showSelected();
    Center();
}

const platform::gui::Handlers &WDLGDWGSEARCH::handlers() const
{
    static const platform::gui::Handlers table(WDLGDWGSEARCH_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDLGDWGSEARCH, PBOK),
                                                   VANDREL_HANDLER(WDLGDWGSEARCH, PBABBRUCH),
                                               });
    return table;
}

void WDLGDWGSEARCH::FILLDWG(const QString &folder)
{
    drawings_.clear();
    // Each row returned by MyDir is an array whose first column is taken as the name. A result
    // that is not an array leaves the list empty.
    const Value rows = outside::vexastd::MyDir(folder + QStringLiteral("/*.DWG"));
    if (const auto a = rows.toArray())
        for (const Value &row : *a)
            if (const auto columns = row.toArray(); columns && !columns->empty())
                drawings_.append(columns->front().toString());
}

void WDLGDWGSEARCH::showDrawings()
{
    // Sorted without case, as a sorted list box of the desktop the names come
    // from would show them (the widget's own sorting would put "B" before "a").
    QStringList sorted = drawings_;
    // Being stable, the sort keeps names that differ only in case in the order the directory
    // listing gave them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &l, const QString &r) { return l.compare(r, Qt::CaseInsensitive) < 0; });
    ui.LSTDWG->DeleteAll();
    for (const QString &drawing : sorted)
        ui.LSTDWG->AddItem(drawing);
    ui.LSTDWG->SetCurrentItemNo(1);
}

void WDLGDWGSEARCH::showSelected()
{
    const QString drawing = ui.LSTDWG->CurrentItem();
    // The full path is the current folder item, "/" and the drawing. With no drawing selected the
    // preview is cleared.
    SHOWPREVIEW(drawing.isEmpty() ? QString() : ui.LSTSUPPORT->CurrentItem() + u'/' + drawing);
}

void WDLGDWGSEARCH::SHOWPREVIEW(const QString &file)
{
    if (!preview_)
        return;
    preview_->SetAllowScale(true);
    // A missing file also clears the preview rather than keeping the old picture.
    preview_->SetDwgName(!file.isEmpty() && platform::fileExists(file) ? file : QString());
    preview_->update();
    ui.LSTDWG->setFocus();
}

void WDLGDWGSEARCH::PBOK()
{
    // For example, "plan.DWG " becomes "plan". "plan.dxf" keeps its extension.
    QString name = ui.LSTDWG->CurrentItem().trimmed();
    if (name.endsWith(QLatin1String(".DWG"), Qt::CaseInsensitive))
        name.chop(4);
    fileName_ = name;
    EndDialog(1);
}

void WDLGDWGSEARCH::PBABBRUCH()
{
    fileName_.clear();
    EndDialog(2);
}

void WDLGDWGSEARCH::Destroy()
{
    // The drawing is released before the control is deleted. The null pointer makes a later
    // SHOWPREVIEW return at once.
    if (preview_) {
        preview_->SetDwgName(QString());
        delete preview_;
        preview_ = nullptr;
    }
    WDLGDWGSEARCH_VO::Destroy();
}

void WDLGDWGSEARCH::ListBoxSelect(const ControlEvent &e)
{
    // Events from other list boxes stop after the base handler. A new folder refills the drawings
    // and selects the first one, so FILENAME and the preview follow that drawing.
    WDLGDWGSEARCH_VO::ListBoxSelect(e);
    if (e.name == Symbol("LSTSUPPORT")) {
        FILLDWG(ui.LSTSUPPORT->CurrentItem());
        showDrawings();
    } else if (e.name != Symbol("LSTDWG")) {
        return;
    }
    fileName_ = ui.LSTDWG->CurrentItem();
    showSelected();
}

void WDLGDWGSEARCH::ListBoxClick(const ControlEvent &e)
{
    WDLGDWGSEARCH_VO::ListBoxClick(e);
    // A click on a drawing ends the dialog as OK would.
    if (e.name == Symbol("LSTDWG"))
        PBOK();
}

void registerDrawingSearch()
{
    // Created this way, the dialog has the default caption and asks the host for the support path.
    platform::gui::WindowClasses::Register(Symbol("WDLGDWGSEARCH"),
                                           [](platform::gui::Window *owner) { return new WDLGDWGSEARCH(owner); });
}

}  // namespace vandrel
