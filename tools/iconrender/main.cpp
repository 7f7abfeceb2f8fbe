// mw-iconrender: the program's icon as hicolor PNG files, drawn by the same code as the window icon.
//
//   mw-iconrender OUTDIR NAME SIZE...   writes OUTDIR/<SIZE>x<SIZE>/apps/NAME.png for each size
#include "shell/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: mw-iconrender OUTDIR NAME SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");  // drawing only: no display needed at build time
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "mw-iconrender: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.scale(size / 16.0, size / 16.0);  // the icons are drawn on a 16 x 16 grid
            mw::paintListIcon(painter, mw::IconFramedPicture);
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps/").arg(outDir).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "mw-iconrender: cannot write %s\n", qPrintable(folder + name + ".png"));
            return 1;
        }
    }
    return 0;
}
