// Every modal loop of the program runs through execModal, which gives a
// dialog without parent the window in use as its parent and hands the focus
// back to the opener: no other code runs a dialog's exec() or one of Qt's
// static dialog functions, which would skip that.

#include "tests/platform/qtprint.h"
#include "tests/platform/sourcetext.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The applications' exec() is static, and runs the program's main loop.
const QStringList kApplications = {QStringLiteral("QCoreApplication"), QStringLiteral("QGuiApplication"),
                                   QStringLiteral("QApplication")};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The position of the last character before from that is not blank; -1 for none.
qsizetype previousNonBlank(const QString &code, qsizetype from)
{
    while (from > 0 && code[from - 1].isSpace())
        --from;
    return from - 1;
}

// The word that ends at end (inclusive); empty when none does.
QString wordEndingAt(const QString &code, qsizetype end)
{
    qsizetype start = end + 1;
    while (start > 0 && isWordChar(code[start - 1]))
        --start;
    return code.mid(start, end + 1 - start);
}

// Whether the exec() at offset runs a dialog's modal loop: a call on an object
// that is not an event loop or application declared in the file, on a
// temporary or a call's result, on the class's own object (exec() or
// Base::exec() inside a dialog class). Not: a declaration or definition of an
// exec() (a return type before it), an application's static exec().
bool runsADialog(const QString &code, qsizetype offset, const QSet<QString> &loops)
{
    const qsizetype before = previousNonBlank(code, offset);
    if (before < 0)
        return true;
    const QChar c = code[before];
    if (c == u'.' || (c == u'>' && before > 0 && code[before - 1] == u'-')) {
        const qsizetype object = previousNonBlank(code, c == u'.' ? before : before - 1);
        if (object < 0 || !isWordChar(code[object]))
            return true;  // a temporary, or what a call returned
        return !loops.contains(wordEndingAt(code, object));
    }
    qsizetype typeEnd = before;
    if (c == u':' && before > 0 && code[before - 1] == u':') {
        const qsizetype qualifierEnd = previousNonBlank(code, before - 1);
        const QString qualifier = qualifierEnd < 0 ? QString() : wordEndingAt(code, qualifierEnd);
        if (kApplications.contains(qualifier))
            return false;
        typeEnd = previousNonBlank(code, qualifierEnd - qualifier.size() + 1);
    }
    if (typeEnd < 0 || !isWordChar(code[typeEnd]))
        return true;  // a call of the class's own exec()
    static const QSet<QString> keywords = {QStringLiteral("return"), QStringLiteral("co_return"),
                                           QStringLiteral("else"), QStringLiteral("do")};
    // After a keyword it is a call; after a type, the declaration of one.
    return keywords.contains(wordEndingAt(code, typeEnd));
}

// The lines of code (comments and literals blanked: sourcetext::codeOnly)
// that run a modal loop of their own.
QList<int> modalLoopsIn(const QString &code)
{
    // exec() without arguments, as QDialog's.
    static const QRegularExpression exec(QStringLiteral(R"(\bexec\s*\(\s*\))"));
    // Event loops and applications run exec() as well.
    static const QRegularExpression loop(
        QStringLiteral(R"(\b(?:QEventLoop|QCoreApplication|QGuiApplication|QApplication)\b[^;(\n]*?[\s*&<>](\w+)\s*[;({=])"));
    static const QRegularExpression statics(QStringLiteral(
        R"(\bQ(?:FileDialog|ColorDialog|InputDialog|FontDialog)\s*::\s*get\w+\s*\(|\bQMessageBox\s*::\s*(?:information|warning|critical|question|about|aboutQt)\s*\()"));
    QSet<QString> loops;
    for (auto m = loop.globalMatch(code); m.hasNext();)
        loops.insert(m.next().captured(1));
    QList<int> lines;
    const auto add = [&](qsizetype offset) {
        const int line = sourcetext::lineAt(code, offset);
        if (!lines.contains(line))
            lines.append(line);
    };
    for (auto m = exec.globalMatch(code); m.hasNext();) {
        const qsizetype offset = m.next().capturedStart();
        if (runsADialog(code, offset, loops))
            add(offset);
    }
    for (auto m = statics.globalMatch(code); m.hasNext();)
        add(m.next().capturedStart());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// "file:line: text" of every modal loop in the sources under folders but door.
QStringList modalLoopsOutsideTheDoor(const QString &root, const QStringList &folders, const QString &door)
{
    QStringList found;
    for (const sourcetext::Source &source : sourcetext::sources(root, folders)) {
        if (source.path == door)
            continue;
        const QStringList lines = source.text.split(u'\n');
        for (const int line : modalLoopsIn(source.code))
            found << QStringLiteral("%1:%2: %3").arg(source.path).arg(line).arg(lines.value(line - 1).trimmed());
    }
    return found;
}

}  // namespace

TEST(ModalDoor, EveryModalLoopOfTheProgramRunsThroughExecModal)
{
    const QStringList found =
        modalLoopsOutsideTheDoor(QStringLiteral(VANDREL_SOURCE_DIR),
                                 {QStringLiteral("platform"), QStringLiteral("outside"), QStringLiteral("vexaclas"),
                                  QStringLiteral("tolvadb"), QStringLiteral("vandrel"), QStringLiteral("tools")},
                                 QStringLiteral("platform/gui/window.cpp"));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// The scan on the forms a modal loop takes, and on what only looks like one.
TEST(ModalDoor, TheScanSeesEveryFormOfAModalLoop)
{
    struct Case {
        const char *code;
        QList<int> lines;  // where the scan finds a modal loop
    };
    const Case cases[] = {
        {"QFileDialog dialog(this);\nif (dialog.exec() == QDialog::Accepted) {}", {2}},
        {"auto *box = new QMessageBox;\nbox->exec();", {2}},
        // Split over lines.
        {"dialog\n    .exec();", {2}},
        {"dialog.\n    exec();", {2}},
        {"QMessageBox::\n    warning(this, title, text);", {1}},
        {"QFileDialog\n    ::getOpenFileName(this);", {1}},
        // On a temporary or a call's result.
        {"QFileDialog(this, caption).exec();", {1}},
        {"QFileDialog{}.exec();", {1}},
        {"makeDialog()->exec();", {1}},
        // Inside a dialog class, on itself.
        {"int Chooser::choose()\n{\n    return exec();\n}", {3}},
        {"void show() { exec(); }", {1}},
        {"int run() { return QDialog::exec(); }", {1}},
        {"const int result = this->exec();", {1}},
        {"QColorDialog::getColor(Qt::red, this);\nQInputDialog::getText(this, a, b);", {1, 2}},
        // Event loops, applications, and what merely looks like a modal loop.
        {"QEventLoop loop;\nloop.exec();", {}},
        {"QApplication app(argc, argv);\nreturn app.exec();", {}},
        {"std::unique_ptr<QCoreApplication> app;\nreturn app->exec();", {}},
        {"return QApplication::exec();", {}},
        {"int exec() override;", {}},
        {"int Chooser::exec()\n{", {}},
        {"execModal(dialog);", {}},
        {"loop.exec(QEventLoop::ExcludeUserInputEvents);", {}},
        {"// dialog.exec();\n/* QMessageBox::warning(this, a, b); */", {}},
        {"const char *text = \"dialog.exec()\";\nconst auto raw = R\"(box.exec())\";", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(modalLoopsIn(sourcetext::codeOnly(QString::fromUtf8(c.code))), c.lines);
    }
}
