// vandrel-appicon: writes the program's icon as the PNG files of an icon theme,
// DIR/<N>x<N>/apps/vandrel.png for each size N. Run by the build; the icon is
// drawn by the program itself, so the installed files come from that picture.

#include "vandrel/base/resources.h"

#include <QDir>
#include <QImage>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: vandrel-appicon DIR SIZE...\n", stderr);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QByteArray(argv[i]).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "vandrel-appicon: not a size: %s\n", argv[i]);
            return 1;
        }
        const QString folder = root + QStringLiteral("/%1x%1/apps").arg(size);
        const QString file = folder + QStringLiteral("/vandrel.png");
        if (!QDir().mkpath(folder) || !vandrel::programIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "vandrel-appicon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
