#pragma once
// The sources as the scans of the tests read them: whole files with their
// comments and the contents of their string and character literals blanked,
// so that a scan sees a statement split over lines as one and never takes a
// comment or a text for code. Line breaks stay where they are, so an offset
// in the code is one in the file.

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace sourcetext {

// text with comments and the inside of literals replaced by blanks.
inline QString codeOnly(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < n; ++i)
            if (out[i] != u'\n')
                out[i] = u' ';
    };
    const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            const qsizetype end = text.indexOf(u'\n', i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype past = end < 0 ? n : end + 2;
            blank(i, past);
            i = past;
        } else if (c == u'R' && i + 1 < n && text[i + 1] == u'"' && (i == 0 || !isWord(text[i - 1]) ||
                                                                   text[i - 1] == u'u' || text[i - 1] == u'U' ||
                                                                   text[i - 1] == u'L' || text[i - 1] == u'8')) {
            // A raw string: R"delimiter( ... )delimiter"
            const qsizetype open = text.indexOf(u'(', i + 2);
            if (open < 0) {
                ++i;
                continue;
            }
            const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = text.indexOf(close, open + 1);
            const qsizetype past = end < 0 ? n : end + close.size();
            blank(i + 2, past - 1);
            i = past;
        } else if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && text[j] != c && text[j] != u'\n')
                j += text[j] == u'\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The line (from 1) of an offset in text.
inline int lineAt(const QString &text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

struct Source {
    QString path;  // relative to the root
    QString text;  // as in the file
    QString code;  // codeOnly(text)
};

// The C++ sources (*.cpp and *.h, or those of filters) under the folders of
// root, with their subfolders.
inline QList<Source> sources(const QString &root, const QStringList &folders,
                             const QStringList &filters = {QStringLiteral("*.cpp"), QStringLiteral("*.h")})
{
    QList<Source> out;
    for (const QString &folder : folders) {
        QDirIterator it(root + u'/' + folder, filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            Source source{path.mid(root.size() + 1), QString::fromUtf8(file.readAll()), {}};
            source.code = codeOnly(source.text);
            out.append(source);
        }
    }
    return out;
}

}  // namespace sourcetext
