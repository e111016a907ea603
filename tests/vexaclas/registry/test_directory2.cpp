#include "vexaclas/directory2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace vexaclas;
using namespace vexaclas::directory2;
using platform::Value;

namespace {
QStringList names(const Value &listing)
{
    QStringList out;
    for (const Value &row : *listing.toArray())
        out << row.toArray()->at(0).toString();
    return out;
}

const platform::Array &row(const Value &listing, const QString &name)
{
    for (const Value &r : *listing.toArray())
        if (r.toArray()->at(0).toString() == name)
            return *r.toArray();
    static const platform::Array none;
    ADD_FAILURE() << "no entry " << name.toStdString();
    return none;
}

class Directory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        dir_ = QDir(tmp_.path());
        ASSERT_TRUE(dir_.mkdir("Ordner"));
        touch("datei.txt");
        touch(".versteckt");
        touch("ohnepunkt");
    }
    void touch(const char *name) const { QFile(dir_.filePath(name)).open(QIODevice::WriteOnly); }
    QByteArray native(const char *name) const { return QFile::encodeName(dir_.filePath(name)); }
    QString mask(const char *m) const { return tmp_.path() + "/" + m; }

    QTemporaryDir tmp_;
    QDir dir_;
};
}  // namespace

TEST(Directory2Steps, MaskAndAttributeConversions)
{
    EXPECT_EQ(_GETFMASK(""), "*.*");
    EXPECT_EQ(_GETFMASK("/tmp/"), "/tmp/*.*");
    EXPECT_EQ(_GETFMASK("C:"), "*.*");
    EXPECT_EQ(_GETFMASK("c:/daten/"), "/daten/*.*");
    EXPECT_EQ(_GETFMASK("/tmp/*.DWG"), "/tmp/*.DWG");

    EXPECT_EQ(_ATTRIBUTE2DWORD("rhsvda"), 0x3Fu);
    EXPECT_EQ(_ATTRIBUTE2DWORD("xTo"), std::uint32_t(FA_TEMPORARY | FA_OFFLINE));
    EXPECT_EQ(_ATTRIBUTE2DWORD("C"), 0u);  // compressed cannot be requested by letter
    const std::uint32_t always = FA_READONLY | FA_ARCHIVE | FA_TEMPORARY | FA_COMPRESSED | FA_OFFLINE;
    EXPECT_EQ(_GETFATTR(Value()), always);
    EXPECT_EQ(_GETFATTR(Value("D")), always | FA_DIRECTORY);
    EXPECT_EQ(_GETFATTR(Value(FA_HIDDEN)), always | FA_HIDDEN);
    EXPECT_EQ(_GETFATTR(Value(true)), always);

    EXPECT_EQ(_ATTRIBUTE2STRING(FA_ARCHIVE | FA_READONLY), "RA");
    EXPECT_EQ(_ATTRIBUTE2STRING(FA_COMPRESSED | FA_DIRECTORY), "DC");
    EXPECT_EQ(_ATTRIBUTE2STRING(0x1FFF), "RHSDTCAVO");
    EXPECT_EQ(_ATTRIBUTE2STRING(0), "");
}

TEST_F(Directory, FoldersAndHiddenEntriesOnlyWhenRequested)
{
    EXPECT_EQ(names(Directory2(mask(""))), (QStringList{"datei.txt", "ohnepunkt"}));
    EXPECT_EQ(names(Directory2(mask(""), "D")), (QStringList{".", "..", "datei.txt", "ohnepunkt", "Ordner"}));
    EXPECT_EQ(names(Directory2(mask("*.*"), "HD")),
              (QStringList{".", "..", ".versteckt", "datei.txt", "ohnepunkt", "Ordner"}));
    EXPECT_EQ(names(Directory2(mask("*."), "D")), (QStringList{".", "..", "ohnepunkt", "Ordner"}));
    EXPECT_EQ(names(Directory2(mask("DATEI.*"))), QStringList{"datei.txt"});
    EXPECT_EQ(row(Directory2(mask(""), "D"), "Ordner").at(4).toString(), "D");
    EXPECT_EQ(row(Directory2(mask(""), "D"), "Ordner").at(1).toInteger(), 0);
    EXPECT_EQ(row(Directory2(mask(""), "H"), ".versteckt").at(4).toString(), "HA");
    EXPECT_TRUE(Directory2(mask("*.PAT")).toArray()->empty());
    EXPECT_TRUE(Directory2(mask("fehlt/")).toArray()->empty());
}

TEST_F(Directory, VolumeRequestGivesOneEntry)
{
    for (const Value &request : {Value("V"), Value(FA_VOLUME | FA_DIRECTORY)}) {
        const Value v = Directory2("/", request);
        ASSERT_EQ(v.toArray()->size(), 1u);
        const platform::Array &e = *v.toArray()->at(0).toArray();
        EXPECT_EQ(e.at(0), Value(""));
        EXPECT_EQ(e.at(1), Value(0));
        EXPECT_TRUE(e.at(2).toDate().isEmpty());
        EXPECT_EQ(e.at(3), Value("00:00:00 AM"));
        EXPECT_EQ(e.at(4), Value("V"));
    }
}

TEST_F(Directory, SizesTimesAndAttributeLetters)
{
    // A sparse file beyond 2^32 bytes.
    const qint64 big = 5000000000LL;
    const int fd = ::open(native("gross.bin"), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, big), 0);
    ::close(fd);
    ASSERT_EQ(::chmod(native("datei.txt"), 0444), 0);
    struct utimbuf zero = {0, 0};
    ASSERT_EQ(::utime(native("ohnepunkt"), &zero), 0);

    const Value listing = Directory2(mask("*.*"));
    EXPECT_EQ(row(listing, "gross.bin").at(1).toInteger(), big);
    EXPECT_EQ(row(listing, "gross.bin").at(4).toString(), "A");
    EXPECT_EQ(row(listing, "datei.txt").at(4).toString(), "RA");
    const QDateTime written = QFileInfo(dir_.filePath("gross.bin")).lastModified();
    EXPECT_EQ(row(listing, "gross.bin").at(2).toDate().date, written.date());
    EXPECT_EQ(row(listing, "gross.bin").at(3).toString(), written.time().toString("HH:mm:ss"));
    EXPECT_TRUE(row(listing, "ohnepunkt").at(2).toDate().isEmpty());
    EXPECT_EQ(row(listing, "ohnepunkt").at(3).toString().size(), 8);
    // Short names are the long ones; a network creation time changes nothing on a local disk.
    EXPECT_EQ(names(Directory2(mask("*.*"), Value(), true, true)), names(listing));
}
