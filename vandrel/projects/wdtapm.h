#pragma once
// The project manager window WDTAPM: one MDI child of the main window per
// open project, showing the project in seven tabs (information, drawings,
// raster data, attribute data, texts, tables, multimedia). Its own register
// server stands on the project's record; the information tab is bound to it.
// The window registers with the main window, names the active project when
// it is activated, and hides the CAD host when the last project closes.

#include "platform/core/value.h"
#include "platform/gui/controls.h"
#include "vandrel/projects/projectregister.h"
#include "vexaclas/mydatawindow.h"

#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "ui_wdtapm_vo.h"

namespace platform::bus {
class AutomationObject;
}
namespace tolvadb {
class FLSERVER;
class dbFestsetz;
}  // namespace tolvadb

namespace vandrel {

using tolvadb::FLSERVER;

class MainWindow;
class PROJEKTDDESERVER;
class TAB_INFO;
class ZEMT_DDECLIENT;

// What the project window expects of the pages of tabs 1 to 6 (the drawings
// page and the file pages). A page class registered under its name with
// platform::gui::WindowClasses is created with the window as owner; without
// one the tab gets an empty page.
class ProjectPage {
public:
    virtual ~ProjectPage() = default;
    virtual void setPFAD(const QString &folder) = 0;
    virtual void setTYP(const QString &mask) = 0;
    virtual void setIMAGELIST(platform::gui::ImageListRef images) = 0;
    virtual void setICONINDEX(int image) = 0;
    virtual void setSTARTDATEI(const QString &file) = 0;
    // The file pages' name; the drawings page has none.
    virtual void setNAME(const QString &) {}
    virtual void CREATELISTVIEWCOLUMNS() = 0;
    virtual void CREATELISTVIEWITEMS() = 0;
    // Opens the STARTDATEI (or the selected file).
    virtual void PB_BEARBEITEN() = 0;
    // "Neu erstellen" and "Löschen" of the page, also reached from its
    // context menu; pages without them do nothing.
    virtual void PB_NEU() {}
    virtual void PB_LOESCHEN() {}
    // The listed file that the page's commands act on; empty when none is
    // selected (the context menu's "&Bearbeiten" and "&Löschen..." then do
    // nothing).
    virtual QString selectedFile() const { return {}; }
};

// One row of the tab table of tabs 1 to 6.
struct ProjectTab {
    const char *symbol;      // tab symbol
    const char *caption;
    const char *pageClass;   // window class of the page
    const char *folderField; // register field of the page's folder
    const char *mask;        // file mask TYP
    int iconIndex;           // item image of the page's list
    int tabImage;
    const char *pageName;    // NAME of the file pages; nullptr for the drawings page
    const char *toolTip;
};
extern const std::array<ProjectTab, 6> kProjectTabs;
inline constexpr char kInfoTabToolTip[] = "Projektinformationen";

// The generated layout: caption, icon, the tab control, the register server
// (the given one or its own PM_DB) and the information tab.
class WDTAPM_VO : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    WDTAPM_VO(Window *owner, int controlId = 0, std::shared_ptr<PM_DB> server = {},
              const platform::Value &extra = {});
    ~WDTAPM_VO() override;

    platform::gui::TabControl *tabs() const { return ui.TAB_PROJEKTE; }
    PM_DB *registerServer() const { return server_.get(); }
    TAB_INFO *infoPage() const { return info_; }

    Ui::WDTAPM_VO ui;

protected:
    // Drops the record buffer's unsaved changes and closes the register:
    // the page never saves on its own, and the table engine would write a
    // pending buffer at close.
    void closeRegister();

    std::shared_ptr<PM_DB> server_;
    TAB_INFO *info_ = nullptr;
};

class WDTAPM : public WDTAPM_VO {
    Q_OBJECT
public:
    // project: the register standing on the project's record; tab: the tab
    // symbol to show first; file: opened at once on that tab.
    // name: the name asked for, which the window carries when the register
    // stands on no record.
    WDTAPM(Window *owner, const std::shared_ptr<PM_DB> &project, const QString &tab = {},
           const QString &file = {}, const QString &name = {});
    ~WDTAPM() override;
    const platform::gui::Handlers &handlers() const override;

    bool QueryClose() override;
    void Close() override;
    void Destroy() override;

    // The project's folders as stored in the register, without trailing
    // blanks; unsaved edits of the information tab do not count.
    QString Z_PFAD() const { return storedFolder("Z_PFAD"); }
    QString R_PFAD() const { return storedFolder("R_PFAD"); }
    QString S_PFAD() const { return storedFolder("S_PFAD"); }
    QString T_PFAD() const { return storedFolder("T_PFAD"); }
    QString K_PFAD() const { return storedFolder("K_PFAD"); }
    QString M_PFAD() const { return storedFolder("M_PFAD"); }
    QString storedFolder(const char *field) const;
    QString TESTSTRING() const { return QStringLiteral("Ich bin das Projekt ") + Caption(); }

    QString CZEICHNUNG() const { return drawingName_; }
    void setCZEICHNUNG(const QString &name) { drawingName_ = name; }
    bool LPROTOTYP() const { return prototype_; }
    void setLPROTOTYP(bool on) { prototype_ = on; }
    void setLDWGSTART(bool on) { drawingStart_ = on; }
    bool drawingStarting() const { return drawingStart_; }

    // The host DDE client (release 14 only), and the page of a tab.
    ZEMT_DDECLIENT *hostDdeClient() const { return hostDde_.get(); }
    ProjectPage *page(platform::Symbol tab) const;
    platform::gui::ImageListRef imageList() const { return images_; }

    // The window as automation clients see it (class WDTAPM). The object
    // holds the window weakly: once the window is gone every call raises an
    // automation exception.
    std::shared_ptr<platform::bus::AutomationObject> automationObject();

    // The members automation clients call on the drawing balance tables.
    // Names, drawing names and kinds become file names: a value that cannot
    // is refused with a log line and an automation exception naming it, and
    // so is a value that its field cannot take. So are, after their box, a
    // table that could not be created, WRITEDB without a table and
    // SHOWOBJLIST or SHOWFLBIL without a name. A modal box runs an event
    // loop in which further calls arrive; a window closed meanwhile raises
    // an automation exception once the box is gone.
    platform::Value CREATEDB(const platform::Value &name, const platform::Value &decimals,
                             const platform::Value &kind);
    platform::Value WRITEDB(const std::vector<platform::Value> &args);
    platform::Value OPENDB(const platform::Value &name, const platform::Value &kind);
    platform::Value CLOSEDB();
    platform::Value GOTOPDB();
    platform::Value SKIPDB();
    platform::Value NEXTCODEDB();
    platform::Value NUMDB();
    platform::Value GETHANDLE();
    platform::Value GETLFDNUM();
    platform::Value FIELDGETDB(const platform::Value &field);
    platform::Value SHOWOBJLIST(const platform::Value &name);
    platform::Value SHOWFLBIL(const platform::Value &name);

    // The table the members work on; the catalogue server from CREATEDB to
    // CLOSEDB; the windows opened by SHOWOBJLIST and SHOWFLBIL.
    FLSERVER *balanceTable() const { return slot_.get(); }
    tolvadb::dbFestsetz *catalogueServer() const { return catalogue_.get(); }
    platform::gui::Window *objectListWindow() const { return liveWindow(objectList_); }
    platform::gui::Window *balanceWindow() const { return liveWindow(balanceWindow_); }
    // The project's DDE service; nullptr once the window is destroyed.
    PROJEKTDDESERVER *ddeServer() const { return dde_.get(); }

private:
    bool tableOpen() const;
    void closeSlot();
    // Opens the drawing window a member asks for (object list or balance).
    platform::Value showDrawingWindow(const platform::Value &name, bool balance);
    // Names this project the main window's active one.
    void makeActive();
    MainWindow *mainWindow() const;
    QString storedName() const;

    QString name_;
    long record_ = 0;  // the project's record; 0 when not found
    platform::gui::ImageListRef images_;
    std::unique_ptr<ZEMT_DDECLIENT> hostDde_;
    QString drawingName_;
    bool prototype_ = false;
    bool drawingStart_ = false;
    std::shared_ptr<platform::bus::AutomationObject> automation_;
    std::unique_ptr<FLSERVER> slot_;
    std::unique_ptr<tolvadb::dbFestsetz> catalogue_;
    static platform::gui::Window *liveWindow(const QPointer<QWidget> &widget);
    QPointer<QWidget> objectList_;
    QPointer<QWidget> balanceWindow_;
    std::unique_ptr<PROJEKTDDESERVER> dde_;
};

// The one way a project window is made: on the project whose record the
// register stands on (openProjectRecord), owned by the main window, not
// shown yet, its caption the project's stored name.
WDTAPM *openProjectWindow(MainWindow *owner, const std::shared_ptr<PM_DB> &project, const QString &tab = {},
                          const QString &file = {}, const QString &name = {});

}  // namespace vandrel
