#pragma once
// A string split at a separator ("|" unless given) into its parts. Every
// separator splits: a leading one gives an empty first part, adjacent ones an
// empty part between them, a trailing one an empty last part.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vexaclas {

class StrArr {
public:
    StrArr() = default;
    explicit StrArr(const QString &s, const QString &separator = QStringLiteral("|")) { Init(s, separator); }

    void Init(const QString &s, const QString &separator = QStringLiteral("|"));

    std::uint32_t slen() const { return slen_; }
    std::uint32_t StrCount() const { return count_; }
    const QString &Trennzeichen() const { return separator_; }
    const QStringList &AStrings() const { return parts_; }

private:
    std::uint32_t slen_ = 0;
    std::uint32_t count_ = 0;
    QString separator_;
    QStringList parts_;
};

}  // namespace vexaclas
