// The README's table of process-wide setters is the map of every seam below
// the program: each free set…() function that a header of the libraries below
// vandrel/base declares is a row of it, under its library, or is named here as
// no seam; and what a row names is declared in its library.

#include "tests/platform/qtprint.h"
#include "tests/platform/sourcetext.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Free set… functions that are no seam, with the reason.
const QHash<QString, QString> kNoSeams = {
    {QStringLiteral("setClassesRootDefault"),
     QStringLiteral("writes a key of the registry store's classes root, as a registration does; it sets no state of "
                    "the process")},
};

// The libraries below vandrel/base.
const QStringList kBelowTheProgram = {QStringLiteral("platform"), QStringLiteral("outside"),
                                      QStringLiteral("vexaclas"), QStringLiteral("tolvadb")};

struct Declaration {
    QString name;
    QString where;  // "header:line"
};

// The set… functions declared at namespace scope in code (sourcetext::codeOnly):
// not inside a class, nor inside a function's body or an initializer.
QList<Declaration> freeSetters(const QString &path, const QString &code)
{
    static const QRegularExpression token(QStringLiteral(R"([{};]|\bset[A-Z]\w*(?=\s*\())"));
    static const QRegularExpression opensNamespace(QStringLiteral(R"((?:\bnamespace\b[\w:\s]*|\bextern\s*"\s*")\s*$)"));
    QList<Declaration> out;
    QList<bool> scopes;  // true: a namespace
    qsizetype statement = 0;
    for (auto it = token.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString t = m.captured();
        if (t == u"{") {
            scopes.append(opensNamespace.match(code.mid(statement, m.capturedStart() - statement)).hasMatch());
            statement = m.capturedEnd();
        } else if (t == u"}" || t == u";") {
            if (t == u"}" && !scopes.isEmpty())
                scopes.removeLast();
            statement = m.capturedEnd();
        } else if (!scopes.contains(false)) {
            out.append({t, QStringLiteral("%1:%2").arg(path).arg(sourcetext::lineAt(code, m.capturedStart()))});
        }
    }
    return out;
}

struct Row {
    QString library;
    QStringList names;  // the functions its setter column names
};

// The rows of the README's setter table.
QList<Row> setterTable()
{
    QFile file(QStringLiteral(VANDREL_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression name(QStringLiteral(R"(`(?:\w+::)*(\w+)(?:\(\))?`)"));
    QList<Row> rows;
    bool inTable = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("| library | setter |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QLatin1String("|---")))
            continue;
        if (!line.startsWith(u'|'))
            break;
        const QStringList cells = line.split(u'|');
        Row row{cells.value(1).trimmed(), {}};
        for (auto m = name.globalMatch(cells.value(2)); m.hasNext();)
            row.names.append(m.next().captured(1));
        rows.append(row);
    }
    return rows;
}

bool inLibrary(const QString &path, const QString &library)
{
    return path.startsWith(library + u'/');
}

TEST(SetterTable, EveryFreeSetterBelowTheProgramIsARowOfTheReadmesTable)
{
    const QList<Row> rows = setterTable();
    ASSERT_GE(rows.size(), 10) << "the README's setter table was not found";
    const QList<sourcetext::Source> headers =
        sourcetext::sources(QStringLiteral(VANDREL_SOURCE_DIR), kBelowTheProgram, {QStringLiteral("*.h")});
    ASSERT_FALSE(headers.isEmpty());

    QStringList missing;
    QSet<QString> declared;
    for (const sourcetext::Source &header : headers) {
        for (const Declaration &d : freeSetters(header.path, header.code)) {
            declared.insert(d.name);
            const bool isRow = std::any_of(rows.begin(), rows.end(), [&](const Row &row) {
                return inLibrary(header.path, row.library) && row.names.contains(d.name);
            });
            if (!isRow && !kNoSeams.contains(d.name))
                missing << d.where + QStringLiteral(": ") + d.name;
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "free setters that are no row of the README's table under their library:\n"
                                   << missing.join(u'\n').toStdString();
    for (auto it = kNoSeams.begin(); it != kNoSeams.end(); ++it)
        EXPECT_TRUE(declared.contains(it.key())) << it.key().toStdString() << " is named as no seam but not declared";

    // A row names only what its library declares.
    QList<sourcetext::Source> programHeaders = headers;
    programHeaders += sourcetext::sources(QStringLiteral(VANDREL_SOURCE_DIR), {QStringLiteral("vandrel")},
                                          {QStringLiteral("*.h")});
    for (const Row &row : rows) {
        for (const QString &name : row.names) {
            const QRegularExpression declaration(QStringLiteral("\\b%1\\s*\\(").arg(name));
            const bool found = std::any_of(programHeaders.begin(), programHeaders.end(), [&](const sourcetext::Source &h) {
                return inLibrary(h.path, row.library) && declaration.match(h.code).hasMatch();
            });
            EXPECT_TRUE(found) << "the row of " << row.library.toStdString() << " names " << name.toStdString()
                               << ", which no header of that library declares";
        }
    }
}

// The scan on the forms a declaration takes, and on what only looks like one.
TEST(SetterTable, TheScanFindsFreeSettersOnly)
{
    struct Case {
        const char *code;
        QStringList names;
    };
    const Case cases[] = {
        {"namespace a::b {\nvoid setClock(Clock c);\n}", {QStringLiteral("setClock")}},
        {"namespace {\ninline void setHook(\n    Hook hook) { hook_() = hook; }\n}", {QStringLiteral("setHook")}},
        {"extern \"C\" {\nvoid setSink(Sink);\n}", {QStringLiteral("setSink")}},
        {"void setA(A);\nnamespace n {\nvoid setB(B);\n}\nvoid setC(C);",
         {QStringLiteral("setA"), QStringLiteral("setB"), QStringLiteral("setC")}},
        // Members, bodies, comments and texts.
        {"class Server {\npublic:\n    static void setExtension(Extension e);\n    void setOrder(int);\n};", {}},
        {"struct S { void setX(int); };\nconst auto x = S{};", {}},
        {"inline void install()\n{\n    setClock(clock);\n}", {}},
        {"// void setSink(Sink);\nconst char *t = \"setSink(\";", {}},
        {"void SetDefaultFolder(QString);\nvoid setup();", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QStringList names;
        for (const Declaration &d : freeSetters(QStringLiteral("x.h"), sourcetext::codeOnly(QString::fromUtf8(c.code))))
            names << d.name;
        EXPECT_EQ(names, c.names);
    }
}

}  // namespace
