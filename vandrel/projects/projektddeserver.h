#pragma once
// The DDE service of one open project: topic SYSTEM answers the project's
// folders, topic FLAECHEN creates, opens, fills, walks and closes a balance
// table of a drawing and answers the fields of its current row, topic LINK
// takes one command that does nothing. PROJEKTDDESERVER is the
// transport-neutral core; serveOnBus puts the DDE service (CoreDdeService) in
// front of it. Its balance table is its own, apart from the project window's
// automation slot.

#include "outside/vexaserv/servers.h"
#include "platform/bus/dde.h"
#include "vandrel/base/ddeservice.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvadb {
class FLSERVER;
}

namespace vandrel {

using tolvadb::FLSERVER;

class PROJEKTDDESERVER {
public:
    static inline const QString kAllTopics = QStringLiteral("SYSTEM FLAECHEN LINK");
    // A folder field of the project's register record (Z_PFAD ... M_PFAD)
    // as stored, without trailing blanks.
    using Folders = std::function<QString(const char *field)>;

    // The service name of a project: umlauts and ß spelled out, blanks as "_".
    static QString serviceNameFor(const QString &project);

    // Registers the topics; serveOnBus starts the service.
    PROJEKTDDESERVER(const QString &project, Folders folders);
    ~PROJEKTDDESERVER();
    PROJEKTDDESERVER(const PROJEKTDDESERVER &) = delete;
    PROJEKTDDESERVER &operator=(const PROJEKTDDESERVER &) = delete;

    // False, with a log line, when the bus name is taken (by the ZEMT
    // service, another open project of the same service name, or another
    // process); the project then has no DDE service.
    bool serveOnBus(QDBusConnection connection = QDBusConnection::sessionBus());
    bool isServed() const { return dde_.isServed(); }
    void INITTOPICS(const QString &topicList = kAllTopics);
    // Ends the service and closes the table.
    void DESTROY();

    // The callbacks. An execute answers false when it refused its input
    // (a name that cannot be a file name, a value its field cannot take) or
    // found the table damaged (after a box naming file and field). A request
    // answers nullopt, refused, on a table that cannot be read as a balance.
    bool EXECUTEREQUEST(const QString &topic, const QString &command);
    std::optional<QString> DATAREQUEST(const QString &topic, const QString &item);
    bool DATAUPDATE(const QString &, const QString &, const QString &) { return true; }

    const QString &serviceName() const { return service_; }
    const std::vector<platform::bus::DdeTopic> &topics() const { return dde_.topics(); }
    FLSERVER *table() const { return table_.get(); }

private:
    QString folder() const;
    bool executeFlaechen(const QString &verb, const QStringList &fields);
    bool refuse(const QString &why);
    // A modal box ran an event loop in which the project window, and this
    // server with it, may have gone: false then, and nothing may be touched.
    static bool afterBox(const std::shared_ptr<const bool> &alive);
    // Why the table could not be opened (nothing is held then), or nullopt.
    std::optional<QString> openTable(const QString &path);
    // Shows the box naming the damage and answers false.
    bool damaged(const QString &fault);
    // False after the box when the remembered table is damaged.
    bool reopen();
    std::optional<QString> requestFlaechen(const QString &item) const;

    QString service_;
    Folders folders_;
    std::unique_ptr<FLSERVER> table_;
    // The file name of the table last created or opened, reopened from the
    // project's folder.
    QString tableName_;
    CoreDdeTopics dde_;
    CoreLife life_;
};

// A table linking the objects of drawings (Z_NAME, OBJ_ID, LINKFILE,
// LINK_OBJ): opened with its index files LINK1 and LINK2 built afresh,
// LINK1 controlling. Nothing creates its table.
class LINKSERVER : public outside::vexaserv::MyServer {
public:
    explicit LINKSERVER(const QString &file);
    platform::Symbol className() const override { return platform::Symbol("LINKSERVER"); }
};

}  // namespace vandrel
