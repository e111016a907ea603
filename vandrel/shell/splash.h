#pragma once
// The splash window shown while the program starts, the about window, and the
// program version kept in VERSION.DAT of the SYS folder.

#include "platform/core/clock.h"
#include "platform/gui/datawindow.h"
#include "platform/gui/dialogwindow.h"

#include <QColor>
#include <QString>

namespace platform::gui {
class Animation;
}
namespace Ui {
class WDTAWELCOME_VO;
class WDTAINFO_VO;
}  // namespace Ui

namespace vandrel {

// The version text: the first 50 bytes of VERSION.DAT, trimmed; empty when
// the file is missing. GETVER derives the SYS folder from the program
// directory (usable before the globals exist), GETVERSION takes the globals'.
QString GETVER();
QString GETVERSION();
QString readVersionFile(const QString &sysFolder);

// Splash colours from section "Start" of PLANDORA.INI: a group whose three
// values are all 0 takes its default (blue background, yellow text).
struct SplashColours {
    QColor background;
    QColor text;
};
SplashColours splashColours();

class WDTAWELCOME : public platform::gui::DataWindow {
public:
    static constexpr auto kMinimumShowTime = std::chrono::seconds(5);

    WDTAWELCOME(platform::gui::Window *owner, const QString &title = {}, const QString &version = {});
    ~WDTAWELCOME() override;

    void setTXTACTION(const QString &text);
    QString TXTACTION() const;
    QWidget *WELCOMEBITMAP() const;
    QString title() const { return title_; }
    QString version() const { return version_; }
    // Shows the window and records the time of showing.
    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    // Waits until the minimum display time has passed since the splash was
    // shown (a busy wait on the program's monotonic clock), then destroys it.
    void Destroy() override;

private:
    std::unique_ptr<Ui::WDTAWELCOME_VO> ui_;
    platform::gui::Animation *animation_ = nullptr;
    QString title_, version_;
    platform::Clock::Duration shownAt_{-1};
};

class WDTAINFO : public platform::gui::DialogWindow {
public:
    explicit WDTAINFO(platform::gui::Window *owner);
    ~WDTAINFO() override;
    const platform::gui::Handlers &handlers() const override;
    void PBOK() { EndDialog(1); }

protected:
    // Esc and the close box end the window as its one button does.
    void reject() override { PBOK(); }

private:
    std::unique_ptr<Ui::WDTAINFO_VO> ui_;
};

}  // namespace vandrel
