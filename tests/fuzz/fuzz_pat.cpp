// Reads arbitrary bytes as a hatch pattern file: listing the headers and
// looking up each listed pattern never crashes; a lookup gives a pattern or a
// cause, never both; a pattern within the limits renders the full bitmap.
#include "platform/core/cp1252.h"
#include "vandrel/representation/hatchpattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vandrel::hatch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(kMaxPatternFileSize))
        return 0;
    const QString text = platform::fromCp1252(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QList<PatternHeader> headers = patternHeaders(text);
    for (qsizetype i = 0; i < headers.size() && i < 8; ++i) {
        const QString name = headers[i].name.trimmed();
        const Found found = findPattern(text, name);
        if (found.pattern && !found.error.isEmpty())
            std::abort();
        // A listed name without a comment sign is always found or refused.
        if (!name.contains(u';') && !found.pattern && found.error.isEmpty())
            std::abort();
        if (!found.pattern)
            continue;
        for (const auto &[scale, angle] : {std::pair{1.0, 0.0}, {0.5, 37.5}, {3.0, -90.0}}) {
            const Work work = countWork(*found.pattern, scale, angle);
            if (work.tooDense || work.dashes > 20000)
                continue;
            const QImage image = renderPreview(*found.pattern, HatchStyle::Normal, scale, angle);
            if (image.size() != QSize(kPreviewWidth, kPreviewHeight))
                std::abort();
        }
    }
    return 0;
}
