// The installed tree: `cmake --install` into a temporary prefix, which is then
// moved, so the programs can only run if they find their libraries relative to
// themselves. They run without LD_LIBRARY_PATH, with home, registry and XDG
// folders of their own.

#include "tests/platform/bus/bustest.h"
#include "tests/platform/testtime.h"
#include "vexaclas/core/registry.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bustest::app();
        dir_ = std::make_unique<QTemporaryDir>();
        const QString stage = dir_->path() + QLatin1String("/stage");
        QProcess install;
        install.start(QStringLiteral(VANDREL_CMAKE_COMMAND),
                      {"--install", QStringLiteral(VANDREL_TEST_BINARY_DIR), "--prefix", stage});
        const bool finished = install.waitForFinished(testtime::ms(120000));
        installLog_ = QString::fromLocal8Bit(install.readAllStandardOutput() + install.readAllStandardError());
        installed_ = finished && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0 &&
                     QDir().rename(stage, dir_->path() + QLatin1String("/moved"));
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override { ASSERT_TRUE(installed_) << installLog_.toStdString(); }

    static QString prefix() { return dir_->path() + QLatin1String("/moved/"); }

    // Files under the prefix, relative to it.
    static QStringList installedFiles()
    {
        QStringList files;
        QDirIterator it(prefix(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(prefix().size());
        files.sort();
        return files;
    }

    // An environment without the build's library path and with every per-user
    // folder inside the test's own.
    static QProcessEnvironment environment(const QString &userDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.remove(QStringLiteral("VANDREL_HOME"));
        env.insert(QStringLiteral("HOME"), userDir);
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(name), userDir + QLatin1Char('/') + QLatin1String(name));
        return env;
    }

    Outcome run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment(user.path()));
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(testtime::ms(60000))) << program.toStdString() << " did not finish";
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    Outcome runInstalled(const QString &tool, const QStringList &arguments)
    {
        return run(prefix() + QLatin1String("bin/") + tool, arguments);
    }

    QTemporaryDir user;

private:
    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline bool installed_ = false;
    static inline QString installLog_;
};

TEST_F(InstalledTree, HoldsTheProgramsTheirLibrariesTheDesktopEntryAndTheIconOnly)
{
    const QStringList files = installedFiles();
    QStringList programs, libraries, icons, others;
    const QRegularExpression library(QStringLiteral("^lib[^/]*/(?:.+/)?vandrel/lib[a-z_]+\\.so$"));
    const QRegularExpression icon(QStringLiteral("^share/icons/hicolor/(\\d+)x(\\d+)/apps/vandrel\\.png$"));
    for (const QString &f : files) {
        if (f.startsWith(QLatin1String("bin/")))
            programs << f.mid(4);
        else if (library.match(f).hasMatch())
            libraries << f.section(QLatin1Char('/'), -1);
        else if (icon.match(f).hasMatch())
            icons << f;
        else if (f != QLatin1String("share/applications/vandrel.desktop"))
            others << f;
    }
    // No tests, benchmarks, build helpers or headers.
    EXPECT_EQ(programs, (QStringList{"vandrel", "vandrel-automation", "vandrel-cadhost", "vandrel-dde"}));
    EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();
    EXPECT_TRUE(libraries.contains("libtolvadb.so")) << libraries.join(' ').toStdString();
    EXPECT_TRUE(libraries.contains("libvexaclas.so")) << libraries.join(' ').toStdString();
    EXPECT_TRUE(files.contains("share/applications/vandrel.desktop"));

    // Every icon has the size its folder names and shows something; 48 x 48 is
    // the size every icon theme falls back to.
    ASSERT_TRUE(files.contains("share/icons/hicolor/48x48/apps/vandrel.png")) << files.join(' ').toStdString();
    for (const QString &f : icons) {
        const auto m = icon.match(f);
        const QImage image(prefix() + f);
        ASSERT_FALSE(image.isNull()) << f.toStdString();
        EXPECT_EQ(image.size(), QSize(m.captured(1).toInt(), m.captured(2).toInt())) << f.toStdString();
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 4);
        EXPECT_EQ(centre.alpha(), 255) << f.toStdString();
    }
}

TEST_F(InstalledTree, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon)
{
    const QString validator = QStringLiteral(VANDREL_DESKTOP_FILE_VALIDATE);
    ASSERT_FALSE(validator.isEmpty() || validator.endsWith("NOTFOUND")) << "desktop-file-validate: run scripts/setup";
    const QString entry = prefix() + QLatin1String("share/applications/vandrel.desktop");
    const Outcome check = run(validator, {entry});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_EQ(check.out + check.err, QString()) << "warnings or hints";

    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains("Name=Vandrel"));
    EXPECT_TRUE(lines.contains("Exec=vandrel"));
    EXPECT_TRUE(lines.contains("Icon=vandrel"));
}

TEST_F(InstalledTree, ClientsRunAndGiveTheirUsage)
{
    for (const QString tool : {"vandrel-dde", "vandrel-automation"}) {
        const Outcome usage = runInstalled(tool, {});
        EXPECT_EQ(usage.exitCode, 1) << tool.toStdString() << ": " << usage.err.toStdString();
        EXPECT_TRUE(usage.err.startsWith("usage: " + tool)) << usage.err.toStdString();
    }
}

// A new user's first start: the home does not exist yet, the stand-in host is
// registered from the installed tree (as scripts/run does from the build) and
// its profile already holds the home's folders, so the start asks nothing.
TEST_F(InstalledTree, ProgramStartsWithANewHomeAndDrivesTheInstalledHost)
{
    bustest::TemporaryRegistry registry;  // the programs inherit it
    ASSERT_TRUE(user.isValid());
    const QString root = user.path() + QLatin1String("/Plan/");
    const QString home = root + QLatin1String("ZOD/");

    const Outcome registration = runInstalled("vandrel-cadhost", {"--register", "--release", "15"});
    ASSERT_EQ(registration.exitCode, 0) << registration.err.toStdString();
    const QString r15 = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
    vexaclas::Class_HKLM().WriteString(r15, "CurVer", "ACAD-1:407");
    QStringList support;
    for (const char *name : {"SYS", "PRG", "GFK", "USR", "MNU"})
        support << root + QLatin1String(name);
    const QString profile = r15 + "\\ACAD-1:407\\Profiles\\Plandora Vandrel";
    vexaclas::Class_HKCU().WriteString(profile, "SupportPath", support.join(';'));
    vexaclas::Class_HKCU().WriteString(profile, "PrinterStyleSheetPath", support[3]);

    QProcess program;
    program.setProcessEnvironment(environment(user.path()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(prefix() + QLatin1String("bin/vandrel"), {"--home", root + QLatin1String("ZOD")});
    ASSERT_TRUE(program.waitForStarted());
    struct Stop {
        QProcess &p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(10000)) {
                p.kill();
                p.waitForFinished();
            }
        }
    } stop{program};

    // The home comes from the default installation; the project register's
    // indexes are made by the last check of the start, after the host is set up.
    const auto running = [&] { return program.state() == QProcess::Running; };
    ASSERT_TRUE(bustest::waitFor([&] { return !running() || QFile::exists(home + "PROJ_NR.NTX"); }, 120000))
        << "the start did not reach the project register";
    ASSERT_TRUE(running()) << "exit code " << program.exitCode();
    for (const QString &f : {home + "Plandora.INI", home + "LIZENZ.TXT", root + "SYS/VERSION.DAT",
                             home + "PROJEKTE.DBF", home + "ZEMT.DBF"})
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    // The start is over once the program's event loop answers: the main window
    // is there, the application DDE server it keeps serves.
    Outcome window;
    ASSERT_TRUE(bustest::waitFor(
        [&] {
            window = runInstalled("vandrel-automation",
                                  {"--active", "Vandrel2000.Application", "get", "APPLICATIONWINDOW", ":", "get",
                                   "AKTIVESPROJEKT"});
            return window.exitCode == 0 || !running();
        },
        60000))
        << window.err.toStdString();
    EXPECT_EQ(window.exitCode, 0) << window.err.toStdString();
    const Outcome topics = runInstalled("vandrel-dde", {"ZEMT", "SYSTEM", "request", "TOPICS"});
    EXPECT_EQ(topics.exitCode, 0) << topics.err.toStdString();
    const Outcome menu =
        runInstalled("vandrel-automation", {"--active", "Vandrel.CadHostControl", "get", "MenuInitialised"});
    EXPECT_EQ(menu.out, ".T.") << menu.err.toStdString();
    EXPECT_TRUE(running());
}

}  // namespace
