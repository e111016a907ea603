#include "directory2.h"

#include "outside/vexastd/mydir.h"
#include "platform/core/cp1252.h"

namespace vexaclas {

using platform::Value;

namespace directory2 {

QString _GETFMASK(const QString &maskIn)
{
    QString mask = maskIn;
    if (mask.size() >= 2 && mask[1] == QLatin1Char(':') && mask[0].isLetter())
        mask.remove(0, 2);  // there are no drives: "C:" is the current folder
    if (mask.isEmpty() || mask.endsWith(QLatin1Char('/')))
        mask += QStringLiteral("*.*");
    return mask;
}

std::uint32_t _ATTRIBUTE2DWORD(const QString &letters)
{
    std::uint32_t bits = 0;
    for (const QChar c : platform::upperCp1252(letters)) {
        switch (c.unicode()) {
        case 'R': bits |= FA_READONLY; break;
        case 'H': bits |= FA_HIDDEN; break;
        case 'S': bits |= FA_SYSTEM; break;
        case 'V': bits |= FA_VOLUME; break;
        case 'D': bits |= FA_DIRECTORY; break;
        case 'A': bits |= FA_ARCHIVE; break;
        case 'T': bits |= FA_TEMPORARY; break;
        case 'O': bits |= FA_OFFLINE; break;
        default: break;
        }
    }
    return bits;
}

std::uint32_t _GETFATTR(const Value &attributes)
{
    std::uint32_t bits = 0;
    if (attributes.isNumeric())
        bits = std::uint32_t(attributes.toInteger());
    else if (attributes.isString())
        bits = _ATTRIBUTE2DWORD(attributes.toString());
    return bits | FA_READONLY | FA_ARCHIVE | FA_TEMPORARY | FA_COMPRESSED | FA_OFFLINE;
}

QString _ATTRIBUTE2STRING(std::uint32_t bits)
{
    static const struct {
        std::uint32_t bit;
        char letter;
    } order[] = {{FA_READONLY, 'R'},  {FA_HIDDEN, 'H'},     {FA_SYSTEM, 'S'},  {FA_DIRECTORY, 'D'}, {FA_TEMPORARY, 'T'},
                 {FA_COMPRESSED, 'C'}, {FA_ARCHIVE, 'A'},   {FA_VOLUME, 'V'},  {FA_OFFLINE, 'O'}};
    QString out;
    for (const auto &o : order)
        if (bits & o.bit)
            out += QLatin1Char(o.letter);
    return out;
}

Value _GETVOLUMEINFORMATION(const QString &)
{
    // Linux volumes have no label that a folder path leads to.
    return Value::array({QString(), 0, platform::Date{}, QStringLiteral("00:00:00 AM"), QStringLiteral("V")});
}

}  // namespace directory2

namespace {
using namespace directory2;
using outside::vexastd::DirEntry;

std::uint32_t bitsOf(const DirEntry &e)
{
    std::uint32_t bits = 0;
    if (e.readOnly)
        bits |= FA_READONLY;
    if (e.hidden)
        bits |= FA_HIDDEN;
    if (e.isDir)
        bits |= FA_DIRECTORY;
    else
        bits |= FA_ARCHIVE;
    if (e.compressed)
        bits |= FA_COMPRESSED;
    return bits;
}

void GETDIRENTRY(const DirEntry &e, platform::Array &result, std::uint32_t request, bool networkCreationTime)
{
    if (e.name.isEmpty())
        return;
    const std::uint32_t bits = bitsOf(e);
    if (((bits & FA_HIDDEN) && !(request & FA_HIDDEN)) || ((bits & FA_SYSTEM) && !(request & FA_SYSTEM)) ||
        ((bits & FA_DIRECTORY) && !(request & FA_DIRECTORY)))
        return;
    const QDateTime when = networkCreationTime && e.isDir && e.remote && e.born.isValid() ? e.born : e.written;
    // The epoch is Linux's zero file time.
    const platform::Date date{when.toSecsSinceEpoch() == 0 ? QDate() : when.date()};
    result.push_back(Value::array(
        {e.name, e.size, date, when.time().toString(QStringLiteral("HH:mm:ss")), _ATTRIBUTE2STRING(bits)}));
}
}  // namespace

Value Directory2(const QString &maskIn, const Value &attributes, bool, bool networkCreationTime)
{
    QString mask = _GETFMASK(maskIn);
    const std::uint32_t request = _GETFATTR(attributes);
    if (request & FA_VOLUME) {
        if (mask.endsWith(QLatin1String("*.*")))
            mask.chop(3);
        return Value::array({_GETVOLUMEINFORMATION(mask)});
    }
    QString folder, pattern;
    outside::vexastd::SplitMask(mask, folder, pattern);
    platform::Array result;
    for (const DirEntry &e : outside::vexastd::ListDirectory(folder, pattern, {true, true}))
        GETDIRENTRY(e, result, request, networkCreationTime);
    return Value::array(std::move(result));
}

}  // namespace vexaclas
