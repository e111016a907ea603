#include "vexaclas/fontpersist.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/messages.h"
#include "vexaclas/core/registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexaclas;
using outside::vexastd::IniFileSpec;
using platform::Value;
using platform::gui::LogFont;

namespace {
LogFont sample()
{
    LogFont lf;
    lf.faceName = "Courier New";
    lf.pitchAndFamily = 0x31;
    lf.pointSize = 10;
    lf.charSet = 0;
    lf.italic = 1;
    lf.underline = 0;
    lf.strikeOut = 1;
    lf.height = -13;
    lf.width = 7;
    lf.escapement = 900;
    lf.orientation = 900;
    lf.weight = 700;
    lf.outPrecision = 3;
    lf.clipPrecision = 2;
    lf.quality = 4;
    return lf;
}

class FontPersist : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("VANDREL_REGISTRY", dir_.filePath("registry").toUtf8());
    }
    void TearDown() override { qunsetenv("VANDREL_REGISTRY"); }
    QString iniPath() const { return dir_.filePath("Plandora.INI"); }
    QTemporaryDir dir_;
    platform::RecordingMessages messages_;
};
}  // namespace

TEST_F(FontPersist, DescriptionOrderAndAssignRules)
{
    Font font(sample());
    const Value d = FontDescription(font);
    ASSERT_EQ(d.toArray()->size(), 15u);
    const std::vector<Value> expected = {"Courier New", 0x31, 10, 0, 1, 0, 1, -13, 7, 900, 900, 700, 3, 2, 4};
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(d.toArray()->at(i), expected[i]) << i;

    // Fourteen elements: warning, nothing changes.
    platform::Array shorter(expected.begin(), expected.end() - 1);
    Font other;
    EXPECT_FALSE(FontDescription(other, Value::array(shorter)));
    EXPECT_EQ(other.logFont(), LogFont());
    ASSERT_EQ(messages_.entries().size(), 1);
    EXPECT_EQ(messages_.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(messages_.entries()[0].caption, "Schriftart");
    EXPECT_EQ(messages_.entries()[0].text, QString::fromUtf8("Beschreibung ist nicht vollständig!"));
    EXPECT_FALSE(FontDescription(other, Value("keine Liste")));

    // Sixteen: the first fifteen count; values are cut to the attribute's width.
    platform::Array longer(expected.begin(), expected.end());
    longer.push_back("zu viel");
    longer[11] = 70000;  // weight is 16 bits
    longer[4] = 257;     // italic is 8 bits
    longer[7] = 12.9;    // a float is cut toward zero
    ASSERT_TRUE(FontDescription(other, Value::array(longer)));
    EXPECT_EQ(Weight(other), 70000 - 65536);
    EXPECT_EQ(other.logFont().italic, 1);
    EXPECT_EQ(Height(other), 12);
    EXPECT_EQ(FaceName(other), "Courier New");
}

TEST_F(FontPersist, SingleAttributes)
{
    Font font;
    font.logFont().strikeOut = 2;
    EXPECT_FALSE(StrikeOut(font));
    StrikeOut(font, true);
    EXPECT_EQ(font.logFont().strikeOut, 1);
    EXPECT_TRUE(StrikeOut(font));
    Heigt(font, -15);
    EXPECT_EQ(Height(font), -15);
    EscapeMent(font, -1);
    EXPECT_EQ(EscapeMent(font), 65535);
    FontPrecision(font, 300);
    EXPECT_EQ(FontPrecision(font), 44);
    FaceName(font, "Arial");
    PointSize(font, 9);
    Family(font, 0x22);
    Width(font, 6);
    Orientation(font, 450);
    Weight(font, 400);
    ClipPrecision(font, 1);
    Quality(font, 5);
    EXPECT_NE(FontDescription(font), FontDescription(font));  // a new array each time
    const Value d = FontDescription(font);
    const std::vector<Value> expected = {"Arial", 0x22, 9, 1, 0, 0, 1, -15, 6, 65535, 450, 400, 44, 1, 5};
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(d.toArray()->at(i), expected[i]) << i;
}

TEST_F(FontPersist, IniRoundTripAndHeightSign)
{
    auto ini = std::make_shared<IniFileSpec>(iniPath());
    Font font(sample());
    EXPECT_EQ(&WriteIni(font, ini.get(), "Fonts", "EditFont", "Edit"), &font);
    EXPECT_EQ(ini->GetString("Fonts", "EditFont"), "Edit");
    EXPECT_EQ(ini->GetString("Edit", "Name"), "Courier New");
    EXPECT_EQ(ini->GetInt("Edit", "Height"), 13);
    EXPECT_EQ(ini->GetInt("Edit", "Weight"), 700);

    Font loaded;
    const Value d = GetIni(loaded, ini.get(), "fonts", "editfont");
    EXPECT_EQ(loaded.logFont(), sample());
    EXPECT_EQ(d.toArray()->size(), 15u);

    // A cell height comes back as a character height.
    LogFont cell = sample();
    cell.height = 13;
    Font positive(cell);
    WriteIni(positive, ini.get(), "Fonts", "Zelle", "ZellFont");
    Font back;
    GetIni(back, ini.get(), "Fonts", "Zelle");
    EXPECT_EQ(back.logFont().height, -13);
    EXPECT_TRUE(messages_.entries().isEmpty());

    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Edit]\r\nName=Courier New\r\nPitch=49\r\nPoint=10\r\nCharset=0\r\nItalic=1\r\n"
                              "Underline=0\r\nStrike=1\r\nHeight=13\r\nWidth=7\r\nEsc=900\r\nOrient=900\r\n"
                              "Weight=700\r\nOutPrec=3\r\nClipPrec=2\r\nQuality=4\r\n"))
        << text.constData();
}

TEST_F(FontPersist, IncompleteArgumentsWarnAndChangeNothing)
{
    auto ini = std::make_shared<IniFileSpec>(iniPath());
    Font font(sample());
    const Value d = GetIni(font, ini.get(), "Fonts", "");
    EXPECT_TRUE(d.isArray());
    EXPECT_TRUE(d.toArray()->empty());
    EXPECT_EQ(font.logFont(), sample());
    ASSERT_EQ(messages_.entries().size(), 1);
    EXPECT_EQ(messages_.entries()[0].caption, "Font2Ini");
    EXPECT_EQ(messages_.entries()[0].text,
              "Ini-File und/oder Section und/oder Eintrag nicht definiert!\r\ncSection: Fonts\r\ncEntry: ");

    WriteIni(font, static_cast<IniFileSpec *>(nullptr), "Fonts", "EditFont", "Edit");
    EXPECT_EQ(messages_.entries()[1].text, "Ini-File und/oder Section und/oder Eintrag und/oder Kennung nicht "
                                          "definiert!\r\ncSection: Fonts\r\ncEntry: EditFont\r\ncKennung:Edit");
    WriteIni(font, ini.get(), "Fonts", "EditFont", "");
    EXPECT_EQ(messages_.entries().size(), 3);
    EXPECT_FALSE(QFile::exists(iniPath()));  // nothing written

    Class_HKCU cu;
    EXPECT_TRUE(GetReg(font, &cu, "", "EditFont").toArray()->empty());
    EXPECT_EQ(messages_.entries()[3].caption, "Font2Reg");
    EXPECT_EQ(messages_.entries()[3].text,
              "Registry-Object und/oder Key und/oder Eintrag nicht definiert!\r\ncKey: \r\ncEntry: EditFont");
    WriteReg(font, &cu, "Software\\X", "EditFont", "");
    EXPECT_EQ(messages_.entries()[4].text, "Registry-Object und/oder Key und/oder Eintrag und/oder Kennung nicht "
                                          "definiert!\r\ncKey: Software\\X\r\ncEntry: EditFont\r\ncKennung:");
    EXPECT_TRUE(cu.Get_SubKey_ValueNames("").isEmpty());
}

TEST_F(FontPersist, RegistryRoundTrip)
{
    const QString p = "SOFTWARE\\Norvane\\Vandrel2000\\Extras\\Fonts";
    Class_HKCU cu;
    Font font(sample());
    WriteReg(font, &cu, p, "EditFont", "Edit");
    EXPECT_EQ(cu.GetString(p, "EditFont"), p + "\\Edit");
    EXPECT_EQ(cu.GetString(p + "\\Edit", "Name"), "Courier New");
    EXPECT_EQ(cu.GetInt(p + "\\Edit", "Height"), 13);
    EXPECT_EQ(cu.GetInt(p + "\\Edit", "Esc"), 900);

    Font loaded;
    const Value d = GetReg(loaded, &cu, p, "EditFont");
    EXPECT_EQ(d.toArray()->size(), 15u);
    EXPECT_EQ(loaded.logFont(), sample());

    // A missing description loads as it comes: empty name and zeros.
    Font missing(sample());
    GetReg(missing, &cu, p, "Fehlt");
    EXPECT_EQ(missing.logFont().faceName, "");
    EXPECT_EQ(missing.logFont().weight, 0);
    EXPECT_TRUE(messages_.entries().isEmpty());
}
