// The other user of the balance schema tables, in a process of its own:
//   balance_editor_helper HOME new NAME COUNT  creates COUNT schemas NAME1..NAMEn
//                                              with the editor
//   balance_editor_helper HOME lock BILNR [N]  locks the first (N) definition row(s) of the
//                                              schema, says "ready", holds until stdin ends
//   balance_editor_helper HOME lockschema BILNR  locks the schema's row, likewise
//   balance_editor_helper HOME open            opens the definition table, says
//                                              "ready", holds it until stdin ends

#include "platform/gui/application.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbflbil.h"
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/base/programcontext.h"
#include "vexaclas/wdlgeingabe.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void holdUntilStdinEnds()
{
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 1;
    platform::gui::ensureApplication();
    const QString home = QString::fromLocal8Bit(argv[1]);
    vandrel::setProgramDirectory(home);
    platform::xbase::setProgramDirectory(home);
    platform::xbase::setDeletedHiddenDefault(true);
    const std::string what = argv[2];
    if (what == "new" && argc == 5) {
        // The prompt for the sum is cancelled: only the numbers count here.
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [] {
            if (auto *d = dynamic_cast<vexaclas::wdlgEingabe *>(QApplication::activeModalWidget()))
                d->ui.PBABBRUCH->click();
        });
        cancel.start(5);
        auto *editor = new vandrel::WDTAFLBILDEF(nullptr);
        const int count = std::atoi(argv[4]);
        for (int i = 1; i <= count; ++i) {
            editor->setCMBSCHEMA(QString::fromLocal8Bit(argv[3]) + QString::number(i));
            editor->PBNEU();
        }
        editor->EndWindow();
        return 0;
    }
    if (what == "lock" && (argc == 4 || argc == 5)) {
        tolvadb::dbFlBilDef def;
        if (!def.Init() || !def.SetOrder(QStringLiteral("CODE")))
            return 2;
        if (!def.Seek(platform::Value(QString::fromLocal8Bit(argv[3]).rightJustified(3, u' '))))
            return 3;
        for (int n = argc == 5 ? std::atoi(argv[4]) : 1; n > 0; --n, def.Skip(1))
            if (def.EoF() || !def.RLock(def.RecNo()))
                return 3;
        holdUntilStdinEnds();
        def.Unlock();
        return 0;
    }
    if (what == "lockschema" && argc == 4) {
        tolvadb::dbFlBil bil;
        if (!bil.Init())
            return 2;
        const int number = std::atoi(argv[3]);
        for (bil.GoTop(); !bil.EoF() && int(bil.FieldGet(platform::Symbol("BIL_NR")).toNumber()) != number;)
            bil.Skip(1);
        if (bil.EoF() || !bil.RLock(bil.RecNo()))
            return 3;
        holdUntilStdinEnds();
        bil.Unlock();
        return 0;
    }
    if (what == "open") {
        tolvadb::dbFlBilDef def;
        if (!def.Init())
            return 2;
        holdUntilStdinEnds();
        return 0;
    }
    return 1;
}
