// The program's folders that the installation lays out: the home, a folder
// named ZOD, and its siblings beside it.

#include "vandrel/base/programfolders.h"

#include <QDir>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// The cases run in table order against one process environment: each case sets or unsets
// VANDREL_HOME and XDG_DATA_HOME itself, and HOME is fixed once before the loop, so no case
// depends on the one before it.
TEST(ProgramFolders, HomeIsAFolderNamedZodAndOnlyItsNameIsReplaced)
{
    // Leaves the environment as it found it.
    struct Environment {
        // The saved value of the variable, restored by the destructor.
        QByteArray name, value;
        // Tells an unset variable apart from one set to an empty value, since qgetenv returns an
        // empty value for both.
        bool wasSet;
        // Each guard records the variable's state when it is declared, before the test changes
        // anything.
        explicit Environment(const char *n) : name(n), value(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n)) {}
        // The guards are destroyed in reverse order of declaration when the test body ends, also
        // after a failed expectation, and each either puts back the saved value or unsets the
        // variable.
        ~Environment() { wasSet ? void(qputenv(name, value)) : void(qunsetenv(name)); }
    } vandrelHome("VANDREL_HOME"), xdg("XDG_DATA_HOME"), userHome("HOME");

    struct Case {
        const char *what;
        QStringList arguments;
        const char *vandrelHome;  // nullptr: unset
        const char *xdgDataHome;  // nullptr: unset
        QString home;             // empty: refused
        QString sys;              // the SYS sibling
        QString errorPart;        // a part of the refusal message
    };
    // Read once so that the relative case can be expected as an absolute path: "rel/x/../ZOD" is
    // expected to become cwd + "/rel/ZOD/", with the ".." folded away.
    const QString cwd = QDir::currentPath();
    // An argument list may start with the program's name or not, and both forms appear here. The
    // expected order of sources is --home, then a non-empty $VANDREL_HOME, then $XDG_DATA_HOME +
    // "/vandrel/ZOD/", then $HOME + "/.local/share/vandrel/ZOD/". A refusal has an empty home and
    // sys, and then errorPart must occur in the message.
    const Case cases[] = {
        {"--home", {"vandrel", "--home", "/tmp/a/ZOD"}, nullptr, nullptr, "/tmp/a/ZOD/", "/tmp/a/SYS/", {}},
        {"trailing slash", {"--home", "/tmp/a/ZOD/"}, nullptr, nullptr, "/tmp/a/ZOD/", "/tmp/a/SYS/", {}},
        {"ZOD inside a parent's name", {"--home", "/data/ZODIAK/ZOD"}, nullptr, nullptr, "/data/ZODIAK/ZOD/",
         "/data/ZODIAK/SYS/", {}},
        {"parent named ZOD", {"--home", "/data/ZOD/plan/ZOD"}, nullptr, nullptr, "/data/ZOD/plan/ZOD/",
         "/data/ZOD/plan/SYS/", {}},
        {"relative, with ..", {"--home", "rel/x/../ZOD"}, nullptr, nullptr, cwd + "/rel/ZOD/", cwd + "/rel/SYS/", {}},
        {"--home wins over $VANDREL_HOME", {"--home", "/a/ZOD"}, "/b/ZOD", nullptr, "/a/ZOD/", "/a/SYS/", {}},
        {"not named ZOD", {"--home", "/tmp/x"}, nullptr, nullptr, {}, {}, "--home angegebene Programmverzeichnis /tmp/x"},
        {"the expected form is named", {"--home", "/tmp/x"}, nullptr, nullptr, {}, {}, "zum Beispiel /tmp/x/ZOD"},
        {"lower case", {"--home", "/tmp/zod"}, nullptr, nullptr, {}, {}, "in Großbuchstaben"},
        {"ZOD only as a prefix", {"--home", "/tmp/ZODIAK"}, nullptr, nullptr, {}, {}, "endet nicht auf ZOD"},
        {"the root", {"--home", "/"}, nullptr, nullptr, {}, {}, "endet nicht auf ZOD"},
        {"--home without a folder", {"vandrel", "--home"}, "/b/ZOD", nullptr, {}, {}, "Nach --home fehlt"},
        {"--home with an empty folder", {"--home", ""}, "/b/ZOD", nullptr, {}, {}, "Nach --home fehlt"},
        {"$VANDREL_HOME", {"vandrel"}, "/srv/v/ZOD", "/x", "/srv/v/ZOD/", "/srv/v/SYS/", {}},
        {"$VANDREL_HOME not named ZOD", {"vandrel"}, "/srv/v", nullptr, {}, {}, "$VANDREL_HOME angegebene"},
        {"empty $VANDREL_HOME: the XDG default", {"vandrel"}, "", "/home/u/.data", "/home/u/.data/vandrel/ZOD/",
         "/home/u/.data/vandrel/SYS/", {}},
        {"XDG folder below a ZOD", {"vandrel"}, nullptr, "/data/ZOD", "/data/ZOD/vandrel/ZOD/",
         "/data/ZOD/vandrel/SYS/", {}},
        {"no XDG_DATA_HOME", {"vandrel"}, nullptr, nullptr, "/home/u/.local/share/vandrel/ZOD/",
         "/home/u/.local/share/vandrel/SYS/", {}},
    };
    // A fixed HOME makes the last case's default path known in advance; the userHome guard
    // restores the real value afterwards.
    qputenv("HOME", "/home/u");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both variables are set or unset in every case, so a value from an earlier case never
        // leaks into a later one.
        c.vandrelHome ? void(qputenv("VANDREL_HOME", c.vandrelHome)) : void(qunsetenv("VANDREL_HOME"));
        c.xdgDataHome ? void(qputenv("XDG_DATA_HOME", c.xdgDataHome)) : void(qunsetenv("XDG_DATA_HOME"));
        QString error;
        const QString home = programHome(c.arguments, &error);
        EXPECT_EQ(home, c.home);
        // An empty home is a refusal: only a fragment of the message is checked, and no sibling is
        // derived from an empty home.
        if (c.home.isEmpty()) {
            EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
            continue;
        }
        // A home that is accepted must come with no message at all.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // The SYS sibling comes from the returned home, so "/data/ZODIAK/ZOD/" gives
        // "/data/ZODIAK/SYS/": only the final ZOD is replaced, not the one inside ZODIAK or in a
        // parent.
        EXPECT_EQ(derivedFolder(home, "SYS"), c.sys);
    }
}

// derivedFolder replaces only a last folder named exactly ZOD and always ends its result with a
// slash, whether or not the input had one.
TEST(ProgramFolders, SiblingsReplaceTheLastFolderOnly)
{
    // A trailing slash on the input is allowed.
    EXPECT_EQ(derivedFolder("/data/ZOD/", "SYS"), "/data/SYS/");
    // A ZOD folder further up the path is kept as it is.
    EXPECT_EQ(derivedFolder("/ZOD/x/ZOD", "HLP"), "/ZOD/x/HLP/");
    // A home directly below the root gives a sibling directly below the root.
    EXPECT_EQ(derivedFolder("/ZOD", "PRG"), "/PRG/");
    // Another name derives itself, whatever it contains.
    EXPECT_EQ(derivedFolder("/data/zod/", "SYS"), "/data/zod/");
    // The last folder decides: a ZOD higher up the path does not make "x" replaceable.
    EXPECT_EQ(derivedFolder("/data/ZOD/x/", "SYS"), "/data/ZOD/x/");
    // Every sibling of a home is a folder of its own.
    QSet<QString> folders{"/d/ZODIAK/ZOD/"};
    for (const QString &name : siblingFolderNames())
        folders.insert(derivedFolder("/d/ZODIAK/ZOD/", name));
    // One more than the number of names holds only if every derived sibling differs from the home
    // and from every other sibling.
    EXPECT_EQ(folders.size(), siblingFolderNames().size() + 1);
}
}  // namespace
