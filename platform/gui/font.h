#pragma once
// A font as the system describes it: the attributes of a Windows logical font
// (LOGFONT) and the point size kept beside them. The description is what is
// stored and compared; the Qt font is made from it when a widget needs one.
//
// Heights are in pixels (logical units at 96 dpi): a negative height is the
// character height, a positive one the cell height (character plus internal
// leading), 0 lets the point size decide. Weight 400 is normal, 700 bold,
// 0 the default. Escapement, orientation, character set and the precisions
// are kept for the description only: Qt fonts are Unicode and unrotated.

#include "platform/core/object.h"

#include <QFont>
#include <QString>

#include <cstdint>

namespace platform::gui {

struct LogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;  // average character width; 0 = natural
    std::uint16_t escapement = 0;
    std::uint16_t orientation = 0;
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 1;  // DEFAULT_CHARSET
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;         // 3 not antialiased, 4 and 5 antialiased
    std::uint8_t pitchAndFamily = 0;  // pitch (1 fixed, 2 variable) | family (0x10 roman ... 0x50 decorative)
    QString faceName;
    std::int32_t pointSize = 0;

    bool operator==(const LogFont &) const = default;
};

class Font : public Object {
public:
    Font() = default;
    explicit Font(const LogFont &description) : lf_(description) {}
    Font(const QString &faceName, int pointSize);
    Symbol className() const override;

    // The attributes, read and written directly.
    const LogFont &logFont() const { return lf_; }
    LogFont &logFont() { return lf_; }
    void setLogFont(const LogFont &description) { lf_ = description; }

    QFont qfont() const;
    static LogFont fromQFont(const QFont &font);

    static constexpr int kLogicalDpi = 96;

protected:
    void onDestroy() override { lf_ = LogFont(); }

private:
    LogFont lf_;
};

}  // namespace platform::gui
