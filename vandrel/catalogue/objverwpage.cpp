/*
 * Implements the page side of the catalogue window's protocol. Construction links the page to its
 * host's server; each accessor forwards to the host or falls back to the page's own state and
 * empty lists; Notify routes the protocol codes to FILLCONTROLS and CHKCONTROLS. The helpers
 * toggle controls and fill a field from the line-type choice dialog.
 */
#include "objverwpage.h"

#include "platform/core/xbstring.h"
#include "vexaclas/wdlgauswahl.h"

#include <QLineEdit>

namespace vandrel {

ObjVerwPage::ObjVerwPage(Window *owner, int) : MyDataWindow(owner, platform::gui::Placement::Embedded)
{
    // Without a host the page is linked to no server.
    if (ObjVerwHost *h = host())
        Use(h->SERVER());
}

ObjVerwHost *ObjVerwPage::host() const
{
    // An owner that is no ObjVerwHost counts as none, so the accessors fall back.
    return dynamic_cast<ObjVerwHost *>(Owner());
}

ObjVerwState &ObjVerwPage::STATE()
{
    ObjVerwHost *h = host();
    return h ? h->STATE() : ownState_;
}

QList<ObjVerwPage *> ObjVerwPage::ATABS() const
{
    ObjVerwHost *h = host();
    return h ? h->ATABS() : QList<ObjVerwPage *>();
}

const QStringList &ObjVerwPage::SUPPORTPATH() const
{
    ObjVerwHost *h = host();
    return h ? h->SUPPORTPATH() : none_;
}

const QStringList &ObjVerwPage::LINETYPES() const
{
    ObjVerwHost *h = host();
    return h ? h->LINETYPES() : none_;
}

bool ObjVerwPage::isPlaceholder() const
{
    // Compares the dynamic type, so any subclass answers false.
    return typeid(*this) == typeid(ObjVerwPage);
}

void ObjVerwPage::Notify(int code, const platform::Value &description)
{
    // The base handles the code first; the page's own handling follows.
    MyDataWindow::Notify(code, description);
    switch (code) {
    case platform::data::kNotifyRecordChange: {
        {
            // The guard ends before CHKCONTROLS, so only the fill runs under it.
            FillGuard quiet(*this);
            FILLCONTROLS();
        }
        CHKCONTROLS();
        break;
    }
    case kNotifyRecheck:
        CHKCONTROLS();
        break;
    case kNotifyStateChanged:
        if (RECHECKSONREQUEST())
            CHKCONTROLS();
        break;
    default:
        break;
    }
}

void switchEnabled(QWidget *control, bool enabled)
{
    // WA_Disabled is set on a disabled control, so equality means a change: enabled true on a
    // disabled control calls setEnabled(true).
    if (control && control->testAttribute(Qt::WA_Disabled) == enabled)
        control->setEnabled(enabled);
}

void ObjVerwPage::switchControl(platform::Symbol name, bool enabled)
{
    switchEnabled(GetControl(name), enabled);
}

void ObjVerwPage::chooseLineTypeInto(platform::Symbol field)
{
    platform::Array choices;
    for (const QString &type : LINETYPES())
        choices.emplace_back(type);
    vexaclas::wdlgAuswahl dialog(this, QStringLiteral("Linientyp wählen..."),
                                 platform::Value::array(std::move(choices)));
    dialog.Show();
    const QString chosen = dialog.Auswahl();
    if (platform::AllTrim(chosen).size() <= 1)
        return;
    // A control that is no QLineEdit keeps its text; the field is written either way.
    if (auto *edit = qobject_cast<QLineEdit *>(GetControl(field)))
        edit->setText(chosen);
    FieldPut(field, chosen);
}

}  // namespace vandrel
