// Prints the schema page of a balance window in a process of its own:
//   balance_print_helper HOME AREA_TABLE_PATH SCHEMA PDF_PATH
// Once its work table is written it says "printing" and waits for a line on
// stdin before the report is rendered into PDF_PATH, so that a test can hold
// two prints open at once.

#include "platform/gui/application.h"
#include "platform/report/rpreport.h"
#include "platform/xbase/table.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbilschema.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/balances/register.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 5)
        return 1;
    platform::gui::ensureApplication();
    const QString home = QString::fromLocal8Bit(argv[1]);
    vandrel::setProgramDirectory(home);
    platform::xbase::setProgramDirectory(home);
    const QString pdf = QString::fromLocal8Bit(argv[4]);
    platform::report::setPreviewService([&pdf](const platform::report::PreviewRequest &r) {
        std::printf("printing\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return platform::report::renderPdf(r, pdf);
    });
    vandrel::registerBalances(vandrel::services());
    vandrel::WDTAFLBIL *window = vandrel::openBalanceWindow(nullptr, QString::fromLocal8Bit(argv[2]));
    if (!window)
        return 2;
    const qsizetype tree = window->pageNames().indexOf(platform::Symbol("TREE"));
    auto *page = tree < 0 ? nullptr : dynamic_cast<vandrel::WDTAFLBILSCHEMA *>(window->pages()[tree]);
    if (!page)
        return 2;
    const int at = page->ui.CMBSCHEMA->findText(QString::fromLocal8Bit(argv[3]));
    if (at < 0)
        return 3;
    page->ui.CMBSCHEMA->setCurrentIndex(at);
    emit page->ui.CMBSCHEMA->activated(at);
    const bool printed = page->PBDRUCKEN();
    window->EndWindow();
    return printed ? 0 : 4;
}
