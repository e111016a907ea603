/*
 * Brings a table's structure in line with its data dictionary entry and builds the indexes the
 * dictionary lists, through a DataDictionary object that installDataDictionary hands to
 * MyServer::setExtension. CHKSTRUCFROMDIC reads the entry through DBSTRUCTURE and compares field
 * counts with the table. When they differ it creates a sibling _New table with CREATEFROMDIC,
 * appends the old rows and fills each newly added field with its dictionary default. It then swaps
 * the new file in for the old one. GETNEWFIELDS exposes the same missing-field comparison to
 * script values.
 */
#include "datadictionary.h"

#include "dbstructure.h"

#include "vandrel/catalogue/wdlgupdateobjektdbs.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/statusbar.h"

#include <QStatusBar>
#include "platform/xbase/tableswap.h"
#include "vexaclas/globals.h"

#include <QApplication>
#include <algorithm>
#include <QPointer>

namespace vandrel {

using platform::Symbol;
using platform::xbase::Table;

namespace {

// Driver used whenever the caller passes a blank driver name.
const QString kDefaultDriver = QStringLiteral("DBFCDX");

// Normalises the driver to trimmed upper case so the substring tests below match, e.g. " dbfntx "
// becomes "DBFNTX"; blank input falls back to DBFCDX.
QString driverOrDefault(const QString &driver)
{
    const QString d = driver.trimmed().toUpper();
    return d.isEmpty() ? kDefaultDriver : d;
}

// True when any field has memo type 'M', which decides whether a memo extension is passed to the
// swap.
bool hasMemo(const FieldList &fields)
{
    return std::any_of(fields.begin(), fields.end(), [](const auto &f) { return f.type == 'M'; });
}

// Memo extension by driver family: CDX drivers give .FPT, NTX drivers .DBT, and any other driver
// an empty string.
QString memoExtension(const QString &driver)
{
    if (driver.contains(QLatin1String("CDX")))
        return QStringLiteral(".FPT");
    if (driver.contains(QLatin1String("NTX")))
        return QStringLiteral(".DBT");
    return {};
}

// Index extension derived from the same families: empty whenever memoExtension knows no memo file,
// otherwise .CDX for CDX drivers and .NTX for the rest.
QString indexExtensionOf(const QString &driver)
{
    return memoExtension(driver).isEmpty() ? QString()
                                           : (driver.contains(QLatin1String("CDX")) ? QStringLiteral(".CDX")
                                                                                    : QStringLiteral(".NTX"));
}

// Turns a dictionary default text into a value of the field's type; unknown types keep the text as
// it is.
platform::Value convertDefault(const QString &text, char type)
{
    switch (type) {
    case 'C':
    case 'M':
        return text;
    case 'N':
        return platform::Val(text);
    case 'D':
        return platform::CToD(text);
    case 'L': {
        // A logical default is true when its first character, after trimming, uppercasing and
        // removing dots, is T, Y or J, so ".T.", "yes" and "Ja" give true and "" or "N" give
        // false.
        const QString t = platform::upperCp1252(platform::AllTrim(text)).remove(QLatin1Char('.'));
        return !t.isEmpty() && QStringLiteral("TYJ").contains(t.at(0));
    }
    default:
        return text;
    }
}

}  // namespace

// Status bar line for the default-filling loop, with field counters padded to width 3 and record
// counters to width 6, e.g. field 2 of 5 at record 40 of 1200.
QString upgradeStatusText(int field, int fields, long record, long records)
{
    return QStringLiteral("Ich aktualisiere Feld ") + platform::Str(field, 3, 0) + QStringLiteral(" von ") +
           platform::Str(fields, 3, 0) + QStringLiteral(", Satz ") + platform::Str(double(record), 6, 0) +
           QStringLiteral(" von ") + platform::Str(double(records), 6, 0);
}

// Named wrapper over platform::xbase::missingFields, shared by CHKSTRUCFROMDIC and GETNEWFIELDS so
// both compare the lists the same way.
FieldList newFieldsOf(const FieldList &dicFields, const FieldList &tableFields)
{
    return platform::xbase::missingFields(dicFields, tableFields);
}

bool DataDictionary::CHKSTRUCFROMDIC(MyServer &server, const QString &file, const QString &driver,
                                     const QString &entry, bool *newFields)
{
    const QString drv = driverOrDefault(driver);
    QString cFile = file.trimmed();
    // A trailing .DBF in any case is stripped so the name can double as the dictionary entry name,
    // e.g. "zemt.dbf" becomes "zemt".
    if (cFile.right(4).toUpper() == QLatin1String(".DBF"))
        cFile.chop(4);
    // Without an explicit entry, the table's base name selects the dictionary entry.
    const QString dicName = entry.trimmed().isEmpty() ? cFile : entry;

    // A missing table is left alone; its server reports it.
    const QString path = Table::resolveTableName(cFile);
    if (path.isEmpty() || !platform::fileExists(path))
        return false;
    const QString folder = platform::folderPart(path);
    // Base name without its four-character extension; it names both the _New table and the index
    // file removed at the end.
    const QString base = platform::fileNamePart(path).chopped(4);
    // Swap recovery runs on the path before the table is opened or compared.
    platform::xbase::recoverTableSwap(path);

    DBSTRUCTURE dic;
    dic.INIT();
    MyServer old;
    if (!old.Init(path, {}, false, drv))
        return false;
    const long oldCount = old.RECCOUNT();
    const FieldList tableFields = old.DbStruct();
    const FieldList dicFields = dic.GETSTRUCTURE(dicName);
    // Only the field count is compared: equal counts mean no upgrade, and the method returns true
    // without touching the file.
    if (dicFields.size() == tableFields.size())
        return true;

    const FieldList added = newFieldsOf(dicFields, tableFields);
    const QString memoExt = hasMemo(dicFields) ? memoExtension(drv) : QString();
    // The upgraded copy is built beside the original; CREATEFROMDIC replaces any file of this name
    // left from an earlier run.
    const QString newTable = platform::joinPath(folder, base + QStringLiteral("_New.DBF"));
    if (!CREATEFROMDIC(server, newTable, drv, dicName))
        return false;

    // Stays false unless the swap reports Done, so every earlier failure in the block below ends
    // in a false return.
    bool result = false;
    {
        MyServer fresh;
        if (fresh.Init(newTable, false, false, drv)) {
            platform::gui::SuspendedNotification quiet(fresh);
            fresh.SetDeleted(false);  // deleted records travel with their flag
            // Copies the old table's records into the new layout before any default is written.
            if (fresh.AppendDB(path, drv)) {
                const long newCount = fresh.RecCount();
                const auto statusBar =
                    vexaclas::GetGlobal(Symbol("OSTATUSBAR")).objectAs<platform::gui::StatusBar>();
                QPointer<WDLGUPDATEOBJEKTDBS> dialog;
                // The progress dialog is created only in a GUI application; elsewhere dialog stays
                // null and every dialog call below is skipped.
                if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
                    dialog = new WDLGUPDATEOBJEKTDBS(nullptr);
                    dialog->ANZAHLDATEIEN(std::uint32_t(added.size()));
                    dialog->ANZAHLSAETZE(std::uint32_t(newCount));
                    dialog->Show();
                }
                // Tells the caller whether the dictionary added fields, whatever the outcome of
                // the later swap.
                if (newFields)
                    *newFields = !added.empty();
                for (size_t i = 0; i < added.size(); ++i) {
                    const QString name = platform::RTrim(added[i].name);
                    const QString text = dic.GETDEFAULTVALUE(dicName, name);
                    if (dialog) {
                        dialog->DATEI(name);
                        dialog->UPDATEBARDATEI(std::int64_t(i + 1));
                    }
                    // A field without a dictionary default costs no pass over the records.
                    if (text.isEmpty())
                        continue;
                    const Value value = convertDefault(text, added[i].type);
                    const Symbol field(name.trimmed());
                    // One full pass per added field: each record gets the same converted default
                    // and is saved before the next one is visited.
                    for (fresh.GoTop(); !fresh.EoF(); fresh.Skip(1)) {
                        const long rec = fresh.RecNo();
                        if (dialog) {
                            dialog->SATZ(rec);
                            dialog->UPDATEBARSATZ(rec);
                        }
                        if (fresh.FieldPut(field, value) && statusBar)
                            statusBar->SetMessage(upgradeStatusText(int(i + 1), int(added.size()), rec, newCount));
                        fresh.SaveRecord();
                    }
                    fresh.GoTop();
                }
                if (dialog)
                    dialog->EndDialog();
                // Both tables are closed before swapInTable works on their files.
                fresh.Close();
                old.Close();
                // The swap happens only when the append kept the record count, e.g. 1200 old and
                // 1200 new records; otherwise the _New table stays beside the original and false
                // is returned.
                if (oldCount == newCount) {
                    const auto swapped = platform::xbase::swapInTable(path, newTable, memoExt);
                    // Only Done counts as success, and only SwapFailed warns the user; any other
                    // result returns false without a message.
                    result = swapped == platform::xbase::SwapResult::Done;
                    if (swapped == platform::xbase::SwapResult::SwapFailed)
                        platform::warningBox(QStringLiteral("Datenprüfung"), QStringLiteral("Ich konnte die Datei ") +
                                                                              base +
                                                                              QStringLiteral(" nicht aktualisieren!"));
                }
            }
        }
    }
    // The table's server builds its index anew.
    const QString indexExt = indexExtensionOf(drv);
    // The index is removed whether or not the upgrade succeeded; drivers with no known index
    // extension skip this.
    if (!indexExt.isEmpty()) {
        const QString index = platform::resolveIn(folder, base + indexExt);
        if (platform::fileExists(index))
            platform::eraseFile(index);
    }
    old.Close();
    return result;
}

bool DataDictionary::CREATEFROMDIC(MyServer &, const QString &file, const QString &driver, const QString &entry)
{
    const QString drv = driverOrDefault(driver);
    QString dicName = entry.trimmed();
    // Without an entry the file name selects it, and a name ending in _NEW in any case loses that
    // suffix so the upgrade copy resolves to the original's entry.
    if (dicName.isEmpty()) {
        dicName = platform::fileNamePart(file);
        if (dicName.right(4).toUpper() == QLatin1String("_NEW"))
            dicName.chop(4);
    }
    DBSTRUCTURE dic;
    dic.INIT();
    const FieldList fields = dic.GETSTRUCTURE(dicName);
    dic.CLOSE();
    // An unknown entry, or one without field rows, creates no table.
    if (fields.empty())
        return false;
    // A name without '/' is placed in the program directory; a name with '/' is used as given.
    const QString target =
        file.contains(QLatin1Char('/')) ? file : platform::joinPath(platform::xbase::programDirectory(), file);
    // A _New table left by an interrupted upgrade is rebuilt from scratch.
    return Table::Create(target, fields, drv, nullptr, Table::IfExists::Replace);
}

// Creates every order the dictionary lists for the entry on the server's table and stops at the
// first failure; an entry without index rows returns false.
bool DataDictionary::CHKINDEXFROMDIC(MyServer &server, const QString &, const QString &, const QString &entry)
{
    DBSTRUCTURE dic;
    dic.INIT();
    const DictionaryIndexList list = dic.GETINDEX(entry);
    dic.CLOSE();
    if (list.empty())
        return false;
    for (const auto &i : list)
        if (!server.CreateOrder(i.order, i.bag, i.key))
            return false;
    return true;
}

// Script-facing form of newFieldsOf, whose arguments are field arrays in the shape fieldListValue
// builds.
Value DataDictionary::GETNEWFIELDS(MyServer &, const Value &dicFields, const Value &tableFields)
{
    return fieldListValue(newFieldsOf(fieldListFrom(dicFields), fieldListFrom(tableFields)));
}

// Returns the record count and leaves the server on the record it was on; notifications stay
// suspended while it moves.
long DataDictionary::RECCOUNT(MyServer &server)
{
    const long rec = server.RecNo();
    platform::gui::SuspendedNotification quiet(server);
    server.GoTop();
    const long count = server.RecCount();
    server.GoTo(rec);
    return count;
}

void installDataDictionary()
{
    // A single instance for the lifetime of the process, so the pointer given to MyServer stays
    // valid.
    static DataDictionary dictionary;
    MyServer::setExtension(&dictionary);
}

}  // namespace vandrel
