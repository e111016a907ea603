// Another workstation's catalogue update, in a process of its own:
//   catalogue_update_helper HOME check  the start's update (CHKUPDATEOBJEKTDBS)
//   catalogue_update_helper HOME merge  the merge alone (UPDATEOBJEKTDBS)
// It says "waiting" on stdout when it begins to wait for a file another
// workstation holds, and "box: CAPTION|TEXT" for every box (line breaks as
// "\n"). Exit code 0 when the merge was complete (check: always).

#include "platform/core/messages.h"
#include "platform/xbase/table.h"
#include "tolvadb/heldtable.h"
#include "vandrel/catalogue/catalogueupdate.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>

namespace {

class SaidWait final : public tolvadb::HeldTableWait {
public:
    SaidWait()
    {
        std::printf("waiting\n");
        std::fflush(stdout);
    }
    void serve() override {}
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    platform::xbase::setProgramDirectory(QString::fromLocal8Bit(argv[1]));
    platform::xbase::setDeletedHiddenDefault(true);
    tolvadb::setHeldTableWait([](const QString &) { return std::make_unique<SaidWait>(); });
    platform::RecordingMessages messages;
    const std::string what = argv[2];
    int rc = 2;
    if (what == "check") {
        vandrel::CHKUPDATEOBJEKTDBS();
        rc = 0;
    } else if (what == "merge") {
        rc = vandrel::UPDATEOBJEKTDBS() ? 0 : 1;
    }
    for (const auto &e : messages.entries())
        std::printf("box: %s|%s\n", qPrintable(e.caption), qPrintable(QString(e.text).replace("\r\n", "\\n")));
    std::fflush(stdout);
    return rc;
}
