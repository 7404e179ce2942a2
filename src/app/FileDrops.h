#pragma once

#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QMimeData;

namespace zelvora {

// The full local paths of the files a drop carries, in the order it carries
// them. Text, pictures and web addresses give none.
QStringList DroppedFiles(const QMimeData* data);

// Takes a drag over a control only when it carries files, so that the
// desktop shows that anything else cannot be dropped there.
void AcceptFileDrag(QDragMoveEvent* event);

} // namespace zelvora
