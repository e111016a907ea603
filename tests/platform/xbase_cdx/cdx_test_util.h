#pragma once
// Helpers shared by the compound index tests.

#include "platform/xbase/cdx.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cdxtest {

using Entry = std::pair<std::string, std::uint32_t>;

// The text padded with blanks (or cut) to width.
inline std::string pad(const std::string &text, int width)
{
    std::string s = text.substr(0, std::size_t(width));
    s.resize(std::size_t(width), ' ');
    return s;
}

inline QByteArrayView view(const std::string &s)
{
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

inline std::string str(QByteArrayView v)
{
    return std::string(v.data(), std::size_t(v.size()));
}

// Every entry of a tag, first to last.
inline std::vector<Entry> walkForward(platform::xbase::CdxTag *tag)
{
    std::vector<Entry> out;
    platform::xbase::CdxCursor c(tag);
    for (auto st = c.first(); st == platform::xbase::CdxStatus::Ok; st = c.next())
        out.emplace_back(str(c.key()), c.recno());
    return out;
}

// Every entry of a tag, last to first.
inline std::vector<Entry> walkBackward(platform::xbase::CdxTag *tag)
{
    std::vector<Entry> out;
    platform::xbase::CdxCursor c(tag);
    for (auto st = c.last(); st == platform::xbase::CdxStatus::Ok; st = c.prev())
        out.emplace_back(str(c.key()), c.recno());
    return out;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline std::uint32_t le32(const QByteArray &b, qsizetype at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

inline void setLe32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(std::uint8_t(v >> (8 * i)));
}

inline std::uint32_t be32(const QByteArray &b, qsizetype at)
{
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

inline void setBe32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(std::uint8_t(v >> (24 - 8 * i)));
}

}  // namespace cdxtest
