#pragma once
// The catalogue window's record commands as the user gives them: the input
// and choice dialogs answered by a script once they are open, and the
// catalogue read back from disk through a handle of its own.

#include "objverwfixture.h"

#include "vexaclas/wdlgauswahl.h"
#include "vexaclas/wdlgeingabe.h"

#include <QPushButton>
#include <QTimer>
#include <functional>

namespace objverwtest {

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
    int unanswered = 0;
};

}  // namespace objverwtest
