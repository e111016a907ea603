#pragma once
// The new-project wizard over the register fixture, in the program's main
// window or the stand-in.

#include "tests/vandrel/projects_window/projectpages.h"

#include "outside/vexaserv/servers.h"
#include "outside/vexastd/inifilespec.h"
#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/projects/wdtaprojektneu.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

namespace wizardtest {

using platform::Symbol;
using vandrel::WDTAPROJEKTNEU;

// The wizard in a main window (Base: a ProjectWindowTestOn) beside the
// projects NORD and Bebauungsplan Süd.
template <class Base>
class WizardTestOn : public Base {
protected:
    WizardTestOn() { this->projects = {{"NORD", "/plan/nord/", ""}, {"Bebauungsplan Süd", "/plan/sued/", ""}}; }
    void TearDown() override
    {
        if (wizard_)
            wizard_->EndWindow();
        Base::settle();
        Base::TearDown();
    }
    // Opens a wizard as the main menu's command does.
    virtual void openWizard() = 0;
    WDTAPROJEKTNEU *wizard()
    {
        if (!wizard_) {
            openWizard();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *found = dynamic_cast<WDTAPROJEKTNEU *>(w); found && !found->isDestroyed())
                    wizard_ = found;
        }
        return wizard_;
    }
    // Types text into the entry as the user does.
    void type(const QString &text, WDTAPROJEKTNEU *into = nullptr)
    {
        (into ? into : wizard())->ui.SLE_NEU->setText(text);
    }
    QString state()
    {
        auto &ui = wizard()->ui;
        auto flag = [](QWidget *w, const char *name) {
            return w->isHidden() ? QString() : QString::fromLatin1(name) + (w->isEnabled() ? "" : "-") + " ";
        };
        return QString::number(wizard()->page()) + " " + ui.GB_PROJEKTNEU->title() + " | " +
               flag(ui.PB_WEITER, "W") + flag(ui.PB_BACK, "Z") + flag(ui.PB_SUCHEN, "S") + flag(ui.PB_FERTIG, "F") +
               flag(ui.SLE_NEU, "E") + flag(ui.MLE_INFO, "M") + "| " + (ui.SLE_NEU->isHidden() ? "" : ui.SLE_NEU->text());
    }
    // NAME of every record.
    QStringList names()
    {
        outside::vexaserv::MyServer s;
        EXPECT_TRUE(s.Init("PROJEKTE"));
        QStringList out;
        for (s.GoTop(); !s.EoF(); s.Skip(1))
            out << platform::RTrim(s.FieldGet(Symbol("NAME")).toString());
        return out;
    }
    // Walks from page 1 to page 8 accepting every proposal, the drawings
    // folder being drawings.
    void walk(const QString &name, const QString &drawings, WDTAPROJEKTNEU *w = nullptr)
    {
        if (!w)
            w = wizard();
        type(name, w);
        w->PB_WEITER();
        ASSERT_EQ(w->page(), 2);
        type(drawings, w);
        for (int page = 2; page <= 7; ++page)
            w->PB_WEITER();
        ASSERT_EQ(w->page(), 8);
    }
    // Another wizard, opened as the menu command opens one.
    WDTAPROJEKTNEU *anotherWizard()
    {
        wizard();
        openWizard();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = dynamic_cast<WDTAPROJEKTNEU *>(w); found && found != wizard_ && !found->isDestroyed())
                return found;
        return nullptr;
    }
    // The name and number in the PROJEKT.INI of a drawings folder.
    static QString iniOf(const QString &drawings)
    {
        const outside::vexastd::IniFileSpec ini(drawings + "/PROJEKT.INI");
        return ini.GetString("ALLGEMEIN", "Name") + " " + ini.GetString("ALLGEMEIN", "Nummer");
    }
    // The number of the registered project of that name; 0 when none.
    static long numberOf(const QString &name)
    {
        outside::vexaserv::MyServer s;
        if (!s.Init("PROJEKTE") || !s.SetIndex("PROJEKTE"))
            return 0;
        return vandrel::findProjectRecord(s, platform::upperCp1252(name)) ? long(s.FieldGet(Symbol("P_NR")).toInteger())
                                                                          : 0;
    }

    QPointer<WDTAPROJEKTNEU> wizard_;
};

}  // namespace wizardtest
