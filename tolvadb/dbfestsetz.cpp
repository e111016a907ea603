#include "dbfestsetz.h"

#include "cataloguetable.h"
#include "dbobjprof.h"

#include "tolvadb.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/gui/statusbar.h"

#include <QStatusBar>
#include "vexaclas/globals.h"

#include <array>
#include <utility>

namespace tolvadb {

using platform::Value;
using platform::xbase::Table;

namespace {
const QString kStandardName = QStringLiteral("Standard");
const QString kStandardFile = QStringLiteral("ZEMTSTD");
const QString kTemplate = QStringLiteral("ZEMT");
const QString kProfileKey = QStringLiteral("ObjProf");

void showStatus(const std::shared_ptr<platform::gui::StatusBar> &bar, const QString &text)
{
    if (bar)
        bar->SetMessage(text);
}

}  // namespace

int dbFestsetz::lineWeight(int colour)
{
    static constexpr std::array<int, 9> weights = {18, 25, 35, 50, 70, 25, 25, 100, 140};
    return colour >= 1 && colour <= 9 ? weights[size_t(colour - 1)] : 0;
}

bool dbFestsetz::Init(const QString &cFile, bool lShared, bool lReadOnly)
{
    ChkStdDBF();
    const QString file = cFile.isEmpty() ? GetCurrentProfile() : cFile;
    bool lNew = false;
    CHKSTRUCFROMDIC(file, {}, QStringLiteral("ZEMT"), &lNew);
    if (!catalogue::openCatalogue(*this, file, lShared, lReadOnly))
        return false;
    // The upgrade's journal keeps reporting the new fields until their line
    // weights are all written, so a crash in between is made good next time.
    if (lNew && fillLineWeights())
        finishStructureUpgrade(file);
    if (CheckIndex(file)) {
        Close();
        ChkForDoubles(file);
        if (!catalogue::openCatalogue(*this, file, lShared, lReadOnly))
            return false;
        catalogue::selectCodeOrder(*this, file);
    }
    return true;
}

bool dbFestsetz::Append()
{
    return catalogue::appendReusingBlank(*this);
}

bool dbFestsetz::Delete()
{
    return catalogue::deleteBlanking(*this);
}

dbFestsetz &dbFestsetz::SetDefaults()
{
    fillLineWeights();
    return *this;
}

bool dbFestsetz::fillLineWeights()
{
    static const std::array<std::pair<Symbol, Symbol>, 3> pairs = {{
        {Symbol("L_S_FAR"), Symbol("L_S_LSTARK")},
        {Symbol("L_G_FAR"), Symbol("L_G_LSTARK")},
        {Symbol("L_N_FAR"), Symbol("L_N_LSTARK")},
    }};
    platform::data::SuspendedNotification quiet(*this);
    bool ok = GoTop();
    while (!EoF()) {
        bool changed = false;
        for (const auto &[colourField, weightField] : pairs) {
            const int weight = lineWeight(int(platform::Val(FieldGet(colourField).toString())));
            if (weight > 0) {
                const bool put = FieldPut(weightField, Value(weight));
                ok = (put || FieldPos(weightField) == 0) && ok;  // a layout without the field has nothing to fill
                changed = put || changed;
            }
        }
        if (changed)
            ok = SaveRecord() && ok;
        ok = Skip(1) && ok;
    }
    return ok;
}

void dbFestsetz::ChkForDoubles(const QString &cFile)
{
    {
        MyServer table;
        if (!table.Init(cFile, true, false, catalogue::kDriver))
            return;
        table.SetOrder(QStringLiteral("CODE_NR"));
        table.GoTop();
        const Symbol code("CODE_NR");
        while (!table.EoF()) {
            const QString key = table.FieldGet(code).toString();
            table.Skip(1);
            if (!table.EoF() && table.FieldGet(code).toString() == key)
                table.Delete();
        }
        table.Close();
    }
    // Packing needs the table alone; while others hold it the deleted
    // duplicates stay (hidden).
    MyServer exclusive;
    if (exclusive.Init(cFile, false, false, catalogue::kDriver))
        exclusive.Pack();
}

bool dbFestsetz::CheckIndex(const QString &cFile)
{
    return catalogue::checkIndex(*this, cFile, true);
}

void dbFestsetz::ChkStdDBF()
{
    const auto statusBar = vexaclas::GetGlobal(Symbol("OSTATUSBAR")).objectAs<platform::gui::StatusBar>();
    const QString target = Table::resolveTableName(kStandardFile);
    if (platform::fileExists(target))
        return;

    // The copy comes first: no profile row may point at a file that is not there.
    showStatus(statusBar, QStringLiteral("Ich erzeuge Standard-Objektdatenbank..."));
    const QString source = Table::resolveTableName(kTemplate);
    platform::FileResult copied = platform::fileExists(source)
                                      ? platform::copyFile(source, target)
                                      : platform::FileResult{platform::kErrorFileNotFound, {}};
    // A memo file of the template goes with it, or the copy could not open.
    for (const char *ext : {".FPT", ".DBT"}) {
        const QString memo = platform::findExisting(source.left(source.size() - 4) + QLatin1String(ext));
        if (copied.ok() && !memo.isEmpty())
            copied = platform::copyFile(memo, target.left(target.size() - 4) + QLatin1String(ext));
    }
    if (!copied.ok())
        platform::eraseFile(target);
    if (!copied.ok()) {
        showStatus(statusBar, {});
        platform::warningBox(QStringLiteral("Standard-Objektdatenbank"),
                             QStringLiteral("Ich konnte die Standard-Objektdatenbank ZEMTSTD.DBF nicht erzeugen!\r\n") +
                                 (copied.code == platform::kErrorFileNotFound
                                      ? QStringLiteral("Die Vorlage ZEMT.DBF ist nicht vorhanden.")
                                      : copied.message));
        return;
    }
    {
        MyServer copy;
        if (copy.Init(target, false))
            copy.Replace(Symbol("USERMOD"), Value(false));
    }

    dbObjProf profiles;
    if (!profiles.Init())
        return;
    const bool found = profiles.Locate([](const Table &t) {
        return platform::RTrim(t.FieldGet(QStringLiteral("NAME")).toString()) == kStandardName;
    });
    if (!found) {
        profiles.AppendDeferred();
        profiles.FieldPut(Symbol("NR"), Value(newCounterNumber(kProfileKey)));
    }
    profiles.FieldPut(Symbol("NAME"), Value(kStandardName));
    profiles.FieldPut(Symbol("DATEI"), Value(kStandardFile));
    profiles.FieldPut(Symbol("INFO"), Value(QStringLiteral("Der vorgabemäßige Profilname")));
    profiles.SaveRecord();
    showStatus(statusBar, QStringLiteral("Standard-Objektdatenbank fertig!"));
    profiles.Close();
}

}  // namespace tolvadb
