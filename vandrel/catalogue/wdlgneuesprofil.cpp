/*
 * WDLGNEUESPROFIL_VO loads the form and fixes its size. WDLGNEUESPROFIL adds the caption for its
 * mode, the OK and cancel handlers, and accessors that read and write the name and description
 * fields directly.
 */
#include "wdlgneuesprofil.h"

namespace vandrel {

WDLGNEUESPROFIL_VO::WDLGNEUESPROFIL_VO(Window *owner) : MyDialogWindow(owner)
{
    UseLayout(ui);
    // The form's size becomes the fixed size, so the dialog cannot be resized.
    setFixedSize(size());
    SetCaption(QStringLiteral("Profil"));
}

WDLGNEUESPROFIL::WDLGNEUESPROFIL(Window *owner, int mode) : WDLGNEUESPROFIL_VO(owner)
{
    setObjectName(QStringLiteral("WDLGNEUESPROFIL"));
    if (mode == 1)
        SetCaption(QStringLiteral("Profil erstellen"));
    else if (mode == 2)
        SetCaption(QStringLiteral("Profil ändern"));
    Center();
}

const platform::gui::Handlers &WDLGNEUESPROFIL::handlers() const
{
    // Built once and shared by every instance, this table extends the base dialog's handlers with
    // PBOK and PBABBRUCH.
    static const platform::gui::Handlers table(MyDialogWindow::handlers(), {
        VANDREL_HANDLER(WDLGNEUESPROFIL, PBOK),
        VANDREL_HANDLER(WDLGNEUESPROFIL, PBABBRUCH),
    });
    return table;
}

QString WDLGNEUESPROFIL::PROFILNAME() const
{
    return ui.SLENAME->text();
}

void WDLGNEUESPROFIL::setPROFILNAME(const QString &name)
{
    ui.SLENAME->setText(name);
    // The test is case-sensitive, so "standard1" stays editable. Nothing here enables the field
    // again, so a later name set on the same dialog stays locked.
    if (name.startsWith(QStringLiteral("Standard")))
        ui.SLENAME->setEnabled(false);
}

QString WDLGNEUESPROFIL::PROFILINFO() const
{
    return ui.MLEINFO->toPlainText();
}

void WDLGNEUESPROFIL::setPROFILINFO(const QString &info)
{
    ui.MLEINFO->setPlainText(info);
}

}  // namespace vandrel
