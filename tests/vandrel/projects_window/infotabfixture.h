#pragma once
// The information tab of a project window over the register fixture, in the
// program's main window or the stand-in.

#include "tests/vandrel/projects_window/projectpages.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/filenames.h"
#include "vandrel/base/services.h"
#include "vandrel/projects/tab_info.h"
#include "vandrel/projects/wdtapm.h"

#include <QFile>

namespace infotabtest {

// The information tab of Alpha's window in a main window (Base: a
// ProjectWindowTestOn), with the folder chooser answered by chosen.
template <class Base>
class InfoTabTestOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        vandrel::services().folderChooser = [this](QWidget *, const QString &title) {
            titles << title;
            return chosen;
        };
        w = this->open("Alpha");
        ASSERT_TRUE(w);
        info = w->infoPage();
        ASSERT_TRUE(info);
    }
    void TearDown() override
    {
        vandrel::services().folderChooser = {};
        Base::TearDown();
    }
    bool changeEnabled() const { return info->ui.PB_CHANGE->isEnabled(); }
    bool infoEnabled() const { return info->ui.PB_CHANGEINFO->isEnabled(); }
    // A field of the first record as stored on disk.
    QString stored(const char *field, long record = 1) const
    {
        outside::vexaserv::MyServer s;
        if (!s.Init("PROJEKTE", true, true) || !s.GoTo(record))
            return QStringLiteral("<unreadable>");
        return s.FieldGet(platform::Symbol(field)).toString().trimmed();
    }
    QByteArray registerBytes() const
    {
        QFile f(platform::resolveIn(this->home, "PROJEKTE.DBF"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    vandrel::WDTAPM *w = nullptr;
    vandrel::TAB_INFO *info = nullptr;
    QString chosen;
    QStringList titles;
};

}  // namespace infotabtest
