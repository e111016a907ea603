#pragma once
// The system's modal one-line input dialog: a question-mark icon, an
// information text, one edit field that starts empty, OK and Cancel. Eingabe
// is the typed text after OK (blanks kept) and "" after Cancel or Esc, so an
// empty result means nothing was entered or the user cancelled.

#include "vexaclas/mydialogwindow.h"

#include "ui_wdlgeingabe_vo.h"

namespace vexaclas {

class wdlgEingabe : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgEingabe(Window *owner, const QString &infoText = QStringLiteral("Bitte geben Sie den Wert ein:"));

    const platform::gui::Handlers &handlers() const override;

    const QString &Eingabe() const { return input_; }
    void InfoText(const QString &text);

    void PBOk();
    void PBAbbruch();

    Ui::wdlgEingabe_VO ui;

private:
    QString input_;
};

}  // namespace vexaclas
