// Splitting a desktop entry's Exec line into a command without documents.

#include "vandrel/projects/defaultprogram.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultProgram, ExecLinesAreSplitByTheirQuotingAndLoseTheirFieldCodes)
{
    const struct {
        const char *exec;
        QStringList words;
    } cases[] = {
        {"gedit %U", {"gedit"}},
        {"prog --new-window %f", {"prog", "--new-window"}},
        {"\"/opt/my prog/bin/x\" -a %F", {"/opt/my prog/bin/x", "-a"}},
        {"x --titel=\"Text %%1\" %i %c %k", {"x", "--titel=Text %1"}},
        {"x \"a \\\"b\\\" \\\\ \\$c\"", {"x", "a \"b\" \\ $c"}},
        {"\"a\\sb\" c", {"a b", "c"}},  // the value's own escape for a blank
        {"x --file=%f", {"x", "--file="}},
        {"  x   y  ", {"x", "y"}},
        {"x \"offen", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(vandrel::execWords(QString::fromUtf8(c.exec)), c.words);
    }
}

}  // namespace
