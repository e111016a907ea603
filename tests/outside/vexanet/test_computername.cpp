#include "outside/vexanet/computername.h"

#include <gtest/gtest.h>

using outside::vexanet::ComputerName;
using outside::vexanet::ComputerNameOf;

TEST(ComputerName, IsTheShortHostNameAsWindowsGivesIt)
{
    EXPECT_EQ(ComputerNameOf("pc17"), "PC17");
    EXPECT_EQ(ComputerNameOf("pc17.planung.example"), "PC17");
    EXPECT_EQ(ComputerNameOf("arbeitsplatz-bauamt-3"), "ARBEITSPLATZ-BA");  // 15 characters at most
    EXPECT_EQ(ComputerNameOf(""), "LOCALHOST");
    EXPECT_FALSE(ComputerName().isEmpty());
    EXPECT_LE(ComputerName().size(), 15);
}
