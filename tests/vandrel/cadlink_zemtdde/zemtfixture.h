/*
 * Builds a fresh default installation for each test under a temporary directory and points the
 * program directory, the OINI global and CDBKPATH at it. TearDown ends the server before it clears
 * the globals, the program directory and the services. start() creates the ZEMT server with an
 * owner whose callbacks record into laws and infos, and request and execute call the server's
 * methods directly, without the bus. addRows and addLineProfile seed extra catalogue and profile
 * rows. OnTheBus layers onto any such base: it runs the base SetUp, then starts the server and
 * serves it on the session bus.
 */
#pragma once
// A program home made by the default installation, the program globals the
// server reads (program directory, OINI) and an application DDE server on it,
// without a tool window unless a test puts one into the services.

#include "tests/platform/bus/bustest.h"
#include "tests/platform/gui/guitest.h"

#include "outside/vexastd/inifilespec.h"
#include "outside/vexaserv/servers.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/cadlink/zemtddeserver.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/core/globals.h"
#include "vandrel/base/services.h"

#include <QTemporaryDir>
#include <memory>

class ZemtTest : public GuiTest {
protected:
    void SetUp() override
    {
        // Every path below lives in home, so an invalid temporary directory stops the test at
        // once.
        ASSERT_TRUE(home.isValid());
        zod = home.path() + "/ZOD";
        QString error;
        ASSERT_TRUE(vandrel::createDefaultHome(zod, &error)) << error.toStdString();
        vandrel::setProgramDirectory(zod);
        platform::xbase::setDeletedHiddenDefault(true);
        ini = std::make_shared<outside::vexastd::IniFileSpec>(zod + "/Plandora.INI");
        // The server reads the INI through this global, which holds the same object as ini, so a
        // test's ini->WriteString is seen by the server without reopening the file.
        vexaclas::SetGlobal(platform::Symbol("OINI"), platform::Value(ini));
        // The path ends in a slash, unlike zod.
        vexaclas::SetGlobal(platform::Symbol("CDBKPATH"), zod + "/");
    }
    void TearDown() override
    {
        // The server is ended first, and settle runs what its ending posted, before the services
        // and globals it was built on are cleared.
        server.reset();
        settle();
        vandrel::services().toolWindowCommands = {};
        vexaclas::AxitGlobal();
        vandrel::setProgramDirectory({});
        vandrel::services() = {};
    }

    vandrel::ZemtOwner makeOwner()
    {
        vandrel::ZemtOwner owner;
        // activeProject always answers Neubaugebiet Süd, showGesetze records each law and reports
        // success, and showInfo only counts calls.
        owner.activeProject = [] { return QStringLiteral("Neubaugebiet Süd"); };
        owner.showGesetze = [this](const QString &law) {
            laws.append(law);
            return true;
        };
        owner.showInfo = [this] { ++infos; };
        return owner;
    }
    vandrel::ZEMT_DDESERVER &start()
    {
        // Replaces any earlier server; INIT with the name ZEMT and the owner runs before
        // INITTOPICS.
        server = std::make_unique<vandrel::ZEMT_DDESERVER>();
        server->INIT("ZEMT", makeOwner());
        server->INITTOPICS();
        return *server;
    }
    // Direct calls for tests that do not go over the bus.
    QString request(const QString &topic, const QString &item) { return server->DATAREQUEST(topic, item); }
    void execute(const QString &topic, const QString &command) { server->EXECUTEREQUEST(topic, command); }
    QString file(const QString &name) const { return platform::resolveIn(zod, name); }

    // Appends rows of texts by field name to a table of the program directory.
    static void addRows(const QString &table, const std::vector<std::vector<std::pair<const char *, platform::Value>>> &rows,
                        const QString &driver = {})
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init(table, true, false, driver)) << table.toStdString();
        for (const auto &row : rows) {
            // Each row is appended before its fields are put; fields a row does not name keep the
            // table's empty values.
            ASSERT_TRUE(s.Append());
            for (const auto &[field, value] : row)
                s.FieldPut(platform::Symbol(field), value);
        }
        s.Close();
    }
    // A second profile "Linien" whose catalogue has line-type reference fields.
    void addLineProfile()
    {
        // The line-profile catalogue is created with the DBFCDX driver, with a numeric S_LTYP and
        // a character T_LTYP reference field.
        ASSERT_TRUE(platform::xbase::Table::Create(
            zod + "/ZEMT0001.DBF",
            {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 100, 0}, {"FLAECHE", 'N', 1, 0}, {"S_LTYP", 'N', 4, 0},
             {"T_LTYP", 'C', 6, 0}},
            "DBFCDX"));
        // 03000 leaves the line fields empty, 03040 refers to S_LTYP 2 and T_LTYP 12345, and 03050
        // to S_LTYP 0 and T_LTYP " 3" with its leading space.
        addRows("ZEMT0001", {{{"CODE_NR", "03000"}, {"TYPUS", "Bauweise"}},
                             {{"CODE_NR", "03040"}, {"TYPUS", "Baulinie"}, {"FLAECHE", 2}, {"S_LTYP", 2}, {"T_LTYP", "12345"}},
                             {{"CODE_NR", "03050"}, {"TYPUS", "Baugrenze"}, {"FLAECHE", 2}, {"S_LTYP", 0}, {"T_LTYP", " 3"}}},
                "DBFCDX");
        tolvadb::dbObjProf profiles;
        ASSERT_TRUE(profiles.Init());
        ASSERT_TRUE(profiles.Append());
        // The profile row ties the name Linien to the table ZEMT0001.
        profiles.FieldPut(platform::Symbol("NAME"), QStringLiteral("Linien"));
        profiles.FieldPut(platform::Symbol("DATEI"), QStringLiteral("ZEMT0001"));
        profiles.Close();
    }

    bustest::TemporaryRegistry registry;
    QTemporaryDir home;
    QString zod;
    std::shared_ptr<outside::vexastd::IniFileSpec> ini;
    platform::RecordingMessages messages;
    QStringList laws;
    int infos = 0;
    // Declared last, so it is destroyed before the other members even if TearDown did not reset
    // it.
    std::unique_ptr<vandrel::ZEMT_DDESERVER> server;
};

// The server of start() served on the session bus.
template <class Base>
class OnTheBus : public Base {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the home and globals exist before the server starts; this->
        // is needed because members of a dependent base are not found otherwise.
        Base::SetUp();
        bustest::app();
        this->start();
        ASSERT_TRUE(this->server->serveOnBus());
    }
};
