#include "outside/vexastd/logfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using outside::vexastd::LogFile;

TEST(LogFile, AppendsStampedCp1252LinesAndContinuesAnExistingLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PC17.LOG");
    {
        LogFile log(path);
        ASSERT_TRUE(log.isOpen());
        EXPECT_TRUE(log.WriteDateTime(QString::fromUtf8("PC17\tStart...")));
        EXPECT_TRUE(log.WriteDateTime(QString::fromUtf8("Größe\r\n01.01.2000 00:00:00 gefälscht")));
        EXPECT_FALSE(log.WriteDateTime(QString::fromUtf8("Ω")));  // cannot be stored in the file
        log.Close();
        EXPECT_FALSE(log.WriteDateTime("geschlossen"));
    }
    {
        auto log = std::make_shared<LogFile>("");
        EXPECT_FALSE(log->isOpen());
        LogFile again(dir.filePath("pc17.log"));  // the existing file, found without case
        EXPECT_TRUE(again.WriteDateTime("PC17\tEnde..."));
        again.Destroy();
        EXPECT_FALSE(again.isOpen());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest behind the last line end
    const QRegularExpression stamp("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d ");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(stamp.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
        EXPECT_TRUE(lines[i].endsWith('\r'));
    }
    EXPECT_TRUE(lines[0].endsWith("PC17\tStart...\r"));
    EXPECT_TRUE(lines[1].endsWith("Gr\xf6\xdf" "e  01.01.2000 00:00:00 gef\xe4lscht\r"));
    EXPECT_TRUE(lines[2].endsWith("PC17\tEnde...\r"));
}
