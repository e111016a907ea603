#pragma once
// The commands the program sends to its add-on inside the CAD host. Every
// sender uses these, so the texts exist once. Each ends with one blank, which
// completes the input on the host's command line. Values put into AutoLISP
// strings go through lispString(), so no value can end the string early and
// change what the host evaluates.

#include <QString>

namespace vandrel::addon {

inline const QString kLoadAddOn = QStringLiteral("(vl-load-all \"vandrel.vlx\") ");
inline const QString kMenuInit = QStringLiteral("(C:MENUINIT) ");
inline const QString kMapVersionQuery = QStringLiteral("(setvar \"users1\" (map_version)) ");
inline const QString kDrawArea = QStringLiteral("pd-fläche ");
inline const QString kDrawLine = QStringLiteral("pd-markierung ");
inline const QString kDrawPoint = QStringLiteral("pd-punkt ");
inline const QString kDrawingOpened = QStringLiteral("pd ");
inline const QString kDrawingCreated = QStringLiteral("global ");
inline const QString kHatchGenerator = QStringLiteral("pdgen ");

// An AutoLISP string literal holding text: quotes around it, backslash and
// quotation mark escaped.
QString lispString(const QString &text);

// "(setvar \"users1\" \"<text>\") " with the text escaped.
QString restoreUsers1(const QString &previous);
// The draw command of a designation of kind 1 area, 2 line, 3 point and its
// key number; empty for any other kind. Blanks and control characters are
// dropped from the key, since a blank would complete the command's input.
QString drawDesignation(int kind, const QString &keyNumber);
// "(C:OBJZEIG \"<id>\") " and "(C:OBZEIG \"<id>\") ".
QString showObject(const QString &objectId);
QString showTemplateObject(const QString &objectId);
// "(PD_MapAttach \"<path>\") ".
QString mapAttach(const QString &drawingPath);

}  // namespace vandrel::addon
