/*
 * Reads the program version from VERSION.DAT, takes the splash colours from PLANDORA.INI, and
 * builds the start-up splash window and the about window. The splash constructor reads the
 * colours, applies its layout, makes the window frameless with its own palette, freezes its size,
 * centres it, puts an animation over the bitmap placeholder and fills in the logo, title and
 * version. Show records when it appeared, and Destroy waits from that moment for kMinimumShowTime
 * before it stops the animation. The about window shows the version and the add-on file's date.
 */
#include "vandrel/shell/splash.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"
#include "platform/gui/controls.h"
#include "vandrel/base/programfolders.h"
#include "vandrel/base/programglobals.h"
#include "ui_wdtainfo_vo.h"
#include "ui_wdtawelcome_vo.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace vandrel {

using platform::gui::Handlers;
using platform::gui::Window;

QString readVersionFile(const QString &sysFolder)
{
    QFile f(platform::findExisting(sysFolder + QLatin1String("VERSION.DAT")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps each byte to one character, and trimming drops a trailing line break.
    return QString::fromLatin1(f.read(50)).trimmed();
}

QString GETVER()
{
    return readVersionFile(derivedFolder(programDirectory(), QStringLiteral("SYS")));
}

QString GETVERSION()
{
    return readVersionFile(programGlobals().sysFolder);
}

SplashColours splashColours()
{
    const outside::vexastd::IniFileSpec ini(QStringLiteral("PLANDORA.INI"));
    auto read = [&](const char *key) { return ini.GetInt(QStringLiteral("Start"), QString::fromLatin1(key)); };
    SplashColours c;
    const int r = read("Red"), g = read("Green"), b = read("Blue");
    // Each component keeps only its low 8 bits, so a stored 300 gives 44 (300 & 255). Only an
    // all-zero triple selects the default, so 0, 0, 1 gives an almost black colour.
    c.background = (r == 0 && g == 0 && b == 0) ? QColor(0, 0, 255) : QColor(r & 255, g & 255, b & 255);
    const int fr = read("FontRed"), fg = read("FontGreen"), fb = read("FontBlue");
    c.text = (fr == 0 && fg == 0 && fb == 0) ? QColor(253, 224, 62) : QColor(fr & 255, fg & 255, fb & 255);
    return c;
}

WDTAWELCOME::WDTAWELCOME(Window *owner, const QString &title, const QString &version)
    : DataWindow(owner, platform::gui::Placement::TopLevel), ui_(std::make_unique<Ui::WDTAWELCOME_VO>())
{
    const SplashColours colours = splashColours();
    UseLayout(*ui_);
    QWidget *w = widget();
    w->setWindowFlag(Qt::FramelessWindowHint, true);
    w->setWindowFlag(Qt::SplashScreen, true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colours.background);
    palette.setColor(QPalette::WindowText, colours.text);
    palette.setColor(QPalette::Text, colours.text);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    // The size is frozen at the layout's size before centring. For example, a 400x300 window on a
    // 1920x1040 area at the origin has centres (959, 519) and (199, 149), so it moves to (760,
    // 370).
    w->setFixedSize(w->size());
    // With no primary screen the window stays wherever it was placed.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());

    // The animation takes the placeholder's parent and geometry, and the placeholder is hidden.
    // The animation is shown whether or not the file opened, but it plays only when it did.
    animation_ = new platform::gui::Animation(ui_->WSDTAWELCOMEBITMAP->parentWidget());
    animation_->setGeometry(ui_->WSDTAWELCOMEBITMAP->geometry());
    ui_->WSDTAWELCOMEBITMAP->hide();
    if (animation_->Open(programDirectory() + QLatin1String("Vexa.AVI")))
        animation_->Play();
    animation_->show();

    // The logo is replaced only when the file exists; otherwise the layout's pixmap stays.
    const QString logo = platform::findExisting(programDirectory() + QLatin1String("vdr.bmp"));
    if (platform::fileExists(logo))
        ui_->WSDTALOGO->setPixmap(QPixmap(logo));

    // title() and version() return these stored values, not the label texts.
    title_ = title.isEmpty() ? QStringLiteral("Norvane-Software") : title;
    version_ = version.isEmpty() ? QStringLiteral("Version ?") : version;
    ui_->TITEL->setText(title_);
    ui_->VERSION->setText(QStringLiteral("Version ") + version_);
}

WDTAWELCOME::~WDTAWELCOME() = default;

void WDTAWELCOME::setTXTACTION(const QString &text)
{
    // repaint() paints at once, so the new text appears even when no events are processed before
    // the next long start-up step.
    ui_->TXTACTION->setText(text);
    ui_->TXTACTION->repaint();
}

QString WDTAWELCOME::TXTACTION() const
{
    return ui_->TXTACTION->text();
}

QWidget *WDTAWELCOME::WELCOMEBITMAP() const
{
    return ui_->WSDTAWELCOMEBITMAP;
}

void WDTAWELCOME::Show(platform::gui::ShowState state)
{
    DataWindow::Show(state);
    // The timestamp is taken after the base Show; Destroy measures the minimum time from here.
    shownAt_ = platform::appClock().now();
}

void WDTAWELCOME::Destroy()
{
    // shownAt_ starts at -1, so a splash that was never shown skips the wait. One shown at 2 s and
    // destroyed at 4 s blocks in 20 ms steps until 7 s.
    if (shownAt_.count() >= 0) {
        // No events are processed meanwhile: the splash stays as it is.
        while (platform::appClock().now() - shownAt_ < kMinimumShowTime)
            platform::appClock().sleepFor(std::chrono::milliseconds(20));
    }
    if (animation_) {
        animation_->Stop();
        // Deletion waits for the event loop; clearing the pointer keeps a second Destroy from
        // touching the animation again.
        animation_->deleteLater();
        animation_ = nullptr;
    }
    DataWindow::Destroy();
}

WDTAINFO::WDTAINFO(Window *owner) : DialogWindow(owner, true), ui_(std::make_unique<Ui::WDTAINFO_VO>())
{
    UseLayout(*ui_);
    SetCaption(QStringLiteral("Über Plandora Vandrel"));
    LOGGING(QStringLiteral("Show wdtaInfo"));
    const QString addOn = platform::findExisting(programGlobals().prgFolder + QLatin1String("VANDREL.ARX"));
    QString date;
    if (platform::fileExists(addOn))
        date = QFileInfo(addOn).lastModified().date().toString(QStringLiteral("dd.MM.yyyy"));
    LOGGING(QStringLiteral("Show wdtaInfo - x"));
    ui_->FIXEDTEXT102->setText(QStringLiteral("Version: ") + GETVERSION());
    ui_->FIXEDTEXT110->setText(QStringLiteral("DB: 15.18.05 CAD: ") + date);
    LOGGING(QStringLiteral("Show wdtaInfo - y"));
    // No member keeps this animation; it hangs on the placeholder's parent widget, as the splash's
    // does.
    auto *animation = new platform::gui::Animation(ui_->SUBLOGO->parentWidget());
    animation->setGeometry(ui_->SUBLOGO->geometry());
    if (animation->Open(programDirectory() + QLatin1String("Vexa.AVI")))
        animation->Play();
    animation->show();
    ui_->SUBLOGO->hide();
}

WDTAINFO::~WDTAINFO() = default;

const Handlers &WDTAINFO::handlers() const
{
    // The table is built once, from the base table plus PBOK, and then shared by every instance.
    static const Handlers table(DialogWindow::handlers(), {VANDREL_HANDLER(WDTAINFO, PBOK)});
    return table;
}

}  // namespace vandrel
