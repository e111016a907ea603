/*
 * Runs a modeless new-project wizard over eight pages that share one entry field: the project
 * name, six folders, then a free description. PB_WEITER validates and stores the entry for the
 * current page, fills in the next page's value and advances page_. PB_BACK steps back and restores
 * the stored value. After each move, BUTTONSHOW and REFRESHINFOTEXT redraw the buttons and texts
 * from page_. The constructor opens the project register into server_; PB_FERTIG hands the
 * collected draft to addProject, and closeServer releases the register on finish, cancel or
 * destroy.
 */
#include "vandrel/projects/wdtaprojektneu.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/application.h"
#include "platform/gui/events.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/projects/pathnames.h"
#include "vandrel/projects/projectregister.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPainter>
#include <optional>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

// Both the name and each completed folder path are measured against this limit in acceptable; a
// longer entry is refused with a message, never shortened.
constexpr int kMaxLength = 256;  // the register's folder and name fields

// Title and guidance text of one page; kPages is indexed by page_ - 1. Page 8 has no info text
// because the description box takes the info label's place there.
struct Page {
    const char *title;
    const char *info;
};

const Page kPages[8] = {
    {"Projektname", "Bitte geben Sie im Eingabefeld den Namen für Ihr neues Plandora Vandrel Projekt ein!"},
    {"Verzeichnis für Zeichnungen",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem die Zeichnungen für dieses Projekt gespeichert "
     "werden sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Rasterdaten",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem Rasterdaten für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Sachdaten",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem Sachdaten für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Texte und Schriftverkehr",
     "Bitte geben Sie das Verzeichnis an, in dem Texte für dieses Projekt gespeichert werden.Sie können das "
     "Verzeichnis auch mit dem Button 'Suchen...' auswählen!\r\nPlandora Vandrel wird die Daten aus diesem "
     "Verzeichns im Projektmanager anzeigen. Sie können bequem Ihr Textvearbeitungsprogramm direkt aus Plandora "
     "Vandrel heraus starten und diese Daten bearbeiten!"},
    {"Verzeichnis für Tabellen",
     "Bitte geben Sie das Verzeichnis an, in dem Tabellen für dieses Projekt gespeichert werden.Sie können das "
     "Verzeichnis auch mit dem Button 'Suchen...' auswählen!\r\nPlandora Vandrel wird die Daten aus diesem "
     "Verzeichns im Projektmanager anzeigen. Sie können bequem Ihr Tabellenkalkulationsprogramm direkt aus "
     "Plandora Vandrel heraus starten und diese Daten bearbeiten!"},
    {"Verzeichnis für Multimedia-Daten",
     "Bitte geben Sie das Verzeichnis an, in dem Multimedia-Daten (z.B. Animationen, Videofilme) gespeichert "
     "werden.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auswählen!"},
    {"Projektinformationen", ""},
};

// Default part and successor of the proposal made when leaving pages 3 to 6.
struct Derivation {
    const char *defaultPart;
    const char *successor;
};
// Indexed by page_ - kRaster, so entry 0 serves page 3 and entry 3 serves page 6. Each successor
// starts with a slash because it is appended to the parent path.
const Derivation kDerivations[4] = {
    {"CAD", "/SACHDAT"}, {"SACHDAT", "/TEXTE"}, {"TEXTE", "/TABELLEN"}, {"TABELLEN", "/MULTIMEDIA"}};

// Folder slots by page: 2 drawings ... 7 multimedia.
enum Slot { kDrawings = 2, kRaster = 3, kAttributes = 4, kTexts = 5, kTables = 6, kMultimedia = 7 };

}  // namespace

WSDTA_NEUESPROJEKTBILD::WSDTA_NEUESPROJEKTBILD(QWidget *parent) : QWidget(parent) {}

// The picture is looked up and loaded again on every paint; when it is missing or fails to load,
// nothing is drawn. Otherwise it is stretched over the whole widget, whatever its aspect ratio.
void WSDTA_NEUESPROJEKTBILD::paintEvent(QPaintEvent *)
{
    const QString file = platform::resolveIn(programDirectory(), QStringLiteral("ProjNeu.BMP"));
    QPixmap picture;
    if (file.isEmpty() || !QFileInfo::exists(file) || !picture.load(file))
        return;
    QPainter(this).drawPixmap(rect(), picture);
}

WDTAPROJEKTNEU_VO::WDTAPROJEKTNEU_VO(Window *owner) : DialogWindow(owner, false)
{
    UseLayout(ui);
    setFixedSize(size());
    SetCaption(QStringLiteral("Plandora Vandrel - Projektassistent"));
}

QString deriveProjectFolder(const QString &folder, const QString &defaultPart, const QString &successor)
{
    // Example: "D:/Proj/CAD" with defaultPart "CAD" and successor "/SACHDAT": the last slash is at
    // 7 and the last part "CAD" matches, so the result is "D:/Proj" + "/SACHDAT".
    const qsizetype slash = folder.lastIndexOf(u'/');
    const QString last = slash < 0 ? folder : folder.mid(slash + 1);
    // The comparison is exact and case-sensitive, so a folder ending in "cad" is offered again
    // unchanged.
    if (last != defaultPart)
        return folder;
    // Without a parent the sibling stands beside it in the same place.
    return slash < 0 ? successor.mid(1) : folder.left(slash) + successor;
}

WDTAPROJEKTNEU::WDTAPROJEKTNEU(Window *owner) : WDTAPROJEKTNEU_VO(owner)
{
    picture_ = new WSDTA_NEUESPROJEKTBILD(ui.BILD);
    picture_->resize(ui.BILD->size());
    picture_->show();
    REFRESHINFOTEXT();
    BUTTONSHOW();
    // Next stays disabled until EditChange sees text other than blanks.
    ui.PB_WEITER->setEnabled(false);
    // A failed open leaves its reason in registerFault_, which the registration factory checks.
    // nameIsFree and PB_FERTIG both tolerate an empty server_.
    server_ = openProjectRegister(&registerFault_);
    ui.FT_PROJEKTNAME->setText(QStringLiteral("Namenlos"));
    // The description box is shown only on page 8.
    ui.MLE_INFO->hide();
}

WDTAPROJEKTNEU::~WDTAPROJEKTNEU() = default;

const platform::gui::Handlers &WDTAPROJEKTNEU::handlers() const
{
    // Static, so the table is built on the first call and shared by every wizard; it extends the
    // base class's table with the five buttons.
    static const platform::gui::Handlers table(WDTAPROJEKTNEU_VO::handlers(),
                                               {
                                                   VANDREL_HANDLER(WDTAPROJEKTNEU, PB_WEITER),
                                                   VANDREL_HANDLER(WDTAPROJEKTNEU, PB_BACK),
                                                   VANDREL_HANDLER(WDTAPROJEKTNEU, PB_SUCHEN),
                                                   VANDREL_HANDLER(WDTAPROJEKTNEU, PB_FERTIG),
                                                   VANDREL_HANDLER(WDTAPROJEKTNEU, PB_ABBRUCH),
                                               });
    return table;
}

MainWindow *WDTAPROJEKTNEU::mainWindow() const
{
    return mainWindowOf(Owner());
}

void WDTAPROJEKTNEU::REFRESHINFOTEXT()
{
    ui.GB_PROJEKTNEU->setTitle(QString::fromUtf8(kPages[page_ - 1].title));
    ui.FT_INFO->setText(QString::fromUtf8(kPages[page_ - 1].info));
}

void WDTAPROJEKTNEU::BUTTONSHOW()
{
    // On page 8 Finish replaces Next, and Browse shows only on the folder pages 2 to 7.
    const bool last = page_ == 8;
    ui.PB_WEITER->setVisible(!last);
    ui.PB_FERTIG->setVisible(last);
    ui.PB_BACK->setEnabled(page_ > 1);
    ui.PB_SUCHEN->setVisible(page_ > 1 && !last);
    if (!last)
        ui.PB_WEITER->setEnabled(!SLE_NEU().trimmed().isEmpty());
}

void WDTAPROJEKTNEU::EditChange(const platform::gui::ControlEvent &e)
{
    // Blanks alone are no name and no folder.
    if (e.name == Symbol("SLE_NEU"))
        ui.PB_WEITER->setEnabled(!SLE_NEU().trimmed().isEmpty());
    WDTAPROJEKTNEU_VO::EditChange(e);
}

// Checks the text in the form it will be stored in. A name loses only trailing blanks; a folder is
// trimmed and completed to a full path first, so the limit applies to the full path. A blank
// result returns false without a message.
bool WDTAPROJEKTNEU::acceptable(const QString &text, bool isName)
{
    const QString caption = QStringLiteral("Neues Projekt");
    const QString what = isName ? QStringLiteral("Der Projektname") : QStringLiteral("Der Verzeichnisname");
    const QString stored = isName ? platform::RTrim(text) : MAKEFULLPATHNAME(text.trimmed());
    if (stored.trimmed().isEmpty())
        return false;
    if (stored.size() > kMaxLength) {
        platform::warningBox(caption,
                             what + QStringLiteral(" ist zu lang: das Projektregister speichert höchstens ") +
                                 QString::number(kMaxLength) + QStringLiteral(" Zeichen!"),
                             this);
        return false;
    }
    // Each character outside code page 1252 is listed once, in order of first occurrence.
    QString foreign;
    for (QChar c : stored)
        if (!platform::isCp1252(c) && !foreign.contains(c))
            foreign += c;
    if (!foreign.isEmpty()) {
        platform::warningBox(caption,
                             what + QStringLiteral(" enthält Zeichen, die das Projektregister nicht speichern "
                                                   "kann: ") +
                                 foreign,
                             this);
        return false;
    }
    return true;
}

// Without a register nothing is checked and every name counts as free; a non-empty result of
// projectNameTaken is shown as the message.
bool WDTAPROJEKTNEU::nameIsFree(const QString &name)
{
    const QString taken = server_ ? projectNameTaken(*server_, name) : QString();
    if (!taken.isEmpty())
        platform::warningBox(QStringLiteral("Neues Projekt"), taken, this);
    return taken.isEmpty();
}

// A value stored on an earlier visit wins over a new proposal, so moving back and forth keeps what
// the user typed.
void WDTAPROJEKTNEU::PB_WEITER()
{
    const QString entry = SLE_NEU();
    // Page 1 is checked as a name and pages 2 to 7 as folders; a refused entry leaves page_ where
    // it is.
    if (page_ >= 8 || !acceptable(entry, page_ == 1))
        return;
    switch (page_) {
    case 1:
        if (!nameIsFree(entry))
            return;
        name_ = entry;
        proposal_ = entry;
        ui.FT_PROJEKTNAME->setText(name_);
        // Example: with name "Halle" and no stored drawings folder, the proposal is the home path
        // + "/Halle/CAD".
        setSLE_NEU(!folders_[kDrawings].isEmpty() ? folders_[kDrawings]
                                                  : QDir::homePath() + u'/' + proposal_ + QLatin1String("/CAD"));
        break;
    case kDrawings:
        folders_[kDrawings] = entry;
        setSLE_NEU(!folders_[kRaster].isEmpty() ? folders_[kRaster] : folders_[kDrawings]);
        break;
    case kRaster:
    case kAttributes:
    case kTexts:
    case kTables: {
        // Pages 3 to 6 derive the next page's proposal from the entry just accepted. On page 3,
        // ".../Halle/CAD" proposes ".../Halle/SACHDAT" for page 4; an entry ending in any other
        // folder name is proposed again unchanged.
        folders_[page_] = entry;
        const Derivation &d = kDerivations[page_ - kRaster];
        const QString &next = folders_[page_ + 1];
        setSLE_NEU(!next.isEmpty() ? next
                                   : deriveProjectFolder(entry, QString::fromLatin1(d.defaultPart),
                                                         QString::fromLatin1(d.successor)));
        break;
    }
    case kMultimedia:
        folders_[kMultimedia] = entry;
        ui.FT_INFO->hide();
        ui.SLE_NEU->hide();
        ui.PB_SUCHEN->hide();
        ui.MLE_INFO->show();
        setMLE_INFO(description_);
        ui.MLE_INFO->setFocus();
        break;
    }
    // Reached only once the page's entry has been accepted.
    ++page_;
    BUTTONSHOW();
    REFRESHINFOTEXT();
}

// Going back never validates. Leaving page 8 saves the description first, so it returns when the
// user moves forward again.
void WDTAPROJEKTNEU::PB_BACK()
{
    if (page_ <= 1)
        return;
    if (page_ == 8) {
        description_ = MLE_INFO();
        ui.MLE_INFO->hide();
        ui.FT_INFO->show();
        ui.SLE_NEU->show();
        ui.PB_SUCHEN->show();
    }
    --page_;
    // Slots equal page numbers, and a page can only be left backwards after it was left forwards,
    // so folders_[page_] holds the value accepted there.
    setSLE_NEU(page_ == 1 ? name_ : folders_[page_]);
    BUTTONSHOW();
    REFRESHINFOTEXT();
}

void WDTAPROJEKTNEU::PB_SUCHEN()
{
    const QString chosen = GETPFAD(QStringLiteral("Bitte Verzeichnis wählen"));
    if (!chosen.isEmpty())
        setSLE_NEU(chosen);
}

// Folders are completed the same way acceptable measured them. Their order follows ProjectDraft's
// members, not page order: texts come right after drawings.
ProjectDraft WDTAPROJEKTNEU::draft() const
{
    const auto completed = [this](int slot) { return MAKEFULLPATHNAME(folders_[slot].trimmed()); };
    return {name_,
            description_,
            completed(kDrawings),
            completed(kTexts),
            completed(kRaster),
            completed(kAttributes),
            completed(kTables),
            completed(kMultimedia)};
}

void WDTAPROJEKTNEU::PB_FERTIG()
{
    if (page_ != 8 || !server_)
        return;
    description_ = MLE_INFO();
    // While another workstation holds the register the window keeps painting
    // under the wait pointer, and what the user does meanwhile is dropped.
    QPointer<WDTAPROJEKTNEU> self(this);
    // The wait is created on the first callback only, so a register that is free at once never
    // blocks input. The callback returns false once this window is gone or destroyed.
    std::optional<platform::gui::InputBlockedWait> wait;
    const AddedProject added = addProject(server_, draft(), [&] {
        if (!wait)
            wait.emplace();
        wait->serve();
        return self && !isDestroyed();
    });
    wait.reset();
    // After destruction during the wait, no member of this object may be touched.
    if (!self || isDestroyed())
        return;
    // Told once the register is free again: a box waits for the user.
    if (!added.record) {
        platform::warningBox(QStringLiteral("Neues Projekt"), added.fault, this);
        return;
    }
    // The register is released before the main window opens the new project.
    closeServer();
    MainWindow *main = mainWindow();
    if (main) {
        main->setPROJEKTCHANGED(true);
        main->DATEIPROJEKTBEARBEITEN(platform::RTrim(name_));
    }
    EndDialog(0);
}

void WDTAPROJEKTNEU::PB_ABBRUCH()
{
    closeServer();
    EndDialog(0);
}

bool WDTAPROJEKTNEU::Dispatch(QEvent *event)
{
    // Escape and the close box cancel as "&Abbrechen" does.
    if (event->type() == platform::gui::CommandEvent::eventType() &&
        static_cast<platform::gui::CommandEvent *>(event)->id() == platform::gui::kCancelCommand) {
        PB_ABBRUCH();
        return true;
    }
    return WDTAPROJEKTNEU_VO::Dispatch(event);
}

void WDTAPROJEKTNEU::closeServer()
{
    // The register closes with its last holder: an add that waits for its
    // lock keeps it open until it has let go.
    server_.reset();
}

void WDTAPROJEKTNEU::Destroy()
{
    closeServer();
    WDTAPROJEKTNEU_VO::Destroy();
}

void registerNewProjectWizard()
{
    // A wizard without its register could take eight pages of input and
    // then store nothing: it says why when it would open, and does not.
    platform::gui::WindowClasses::Register(
        Symbol("WDTAPROJEKTNEU"), [](platform::gui::Window *owner) -> platform::gui::Window * {
            // The wizard is built in full because its constructor opens the register and sets
            // registerFault.
            auto wizard = std::make_unique<WDTAPROJEKTNEU>(owner);
            if (wizard->registerFault().isEmpty())
                return wizard.release();
            platform::warningBox(QStringLiteral("Neues Projekt"),
                                 QStringLiteral("Das Projektverzeichnis PROJEKTE.DBF kann nicht geöffnet werden; "
                                                "es kann kein neues Projekt angelegt werden.\r\n") +
                                     wizard->registerFault(),
                                 owner ? owner->widget() : nullptr);
            // Null opens no window; the unique_ptr deletes the wizard that was built.
            return nullptr;
        });
}

}  // namespace vandrel
