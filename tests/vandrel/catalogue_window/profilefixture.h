#pragma once
// The object profile manager opened from the main menu over a program home
// made by the default installation (profile "Standard" on ZEMTSTD), with the
// name dialog and the file dialogs answered as a user would.

#include "objverwfixture.h"

#include "platform/gui/filedialogs.h"
#include "platform/gui/statusbar.h"
#include "vandrel/base/openedwindow.h"
#include "vandrel/catalogue/wdlgneuesprofil.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/catalogue/wdtaobjektprofil.h"
#include "vexaclas/core/registry.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

namespace profiletest {

using objverwtest::ObjVerwTest;
using platform::Symbol;
using platform::Value;
using vandrel::WDTAOBJEKTPROFIL;

class ProfileTest : public ObjVerwTest {
protected:
    void SetUp() override
    {
        ObjVerwTest::SetUp();
        vandrel::registerProfileWindow();
    }
    void TearDown() override
    {
        files.reset();
        if (profiles)
            profiles->EndWindow();
        platform::gui::WindowClasses::Unregister(Symbol("WDTAOBJEKTPROFIL"));
        ObjVerwTest::TearDown();
    }
    // Appends profile rows {name, file, info} in this order.
    static void addProfiles(const std::vector<std::array<const char *, 3>> &rows)
    {
        tolvadb::dbObjProf table;
        ASSERT_TRUE(table.Init());
        for (const auto &[name, file, info] : rows) {
            ASSERT_TRUE(table.Append());
            table.FieldPut(Symbol("NAME"), QString::fromUtf8(name));
            table.FieldPut(Symbol("DATEI"), QString::fromUtf8(file));
            table.FieldPut(Symbol("INFO"), QString::fromUtf8(info));
        }
        table.Close();
    }
    // The registry holds the current profile unless the CAD host is version
    // 15 (as the default INI says).
    void storeInRegistry(const QString &name)
    {
        ini->WriteString("System", "ACADVersion", "16");
        vexaclas::RegistryWrite(mainwindowtest::kCU, QString::fromLatin1(vandrel::kRegistryRoot),
                                QStringLiteral("CurrentProfile"), Value(name));
    }
    // Another user's server on the row of a catalogue file, locked.
    static void lockRow(tolvadb::dbObjProf &other, const QString &file)
    {
        ASSERT_TRUE(other.Init());
        ASSERT_TRUE(other.Locate([&file](const platform::xbase::Table &t) {
            return platform::RTrim(t.FieldGet(QStringLiteral("DATEI")).toString()) == file;
        }));
        ASSERT_TRUE(other.RLock());
    }
    // Opens the window as the menu item does.
    WDTAOBJEKTPROFIL *openProfiles()
    {
        shell()->DispatchCommand(Symbol("WDTAOBJEKTPROFIL"));
        profiles = nullptr;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *candidate = dynamic_cast<WDTAOBJEKTPROFIL *>(w); candidate && !candidate->isDestroyed())
                profiles = candidate;
        return profiles;
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 1; i <= profiles->ui.LSTPROFILE->ItemCount(); ++i)
            out << profiles->ui.LSTPROFILE->item(i - 1)->text() + "=" +
                       profiles->ui.LSTPROFILE->GetItemValue(i).toString();
        return out;
    }
    QString selectedFile() const { return profiles->ui.LSTPROFILE->CurrentValue().toString(); }
    QString serverFile() const
    {
        return platform::RTrim(profiles->profiles().FieldGet(Symbol("DATEI")).toString());
    }
    // Chooses the entry of a catalogue file as the user does.
    void chooseFile(const QString &file)
    {
        for (int i = 1; i <= profiles->ui.LSTPROFILE->ItemCount(); ++i)
            if (profiles->ui.LSTPROFILE->GetItemValue(i).toString() == file)
                profiles->ui.LSTPROFILE->setCurrentRow(i - 1);
    }

    // Answers the next name dialog as the user does: the caption it showed,
    // whether its name could be edited and what it offered go to seen.
    struct Dialog {
        QString caption, offeredName, offeredInfo;
        bool nameEditable = true;
    };
    void answerDialog(const QString &name, const QString &info, bool ok, Dialog *seen = nullptr)
    {
        QTimer::singleShot(0, [=] {
            auto *dialog = dynamic_cast<vandrel::WDLGNEUESPROFIL *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (seen)
                *seen = {dialog->Caption(), dialog->PROFILNAME(), dialog->PROFILINFO(), dialog->ui.SLENAME->isEnabled()};
            dialog->ui.SLENAME->setText(name);
            dialog->ui.MLEINFO->setPlainText(info);
            (ok ? dialog->ui.PBOK : dialog->ui.PBABBRUCH)->click();
        });
    }
    // The file dialogs answer the scripted paths in turn ("" when the script
    // is used up); chooserCalls() notes each as "kind|caption|suggested".
    void scriptFiles(const QStringList &paths)
    {
        files.reset();
        files.emplace();
        for (const QString &path : paths)
            files->answer(path);
    }
    // A run shows either dialog only, so opens and saves need no common order.
    QStringList chooserCalls() const
    {
        QStringList out;
        if (!files)
            return out;
        for (const auto &r : files->requests())
            out << "Open|" + r.caption + "|";
        for (const auto &r : files->saveRequests())
            out << "Save|" + r.caption + "|" + r.suggested;
        return out;
    }
    QString statusText() { return shell()->GetStatusBar()->Message(); }
    // Every row of the profile table, deleted ones included: "NAME=DATEI=INFO".
    QStringList rows() const
    {
        platform::xbase::Table t;
        if (!t.Open(home + "OBJPROF.DBF", true, true))
            return {"cannot open"};
        t.setDeletedHidden(false);
        QStringList out;
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            out << platform::RTrim(t.FieldGet(QStringLiteral("NAME")).toString()) + "=" +
                       platform::RTrim(t.FieldGet(QStringLiteral("DATEI")).toString()) + "=" +
                       t.FieldGet(QStringLiteral("INFO")).toString();
        return out;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }
    QString catalogue(const QString &file) const { return platform::resolveIn(home, file + ".DBF"); }
    // Profile rows with a copy of the standard catalogue each.
    void addProfilesWithFiles(const std::vector<std::array<const char *, 3>> &rows)
    {
        for (const auto &row : rows)
            ASSERT_TRUE(platform::copyFile(catalogue("ZEMTSTD"), home + row[1] + ".DBF").ok());
        addProfiles(rows);
    }

    QPointer<WDTAOBJEKTPROFIL> profiles;
    std::optional<platform::gui::RecordingFileDialogs> files;
};

}  // namespace profiletest
