// Reads arbitrary bytes as a .reg file: reading never crashes, and whatever
// was read survives a write and a second read unchanged.
#include "platform/registry/regfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    const ParsedRegFile first = parseRegFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), root);
    const QByteArray written = writeRegFile(*first.root, root);
    const ParsedRegFile second = parseRegFile(written, root);
    if (second.damaged() || writeRegFile(*second.root, root) != written)
        std::abort();
    return 0;
}
