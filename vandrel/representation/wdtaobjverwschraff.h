#pragma once
// The catalogue window's page "Schraffur": the hatch of an area designation
// whose representation code is HA, per version (black-and-white and colour):
// pattern name with its hatch style suffix (HPNAME, HPNAME_F: ",_I"
// ignorieren, ",_O" äußerer, ",_N" normal), scale (HPSCALE, HPSCALE_F) and
// angle (HPANG, HPANG_F), the edits and combo boxes bound to their fields.
// Patterns are picked from the *.PAT files of the CAD host's support path;
// "s/w" or "Farbe" decides which version a double-clicked pattern goes to.
// The page also renders the hatch preview bitmaps (without the host; the
// buttons and panes for it stay hidden) and starts the add-on's hatch
// generator in the host.

#include "vandrel/catalogue/objverwpage.h"

#include "ui_wdtaobjverwschraff_vo.h"

namespace vandrel {

class WDTAOBJVERWSCHRAFF;

// A preview pane: draws the version's preview bitmap of the current key,
// stretched over the whole pane, when there is one.
class SUBPREVIEW : public vexaclas::MyDataWindow {
    Q_OBJECT
public:
    explicit SUBPREVIEW(WDTAOBJVERWSCHRAFF *owner, QString variant = QStringLiteral("SW"));
    void Expose(const platform::gui::ExposeEvent &e) override;

private:
    WDTAOBJVERWSCHRAFF *page_;
    QString variant_;
};

class SUBPREVIEW_F : public SUBPREVIEW {
    Q_OBJECT
public:
    explicit SUBPREVIEW_F(WDTAOBJVERWSCHRAFF *owner) : SUBPREVIEW(owner, QStringLiteral("F")) {}
};

// The generated layout.
class WDTAOBJVERWSCHRAFF_VO : public ObjVerwPage {
    Q_OBJECT
public:
    explicit WDTAOBJVERWSCHRAFF_VO(Window *owner, int controlId = 0);

    Ui::WDTAOBJVERWSCHRAFF_VO ui;
};

class WDTAOBJVERWSCHRAFF : public WDTAOBJVERWSCHRAFF_VO {
    Q_OBJECT
public:
    explicit WDTAOBJVERWSCHRAFF(Window *owner, int controlId = 0);
    const platform::gui::Handlers &handlers() const override;

    void Show(platform::gui::ShowState state = platform::gui::ShowState::Normal) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ListBoxClick(const platform::gui::ControlEvent &e) override;

    // Lists the *.PAT files of the host's support path folders (read anew),
    // each entry valued with its completed folder.
    void FILLFILELIST();
    void PBLISTE() { FILLFILELIST(); }
    // Lists the pattern headers of one file; nothing for a file that cannot
    // be read.
    void READSCHRAFFMUSTER(const QString &file);

    void PBPREVIEW();
    void PBPREVIEW_F();
    // Renders the preview of the pattern value, scale and angle into the
    // bitmap of the current key and variant ("SW" or "F") and repaints that
    // pane; a failure says why and leaves the old bitmap.
    void CREATEPREVIEW(const QString &pattern, const QString &scale, const QString &angle, const QString &variant);
    // Starts the add-on's hatch generator in the host.
    void PBPDGEN();

    // The bitmap of the current key and a variant; empty without a record.
    QString previewFile(const QString &variant) const;
    // The completed folders of the last file list, in order.
    const QStringList &fileFolders() const { return folders_; }
    SUBPREVIEW *subPreview() const { return panes_[0]; }
    SUBPREVIEW *subPreviewF() const { return panes_[1]; }

protected:
    void FILLCONTROLS() override;
    void CHKCONTROLS() override;

private:
    // The style group's suffix of its pressed button, "" for none.
    static QString styleSuffix(const platform::gui::RadioButtonGroup *group);
    void takeStyle(bool colour);
    void fillFileList(const QStringList &supportPath);
    void repaintPanes();
    void previewFailed(const QString &cause);

    QStringList folders_;
    SUBPREVIEW *panes_[2] = {nullptr, nullptr};
};

void registerHatchPatternPage();

}  // namespace vandrel
