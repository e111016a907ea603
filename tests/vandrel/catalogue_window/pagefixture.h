#pragma once
// A catalogue page under a small stand-in window: a catalogue table holding
// the fields the pages edit, the window's state and page list. The table's
// server records every field the page writes.

#include "tests/platform/gui/guitest.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/table.h"
#include "vandrel/catalogue/objverwpage.h"
#include "vexaclas/mydatawindow.h"
#include "vexaclas/wdlgauswahl.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <utility>

namespace pagetest {

using platform::Symbol;
using platform::Value;
using platform::gui::Window;

// A table server that records the fields written through it and the values
// as they were passed.
class RecordingServer : public outside::vexaserv::MyServer {
public:
    bool FieldPut(Symbol field, const Value &value) override
    {
        writes << field.name();
        values << value;
        return MyServer::FieldPut(field, value);
    }
    QStringList writes;
    QList<Value> values;
};

// Stands for another page of the window; counts the requests to recheck.
class CountingPage : public vandrel::ObjVerwPage {
public:
    explicit CountingPage(Window *owner) : ObjVerwPage(owner, 0) {}
    void Notify(int code, const Value &description = {}) override
    {
        requests += code == vandrel::kNotifyStateChanged;
        ObjVerwPage::Notify(code, description);
    }
    int requests = 0;
};

// The window side of the page protocol.
class Host : public vexaclas::MyDataWindow, public vandrel::ObjVerwHost {
public:
    explicit Host(platform::data::DataServer *server) : MyDataWindow(nullptr), server_(server) {}
    vandrel::ObjVerwState &STATE() override { return state; }
    platform::data::DataServer *SERVER() const override { return server_; }
    QList<vandrel::ObjVerwPage *> ATABS() const override { return pages; }
    const QStringList &SUPPORTPATH() const override { return supportPath; }
    const QStringList &LINETYPES() const override { return lineTypes; }

    vandrel::ObjVerwState state;
    QList<vandrel::ObjVerwPage *> pages;
    QStringList supportPath;
    QStringList lineTypes;

private:
    platform::data::DataServer *server_;
};

// The catalogue's fields that the topology and layer pages use.
inline platform::xbase::FieldList catalogueFields()
{
    platform::xbase::FieldList fields = {{"CODE_NR", 'C', 5, 0},    {"FLAECHE", 'N', 1, 0},   {"MODE", 'C', 6, 0},
                                         {"MITSYMB", 'C', 1, 0},    {"DARST_N_SW", 'C', 1, 0}, {"DARST_N_F", 'C', 1, 0},
                                         {"LTSCALE", 'C', 4, 0},    {"LTSCALE_S", 'C', 4, 0}, {"LTSCALE_F", 'C', 4, 0},
                                         {"LTSCALE_N", 'C', 4, 0}};
    for (const char *set : {"G", "S", "F", "N"}) {
        const QString x = QString::fromLatin1(set);
        fields.push_back({"L_" + x + "_NAM", 'C', 50, 0});
        fields.push_back({"L_" + x + "_FAR", 'C', 3, 0});
        fields.push_back({"L_" + x + "_LTP", 'C', 50, 0});
        fields.push_back({"L_" + x + "_LSTARK", 'N', 4, 0});
        fields.push_back({"L_" + x + "_PLOT", 'N', 1, 0});
    }
    return fields;
}

// Runs script on the modal dialog of class D that opens next.
template <class D>
void whenModal(std::function<void(D &)> script)
{
    QTimer::singleShot(0, [script] {
        auto *dialog = dynamic_cast<D *>(Window::of(QApplication::activeModalWidget()));
        ASSERT_TRUE(dialog) << "no modal dialog of the expected class";
        script(*dialog);
    });
}

// Answers the choice dialog that opens next: the entry choose, or
// "Abbrechen" for nullptr; title receives the dialog's caption.
inline void answerChoice(const char *choose, QString &title)
{
    whenModal<vexaclas::wdlgAuswahl>([choose, &title](vexaclas::wdlgAuswahl &dialog) {
        title = dialog.Caption();
        if (!choose) {
            dialog.PBAbbruch();
            return;
        }
        const auto items = dialog.ui.LSTAUSWAHL->findItems(QString::fromLatin1(choose), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        dialog.ui.LSTAUSWAHL->setCurrentItem(items[0]);
        dialog.PBOk();
    });
}

// The open halves of a page as "", "SW", "F" or "SWF"; each half is to be
// all enabled or all disabled.
inline QString openHalves(const QList<QWidget *> &sw, const QList<QWidget *> &f)
{
    const auto state = [](const QList<QWidget *> &half) {
        int on = 0;
        for (QWidget *w : half)
            on += w->isEnabled();
        return on == 0 ? 0 : on == half.size() ? 1 : -1;
    };
    EXPECT_NE(state(sw), -1);
    EXPECT_NE(state(f), -1);
    return QString::fromLatin1(state(sw) == 1 ? "SW" : "") + QString::fromLatin1(state(f) == 1 ? "F" : "");
}

// An entry by its kind and mode, and the halves a page is to open for it.
struct HalvesCase {
    const char *key;
    int flaeche;
    const char *mode;
    const char *open;  // as openHalves gives it
};

class PageTest : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
    }
    void TearDown() override
    {
        if (host)
            host->EndWindow();
        settle();
        platform::xbase::setProgramDirectory({});
    }
    // Opens a catalogue of these fields and the window over it, with an
    // empty page list of eleven places.
    void openCatalogue(const platform::xbase::FieldList &fields = catalogueFields())
    {
        ASSERT_TRUE(platform::xbase::Table::Create("ZEMT", fields, "DBFCDX"));
        ASSERT_TRUE(server.Init("ZEMT", true, false, "DBFCDX"));
        host = new Host(&server);
        for (int i = 0; i < 11; ++i)
            host->pages << nullptr;
    }
    template <class P>
    P *addPage(int number)
    {
        auto *page = new P(host);
        host->pages[number - 1] = page;
        return page;
    }
    // Appends an entry; returns its record number.
    long add(std::initializer_list<std::pair<const char *, Value>> values)
    {
        EXPECT_TRUE(server.Append());
        for (const auto &[field, value] : values)
            EXPECT_TRUE(server.FieldPut(Symbol(field), value)) << field;
        EXPECT_TRUE(server.Commit());
        server.writes.clear();
        server.values.clear();
        return server.RecNo();
    }
    // Makes the entry current as the catalogue window does: the state is
    // derived, then the linked page is told.
    void showEntry(long record, vandrel::ObjVerwPage &page)
    {
        ASSERT_TRUE(server.GoTo(record));
        host->state.derive(server);
        page.Notify(platform::data::kNotifyRecordChange);
    }
    // Checks the entry just shown, then again after each of the later
    // notices: what the page shows is not to depend on which came last.
    template <class Check>
    static void afterEachNotice(vandrel::ObjVerwPage &page, std::initializer_list<int> later, Check check)
    {
        {
            SCOPED_TRACE(int(platform::data::kNotifyRecordChange));
            check();
        }
        for (int code : later) {
            SCOPED_TRACE(code);
            page.Notify(code);
            check();
        }
    }
    // Showing an entry is not an edit: no field written, the record unchanged.
    void expectNothingWritten() const
    {
        EXPECT_TRUE(server.writes.isEmpty()) << server.writes.join(' ').toStdString();
        EXPECT_FALSE(server.table().Changed());
    }
    // A text field without its padding.
    QString field(const char *name) const { return platform::RTrim(server.FieldGet(Symbol(name)).toString()); }

    QTemporaryDir dir;
    platform::RecordingMessages messages;
    RecordingServer server;
    Host *host = nullptr;
};

}  // namespace pagetest
