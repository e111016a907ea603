/*
 * Holds the run's program directory in a function-local static; setting it hands the same
 * normalised value to the table engine and to the INI files as their default folder.
 */
#include "vandrel/base/programcontext.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/filenames.h"
#include "platform/xbase/table.h"

namespace vandrel {

namespace {

QString &programDirectoryValue()
{
    static QString dir;
    return dir;
}

}  // namespace

void setProgramDirectory(const QString &directory)
{
    programDirectoryValue() = platform::folderValue(directory);
    platform::xbase::setProgramDirectory(programDirectoryValue());
    outside::vexastd::IniFileSpec::SetDefaultFolder(programDirectoryValue());
}

QString programDirectory()
{
    return programDirectoryValue();
}

}  // namespace vandrel
