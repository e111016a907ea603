#pragma once
// The system's modal choice dialog. The choices are an array (texts or
// {text, value} pairs), a "|"-separated text, or a table server with the names
// of the fields that make up one line; a server's lines keep their record
// numbers. Typing in the edit field selects the first line that begins with
// the typed text (without regard to case; a beep when none does), a double
// click chooses a line, and the check box shows the lines sorted.
//
//   wdlgAuswahl dlg(owner, "Suche Plandora Vandrel Objekt", Value(server), Value::array({"CODE_NR", "TYPUS"}));
//   dlg.Show();
//   if (dlg.nRecno() > 0) server->GoTo(dlg.nRecno());

#include "vexaclas/mydialogwindow.h"

#include "platform/core/value.h"
#include "ui_wdlgauswahl_vo.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace outside::vexaserv {
class dbGeneralDBServer;
}

namespace vexaclas {

using outside::vexaserv::dbGeneralDBServer;
using platform::Value;

class wdlgAuswahl : public MyDialogWindow {
    Q_OBJECT
public:
    // One list line: its text and its value (a server line's record number;
    // nil for a plain text).
    using Line = std::pair<QString, Value>;

    // choices: an array, a text split at "|", or a table server object.
    // fieldNames (servers only): one name, or an array of names used as given;
    // a single name the server lacks is replaced by its first field.
    wdlgAuswahl(Window *owner, const QString &title = QStringLiteral("Auswahl"), const Value &choices = {},
                const Value &fieldNames = QString());
    // The same for a server the caller holds by reference.
    wdlgAuswahl(Window *owner, const QString &title, dbGeneralDBServer &server, const Value &fieldNames = QString());

    const platform::gui::Handlers &handlers() const override;

    // Refills the list; any other kind of choices leaves it unchanged.
    void Auswahl(const Value &choices);
    void Auswahl(dbGeneralDBServer &server);
    // The chosen text; "" after Cancel.
    const QString &Auswahl() const { return chosen_; }
    void Titel(const QString &title);
    const QString &Titel() const { return title_; }
    // Position of the current line from 1; 0 when none is selected.
    int nAuswahl() const;
    // Record number of the chosen line; 0 for a line without one and after Cancel.
    long nRecno() const { return recno_; }
    const QStringList &FieldNames() const { return fieldNames_; }

    void EditChange(const platform::gui::ControlEvent &e) override;
    void ListBoxSelect(const platform::gui::ControlEvent &e) override;
    void ListBoxClick(const platform::gui::ControlEvent &e) override;
    void ButtonClick(const platform::gui::ControlEvent &e) override;
    void PBOk();
    void PBAbbruch();

    Ui::wdlgAuswahl_VO ui;

private:
    void build(const QString &title);
    void useFieldNames(dbGeneralDBServer *server, const Value &fieldNames);
    void fill(const std::vector<Line> &lines);
    // Selects the first line beginning with text; its position, 0 when none.
    int search(const QString &text);
    void takeCurrentRecno();

    QString chosen_;
    QString title_;
    std::vector<Line> fillOrder_;
    QStringList fieldNames_;
    std::vector<Line> sortedOrder_;
    long startRecord_ = 0;
    bool selecting_ = false;
    long recno_ = 0;
};

}  // namespace vexaclas
