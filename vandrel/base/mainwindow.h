#pragma once
// The main window as the windows of the subsystems see it: the program-wide
// state of the open projects that the project windows, the project explorer
// and the project dialogs keep up to date. The shell's MYSHELLWINDOW is the
// one implementation; a window class opened from its menu gets it as owner,
// and mainWindowOf finds it from any window it owns.

#include "platform/core/value.h"

#include <QString>

class QProgressBar;

namespace platform::gui {
class Window;
}

namespace vandrel {

class ApplicationDdeServer;

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // The main window as a window (the owner of the windows it opens).
    virtual platform::gui::Window *asWindow() = 0;

    // The window that lists the projects (the explorer or the open-project
    // dialog) by its windowHandle; 0 when none.
    virtual long NPROJEKTLADEN() const = 0;
    virtual void setNPROJEKTLADEN(long handle) = 0;
    // Set when the project register changed; the explorer reloads then.
    virtual bool PROJEKTCHANGED() const = 0;
    virtual void setPROJEKTCHANGED(bool changed) = 0;
    // Assigning maps umlauts and blanks (see MYSHELLWINDOW).
    virtual QString AKTIVESPROJEKT() const = 0;
    virtual void setAKTIVESPROJEKT(const QString &name) = 0;
    // Assigning stores the name in upper case.
    virtual QString ACTIVEDOCUMENTNAME() const = 0;
    virtual void setACTIVEDOCUMENTNAME(const QString &name) = 0;
    // The progress bar in the status bar.
    virtual QProgressBar *SHELLPROGBAR() const = 0;

    // Opens the project of that name, or gives its open window the focus.
    virtual MainWindow &DATEIPROJEKTBEARBEITEN(const QString &name, const QString &tab = {},
                                               const platform::Value &argument = {}) = 0;
    // A project window's closing: answers the number of projects still open.
    virtual int REMOVEPROJEKT(const QString &name) = 0;
    virtual bool ISOPENPROJEKT(const QString &name) const = 0;
    // A project window's construction and destruction.
    virtual MainWindow &REGISTERPROJECT(platform::gui::Window *window) = 0;
    virtual MainWindow &UNREGISTERPROJECT(platform::gui::Window *window) = 0;
    // The application DDE server; nullptr when there is none.
    virtual ApplicationDdeServer *ODDESERVER() const { return nullptr; }
};

// The main window among window and its owners; nullptr when there is none.
MainWindow *mainWindowOf(platform::gui::Window *window);
// Shows text in the status bar of the shell window that owns window (none
// without one).
void showStatusMessage(platform::gui::Window *window, const QString &text);

// Window handles as NPROJEKTLADEN stores them (0 = none): a number that stays
// with the window for its life.
long windowHandle(platform::gui::Window *window);
platform::gui::Window *windowFromHandle(long handle);

}  // namespace vandrel
