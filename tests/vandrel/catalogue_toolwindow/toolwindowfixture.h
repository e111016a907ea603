#pragma once
// The application DDE server "ZEMT" over a program home made by the default
// installation, with the catalogue's designation tool window as the program
// has it.

#include "tests/vandrel/cadlink_zemtdde/zemtfixture.h"

#include "vandrel/base/services.h"
#include "vandrel/catalogue/wexplfstop.h"

class ToolWindowTest : public ZemtTest {
protected:
    void SetUp() override
    {
        ZemtTest::SetUp();
        vandrel::services().applicationDde = vandrel::catalogueDdeParts();
    }
};
