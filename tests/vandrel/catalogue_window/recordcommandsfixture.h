#pragma once
// The catalogue window's record commands as the user gives them: the input
// and choice dialogs answered by a script once they are open, and the
// catalogue read back from disk through a handle of its own.

#include "objverwfixture.h"

#include "vexaclas/wdlgauswahl.h"
#include "vexaclas/wdlgeingabe.h"

#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace objverwtest {

#ifdef VANDREL_DDE_TOOL
// One conversation of the CAD-side add-on with "ZEMT" (vandrel-dde, whose
// path the bus test targets define), while this process serves the bus: the
// answers, one per line.
inline QStringList addOn(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(VANDREL_DDE_TOOL), QStringList{"--timeout", "20", "ZEMT"} + arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "vandrel-dde did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith('\n'))
        out.chop(1);
    return out.split('\n');
}
#endif

class RecordCommandsTest : public ObjVerwTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(unanswered, 0) << "a scripted dialog never opened";
        ObjVerwTest::TearDown();
    }

    // Runs script on the modal dialog of class D that opens next.
    template <class D>
    void whenDialog(std::function<void(D &)> script)
    {
        ++unanswered;
        QTimer::singleShot(0, [this, script] {
            if (auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget())) {
                --unanswered;
                script(*dialog);
            }
        });
    }
    // "Neu..." with the key typed into the input dialog and OK.
    void typeKey(const QString &typed)
    {
        whenDialog<vexaclas::wdlgEingabe>([typed](vexaclas::wdlgEingabe &d) {
            EXPECT_EQ(d.ui.TXTINFO->text(), QStringLiteral("Bitte neue Schlüsselnummer eingeben"));
            d.ui.SLEEINGABE->setText(typed);
            d.ui.PBOK->click();
        });
    }
    void cancelSearch()
    {
        whenDialog<vexaclas::wdlgAuswahl>([](vexaclas::wdlgAuswahl &d) {
            EXPECT_EQ(d.Titel(), QStringLiteral("Suche Plandora Vandrel Objekt"));
            d.ui.PBABBRUCH->click();
        });
    }

    // A field of the stored entry with that key (trimmed and compared as
    // the tree does); "<missing>" when no entry has the key.
    static Value stored(const QString &key, const char *field)
    {
        outside::vexaserv::MyServer s;
        if (!s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX")))
            return QStringLiteral("<not opened>");
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            if (platform::upperCp1252(platform::AllTrim(s.FieldGet(Symbol("CODE_NR")).toString())) ==
                platform::upperCp1252(key))
                return s.FieldGet(Symbol(field));
        return QStringLiteral("<missing>");
    }
    static QString storedText(const QString &key, const char *field = "TYPUS")
    {
        const Value v = stored(key, field);
        return v.isString() ? platform::RTrim(v.toString()) : v.toString();
    }
    // The untrimmed stored keys that equal key without blanks and case.
    static int storedCount(const QString &key)
    {
        outside::vexaserv::MyServer s;
        s.Init(tolvadb::GetCurrentProfile(), true, true, QStringLiteral("DBFCDX"));
        int n = 0;
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            n += platform::upperCp1252(platform::AllTrim(s.FieldGet(Symbol("CODE_NR")).toString())) ==
                 platform::upperCp1252(key);
        return n;
    }
    QString selectedItem() const
    {
        auto *item = window->TVFESTSETZ()->GetSelectedItem();
        return item ? item->NameSym().name() : QString();
    }
    // Lets the once-a-second check see the changes.
    void tick(platform::FakeClock &clock)
    {
        clock.advance(std::chrono::seconds(1));
        platform::gui::runDueWindowTimers();
    }

    int unanswered = 0;
};

}  // namespace objverwtest
