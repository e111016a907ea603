#pragma once
// The drawing search dialog: the folders of the CAD host's support path, the
// drawings (*.DWG) of the chosen folder and a preview of the chosen drawing.
// Results: 1 after "OK" (FILENAME is the drawing's base name), 2 after
// "Abbrechen" or Esc (FILENAME empty).

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgdwgsearch_vo.h"

#include <QStringList>

namespace vandrel {

class DWGCTRL;

class WDLGDWGSEARCH_VO : public vexaclas::MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGDWGSEARCH_VO(Window *owner);
    Ui::wdlgDWGSearch_VO ui;
};

// The host's support path: Preferences.SupportPath of the host object in the
// global OACAD, read once; empty when there is no host or it does not answer.
QString preferencesSupportPath();

class WDLGDWGSEARCH : public WDLGDWGSEARCH_VO {
    Q_OBJECT
public:
    static constexpr char kDefaultCaption[] = "AutoCAD-Zeichnungen im Supportpfad";
    explicit WDLGDWGSEARCH(Window *owner, const QString &caption = QString::fromUtf8(kDefaultCaption));
    // Takes the support path as given instead of asking the host.
    WDLGDWGSEARCH(Window *owner, const QString &caption, const QString &supportPath);
    ~WDLGDWGSEARCH() override;
    const platform::gui::Handlers &handlers() const override;

    const QString &FILENAME() const { return fileName_; }
    const QStringList &folders() const { return folders_; }
    const QStringList &drawings() const { return drawings_; }
    DWGCTRL *preview() const { return preview_; }

    void FILLDWG(const QString &folder);
    void SHOWPREVIEW(const QString &file);
    void PBOK();
    void PBABBRUCH();
    void Destroy() override;

    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ListBoxClick(const platform::gui::ControlEvent &e) override;

private:
    void init(const QString &caption, const QString &supportPath);
    void showDrawings();
    void showSelected();

    QString fileName_;
    QStringList folders_;
    QStringList drawings_;
    DWGCTRL *preview_ = nullptr;
};

// Registers the dialog under its class name.
void registerDrawingSearch();

}  // namespace vandrel
