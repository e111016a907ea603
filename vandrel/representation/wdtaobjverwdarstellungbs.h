#pragma once
// The catalogue window's page "breite/schmale Darst.": for the area code BS,
// per version (black-and-white and colour) the block of the wide
// representation (RS_BLK, RS_BLK_F, shared with the edge signature page),
// shown in a preview of its drawing, and the line type of the narrow
// representation (BS_LIN_SW, BS_LIN_F). The four edits are bound to their
// fields by name. A half is open while the entry is an area whose code of
// that version is BS.
//
// The module also holds the two block helpers of the representation pages:
// DWGSEARCH runs the block chooser, GETFILEPATH finds the support folder
// that holds a block's drawing.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwdarstellungbs_vo.h"

#include <QStringList>

namespace vandrel {

class DWGCTRL;

// The block chooser over these folders, modal to owner: the chosen block's
// name in upper case without folder and ".DWG", "" after cancel.
QString DWGSEARCH(platform::gui::Window *owner, const QStringList &folders);

// The first folder of the list, as it stands there, that holds the file
// (found without regard to case; "." + extension appended unless the name
// ends with it exactly); "" when none does.
QString GETFILEPATH(const QStringList &folders, const QString &fileName, const QString &extension);

// A block's preview: the drawing found in the first support folder that
// holds it, or none. path is folder + "/" + name + ".DWG" (just "/" + name +
// ".DWG" when no folder holds it) and is shown also when nothing is found.
struct BlockPreview {
    QString path;
    bool found = false;
    QString toolTip() const;
};
BlockPreview findBlockPreview(const QStringList &folders, const QString &blockName);
// Shows it in the preview control: the drawing and "Voransicht von ...", or
// nothing and "... hat kein Voransichtsbild".
void showBlockPreview(DWGCTRL *control, const BlockPreview &preview);

// The generated layout.
class WDTAOBJVERWDARSTELLUNGBS_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWDARSTELLUNGBS_VO(Window *owner, int controlId = 0);

    Ui::WDTAOBJVERWDARSTELLUNGBS_VO ui;
};

class WDTAOBJVERWDARSTELLUNGBS : public WDTAOBJVERWDARSTELLUNGBS_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWDARSTELLUNGBS(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    // Refreshes the preview of a version ("SW" black-and-white, else colour).
    void SHOWVORANSICHT(const QString &version);

    // Block choice and line type choice of each version.
    void PBSUCHESW() { chooseBlock(QStringLiteral("SW")); }
    void PBSUCHEF() { chooseBlock(QStringLiteral("F")); }
    void PBSUCHELTP_SW() { chooseLineType(QStringLiteral("SW")); }
    void PBSUCHELTP_F() { chooseLineType(QStringLiteral("F")); }

    void Destroy() override;

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;

private:
    // The controls of a version's half, its frame first.
    QList<QWidget *> half(bool blackAndWhite) const;
    void chooseBlock(const QString &version);
    void chooseLineType(const QString &version);
};

void registerWideNarrowPage();

}  // namespace vandrel
