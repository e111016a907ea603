/*
 * Small string and menu helpers for the shell.
 */
#include "vandrel/shell/utilities.h"

#include "vexaclas/menufunctions.h"

namespace vandrel {

QString STRNOUMLAUT(const QString &text)
{
    QString s = text;
    // Each replacement makes the string longer, so "Größe" becomes "Groesse".
    s.replace(u'ä', QLatin1String("ae"));
    s.replace(u'ö', QLatin1String("oe"));
    s.replace(u'ü', QLatin1String("ue"));
    s.replace(u'Ä', QLatin1String("Ae"));
    s.replace(u'Ö', QLatin1String("Oe"));
    s.replace(u'Ü', QLatin1String("Ue"));
    s.replace(u'ß', QLatin1String("ss"));
    return s;
}

int MENUGETID(const platform::gui::Menu &menu, const QString &name)
{
    // The name is turned into a Symbol before the lookup.
    return vexaclas::MenuGetID(menu, platform::Symbol(name));
}

}  // namespace vandrel
