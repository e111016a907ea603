#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

using namespace platform::registry;

namespace {
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

QByteArray sz(const char *text)
{
    return QByteArray(text) + '\0';
}
}  // namespace

TEST(RegFile, ReadsEveryKindOfValueAndContinuedHexLines)
{
    const QByteArray file = "REGEDIT4\r\n\r\n"
                            "; a comment\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Norvane]\r\n"
                            "@=\"Standard\"\r\n"
                            "\"Pfad\"=\"C:\\\\Programme\\\\\\\"x\\\"\"\r\n"
                            "\"Zahl\"=dword:0000000D\r\n"
                            "\"Bin\"=hex:01,ff,\\\r\n"
                            "  10\r\n"
                            "\"Exp\"=hex(2):41,00\r\n";
    const ParsedRegFile p = parseRegFile(file, kRoot);
    ASSERT_FALSE(p.damaged()) << p.error.toStdString() << " line " << p.errorLine;
    const RegKey *k = p.root->subKey("SOFTWARE")->subKey("norvane");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name, "Norvane");
    ASSERT_EQ(k->values.size(), 5u);
    EXPECT_EQ(k->value("")->data, sz("Standard"));
    EXPECT_EQ(k->value("pfad")->data, sz("C:\\Programme\\\"x\""));
    EXPECT_EQ(k->value("Zahl")->type, DWORD(REG_DWORD));
    EXPECT_EQ(k->value("Zahl")->data, dwordData(13));
    EXPECT_EQ(k->value("Bin")->data, QByteArray("\x01\xff\x10", 3));
    EXPECT_EQ(k->value("Exp")->type, DWORD(REG_EXPAND_SZ));
}

TEST(RegFile, WriteThenReadGivesTheSameTree)
{
    RegKey root;
    RegKey &k = root.subKeyOrNew("Software").subKeyOrNew("Größe");
    k.setValue("", REG_SZ, sz("def"));
    k.setValue("@", REG_SZ, sz("a literal at"));
    k.setValue("Quote\"Back\\", REG_SZ, sz("x\\\"y"));
    k.setValue("Zeilen", REG_SZ, sz("eins\r\nzwei"));        // must not break the line structure
    k.setValue("Ohne Null", REG_SZ, QByteArray("abc"));      // kept byte for byte
    k.setValue("Umlaut", REG_SZ, QByteArray("\xe4\xf6\xfc\0", 4));
    k.setValue("Neg", REG_DWORD, dwordData(0xFFFFFFFF));
    k.setValue("Multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5));
    k.setValue("Leer", REG_BINARY, QByteArray());
    root.subKeyOrNew("Leerer Schlüssel");

    const QByteArray text = writeRegFile(root, kRoot);
    EXPECT_TRUE(text.startsWith("REGEDIT4\n\n[HKEY_CURRENT_USER]\n"));
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Gr\xf6\xdf" "e]\n"));
    EXPECT_TRUE(text.contains("\"Zeilen\"=hex(1):"));

    const ParsedRegFile back = parseRegFile(text, kRoot);
    ASSERT_FALSE(back.damaged()) << back.error.toStdString() << " line " << back.errorLine;
    EXPECT_EQ(writeRegFile(*back.root, kRoot), text);
    const RegKey *b = back.root->subKey("software")->subKey("GRÖßE");  // ß has no capital of its own
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->values.size(), k.values.size());
    for (size_t i = 0; i < k.values.size(); ++i) {
        EXPECT_EQ(b->values[i].name, k.values[i].name);
        EXPECT_EQ(b->values[i].type, k.values[i].type) << k.values[i].name.toStdString();
        EXPECT_EQ(b->values[i].data, k.values[i].data) << k.values[i].name.toStdString();
    }
    EXPECT_NE(back.root->subKey("leerer schlüssel"), nullptr);
}

TEST(RegFile, DamagedLinesAreFoundAndTheRestIsKept)
{
    struct Case {
        const char *bad;
        int line;
    };
    const Case cases[] = {
        {"\"Kaputt\"=dword:xyz", 4},
        {"\"Kaputt\"=\"nicht zu", 4},
        {"\"Kaputt\"=hex:1,2", 4},
        {"\"Kaputt\"", 4},
        {"Müll ohne Anführung", 4},
        {"[HKEY_LOCAL_MACHINE\\Fremd]\n\"Weg\"=\"x\"", 4},
        {"[HKEY_CURRENT_USER\\\\Doppelt]\n\"Weg\"=\"x\"", 4},
    };
    for (const Case &c : cases) {
        const QByteArray file = QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n") + c.bad +
                                "\n\"Gut\"=\"ja\"\n[HKEY_CURRENT_USER\\B]\n\"Auch\"=dword:00000001\n";
        const ParsedRegFile p = parseRegFile(file, kRoot);
        EXPECT_EQ(p.errorLine, c.line) << c.bad;
        EXPECT_NE(p.root->subKey("B"), nullptr) << c.bad;
        EXPECT_NE(p.root->subKey("B")->value("Auch"), nullptr) << c.bad;
        EXPECT_EQ(p.root->subKey("Fremd"), nullptr) << c.bad;
    }
    EXPECT_EQ(parseRegFile("Windows Registry Editor Version 5.00\n", kRoot).errorLine, 1);
    EXPECT_EQ(parseRegFile("\"wert\"=\"ohne Schlüssel\"\n", kRoot).errorLine, 1);
    EXPECT_FALSE(parseRegFile("", kRoot).damaged());
}
