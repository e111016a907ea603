#pragma once
// Balance tables of damaged layouts, written by the tests that run them
// through every reader: a sound table of three rows made by the engine, then
// damaged by editing its bytes or made with a wrong field list.

#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

namespace damagedbalances {

enum class Damage {
    AreaNameDamaged,
    AreaText,
    AreaDate,
    AreaLength0,
    Area99Decimals,
    CodeNameDamaged,
    LinesWithLengthField,
    CutInsideRecord,
    CountTooHigh,
    CountTooLow,
    IndexOnMissingField,
};

struct Case {
    const char *name;
    Damage damage;
    const char *kind;  // FL, LI or ME
    // The field the message names (empty: the file alone); nullptr when the
    // table is sound after all and reads without a message.
    const char *field;
};

inline const Case kCases[] = {
    {"FLAECHE missing, its name damaged", Damage::AreaNameDamaged, "FL", "FLAECHE"},
    {"FLAECHE of type C", Damage::AreaText, "FL", "FLAECHE"},
    {"FLAECHE of type D", Damage::AreaDate, "FL", "FLAECHE"},
    {"FLAECHE of length 0", Damage::AreaLength0, "FL", "FLAECHE"},
    {"FLAECHE with 99 decimals", Damage::Area99Decimals, "FL", "FLAECHE"},
    {"CODE_NR missing, its name damaged", Damage::CodeNameDamaged, "FL", "CODE_NR"},
    {"line table with LAENGE in place of FLAECHE", Damage::LinesWithLengthField, "LI", "FLAECHE"},
    {"cut inside a record", Damage::CutInsideRecord, "FL", ""},
    {"header count too high", Damage::CountTooHigh, "FL", ""},
    {"header count too low", Damage::CountTooLow, "FL", ""},
    {"index tags on a field the table lacks", Damage::IndexOnMissingField, "FL", nullptr},
};

// The rows of every table, in key order: code, area, object id.
struct Row {
    const char *code;
    double area;
    const char *id;
};
inline const Row kRows[] = {{"01100", 12.5, "A1"}, {"01100", 7.25, "A2"}, {"02200", 3.0, "B1"}};

inline platform::xbase::FieldList fieldsFor(Damage damage)
{
    const char areaType = damage == Damage::AreaText ? 'C' : damage == Damage::AreaDate ? 'D' : 'N';
    const int areaLength = areaType == 'D' ? 8 : 12;
    return {
        {QStringLiteral("CODE_NR"), 'C', 20, 0},
        {QStringLiteral("BEZEICHN"), 'C', 220, 0},
        {damage == Damage::LinesWithLengthField ? QStringLiteral("LAENGE") : QStringLiteral("FLAECHE"), areaType,
         areaLength, areaType == 'N' ? 2 : 0},
        {QStringLiteral("WERT1"), 'N', 3, 0},
        {QStringLiteral("WERT2"), 'N', 3, 0},
        {QStringLiteral("WERT3"), 'N', 3, 0},
        {QStringLiteral("OBJ_ID"), 'C', 10, 0},
        {QStringLiteral("LFD_NUM"), 'N', 4, 0},
        {QStringLiteral("LFD_NUM2"), 'N', 4, 0},
    };
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A bag whose one tag's key names a field that the table at base lacks.
inline QByteArray bagOnMissingField(const QString &base)
{
    platform::xbase::FieldList fields = fieldsFor(Damage::IndexOnMissingField);
    fields.push_back({QStringLiteral("ALTFELD"), 'C', 10, 0});
    EXPECT_TRUE(platform::xbase::Table::Create(base, fields, QStringLiteral("DBFCDX"), nullptr,
                                               platform::xbase::Table::IfExists::Replace));
    QByteArray bag;
    {
        platform::xbase::Table t;
        EXPECT_TRUE(t.Open(base, false, false, QStringLiteral("DBFCDX")));
        QString error;
        EXPECT_TRUE(platform::xbase::CreateOrder(t, QStringLiteral("ALTFELD"), {}, QStringLiteral("UPPER(ALTFELD)"),
                                                 &error))
            << error.toStdString();
        t.Close();
    }
    bag = readAll(base + QStringLiteral(".CDX"));
    QFile::remove(base + QStringLiteral(".CDX"));
    QFile::remove(base + QStringLiteral(".DBF"));
    return bag;
}

// Writes folder + kind + "_" + drawing + ".DBF" (folder ends in "/") with the
// three rows and the case's damage, the drawing's other tables removed;
// answers the path.
inline QString write(const QString &folder, const QString &drawing, const Case &c)
{
    // The drawing's other tables of earlier cases would be read with it.
    for (const char *kind : {"FL", "LI", "ME"})
        for (const char *ext : {".DBF", ".CDX"})
            QFile::remove(folder + QLatin1String(kind) + QLatin1Char('_') + drawing + QLatin1String(ext));
    const QString base = folder + QLatin1String(c.kind) + QLatin1Char('_') + drawing;
    const QString dbf = base + QStringLiteral(".DBF");
    const QByteArray bag = c.damage == Damage::IndexOnMissingField ? bagOnMissingField(base) : QByteArray();
    QFile::remove(base + QStringLiteral(".CDX"));
    EXPECT_TRUE(platform::xbase::Table::Create(base, fieldsFor(c.damage), QStringLiteral("DBFCDX"), nullptr,
                                               platform::xbase::Table::IfExists::Replace));
    {
        platform::xbase::Table t;
        EXPECT_TRUE(t.Open(base, false, false, QStringLiteral("DBFCDX")));
        const bool numeric = c.damage != Damage::AreaText && c.damage != Damage::AreaDate;
        for (const Row &r : kRows) {
            EXPECT_TRUE(t.Append());
            t.FieldPut(QStringLiteral("CODE_NR"), platform::Value(QString::fromLatin1(r.code)));
            t.FieldPut(QStringLiteral("BEZEICHN"), platform::Value(QStringLiteral("Wohnen")));
            if (numeric)
                t.FieldPut(3, platform::Value(r.area));
            t.FieldPut(QStringLiteral("OBJ_ID"), platform::Value(QString::fromLatin1(r.id)));
            EXPECT_TRUE(t.SaveRecord());
        }
        t.Close();
    }
    if (!bag.isEmpty())
        writeAll(base + QStringLiteral(".CDX"), bag);
    QByteArray b = readAll(dbf);
    const int headerLength = qFromLittleEndian<quint16>(b.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(b.constData() + 10);
    const int area = 32 + 2 * 32;  // the third field's descriptor
    switch (c.damage) {
    case Damage::AreaNameDamaged:
        b.replace(area, 7, "FL#ECHE");
        break;
    case Damage::CodeNameDamaged:
        b.replace(32, 7, "CODE#NR");
        break;
    case Damage::AreaLength0:
        b[area + 16] = 0;
        break;
    case Damage::Area99Decimals:
        b[area + 17] = char(99);
        break;
    case Damage::CutInsideRecord:
        b.truncate(headerLength + 2 * recordLength + recordLength / 2);
        break;
    case Damage::CountTooHigh:
        qToLittleEndian<quint32>(10, b.data() + 4);
        break;
    case Damage::CountTooLow:
        qToLittleEndian<quint32>(1, b.data() + 4);
        break;
    default:
        break;
    }
    writeAll(dbf, b);
    return dbf;
}

// The message names the table's file and, where the case has one, its field.
inline void expectNames(const QString &message, const QString &file, const Case &c)
{
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    if (c.field) {
        EXPECT_TRUE(message.contains(QLatin1String(c.field))) << message.toStdString();
    }
}

}  // namespace damagedbalances
