#pragma once
// The application DDE server "ZEMT": the CAD-side add-on positions the
// catalogue of the current profile, the layer groups, the land-use
// assignments and the attribute tables with executes and reads their fields
// as request items. ZEMT_DDESERVER is the transport-neutral core: it maps
// (topic, command) to an action and (topic, item) to a reply text. serveOnBus
// puts the DDE service in front of it (CoreDdeService, as for the projects'
// servers).

#include "platform/core/value.h"
#include "platform/xbase/field.h"
#include "vandrel/base/applicationdde.h"
#include "vandrel/base/ddeservice.h"

#include <QDBusConnection>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform::gui {
class Window;
}
namespace outside::vexaserv {
class MyServer;
}
namespace tolvadb {
class dbCodeUpdate;
class dbFestsetz;
class dbLG;
class dbLGI;
class dbLinTyp;
class dbNutzZuOrd;
}  // namespace tolvadb

namespace vandrel {

// What the server needs of the main window around it. The main window fills
// it (startZemtDdeServer); tests fill what they exercise. Empty hooks do
// nothing. The tool window comes from the catalogue
// (services().applicationDde); the code map is tolvadb's dbCodeUpdate.
struct ZemtOwner {
    platform::gui::Window *window = nullptr;       // OWNER: the main window
    platform::gui::Window *application = nullptr;  // owner of the tool window
    std::function<QString()> activeProject;        // AKTIVESPROJEKT
    std::function<bool(const QString &law)> showGesetze;  // false: not shown
    std::function<void()> showInfo;  // the about window without owner
};

// The value text of a catalogue field: text and memo trimmed at the right;
// numbers with the field's decimals, logicals .T./.F., dates dd.mm.yyyy,
// each without trailing blanks and with "," as ".".
QString zemtValueText(const platform::Value &value, const platform::xbase::FieldDef &field);

// An execute command split at its first "|": verb and argument (both the
// whole text when there is none).
struct ZemtCommand {
    QString verb;
    QString argument;
};
ZemtCommand splitZemtCommand(const QString &command);

class ZEMT_DDESERVER : public ApplicationDdeServer {
public:
    static inline const QString kAllTopics =
        QStringLiteral("SYSTEM FESTSETZUNG GESETZE PLANDORA_INI MESSAGES SACHDATEN ZUORDNUNG LAYERGRUPPEN");
    static inline const QString kLogName = QStringLiteral("arc2zemt.log");

    ZEMT_DDESERVER();
    ~ZEMT_DDESERVER() override;
    ZEMT_DDESERVER(const ZEMT_DDESERVER &) = delete;
    ZEMT_DDESERVER &operator=(const ZEMT_DDESERVER &) = delete;

    // Opens the catalogue of the current profile, the line types and the
    // land-use assignments, creates the hidden tool window and empties the
    // log in the program directory. No topic is registered yet.
    ZEMT_DDESERVER &INIT(const QString &serviceName, ZemtOwner owner);
    // Serves the service on the bus from now on; false when the bus name
    // could not be had.
    bool serveOnBus(QDBusConnection connection = QDBusConnection::sessionBus());
    // Registers the topics whose names occur in the list.
    void INITTOPICS(const QString &topicList = kAllTopics);
    // The catalogue of the (new) current profile in place of the old one.
    ZEMT_DDESERVER &UPDATESERVER() override;
    platform::Value NOTIFY(int code) override;
    ZEMT_DDESERVER &KILLFSPOPUP() override;
    platform::gui::Window *OWNER() const override { return owner_.window; }
    // Closes every table and the log, destroys the tool window and ends the
    // service. Also run by the destructor.
    void DESTROY();

    // The callbacks. An execute answers false when it was not carried out:
    // refused (after the box or beep that says why), a catalogue key or layer
    // group not found, a table missing, not opened or not written, a law text
    // not shown. The add-on must not take it as done. (A code without an
    // assignment is only logged: the add-on then reads an empty CODE_NR.) A
    // request always answers.
    bool EXECUTEREQUEST(const QString &topic, const QString &command);
    QString DATAREQUEST(const QString &topic, const QString &item);
    bool DATAUPDATE(const QString &, const QString &, const QString &) { return true; }

    // State, for the tool window and for tests.
    const QString &serviceName() const { return service_; }
    const std::vector<platform::bus::DdeTopic> &topics() const { return dde_.topics(); }
    tolvadb::dbFestsetz *ODBFESTSETZ() const { return catalogue_.get(); }
    FsPopup *OFSPOPUP() const { return popup_; }
    outside::vexaserv::MyServer *OSACHDATEN() const { return sachDaten_.get(); }
    const QString &CSACHDATEI() const { return sachDatei_; }
    const platform::xbase::FieldList &ASACHFELDER() const { return sachFelder_; }
    QString logPath() const { return logPath_; }

private:
    // The catalogue opened again when it is closed: the start gave up on it
    // while another program held it. A window opens it again when the user
    // opens the window again; the add-on's next call on FESTSETZUNG does so
    // here. Not while another program still holds it.
    void reopenClosedCatalogue();
    void createPopup();
    void writeLog(const QString &line);

    void executeSystem(const ZemtCommand &c);
    bool executeFestsetzung(const ZemtCommand &c);
    bool executeGesetze(const ZemtCommand &c);
    bool executePlandoraIni(const ZemtCommand &c);
    bool executeMessages(const ZemtCommand &c);
    bool executeSachdaten(const ZemtCommand &c);
    bool executeZuordnung(const ZemtCommand &c);
    bool executeLayergruppen(const ZemtCommand &c);
    void searchCode(const QString &order, const QString &key);
    void positionMembers();

    QString requestFestsetzung(const QString &item);
    QString requestSystem(const QString &item) const;
    QString requestLayergruppen(const QString &item);

    // The attribute-data builder's checks.
    QString sachFile(const QString &name) const;
    bool sachFieldAllowed(platform::xbase::FieldDef &field) const;
    bool mayWriteSachDaten(const QString &file) const;
    // The box for a refused name; answers false.
    bool refuseSachName(const QString &name) const;
    // The target for the add-on's records; false, after an error box, when
    // the table cannot be opened (then there is no target).
    bool openSachDaten(const QString &file);
    void closeSachDaten();
    bool writeSachDaten(const ZemtCommand &c);
    bool sachWriteFailed(const QString &what);

    QString service_;
    ZemtOwner owner_;
    std::unique_ptr<tolvadb::dbFestsetz> catalogue_;
    std::unique_ptr<tolvadb::dbLG> layerGroups_;
    std::unique_ptr<tolvadb::dbLGI> groupMembers_;
    std::unique_ptr<tolvadb::dbLinTyp> lineTypes_;
    std::unique_ptr<tolvadb::dbNutzZuOrd> landUse_;
    std::unique_ptr<tolvadb::dbCodeUpdate> codeMap_;
    std::unique_ptr<outside::vexaserv::MyServer> sachDaten_;
    FsPopup *popup_ = nullptr;
    bool popupVisible_ = false;
    QString sachDatei_;
    platform::xbase::FieldList sachFelder_;
    // The latest APPEND failed: the table stands on an earlier record, which
    // field assignments must not overwrite.
    bool sachRecordLost_ = false;
    QFile log_;
    QString logPath_;
    CoreDdeTopics dde_;
    CoreLife life_;
    bool destroyed_ = false;
};

}  // namespace vandrel
