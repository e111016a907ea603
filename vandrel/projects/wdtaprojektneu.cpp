#include "vandrel/projects/wdtaprojektneu.h"

#include "outside/vexanet/computername.h"
#include "outside/vexaserv/servers.h"
#include "outside/vexastd/inifilespec.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/application.h"
#include "platform/gui/events.h"
#include "tolvadb/tolvadb.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/projects/pathnames.h"
#include "vandrel/projects/projectregister.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPainter>
#include <QTime>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>

namespace vandrel {

using platform::Symbol;
using platform::Value;

namespace {

constexpr int kMaxLength = 256;  // the register's folder and name fields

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
const Derivation kDerivations[4] = {
    {"CAD", "/SACHDAT"}, {"SACHDAT", "/TEXTE"}, {"TEXTE", "/TABELLEN"}, {"TABELLEN", "/MULTIMEDIA"}};

// Folder slots by page: 2 drawings ... 7 multimedia.
enum Slot { kDrawings = 2, kRaster = 3, kAttributes = 4, kTexts = 5, kTables = 6, kMultimedia = 7 };

QString reasonOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EEXIST:
    case ENOTDIR:
        return QStringLiteral("eine Datei gleichen Namens ist im Weg");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOSPC:
        return QStringLiteral("der Datenträger ist voll");
    case ENAMETOOLONG:
        return QStringLiteral("der Name ist zu lang");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace

WSDTA_NEUESPROJEKTBILD::WSDTA_NEUESPROJEKTBILD(QWidget *parent) : QWidget(parent) {}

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
    const qsizetype slash = folder.lastIndexOf(u'/');
    const QString last = slash < 0 ? folder : folder.mid(slash + 1);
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
    ui.PB_WEITER->setEnabled(false);
    server_ = std::make_unique<outside::vexaserv::MyServer>();
    // The new project's record reaches the register whole, in one append
    // with its fields: a wizard cut short leaves no blank record.
    server_->table().setDeferredAppend(true);
    if (!server_->Init(QStringLiteral("PROJEKTE")) || !server_->SetIndex(QStringLiteral("PROJEKTE")) ||
        !server_->SetIndex(QStringLiteral("PROJ_NR"))) {
        registerFault_ = server_->lastError();
        if (registerFault_.isEmpty())
            registerFault_ = QStringLiteral("Die Datei PROJEKTE.DBF kann nicht geöffnet werden.");
        server_.reset();
    } else {
        server_->SetDeleted(true);
    }
    ui.FT_PROJEKTNAME->setText(QStringLiteral("Namenlos"));
    ui.MLE_INFO->hide();
}

WDTAPROJEKTNEU::~WDTAPROJEKTNEU() = default;

const platform::gui::Handlers &WDTAPROJEKTNEU::handlers() const
{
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

QString WDTAPROJEKTNEU::nameTaken(const QString &name)
{
    // The whole name counts: Nordstadt beside Nord is another project.
    if (!server_ || findProjectRecord(*server_, platform::upperCp1252(platform::RTrim(name))) == 0)
        return {};
    return QStringLiteral("Das Projekt >") + platform::RTrim(name) +
           QStringLiteral("< existiert bereits! Wählen Sie im Menü 'Projekt öffnen' oder geben Sie einen anderen "
                          "Projektnamen ein!");
}

bool WDTAPROJEKTNEU::nameIsFree(const QString &name)
{
    const QString taken = nameTaken(name);
    if (!taken.isEmpty())
        platform::warningBox(QStringLiteral("Neues Projekt"), taken, this);
    return taken.isEmpty();
}

void WDTAPROJEKTNEU::PB_WEITER()
{
    const QString entry = SLE_NEU();
    if (page_ >= 8 || !acceptable(entry, page_ == 1))
        return;
    switch (page_) {
    case 1:
        if (!nameIsFree(entry))
            return;
        name_ = entry;
        proposal_ = entry;
        ui.FT_PROJEKTNAME->setText(name_);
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
    ++page_;
    BUTTONSHOW();
    REFRESHINFOTEXT();
}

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

QStringList WDTAPROJEKTNEU::completedFolders() const
{
    QStringList out;
    for (int slot : {kDrawings, kTexts, kRaster, kAttributes, kTables, kMultimedia})
        out << MAKEFULLPATHNAME(folders_[slot].trimmed());
    return out;
}

bool WDTAPROJEKTNEU::MAKEPROJEKTPATHS()
{
    for (const QString &folder : completedFolders()) {
        // Part by part, so that the message names the folder that failed.
        QString path;
        for (const QString &part : folder.split(u'/', Qt::SkipEmptyParts)) {
            path += u'/' + part;
            if (QFileInfo(path).isDir())
                continue;
            if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && !QFileInfo(path).isDir()) {
                const int error = errno;
                platform::warningBox(QStringLiteral("Neues Projekt"),
                                     QStringLiteral("Das Verzeichnis ") + path +
                                         QStringLiteral(" kann nicht angelegt werden: ") + reasonOf(error) +
                                         QStringLiteral("!\r\nDas Projekt wurde nicht angelegt."),
                                     this);
                return false;
            }
        }
    }
    return true;
}

QString WDTAPROJEKTNEU::WRITEPROJEKTINI(long number)
{
    const QStringList f = completedFolders();  // drawings, texts, raster, attribute data, tables, multimedia
    outside::vexastd::IniFileSpec ini(f[0] + QLatin1String("PROJEKT.INI"));
    const bool written = ini.WriteString(QStringLiteral("ALLGEMEIN"), QStringLiteral("Name"), name_) &&
                         ini.WriteInt(QStringLiteral("ALLGEMEIN"), QStringLiteral("Nummer"), int(number)) &&
                         ini.WriteString(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Zeichnungen"), f[0]) &&
                         ini.WriteString(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Sachdaten"), f[3]) &&
                         ini.WriteString(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Texte"), f[1]) &&
                         ini.WriteString(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Raster"), f[2]) &&
                         ini.WriteString(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Tabellen"), f[4]) &&
                         ini.WriteString(QStringLiteral("VERZEICHNISSE"), QStringLiteral("Multimedia"), f[5]);
    if (written)
        return {};
    return QStringLiteral("Die Datei ") + ini.FullPath() + QStringLiteral(" kann nicht geschrieben werden: ") +
           ini.ErrorText() + QStringLiteral("\r\nDas Projekt wurde nicht angelegt.");
}

void WDTAPROJEKTNEU::PB_FERTIG()
{
    if (page_ != 8 || !server_)
        return;
    description_ = MLE_INFO();
    // Another wizard or workstation may have taken the name meanwhile.
    if (!nameIsFree(name_) || !MAKEPROJEKTPATHS())
        return;
    // From the last look at the register to the append nobody else adds to
    // it: of two wizards finishing one name, the second sees the first.
    // While another workstation holds it the window keeps painting under
    // the wait pointer, and what the user does meanwhile is dropped.
    bool locked = server_->FLock();
    if (!locked) {
        QPointer<WDTAPROJEKTNEU> self(this);
        platform::gui::InputBlockedWait wait;
        locked = server_->FLockWithin(std::chrono::seconds(10), [&wait] { wait.serve(); });
        if (!self)
            return;
        if (isDestroyed() || !server_) {
            if (locked && server_)
                server_->Unlock();
            return;
        }
    }
    if (!locked) {
        platform::warningBox(QStringLiteral("Neues Projekt"),
                             QStringLiteral("Das Projektregister wird gerade an einem anderen Arbeitsplatz "
                                            "geändert.\r\nDas Projekt wurde nicht angelegt. Bitte versuchen Sie es "
                                            "gleich noch einmal!"),
                             this);
        return;
    }
    // Told once the register is free again: a box waits for the user.
    const QString refusal = registerProject();
    server_->Unlock();
    if (!refusal.isEmpty()) {
        platform::warningBox(QStringLiteral("Neues Projekt"), refusal, this);
        return;
    }
    closeServer();
    MainWindow *main = mainWindow();
    if (main) {
        main->setPROJEKTCHANGED(true);
        main->DATEIPROJEKTBEARBEITEN(platform::RTrim(name_));
    }
    EndDialog(0);
}

QString WDTAPROJEKTNEU::registerProject()
{
    if (const QString taken = nameTaken(name_); !taken.isEmpty())
        return taken;
    if (const QString owner = iniOwner(); !owner.isEmpty())
        return QStringLiteral("Im Verzeichnis ") + completedFolders().first() +
               QStringLiteral(" liegt die PROJEKT.INI des Projekts >") + owner +
               QStringLiteral("<.\r\nBitte wählen Sie für die Zeichnungen ein anderes Verzeichnis!\r\nDas Projekt "
                              "wurde nicht angelegt.");
    const long number = tolvadb::newCounterNumber(QStringLiteral("P_NR"));
    if (number == 0)
        return QStringLiteral("Es konnte keine Projektnummer vergeben werden!\r\nDas Projekt wurde nicht angelegt.");
    if (const QString failed = WRITEPROJEKTINI(number); !failed.isEmpty())
        return failed;
    const QString registerFull =
        QStringLiteral("Das Projektregister kann nicht erweitert werden!\r\nDas Projekt wurde nicht angelegt.");
    const QStringList f = completedFolders();
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    const QDate today = QDate::currentDate();
    if (!server_->Append())
        return registerFull;
    server_->FieldPut(Symbol("NAME"), name_);
    server_->FieldPut(Symbol("P_NR"), Value(qint64(number)));
    server_->FieldPut(Symbol("Z_PFAD"), f[0]);
    server_->FieldPut(Symbol("T_PFAD"), f[1]);
    server_->FieldPut(Symbol("R_PFAD"), f[2]);
    server_->FieldPut(Symbol("S_PFAD"), f[3]);
    server_->FieldPut(Symbol("K_PFAD"), f[4]);
    server_->FieldPut(Symbol("M_PFAD"), f[5]);
    server_->FieldPut(Symbol("ERZEUGER"), outside::vexanet::ComputerName());
    server_->FieldPut(Symbol("INFO"), description_);
    server_->FieldPut(Symbol("FIRSTTIME"), time);
    server_->FieldPut(Symbol("FIRSTWRITE"), today);
    server_->FieldPut(Symbol("LASTTIME"), time);
    server_->FieldPut(Symbol("LASTWRITE"), today);
    if (!server_->SaveRecord()) {
        server_->Refresh();  // the record that could not be appended is dropped
        return registerFull;
    }
    server_->Commit();
    return {};
}

// A PROJEKT.INI in the drawings folder that names a registered project is
// that project's: it is not written over.
QString WDTAPROJEKTNEU::iniOwner()
{
    const outside::vexastd::IniFileSpec ini(completedFolders().first() + QLatin1String("PROJEKT.INI"));
    if (!QFileInfo::exists(ini.FullPath()))
        return {};
    const int number = ini.GetInt(QStringLiteral("ALLGEMEIN"), QStringLiteral("Nummer"));
    const auto owner = [number](const platform::xbase::Table &t) {
        return t.FieldGet(QStringLiteral("P_NR")).toInteger() == number;
    };
    if (number <= 0 || !server_->Locate(owner))
        return {};
    return platform::RTrim(server_->FieldGet(Symbol("NAME")).toString());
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
    if (server_) {
        server_->Close();
        server_.reset();
    }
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
            auto wizard = std::make_unique<WDTAPROJEKTNEU>(owner);
            if (wizard->registerFault().isEmpty())
                return wizard.release();
            platform::warningBox(QStringLiteral("Neues Projekt"),
                                 QStringLiteral("Das Projektverzeichnis PROJEKTE.DBF kann nicht geöffnet werden; "
                                                "es kann kein neues Projekt angelegt werden.\r\n") +
                                     wizard->registerFault(),
                                 owner ? owner->widget() : nullptr);
            return nullptr;
        });
}

}  // namespace vandrel
