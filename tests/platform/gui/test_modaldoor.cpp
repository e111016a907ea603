// Every modal loop of the program runs through execModal, which gives a
// dialog without parent the window in use as its parent and hands the focus
// back to the opener: no other code runs a dialog's exec() or one of Qt's
// static dialog functions, which would skip that.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The lines of the sources under the folders that run a modal loop of their
// own: "file:line: text".
QStringList modalLoopsOutsideTheDoor(const QString &root, const QStringList &folders, const QString &door)
{
    // A call of exec() without arguments, as QDialog's, on a named object.
    static const QRegularExpression exec(QStringLiteral(R"((\w+)\s*(?:\.|->)\s*exec\s*\(\s*\))"));
    // Event loops and applications run exec() as well.
    static const QRegularExpression loop(
        QStringLiteral(R"(\b(?:QEventLoop|QCoreApplication|QGuiApplication|QApplication)\b[^;(]*?[\s*&<>](\w+)\s*[;({=])"));
    static const QRegularExpression statics(QStringLiteral(
        R"(\bQ(?:FileDialog|ColorDialog|InputDialog|FontDialog)::get\w+\s*\(|\bQMessageBox::(?:information|warning|critical|question|about|aboutQt)\s*\()"));
    QStringList found;
    for (const QString &folder : folders) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (relative == door)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            QSet<QString> loops;
            for (const QString &line : lines)
                for (auto m = loop.globalMatch(line); m.hasNext();)
                    loops.insert(m.next().captured(1));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
                bool skips = statics.match(code).hasMatch();
                for (auto m = exec.globalMatch(code); m.hasNext();)
                    skips = skips || !loops.contains(m.next().captured(1));
                if (skips)
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
            }
        }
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
