#pragma once

#include <QStringList>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace zelvora {

// The full local paths of the files a drop carries, in the order it carries
// them. Text, pictures and web addresses give none.
QStringList DroppedFiles(const QMimeData* data);

// Takes a drag over a control only when it carries files, so that the
// desktop shows that anything else cannot be dropped there.
void AcceptFileDrag(QDragMoveEvent* event);

// Takes a drop that carries files and gives their paths; refuses any other
// drop and gives none.
QStringList TakeFileDrop(QDropEvent* event);

} // namespace zelvora
