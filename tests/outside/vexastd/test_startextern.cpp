#include "outside/vexastd/startextern.h"
#include "tests/platform/testtime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using outside::vexastd::StartExtern;

TEST(StartExtern, HandsArgumentsOverWithoutAShell)
{
    QTemporaryDir dir;
    const QString tricky = "a b; touch pwned $(touch pwned2) 'x'";
    ASSERT_TRUE(StartExtern("touch", dir.path(), {tricky}));
    const QString expected = dir.filePath(tricky);
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(expected) && waited.elapsed() < testtime::ms(10000))
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned2")));
}

TEST(StartExtern, RefusesWhatDoesNotExist)
{
    QTemporaryDir dir;
    EXPECT_FALSE(StartExtern(dir.filePath("WINHLP32.EXE")));
    EXPECT_FALSE(StartExtern(""));
    EXPECT_FALSE(StartExtern("touch", dir.filePath("fehlt")));
    EXPECT_FALSE(StartExtern(dir.path()));  // a folder is no program
    outside::vexastd::debug("trace line from the test");
}

namespace {
QStringList traced;
void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    traced << QString::fromLatin1(context.category) + ": " + text;
}
}  // namespace

TEST(Trace, IsOffUntilItsCategoryIsSwitchedOn)
{
    traced.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    outside::vexastd::debug("by default");
    QLoggingCategory::setFilterRules("vandrel.trace.debug=true");
    outside::vexastd::debug("switched on");
    QLoggingCategory::setFilterRules({});
    outside::vexastd::debug("off again");
    qInstallMessageHandler(previous);
    EXPECT_EQ(traced, QStringList{"vandrel.trace: switched on"});
}
