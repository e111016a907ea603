// Exports the balances of one drawing as the balance window's spreadsheet
// button does and prints the path of the workbook handed to the desktop.
//   balance_export_helper AREA_TABLE_PATH

#include "platform/gui/application.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/base/services.h"

#include <QApplication>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 1;
    platform::gui::ensureApplication();
    QString opened;
    vandrel::DesktopServices desktop;
    desktop.open = [&opened](const QUrl &url, const QString &) {
        opened = url.toLocalFile();
        return true;
    };
    vandrel::services().desktop = desktop;
    vandrel::WDTAFLBIL *window = vandrel::openBalanceWindow(nullptr, QString::fromLocal8Bit(argv[1]));
    if (!window)
        return 3;
    window->PBEXCEL();
    window->EndWindow();
    std::printf("%s\n", opened.toLocal8Bit().constData());
    return opened.isEmpty() ? 2 : 0;
}
