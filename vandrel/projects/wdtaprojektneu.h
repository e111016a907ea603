#pragma once
// The new-project wizard: eight pages on one entry field (name, six folders,
// then the description) with folder proposals below a folder named after the
// project; at the end the register adds the project it collected.
// Modeless; every "Projekt neu" opens another one.

#include "platform/gui/dialogwindow.h"

#include "ui_wdtaprojektneu_vo.h"

#include <QWidget>
#include <memory>

namespace vandrel {

class MainWindow;
class PM_DB;
struct ProjectDraft;

// Shows ProjNeu.BMP of the program directory stretched over the window.
class WSDTA_NEUESPROJEKTBILD : public QWidget {
    Q_OBJECT
public:
    explicit WSDTA_NEUESPROJEKTBILD(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class WDTAPROJEKTNEU_VO : public platform::gui::DialogWindow {
    Q_OBJECT
public:
    explicit WDTAPROJEKTNEU_VO(Window *owner);
    QString SLE_NEU() const { return ui.SLE_NEU->text(); }
    void setSLE_NEU(const QString &text) { ui.SLE_NEU->setText(text); }
    // Lines end in CR LF, as the register's descriptions do.
    QString MLE_INFO() const { return ui.MLE_INFO->toPlainText().replace(u'\n', QLatin1String("\r\n")); }
    void setMLE_INFO(const QString &text) { ui.MLE_INFO->setPlainText(QString(text).remove(u'\r')); }

    Ui::wdtaProjektNeu_VO ui;
};

// The proposal for the next folder: f's parent + successor when f's last
// part is defaultPart, else f itself.
QString deriveProjectFolder(const QString &folder, const QString &defaultPart, const QString &successor);

class WDTAPROJEKTNEU : public WDTAPROJEKTNEU_VO {
    Q_OBJECT
public:
    explicit WDTAPROJEKTNEU(Window *owner);
    ~WDTAPROJEKTNEU() override;
    const platform::gui::Handlers &handlers() const override;

    int page() const { return page_; }
    // Why the project register could not be opened with its indexes; empty
    // when it was.
    const QString &registerFault() const { return registerFault_; }
    void PB_WEITER();
    void PB_BACK();
    void PB_SUCHEN();
    void PB_FERTIG();
    void PB_ABBRUCH();
    void BUTTONSHOW();
    void REFRESHINFOTEXT();

    void EditChange(const platform::gui::ControlEvent &e) override;
    bool Dispatch(QEvent *event) override;
    void Destroy() override;

private:
    MainWindow *mainWindow() const;
    // The name of page 1 or a folder of pages 2 to 7 is one the register
    // can hold; otherwise a message and false.
    bool acceptable(const QString &text, bool isName);
    // True when no record has the typed name; otherwise the message.
    bool nameIsFree(const QString &name);
    void closeServer();
    // The project as collected, its folders completed.
    ProjectDraft draft() const;

    std::shared_ptr<PM_DB> server_;
    QString registerFault_;
    WSDTA_NEUESPROJEKTBILD *picture_ = nullptr;
    int page_ = 1;
    QString name_, proposal_, description_;
    QString folders_[8];  // pages 2 to 7: drawings, raster, attribute data, texts, tables, multimedia
};

// Registers the wizard under its class name for the main menu.
void registerNewProjectWizard();

}  // namespace vandrel
