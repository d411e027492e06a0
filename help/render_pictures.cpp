// harmodyne-pictures: draws the help's pictures from their SVG sources.
//
//   harmodyne-pictures SOURCE.svg OUTPUT.png
//
// The picture gets the size the source declares, on white.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: harmodyne-pictures SOURCE.svg OUTPUT.png\n", stderr);
        return 2;
    }
    QSvgRenderer source(QString::fromLocal8Bit(argv[1]));
    if (!source.isValid()) {
        std::fprintf(stderr, "%s: not a picture\n", argv[1]);
        return 1;
    }
    QImage picture(source.defaultSize(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    source.render(&painter);
    painter.end();
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString temporary = output + QStringLiteral(".tmp.png");
    if (!picture.save(temporary) || std::rename(qPrintable(temporary), qPrintable(output)) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
