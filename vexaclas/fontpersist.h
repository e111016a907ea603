#pragma once
// Font persistence: single attributes, the fifteen-element font description,
// and storing a description in an INI file or the registry and loading it
// back. The original library added these as methods to the GUI library's
// Font; here they are free functions over platform::gui::Font, which keeps
// the GUI class small and lets this library own what it adds.
//
// The description, in order (INI key / registry value name in quotes):
// face name "Name", pitch and family "Pitch", point size "Point", character
// set "Charset", italic "Italic", underline "Underline", strikeout "Strike",
// height "Height", width "Width", escapement "Esc", orientation "Orient",
// weight "Weight", output precision "OutPrec", clip precision "ClipPrec",
// quality "Quality". The face name is a string, the rest numbers; the stored
// height is the absolute value and loads back negative (character height).

#include "platform/core/value.h"
#include "platform/gui/font.h"

#include <QString>

#include <concepts>
#include <type_traits>

namespace vexaclas {

using platform::gui::Font;

// Access gives the attribute; assign converts the value to the attribute's
// width (numbers are cut toward zero and wrap like the original's integers).
QString FaceName(const Font &font);
void FaceName(Font &font, const platform::Value &value);
bool StrikeOut(const Font &font);  // true only when the stored byte is 1
void StrikeOut(Font &font, const platform::Value &value);  // a logic; stores 1 or 0
int Family(const Font &font);
void Family(Font &font, const platform::Value &value);
// Exported as "Pointsize" (access) and "PointSize" (assign): one property.
int PointSize(const Font &font);
void PointSize(Font &font, const platform::Value &value);
int Height(const Font &font);
void Heigt(Font &font, const platform::Value &value);  // the height assign's exported name
int Width(const Font &font);
void Width(Font &font, const platform::Value &value);
int EscapeMent(const Font &font);
void EscapeMent(Font &font, const platform::Value &value);
int Orientation(const Font &font);
void Orientation(Font &font, const platform::Value &value);
int Weight(const Font &font);
void Weight(Font &font, const platform::Value &value);
int FontPrecision(const Font &font);
void FontPrecision(Font &font, const platform::Value &value);
int ClipPrecision(const Font &font);
void ClipPrecision(Font &font, const platform::Value &value);
int Quality(const Font &font);
void Quality(Font &font, const platform::Value &value);

// A new fifteen-element array of the font's attributes.
platform::Value FontDescription(const Font &font);
// Sets all fifteen attributes from the first fifteen elements. With fewer
// elements (or no array) it shows the warning "Schriftart" and changes
// nothing; false then.
bool FontDescription(Font &font, const platform::Value &description);

// What the persistence functions need of an INI or registry object: they call
// it only through these four methods.
class ProfileAccess {
public:
    virtual ~ProfileAccess() = default;
    virtual QString GetString(const QString &group, const QString &name) = 0;
    virtual qint64 GetInt(const QString &group, const QString &name) = 0;
    virtual void WriteString(const QString &group, const QString &name, const QString &text) = 0;
    virtual void WriteInt(const QString &group, const QString &name, qint64 number) = 0;
};

// Any object with those four methods (the INI class, the registry classes).
template <class T>
concept ProfileObject = !std::is_base_of_v<ProfileAccess, T> && requires(T &o, const QString &s) {
    { o.GetString(s, s) } -> std::convertible_to<QString>;
    { o.GetInt(s, s) } -> std::convertible_to<qint64>;
    o.WriteString(s, s, s);
    o.WriteInt(s, s, 0);
};

template <ProfileObject T>
class ProfileAccessOf final : public ProfileAccess {
public:
    explicit ProfileAccessOf(T &target) : t_(target) {}
    QString GetString(const QString &g, const QString &n) override { return t_.GetString(g, n); }
    qint64 GetInt(const QString &g, const QString &n) override { return t_.GetInt(g, n); }
    void WriteString(const QString &g, const QString &n, const QString &text) override { t_.WriteString(g, n, text); }
    void WriteInt(const QString &g, const QString &n, qint64 number) override { t_.WriteInt(g, n, int(number)); }

private:
    T &t_;
};

// Writes the description: section/entry -> identifier, and the fifteen keys in
// the section named by the identifier. A missing object or an empty name
// shows the warning "Font2Ini" and writes nothing. Returns the font.
Font &WriteIni(Font &font, ProfileAccess *ini, const QString &section, const QString &entry, const QString &id);
// Loads a description written by WriteIni; returns it, or an empty array
// (warning "Font2Ini", font unchanged) when an argument is missing.
platform::Value GetIni(Font &font, ProfileAccess *ini, const QString &section, const QString &entry);
// The registry form: value valueName of keyPath holds keyPath + "\" + id, and
// the fifteen values go into that key. Warnings are titled "Font2Reg".
Font &WriteReg(Font &font, ProfileAccess *registry, const QString &keyPath, const QString &valueName,
               const QString &id);
platform::Value GetReg(Font &font, ProfileAccess *registry, const QString &keyPath, const QString &valueName);

// Runs call with a ProfileAccess over object (null stays null).
template <ProfileObject T, class F>
decltype(auto) withProfileAccess(T *object, F &&call)
{
    if (!object)
        return call(static_cast<ProfileAccess *>(nullptr));
    ProfileAccessOf<T> access(*object);
    return call(static_cast<ProfileAccess *>(&access));
}

template <ProfileObject T>
Font &WriteIni(Font &font, T *ini, const QString &section, const QString &entry, const QString &id)
{
    return withProfileAccess(ini, [&](ProfileAccess *a) -> Font & { return WriteIni(font, a, section, entry, id); });
}

template <ProfileObject T>
platform::Value GetIni(Font &font, T *ini, const QString &section, const QString &entry)
{
    return withProfileAccess(ini, [&](ProfileAccess *a) { return GetIni(font, a, section, entry); });
}

template <ProfileObject T>
Font &WriteReg(Font &font, T *registry, const QString &keyPath, const QString &valueName, const QString &id)
{
    return withProfileAccess(registry,
                             [&](ProfileAccess *a) -> Font & { return WriteReg(font, a, keyPath, valueName, id); });
}

template <ProfileObject T>
platform::Value GetReg(Font &font, T *registry, const QString &keyPath, const QString &valueName)
{
    return withProfileAccess(registry, [&](ProfileAccess *a) { return GetReg(font, a, keyPath, valueName); });
}

}  // namespace vexaclas
