/*
 * Builds the command texts sent to the add-on. lispString quotes a value for AutoLISP; the other
 * builders put it into a fixed call or command ending in the completing blank.
 */
#include "addoncommands.h"

namespace vandrel::addon {

QString lispString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    // E.g. a"b becomes "a\"b" and C:\x becomes "C:\\x".
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString restoreUsers1(const QString &previous)
{
    return QStringLiteral("(setvar \"users1\" ") + lispString(previous) + QStringLiteral(") ");
}

QString drawDesignation(int kind, const QString &keyNumber)
{
    QString command;
    switch (kind) {
    case 1: command = kDrawArea; break;
    case 2: command = kDrawLine; break;
    case 3: command = kDrawPoint; break;
    default: return {};
    }
    // E.g. kind 3 with key "12 34\n" gives "pd-punkt 1234 ".
    for (const QChar c : keyNumber) {
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            command += c;
    }
    return command + QLatin1Char(' ');
}

QString showObject(const QString &objectId)
{
    return QStringLiteral("(C:OBJZEIG ") + lispString(objectId) + QStringLiteral(") ");
}

QString showTemplateObject(const QString &objectId)
{
    return QStringLiteral("(C:OBZEIG ") + lispString(objectId) + QStringLiteral(") ");
}

QString mapAttach(const QString &drawingPath)
{
    return QStringLiteral("(PD_MapAttach ") + lispString(drawingPath) + QStringLiteral(") ");
}

}  // namespace vandrel::addon
