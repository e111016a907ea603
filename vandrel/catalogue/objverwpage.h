#pragma once
// The page side of the catalogue window's page protocol. Every page of the
// catalogue window derives from ObjVerwPage: created with (window, 0), it
// links itself to the window's SERVER and from then on answers
//   Notify 3     fill the unbound controls (writing nothing), then the control check;
//   Notify 9999  the control check only (once a second, shown or not);
//   Notify -1    the control check, when the page answers it (RECHECKSONREQUEST);
// and ALLCONTROLSDISABLED, by which the window paints the page's tab red or
// green. A page reads and sets the window's state through its owner (the
// ObjVerwHost); without such an owner it keeps a state of its own, so a page
// can be tested on its own.
//
// A page class that no linked library registers is stood in for by this
// class itself: a page without controls, whose tab is red.

#include "vandrel/catalogue/objverwstate.h"
#include "vexaclas/mydatawindow.h"

#include <QList>
#include <QStringList>

namespace vandrel {

class ObjVerwPage;

// The window side that pages see.
class ObjVerwHost {
public:
    virtual ~ObjVerwHost() = default;
    virtual ObjVerwState &STATE() = 0;
    virtual platform::data::DataServer *SERVER() const = 0;
    // The pages in tab order (index 0 is page 1).
    virtual QList<ObjVerwPage *> ATABS() const = 0;
    virtual const QStringList &SUPPORTPATH() const = 0;
    virtual const QStringList &LINETYPES() const = 0;
};

// Codes of the page protocol besides the server's record change (3).
enum : int {
    kNotifyRecheck = 9999,      // once a second: decide which controls are enabled
    kNotifyStateChanged = -1,   // another page changed state this page depends on
};

// Enables or disables a control only when its own enabled state differs, so
// an unchanged state repaints nothing.
void switchEnabled(QWidget *control, bool enabled);

class ObjVerwPage : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    // controlId is the resource id of the original layouts; pages are always
    // created with 0.
    explicit ObjVerwPage(Window *owner, int controlId = 0);

    void Notify(int code, const platform::Value &description = {}) override;

    // The window that owns the page; nullptr for a page on its own.
    ObjVerwHost *host() const;
    ObjVerwState &STATE();
    QList<ObjVerwPage *> ATABS() const;
    const QStringList &SUPPORTPATH() const;
    const QStringList &LINETYPES() const;

    // True for the stand-in of a page class not registered yet.
    virtual bool isPlaceholder() const;

protected:
    // Fills the controls that are not bound to a field; runs with the
    // window's FillGuard, so nothing it shows is taken for the user's edit.
    virtual void FILLCONTROLS() {}
    // Decides which controls are enabled, from STATE only.
    virtual void CHKCONTROLS() {}
    // Whether the page answers Notify -1.
    virtual bool RECHECKSONREQUEST() const { return false; }

    // switchEnabled on the control of that name.
    void switchControl(platform::Symbol name, bool enabled);
    // The choice dialog over LINETYPES; a choice longer than one character
    // (blanks aside) becomes the text of the edit named field and the
    // field's value, a shorter one or a cancel changes nothing.
    void chooseLineTypeInto(platform::Symbol field);

private:
    ObjVerwState ownState_;
    QStringList none_;
};

}  // namespace vandrel
