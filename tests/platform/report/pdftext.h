#pragma once
// The text of a printed PDF as pdftotext reads it back, laid out as printed
// (-layout), one entry per line that holds more than blanks, indentation
// kept. The printer sets letter pairs such as "fi" and "fl" as one ligature
// glyph, which pdftotext gives back as one character (U+FB01, U+FB02, ...):
// they are folded back into their letters here, so that a printed path or
// name reads as it was given, whatever letters a temporary folder's random
// name holds.

#include "tests/platform/testtime.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace pdftext {

// text with the Latin ligatures U+FB00-U+FB06 written out as their letters.
inline QString foldLigatures(QString text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i].unicode() >= 0xFB00 && text[i].unicode() <= 0xFB06)
            text.replace(i, 1, QString(text[i]).normalized(QString::NormalizationForm_KC));
    return text;
}

// The lines of pdf; one line saying that pdftotext failed when it did.
inline QStringList lines(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(testtime::ms(60000)) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed on ") + pdf + u'>'};
    QStringList out;
    for (const QString &line : foldLigatures(QString::fromUtf8(p.readAllStandardOutput())).split(u'\n'))
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

}  // namespace pdftext
