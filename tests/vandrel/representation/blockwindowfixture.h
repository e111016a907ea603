#pragma once
// The catalogue window with the representation pages, on a test home, with
// the stand-in CAD host in this process: its support path two folders of
// block drawings (a block in both, the second written with a trailing "/")
// and a line-type file.

#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/catalogue_window/hostinprocess.h"
#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"
#include "tests/vandrel/representation/blockfixture.h"

#include "tests/vandrel/representation/reprpages.h"

#include <QTemporaryDir>

namespace blocktest {

using platform::Symbol;

class BlockWindowTest : public objverwtest::RecordCommandsTest {
protected:
    void SetUp() override
    {
        RecordCommandsTest::SetUp();
        a = support.path() + QStringLiteral("/Bloecke");
        b = support.path() + QStringLiteral("/mehr");
        writeDrawing(a + QStringLiteral("/Eiche.dwg"), Qt::darkGreen);
        writeDrawing(a + QStringLiteral("/PZ_VERWALTUNG.DWG"), Qt::darkBlue);
        writeDrawing(a + QStringLiteral("/Baum.DWG"), Qt::red);
        writeDrawing(b + QStringLiteral("/baum.dwg"), Qt::blue);
        writeDrawing(b + QStringLiteral("/Hecke.dwg"), Qt::darkYellow);
        QFile lin(a + QStringLiteral("/planzeichen.lin"));
        ASSERT_TRUE(lin.open(QIODevice::WriteOnly));
        lin.write(";; Linientypen\r\n*ZAUN,Zaun ---x---\r\nA,1,-.5\r\n*GESTRICHELT,__ __ __\r\nA,.5,-.25\r\n");
        lin.close();
        cadHost = std::make_unique<objverwtest::HostInProcess>("15");
        cadHost->state.setSupportPath(a + u';' + b + u'/');
        reprtest::registerRepresentationPages(registered);
    }
    void TearDown() override
    {
        RecordCommandsTest::TearDown();
        cadHost.reset();
    }
    // A field of the window's current record without its padding.
    QString current(const char *name) const
    {
        return platform::RTrim(window->catalogue()->FieldGet(Symbol(name)).toString());
    }

    QTemporaryDir support;
    QString a, b;
    std::unique_ptr<objverwtest::HostInProcess> cadHost;
};

}  // namespace blocktest
