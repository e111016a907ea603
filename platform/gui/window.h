#pragma once
// The root of every window kind. A Window is a mix-in beside the Qt widget
// class that the kind is (QMainWindow, QDialog, QWidget): it knows its owner,
// finds methods by name, turns the signals of its controls into the event
// methods below, and runs the close sequence QueryClose, Close, Destroy.
//
// Controls come from a Qt Designer layout: the behaviour class calls
// UseLayout(ui) in its constructor, which builds the layout on Surface() and
// then ControlsCreated(). A control's object name is its name: push buttons
// call the window method of that name (else ButtonClick), and data windows
// bind controls named like a field to that field.

#include "platform/gui/events.h"
#include "platform/gui/handlers.h"

#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCloseEvent;
class QDialog;
class QEvent;
class QMdiSubWindow;
class QWidget;

namespace platform::gui {

class Menu;

enum class ShowState { Normal, Minimized, Maximized };

// Where a window that is not a dialog appears. Auto: an MDI child when the
// owner is a shell, a sub-window inside an owner of another kind, a window of
// its own without owner.
enum class Placement { Auto, Mdi, Embedded, TopLevel, Tool };

// Size of the primary screen in pixels.
QSize primaryScreenSize();
// What the desktop leaves to windows (its panels aside) of the screen at a
// point, of the primary screen where no screen is.
QRect availableScreenArea(QPoint at);

// Where a window of its own with the outer rectangle `window` comes up in a
// screen's available area: moved in as far as it must to lie inside it, made
// smaller only where it is larger than the area, never smaller than
// `minimum`; one whose minimum does not fit lies at the area's top left.
QRect fitIntoArea(QRect window, QRect area, QSize minimum);

// Where an MDI area puts a child that has no position of its own, as the
// classic MDI platform does: the first at the area's top left, each next one
// step (a caption's height) lower and to the right of the last one placed,
// back to the top left when the child would reach past the area's right or
// bottom edge there; so a child larger than the area goes to (0,0).
QPoint cascadePosition(std::optional<QPoint> last, QSize child, QSize area, int step);
// The height of an MDI child's caption: the cascade's step.
int captionHeight(const QMdiSubWindow *frame);

// Runs a dialog modally; once it has closed, the window that opened it (its
// parent: an MDI child, with the main window around it, or a window of its
// own) is the active one again, whatever the desktop made active meanwhile.
// A dialog without parent is opened from dialogParent(), and the window
// around it is its parent while it runs. Every modal dialog, box and chooser
// of the program runs through here.
int execModal(QDialog &dialog);

// The window that a dialog opens from when its code names none, as a host
// hands its plug-ins a parent for their dialogs: the window in use, that is
// the one with the focus in the active modal dialog or active window (of the
// main window, its active MDI child), else the main window; nullptr while
// none shows.
QWidget *dialogParent();

// Whether the control's window is the one in use: its MDI child is the
// area's current one or holds the focus of the main window (a control
// outside MDI children: always). A window that renews itself in the
// background puts the focus on a control only where this holds, so that it
// takes neither the focus nor the front from the window the user works in.
bool windowInUse(const QWidget *control);

class Window {
public:
    explicit Window(Window *owner);
    virtual ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // The Qt widget this window is.
    virtual QWidget *widget() = 0;
    const QWidget *widget() const { return const_cast<Window *>(this)->widget(); }
    // Where the controls are: the form of a data window, the dialog itself.
    virtual QWidget *Surface() { return widget(); }
    // What the desktop or the MDI area moves and sizes: the MDI sub-window
    // of an MDI child, else the widget.
    QWidget *frame();
    const QWidget *frame() const { return const_cast<Window *>(this)->frame(); }
    QMdiSubWindow *mdiFrame() const { return mdiFrame_; }

    Window *Owner() const { return owner_; }
    // The window that a widget belongs to: the nearest Window among the
    // widget and its parents (the widget itself when it is one).
    static Window *of(const QObject *object);

    // Methods by name.
    virtual const Handlers &handlers() const;
    bool hasMethod(Symbol name) const;
    bool callMethod(Symbol name);  // false when there is no such method

    // ---- Events. The base versions do nothing unless said otherwise. ----
    // Every Qt event of the window passes here first; true stops it.
    virtual bool Dispatch(QEvent *event);
    virtual void ButtonClick(const ControlEvent &e);
    // Every change of an edit's text, except the window's own filling from
    // its server.
    virtual void EditChange(const ControlEvent &e);
    virtual void EditFocusChange(const FocusChangeEvent &e);
    virtual void ListBoxSelect(const ControlEvent &e);  // selection changed by the user
    virtual void ListBoxClick(const ControlEvent &e);   // double click on an entry
    virtual void ListViewColumnClick(const ListViewColumnClickEvent &e);
    virtual void ListViewMouseButtonDown(const ListViewMouseEvent &e);
    virtual void ListViewMouseButtonDoubleClick(const ListViewMouseEvent &e);
    virtual void TreeViewSelectionChanged(const TreeViewSelectionEvent &e);
    virtual void TreeViewMouseButtonDown(const TreeViewMouseEvent &e);
    virtual void TreeViewMouseButtonDoubleClick(const TreeViewMouseEvent &e);
    virtual void TabSelect(const TabSelectEvent &e);
    // A menu command: the method of the item's name, else the window class
    // of that name (WindowClasses) created with this window as owner and shown.
    virtual void MenuCommand(const MenuCommandEvent &e);
    virtual void Expose(const ExposeEvent &e);
    // Asked before the window closes; false keeps it open.
    virtual bool QueryClose();
    virtual void Close();
    // Runs once before the window is deleted; the base destroys the windows
    // this one owns.
    virtual void Destroy();

    // Runs a command by name as a menu item of that name would.
    bool DispatchCommand(Symbol name);

    // ---- Timers by id. ----
    // Starts (or restarts) the window's timer id: every interval on the
    // program clock (platform::appClock) a QTimerEvent of that id reaches
    // Dispatch. Ticks that fell due meanwhile arrive as one. The timer ends
    // with KillTimer or the window.
    void StartTimer(int id, std::chrono::milliseconds interval);
    void KillTimer(int id);
    bool HasTimer(int id) const;

    // ---- Operations. ----
    virtual void Show(ShowState state = ShowState::Normal);
    void Hide();
    // Closes the window as its close box does: QueryClose, Close, Destroy.
    bool EndWindow();
    bool isDestroyed() const { return destroyed_; }

    QString Caption() const;
    void SetCaption(const QString &caption);
    void SetIcon(const QIcon &icon);

    // Position relative to the owner's canvas (the screen without owner),
    // and the window's outer size: a window of its own with its frame. An
    // MDI child given a position before it is first shown keeps it (one
    // centred is centred again at the size it opens at); else the area's
    // cascade places it.
    QPoint Origin() const;
    void SetOrigin(QPoint origin);
    QSize Size() const;
    void SetSize(QSize size);
    // The outer rectangle of a window of its own in its normal state (on the
    // screen), also while it is maximised or minimised: the one it was given
    // until it had its normal state, then the one it last had there. An MDI
    // child's is its current place in the area.
    QRect NormalRect() const;
    // The area in which the windows this one owns are placed: the MDI area
    // of a shell, else the window's own client area.
    virtual QSize CanvasSize() const;
    bool IsMinimized() const;
    void ShowNormal();
    // Centres the window on its owner's canvas, less the owner's tool bar
    // when asked, or on the screen without owner. An owner too small for the
    // window (or minimised) is first shown in its normal state. No clamping:
    // a window larger than its owner gets a negative origin.
    void CenterOnOwner(bool withoutOwnerToolBar = false);
    void SetTopMost(bool on);
    bool IsTopMost() const;

    // Mouse pointer of the window (the wait pointer while it works).
    QCursor Pointer() const;
    void SetPointer(const QCursor &cursor);

    // The window's verdict of its controls' input (an edit's Valid block).
    bool Valid() const { return valid_; }
    void SetValid(bool valid) { valid_ = valid; }

    // Menu and tool bar; the window takes ownership of the menu.
    void SetMenu(Menu *menu);
    Menu *GetMenu() const { return menu_; }
    // Height of the window's own tool bar inside its canvas (0 without one).
    virtual int ToolBarHeight() const { return 0; }
    // A modal dialog is done when Show returns.
    virtual bool isModalDialog() const { return false; }

    // The controls of the window in creation order (nested windows'
    // controls excluded), and one of them by name.
    QList<QWidget *> Controls() const;
    QWidget *GetControl(Symbol name) const;
    template <class T>
    T *Control(const char *name) const
    {
        return dynamic_cast<T *>(GetControl(Symbol(name)));
    }

    // Builds a Designer layout on the surface and wires its controls.
    template <class Ui>
    void UseLayout(Ui &ui)
    {
        ui.setupUi(Surface());
        convertLayout();
        ControlsCreated();
    }
    // Gives the layout just built its font and converts it to that font's
    // dialog units (see dialogunits.h).
    void convertLayout();
    // Wires controls added to the surface since the last call; frames
    // (group boxes without a layout) become siblings of what they frame.
    void ControlsCreated();

protected:
    // For the Qt classes of the kinds: route events and closing here.
    bool handleEvent(QEvent *event);
    void handleClose(QCloseEvent *event);
    // Lets Expose paint on the surface (concrete kinds call it once built).
    void watchSurface();
    // Puts the widget where the placement says (see Placement).
    void place(Placement placement);
    // The MDI area of a shell, nullptr for other kinds.
    virtual QWidget *mdiArea() { return nullptr; }
    // Called when the controls have been wired (data windows bind them).
    virtual void controlsChanged() {}
    // The window's own filling of its controls: no edits are reported.
    bool filling() const { return filling_ > 0; }
    struct FillGuard {
        explicit FillGuard(Window &w) : w_(w) { ++w_.filling_; }
        ~FillGuard() { --w_.filling_; }
        Window &w_;
    };
    // A user's edit of a control: data windows write it to the bound field
    // before the event method runs.
    virtual void controlEdited(QWidget *) {}
    // Context of every connection that calls into this window: it goes first
    // when the window is deleted, so no signal of a dying control reaches a
    // half-destroyed window.
    QObject *guard() const { return eventFilter_; }
    // Runs Destroy once, then deletes the window when deleteOnDestroy is set.
    void destroyWindow();
    bool deleteOnDestroy_ = true;
    // The widget whose client area is the canvas of owned windows.
    virtual QWidget *canvasWidget() { return widget(); }
    virtual void installMenu(Menu *) {}

private:
    void wire(QWidget *control);
    std::optional<QPoint> lastCascaded() const;
    void placeNewChild(std::optional<QPoint> cascadeFrom);
    void pushButtonClicked(QAbstractButton *button);
    ControlEvent eventFor(QWidget *control);

    Window *owner_;
    QObject *eventFilter_;
    QList<Window *> owned_;
    QMdiSubWindow *mdiFrame_ = nullptr;
    bool shownOnce_ = false;
    // What placed the window besides the cascade: an origin, or centring.
    enum class Given { Nothing, Origin, Centre, CentreBelowToolBar };
    Given given_ = Given::Nothing;
    Menu *menu_ = nullptr;
    QList<QPointer<QWidget>> controls_;
    QHash<Symbol, QPointer<QWidget>> byName_;
    bool valid_ = true;
    bool destroyed_ = false;
    bool closing_ = false;
    int filling_ = 0;

    friend struct FillGuard;
};

// Delivers every window timer that is due on the program clock (one tick per
// timer) and answers how many ticks went out. The timers' own Qt timer calls
// it; a test that advances a FakeClock calls it to let due timers run.
int runDueWindowTimers();

// Window classes by name, for menu commands without a method of their name.
// A library registers its classes from a function that the program calls at
// start (never from a file-scope object: a static library drops the objects
// that nothing refers to):
//   void registerProjects(Services &services)
//   {
//       gui::WindowClasses::Register(Symbol("WDLGPROJEKTLOESCHEN"),
//           [](gui::Window *owner) { return new WDLGPROJEKTLOESCHEN(owner); });
//   }
class WindowClasses {
public:
    using Factory = std::function<Window *(Window *owner)>;
    // A second registration of a name replaces the first.
    static void Register(Symbol name, Factory factory);
    static void Unregister(Symbol name);
    static bool Has(Symbol name);
    // Creates the window; nullptr when no class of that name is registered.
    static Window *Create(Symbol name, Window *owner);
};

}  // namespace platform::gui
