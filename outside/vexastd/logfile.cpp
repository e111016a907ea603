#include "logfile.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"

#include <QDateTime>

namespace outside::vexastd {

LogFile::LogFile(const QString &fileName) : file_(platform::resolvePath(fileName))
{
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool LogFile::WriteDateTime(const QString &text)
{
    if (!file_.isOpen())
        return false;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss "));
    // A line break inside the text would forge the next line's time stamp.
    QString clean = text;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const std::optional<QByteArray> line = platform::toCp1252(stamp + clean + QStringLiteral("\r\n"));
    if (!line)
        return false;
    return file_.write(*line) == line->size() && file_.flush();
}

void LogFile::Close()
{
    file_.close();
}

}  // namespace outside::vexastd
