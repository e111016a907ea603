#pragma once
// The MDI shell: a main window whose canvas is an MDI area. Windows owned by
// the shell open as MDI children; the window menu of its menu lists them.
// The shell's status bar is an object (see StatusBar).

#include "platform/gui/window.h"

#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <memory>

class QMdiArea;

namespace platform::gui {

class StatusBar;

// Where "tile" puts MDI children of the given minimum sizes in an area, in
// their order: a grid of ceil(sqrt(n)) columns and as many rows as needed,
// where the last row is short the first columns' children take two rows.
// Each child has its cell's size, or its minimum where that is larger; a
// child so enlarged moves left and up as far as it must to lie inside the
// area (overlapping its neighbours), never past the area's top left. Where
// a child would lie on an earlier child's place or cover the head of its
// caption (as cascadePlaces tells them, step a caption's height), it goes to
// the nearest place that does neither on the grid of steps through its own;
// where one finds none, the children are cascaded at their sizes instead.
// A step of 0 keeps the grid as it is.
QList<QRect> tilePlaces(const QList<QSize> &minimums, QSize area, int step);

// Where "cascade" puts MDI children of the given sizes in an area, in their
// order: each at its size, the first at the area's top left, each next one
// step (a caption's height) lower and to the right of the one before (see
// cascadePosition). A child whose step lands on an earlier child's place or
// covers the head of an earlier one's caption (its first step square: the
// icon and the caption's start), as where the steps wrap, goes to the
// nearest place on the grid of steps that does neither, so every caption
// keeps showing while the area has room; else to the nearest place of its
// own. Every child that fits into the area lies inside it, and one larger
// than the area lies at its top left.
QList<QRect> cascadePlaces(const QList<QSize> &sizes, QSize area, int step);

class ShellWindow : public QMainWindow, public Window {
    Q_OBJECT
public:
    explicit ShellWindow(Window *owner = nullptr);
    ~ShellWindow() override;

    QWidget *widget() override { return this; }
    QWidget *Surface() override;
    const Handlers &handlers() const override;

    QMdiArea *MdiArea() const { return mdi_; }
    // The window of the active MDI child, nullptr when none.
    Window *ActiveChild() const;
    QList<Window *> Children() const;

    // Window arrangement (also menu handlers of these names) of the children
    // that are not minimised, maximised ones restored first. No arrangement
    // makes a child smaller than its layout needs.
    void WindowTile();     // by tilePlaces, in their stacking order
    void WindowCascade();  // by cascadePlaces, in their stacking order
    void WindowIcon();  // lines up the minimised children along the bottom

    std::shared_ptr<StatusBar> GetStatusBar();

    // Closes the shown MDI children and windows of the shell, each through
    // its own close sequence (QueryClose, Close, Destroy), so that each asks
    // what it asks when it is closed alone: the children from the front one
    // back, then the other windows, the newest first. False as soon as one
    // stays open; it and those not reached yet are left as they are.
    bool EndOwnedWindows();

    // Files dropped on the shell reach Drop when this is on.
    void SetAcceptFiles(bool on) { setAcceptDrops(on); }
    virtual void Drop(const QStringList &files);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QWidget *mdiArea() override;
    QWidget *canvasWidget() override;
    void installMenu(Menu *menu) override;

private:
    void listChildren(QMenu *windowMenu);

    QMdiArea *mdi_;
    std::shared_ptr<StatusBar> statusBar_;
    QToolBar *toolBar_ = nullptr;
};

}  // namespace platform::gui
