// The start's application DDE server "ZEMT", kept by the main window and
// served on the bus, with vandrel-dde acting as the CAD-side add-on.
#include "tests/vandrel/cadlink_zemtdde/addon.h"
#include "tests/vandrel/catalogue_toolwindow/toolwindowfixture.h"

#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/zemtddestart.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace vandrel;
using zemtaddon::addOn;
using zemtaddon::Outcome;

namespace {

class ZemtStart : public ToolWindowTest {};

}  // namespace

TEST_F(ZemtStart, TheMainWindowKeepsTheServerServedOnTheBus)
{
    bustest::app();
    auto *shell = new MYSHELLWINDOW;
    shell->setAKTIVESPROJEKT("Neubau Süd");
    ZEMT_DDESERVER *started = startZemtDdeServer(shell);
    ASSERT_TRUE(started);
    EXPECT_EQ(shell->ODDESERVER(), started);
    EXPECT_EQ(started->OWNER(), shell);
    EXPECT_EQ(started->topics().size(), 8u);
    EXPECT_TRUE(dynamic_cast<WEXPLFSTOP *>(started->OFSPOPUP()));

    const Outcome o = addOn({"SYSTEM", "request", "AKTIVES-PROJEKT"});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.lines, QStringList({shell->AKTIVESPROJEKT()}));

    // Copying puts the text with its line breaks on the clipboard.
    EXPECT_EQ(addOn({"SYSTEM", "execute", "COPY|erste|zweite"}).exitCode, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "erste\r\nzweite");
    delete shell;
    settle();
    EXPECT_EQ(addOn({"SYSTEM", "request", "ZOD-PFAD"}).exitCode, 2);  // the service ended with the window
    EXPECT_EQ(startZemtDdeServer(nullptr), nullptr);
}
