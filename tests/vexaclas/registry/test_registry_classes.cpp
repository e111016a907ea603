#include "vexaclas/core/registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexaclas;
namespace reg = platform::registry;
using platform::Symbol;
using platform::Value;

namespace {
class RegistryClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("VANDREL_REGISTRY", dir_.path().toUtf8());
    }
    void TearDown() override { qunsetenv("VANDREL_REGISTRY"); }
    QTemporaryDir dir_;
};

const QString kVandrel = QStringLiteral("SOFTWARE\\Norvane\\Vandrel2000");
}  // namespace

TEST_F(RegistryClasses, DefaultsAndRoots)
{
    _Class_Registry r;
    EXPECT_EQ(r.hKey(), reg::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(r.Working_SubKey(), "");
    EXPECT_EQ(r.LastError(), 0);
    EXPECT_EQ(r.className(), Symbol("_CLASS_REGISTRY"));

    struct Case {
        HKEY given, stored;
    };
    const Case cases[] = {
        {reg::HKEY_CLASSES_ROOT, reg::HKEY_CLASSES_ROOT},   {reg::HKEY_CURRENT_USER, reg::HKEY_CURRENT_USER},
        {reg::HKEY_USERS, reg::HKEY_USERS},                 {reg::HKEY_CURRENT_CONFIG, reg::HKEY_CURRENT_CONFIG},
        {reg::HKEY_DYN_DATA, reg::HKEY_DYN_DATA},           {reg::HKEY_PERFORMANCE_DATA, reg::HKEY_LOCAL_MACHINE},
        {0x80000007, reg::HKEY_LOCAL_MACHINE},              {0, reg::HKEY_LOCAL_MACHINE},
        {0x1234, reg::HKEY_LOCAL_MACHINE},
    };
    for (const Case &c : cases) {
        r.hKey(reg::HKEY_CURRENT_USER);
        EXPECT_EQ(r.hKey(c.given), c.stored) << std::hex << c.given;
        EXPECT_EQ(r.hKey(), c.stored);
    }

    Class_HKCU cu;
    Class_HKLM lm;
    Class_HKCR cr;
    EXPECT_EQ(cu.hKey(reg::HKEY_LOCAL_MACHINE), reg::HKEY_CURRENT_USER);
    EXPECT_EQ(cu.hKey(), reg::HKEY_CURRENT_USER);
    EXPECT_EQ(lm.hKey(reg::HKEY_CLASSES_ROOT), reg::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(cr.hKey(reg::HKEY_CURRENT_USER), reg::HKEY_CLASSES_ROOT);
    cu.Working_SubKey("x");
    cu.LastError(5);
    cu.Init();
    EXPECT_EQ(cu.hKey(), reg::HKEY_CURRENT_USER);
    EXPECT_EQ(cu.Working_SubKey(), "");
    EXPECT_EQ(cu.LastError(), 0);
    EXPECT_EQ(cu.className(), Symbol("CLASS_HKCU"));
}

TEST_F(RegistryClasses, TrimmingOfSubKeys)
{
    struct Case {
        const char *working, *subKey, *full;
    };
    const Case cases[] = {
        {"", "  \\A\\B\\\\  ", "A\\B"},
        {"", "\\", ""},
        {"", "", ""},
        {"X", "\\", "X"},
        {"X", "Y\\", "X\\Y"},
        {"X", "", "X"},
        {"X\\Y", "  Z  ", "X\\Y\\Z"},
        {"", "A\\\\B", "A\\\\B"},  // only the ends are cleaned
    };
    for (const Case &c : cases) {
        _Class_Registry r;
        r.Working_SubKey(c.working);
        EXPECT_EQ(r.Build_Full_SubKey(c.subKey), c.full) << c.working << " + " << c.subKey;
    }
    struct Assign {
        const char *given, *stored;
    };
    const Assign assigns[] = {{"\\", "\\"}, {"\\\\A\\\\", "A"}, {"  \\SOFTWARE\\Norvane\\ ", "SOFTWARE\\Norvane"},
                              {"\\\\\\", "\\"}, {"   ", ""}};
    for (const Assign &a : assigns) {
        _Class_Registry r;
        EXPECT_EQ(r.Working_SubKey(a.given), a.stored) << a.given;
        EXPECT_EQ(r.Working_SubKey(), a.stored);
    }
}

TEST_F(RegistryClasses, MissingValuesAndTypes)
{
    Class_HKCU cu;
    EXPECT_EQ(cu.GetString(kVandrel, "Currentprofile"), "");
    EXPECT_EQ(cu.LastError(), reg::ERROR_FILE_NOT_FOUND);  // no key
    ASSERT_EQ(cu.WriteString(kVandrel, "Text", "mit Rand  "), 0);
    ASSERT_EQ(cu.WriteInt(kVandrel, "Zahl", -5), 0);
    EXPECT_EQ(cu.GetString(kVandrel, "Fehlt"), "");
    EXPECT_EQ(cu.LastError(), reg::ERROR_FILE_NOT_FOUND);  // no value
    EXPECT_EQ(cu.GetString(kVandrel, "Zahl"), "");
    EXPECT_EQ(cu.LastError(), 0);
    EXPECT_EQ(cu.GetString(kVandrel + "\\", "text"), "mit Rand");
    EXPECT_EQ(cu.GetInt(kVandrel, "Zahl"), -5);
    EXPECT_EQ(cu.GetInt(kVandrel, "Text"), 0);
    EXPECT_EQ(cu.GetInt(kVandrel, "Fehlt"), 0);
    EXPECT_EQ(cu.LastError(), reg::ERROR_FILE_NOT_FOUND);

    // Working sub-key in front of every path.
    _Class_Registry r;
    r.hKey(reg::HKEY_CURRENT_USER);
    r.Working_SubKey("\\SOFTWARE\\Norvane\\");
    EXPECT_EQ(r.GetString("Vandrel2000", "Text"), "mit Rand");
    EXPECT_EQ(r.GetString("\\", "Text"), "");
    EXPECT_EQ(r.LastError(), reg::ERROR_FILE_NOT_FOUND);

    // Another type of value is kept but read as nothing.
    HKEY key = 0;
    ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, kVandrel, 0, reg::KEY_SET_VALUE, &key), 0);
    ASSERT_EQ(reg::RegSetValueEx(key, "Exp", 0, reg::REG_EXPAND_SZ, reinterpret_cast<const unsigned char *>("%P%"), 4), 0);
    reg::RegCloseKey(key);
    EXPECT_EQ(cu.GetString(kVandrel, "Exp"), "");
    EXPECT_EQ(cu.LastError(), 0);
}

TEST_F(RegistryClasses, WriteLimitsAndReadBuffer)
{
    Class_HKCU cu;
    ASSERT_EQ(cu.WriteString("Neu\\Pfad\\Tief", "Lang", QString(3000, QLatin1Char('x'))), 0);  // keys are created
    EXPECT_EQ(cu.GetString("Neu\\Pfad\\Tief", "Lang"), QString(2046, QLatin1Char('x')));
    EXPECT_EQ(cu.LastError(), 0);

    // Written by another program: 2047 characters fit the buffer, 2048 do not.
    auto writeRaw = [](const char *name, int length) {
        HKEY key = 0;
        ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, "Neu", 0, reg::KEY_SET_VALUE, &key), 0);
        const QByteArray data = QByteArray(length, 'y') + '\0';
        ASSERT_EQ(reg::RegSetValueEx(key, name, 0, reg::REG_SZ, reinterpret_cast<const unsigned char *>(data.data()),
                                     reg::DWORD(data.size())),
                  0);
        reg::RegCloseKey(key);
    };
    writeRaw("Passt", 2047);
    writeRaw("Zulang", 2048);
    EXPECT_EQ(cu.GetString("Neu", "Passt").size(), 2047);
    EXPECT_EQ(cu.GetString("Neu", "Zulang"), "");
    EXPECT_EQ(cu.LastError(), reg::ERROR_MORE_DATA);

    EXPECT_EQ(cu.WriteString("Neu", "Griechisch", QString::fromUtf8("Ω")), reg::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(cu.LastError(), reg::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(cu.GetString("Neu", "Griechisch"), "");
    EXPECT_EQ(cu.WriteString("Neu", QString::fromUtf8("Umlaut"), QString::fromUtf8("Grüße")), 0);
    EXPECT_EQ(cu.GetString("Neu", "umlaut"), QString::fromUtf8("Grüße"));
}

TEST_F(RegistryClasses, SubKeyEnumerationAndDeletion)
{
    Class_HKCU cu;
    ASSERT_EQ(cu.CreateKey("Liste\\leer"), 0);
    EXPECT_EQ(cu.Get_SubKey_ValueNames("Liste\\leer"), QStringList{});
    EXPECT_EQ(cu.LastError(), 0);
    EXPECT_EQ(cu.Get_SubKey_ValueNames("Liste\\fehlt"), QStringList{});
    EXPECT_EQ(cu.LastError(), reg::ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(cu.CreateSubKey("Liste\\Zeta"), 0);
    ASSERT_EQ(cu.WriteInt("Liste\\alpha", "v", 1), 0);
    ASSERT_EQ(cu.WriteInt("Liste", "Wert", 1), 0);  // values are not listed
    EXPECT_EQ(cu.Get_SubKey_ValueNames("\\Liste\\"), (QStringList{"alpha", "leer", "Zeta"}));
    EXPECT_EQ(cu.LastError(), 0);

    EXPECT_EQ(cu.DeleteSubKey("Liste"), reg::ERROR_ACCESS_DENIED);
    EXPECT_EQ(cu.DeleteValueName("Liste\\alpha", "V"), 0);
    EXPECT_EQ(cu.DeleteValue("Liste\\alpha", "v"), reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(cu.DeleteValue("Liste\\fehlt", "v"), reg::ERROR_FILE_NOT_FOUND);
    for (const char *k : {"Liste\\alpha", "Liste\\leer", "Liste\\Zeta", "Liste"})
        EXPECT_EQ(cu.DeleteSubKey(k), 0) << k;
    EXPECT_EQ(cu.DeleteSubKey("Liste"), reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(cu.LastError(), reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(cu.Flush(), 0);
}

TEST_F(RegistryClasses, OneCallFunctions)
{
    EXPECT_FALSE(RegistryWrite(Value(Symbol("CU")), "F", "Kommazahl", 1.5));
    EXPECT_FALSE(RegistryWrite(Value(Symbol("CU")), "F", "Logik", true));
    EXPECT_FALSE(RegistryWrite(Value(Symbol("CU")), "F", "Nichts", Value()));
    EXPECT_FALSE(RegistryWrite(Value(Symbol("CU")), "F", "Datum", QDate(2000, 1, 1)));
    EXPECT_FALSE(RegistryWrite(Value(Symbol("CU")), "F", "Zugross", Value(qint64(1) << 32)));
    EXPECT_EQ(Class_HKCU().Get_SubKey_ValueNames(""), QStringList{});  // nothing written, not even the key

    ASSERT_TRUE(RegistryWrite(Value(Symbol("CU")), "F", "Text", "cu"));
    ASSERT_TRUE(RegistryWrite(Value(Symbol("CR")), "F", "Text", "cr"));
    ASSERT_TRUE(RegistryWrite(Value(), "F", "Text", "lm"));
    ASSERT_TRUE(RegistryWrite(Value(Symbol("XY")), "F", "Zahl", 42));
    ASSERT_TRUE(RegistryWrite(Value("CU"), "F", "Alle Bits", Value(qint64(0xFFFFFFFF))));  // a string is no symbol
    EXPECT_EQ(Class_HKCU().GetString("F", "Text"), "cu");
    EXPECT_EQ(Class_HKCR().GetString("F", "Text"), "cr");
    EXPECT_EQ(Class_HKLM().GetString("F", "Text"), "lm");
    EXPECT_EQ(RegistryReadString(Value(Symbol("UNBEKANNT")), "F", "Text"), "lm");
    EXPECT_EQ(RegistryReadInt(Value(), "\\F\\", "Zahl"), 42);
    EXPECT_EQ(RegistryReadInt(Value(), "F", "Alle Bits"), -1);
    EXPECT_EQ(RegistryReadInt(Value(Symbol("CU")), "F", "Zahl"), 0);

    EXPECT_TRUE(RegistryCUWrite("G", "S", "text"));
    EXPECT_TRUE(RegistryCRWrite("G", "S", "klasse"));
    EXPECT_EQ(RegistryCURead("G", "S", Value(), Value(Symbol("STRING"))), Value("text"));
    ASSERT_TRUE(RegistryWrite(Value(Symbol("CU")), "G", "I", 7));
    EXPECT_EQ(RegistryCURead("G", "I", Value("egal"), Value(Symbol("INT"))), Value(7));
    EXPECT_TRUE(RegistryCURead("G", "S", Value(), Value(Symbol("LOGIC"))).isNil());
    EXPECT_TRUE(RegistryCURead("G", "S", Value(), Value("STRING")).isNil());
    EXPECT_EQ(Class_HKCR().GetString("G", "S"), "klasse");
}
