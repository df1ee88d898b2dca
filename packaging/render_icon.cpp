// Writes the program's icon as the PNG sizes of the hicolor theme:
//   zelvarin-render-icon OUTDIR  ->  OUTDIR/NxN/apps/zelvarin.png
// The same painter draws the window's, the tray's and the about box's icon.
#include "gui/widgets/list_images.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelvarin-render-icon OUTDIR\n");
        return 2;
    }
    const QIcon icon = zelvarin::ProgramIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) ||
            !icon.pixmap(size, size).save(folder + QStringLiteral("/zelvarin.png"), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
