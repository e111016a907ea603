#include "fontpersist.h"

#include "platform/core/messages.h"

#include <cstdint>
#include <cstdlib>

namespace vexaclas {

using platform::Value;
using platform::gui::LogFont;

namespace {

template <class T>
T narrow(const Value &v)
{
    return T(v.toInteger());
}

// One element of the description: its stored name and how it maps onto the font.
struct Element {
    const char *key;
    Value (*get)(const LogFont &);
    void (*set)(LogFont &, const Value &);
};

#define VEXACLAS_NUMBER(key, field) \
    {key, [](const LogFont &f) { return Value(qint64(f.field)); }, \
     [](LogFont &f, const Value &v) { f.field = narrow<decltype(LogFont::field)>(v); }}

const Element kElements[15] = {
    {"Name", [](const LogFont &f) { return Value(f.faceName); }, [](LogFont &f, const Value &v) { f.faceName = v.toString(); }},
    VEXACLAS_NUMBER("Pitch", pitchAndFamily),
    VEXACLAS_NUMBER("Point", pointSize),
    VEXACLAS_NUMBER("Charset", charSet),
    VEXACLAS_NUMBER("Italic", italic),
    VEXACLAS_NUMBER("Underline", underline),
    VEXACLAS_NUMBER("Strike", strikeOut),
    VEXACLAS_NUMBER("Height", height),
    VEXACLAS_NUMBER("Width", width),
    VEXACLAS_NUMBER("Esc", escapement),
    VEXACLAS_NUMBER("Orient", orientation),
    VEXACLAS_NUMBER("Weight", weight),
    VEXACLAS_NUMBER("OutPrec", outPrecision),
    VEXACLAS_NUMBER("ClipPrec", clipPrecision),
    VEXACLAS_NUMBER("Quality", quality),
};
#undef VEXACLAS_NUMBER

constexpr int kHeight = 7;  // index of the height in the description
const QString kBreak = QStringLiteral("\r\n");

QString key(int i)
{
    return QString::fromLatin1(kElements[i].key);
}

// The fifteen values under group, written or read through the object.
void writeDescription(ProfileAccess &o, const QString &group, const platform::Array &d)
{
    o.WriteString(group, key(0), d[0].toString());
    for (int i = 1; i < 15; ++i) {
        const qint64 n = d[size_t(i)].toInteger();
        o.WriteInt(group, key(i), i == kHeight ? std::llabs(n) : n);
    }
}

platform::Array readDescription(ProfileAccess &o, const QString &group)
{
    platform::Array d;
    d.push_back(o.GetString(group, key(0)));
    for (int i = 1; i < 15; ++i) {
        const qint64 n = o.GetInt(group, key(i));
        d.push_back(i == kHeight ? -n : n);
    }
    return d;
}

}  // namespace

QString FaceName(const Font &font) { return font.logFont().faceName; }
void FaceName(Font &font, const Value &value) { font.logFont().faceName = value.toString(); }
bool StrikeOut(const Font &font) { return font.logFont().strikeOut == 1; }
void StrikeOut(Font &font, const Value &value) { font.logFont().strikeOut = value.toLogic() ? 1 : 0; }
int Family(const Font &font) { return font.logFont().pitchAndFamily; }
void Family(Font &font, const Value &value) { font.logFont().pitchAndFamily = narrow<std::uint8_t>(value); }
int PointSize(const Font &font) { return font.logFont().pointSize; }
void PointSize(Font &font, const Value &value) { font.logFont().pointSize = narrow<std::int32_t>(value); }
int Height(const Font &font) { return font.logFont().height; }
void Heigt(Font &font, const Value &value) { font.logFont().height = narrow<std::int32_t>(value); }
int Width(const Font &font) { return font.logFont().width; }
void Width(Font &font, const Value &value) { font.logFont().width = narrow<std::int32_t>(value); }
int EscapeMent(const Font &font) { return font.logFont().escapement; }
void EscapeMent(Font &font, const Value &value) { font.logFont().escapement = narrow<std::uint16_t>(value); }
int Orientation(const Font &font) { return font.logFont().orientation; }
void Orientation(Font &font, const Value &value) { font.logFont().orientation = narrow<std::uint16_t>(value); }
int Weight(const Font &font) { return font.logFont().weight; }
void Weight(Font &font, const Value &value) { font.logFont().weight = narrow<std::uint16_t>(value); }
int FontPrecision(const Font &font) { return font.logFont().outPrecision; }
void FontPrecision(Font &font, const Value &value) { font.logFont().outPrecision = narrow<std::uint8_t>(value); }
int ClipPrecision(const Font &font) { return font.logFont().clipPrecision; }
void ClipPrecision(Font &font, const Value &value) { font.logFont().clipPrecision = narrow<std::uint8_t>(value); }
int Quality(const Font &font) { return font.logFont().quality; }
void Quality(Font &font, const Value &value) { font.logFont().quality = narrow<std::uint8_t>(value); }

Value FontDescription(const Font &font)
{
    platform::Array d;
    for (const Element &e : kElements)
        d.push_back(e.get(font.logFont()));
    return Value::array(std::move(d));
}

bool FontDescription(Font &font, const Value &description)
{
    const platform::ArrayRef d = description.toArray();
    if (!d || d->size() < 15) {
        platform::warningBox(QStringLiteral("Schriftart"), QStringLiteral("Beschreibung ist nicht vollständig!"));
        return false;
    }
    for (size_t i = 0; i < 15; ++i)
        kElements[i].set(font.logFont(), (*d)[i]);
    return true;
}

Font &WriteIni(Font &font, ProfileAccess *ini, const QString &section, const QString &entry, const QString &id)
{
    if (!ini || section.isEmpty() || entry.isEmpty() || id.isEmpty()) {
        platform::warningBox(QStringLiteral("Font2Ini"),
                             QStringLiteral("Ini-File und/oder Section und/oder Eintrag und/oder Kennung nicht definiert!") +
                                 kBreak + QStringLiteral("cSection: ") + section + kBreak + QStringLiteral("cEntry: ") +
                                 entry + kBreak + QStringLiteral("cKennung:") + id);
        return font;
    }
    ini->WriteString(section, entry, id);
    writeDescription(*ini, id, *FontDescription(font).toArray());
    return font;
}

Value GetIni(Font &font, ProfileAccess *ini, const QString &section, const QString &entry)
{
    if (!ini || section.isEmpty() || entry.isEmpty()) {
        platform::warningBox(QStringLiteral("Font2Ini"),
                             QStringLiteral("Ini-File und/oder Section und/oder Eintrag nicht definiert!") + kBreak +
                                 QStringLiteral("cSection: ") + section + kBreak + QStringLiteral("cEntry: ") + entry);
        return Value::array();
    }
    const Value d = Value::array(readDescription(*ini, ini->GetString(section, entry)));
    FontDescription(font, d);
    return d;
}

Font &WriteReg(Font &font, ProfileAccess *registry, const QString &keyPath, const QString &valueName, const QString &id)
{
    if (!registry || keyPath.isEmpty() || valueName.isEmpty() || id.isEmpty()) {
        platform::warningBox(
            QStringLiteral("Font2Reg"),
            QStringLiteral("Registry-Object und/oder Key und/oder Eintrag und/oder Kennung nicht definiert!") + kBreak +
                QStringLiteral("cKey: ") + keyPath + kBreak + QStringLiteral("cEntry: ") + valueName + kBreak +
                QStringLiteral("cKennung:") + id);
        return font;
    }
    const QString path = keyPath + QLatin1Char('\\') + id;
    registry->WriteString(keyPath, valueName, path);
    writeDescription(*registry, path, *FontDescription(font).toArray());
    return font;
}

Value GetReg(Font &font, ProfileAccess *registry, const QString &keyPath, const QString &valueName)
{
    if (!registry || keyPath.isEmpty() || valueName.isEmpty()) {
        platform::warningBox(QStringLiteral("Font2Reg"),
                             QStringLiteral("Registry-Object und/oder Key und/oder Eintrag nicht definiert!") + kBreak +
                                 QStringLiteral("cKey: ") + keyPath + kBreak + QStringLiteral("cEntry: ") + valueName);
        return Value::array();
    }
    const Value d = Value::array(readDescription(*registry, registry->GetString(keyPath, valueName)));
    FontDescription(font, d);
    return d;
}

}  // namespace vexaclas
