#pragma once
// Folder paths as the program stores and joins them, and the desktop's folder
// chooser.

#include <QString>
#include <functional>

class QWidget;

namespace platform::gui {
class Window;
}

namespace vandrel {

// A folder path in stored form: absolute and ending with "/", so that a file
// name can be appended directly. A path without a leading "/" gets one, an
// empty text gives "/". Pure: the file system is not asked, and backslashes
// are taken as ordinary characters.
QString MAKEFULLPATHNAME(const QString &path);

class MYSELDIR {
public:
    // No owner: the chooser has no parent window. An empty title leaves the
    // chooser without one.
    explicit MYSELDIR(platform::gui::Window *owner = nullptr, const QString &title = {});
    // Runs the chooser (application-modal: no window of the program takes
    // input meanwhile).
    void SHOW();
    // The chosen folder after SHOW; "" when cancelled.
    QString PFADNAME() const { return path_; }

private:
    QWidget *owner_ = nullptr;
    QString title_;
    QString path_;
};

// MYSELDIR without owner, shown with that title; its PFADNAME.
QString GETPFAD(const QString &title);

}  // namespace vandrel
