// Writes a larger copy of the program icon for the desktop's icon theme.
// Usage: zelvora-scale-icon IN.png OUT.png SIZE
// The icon is pixel art, so it grows by whole pixels instead of being blurred.
#include <QImage>
#include <QString>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QImage in(QString::fromLocal8Bit(argv[1]));
    const int size = QString::fromLatin1(argv[3]).toInt();
    if (in.isNull() || size <= 0)
        return 1;
    const QImage out = in.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return out.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
