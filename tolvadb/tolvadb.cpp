#include "tolvadb.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/table.h"

#include <QSet>

namespace tolvadb {

const char *libraryName()
{
    return "Tolvadb";
}

QString programFile(const QString &name)
{
    return platform::resolveIn(platform::xbase::programDirectory(), name);
}

}  // namespace tolvadb

namespace tolvadb {

bool createOrders(outside::vexaserv::dbGeneralDBServer &server, const QString &bag,
                  const std::vector<OrderDef> &orders)
{
    bool first = false;
    for (size_t i = 0; i < orders.size(); ++i) {
        const bool ok = server.CreateOrder(orders[i].tag, bag, orders[i].key);
        if (i == 0)
            first = ok;
    }
    return first;
}

bool createOrdersApart(const QString &table, const QString &driver, const QString &bag,
                       const std::vector<OrderDef> &orders)
{
    outside::vexaserv::MyServer temporary;
    if (!temporary.Init(table, {}, false, driver))
        return false;
    const bool ok = createOrders(temporary, bag, orders);
    temporary.Close();
    return ok;
}

void warnOnceAbout(const QString &path, const QString &caption, const QString &text)
{
    static QSet<QString> warned;
    if (warned.contains(path))
        return;
    warned.insert(path);
    platform::warningBox(caption, text);
}

}  // namespace tolvadb
