/*
 * Turns a drag's data into local file paths and lets a control take drags and drops only when they
 * carry some. Both handlers go through DroppedFiles, so a drag is taken exactly when its drop
 * would give paths.
 */
#include "ui/FileDrops.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QUrl>

#include "base/FileNames.h"

namespace zelvora {

QStringList DroppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        const QString path = PathFromUrl(url);
        // URLs that give an empty path are skipped; the rest keep their order.
        if (!path.isEmpty())
            paths << QDir::toNativeSeparators(path);
    }
    return paths;
}

void AcceptFileDrag(QDragMoveEvent* event)
{
    if (DroppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

QStringList TakeFileDrop(QDropEvent* event)
{
    const QStringList paths = DroppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return paths;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return paths;
}

} // namespace zelvora
