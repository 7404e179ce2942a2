#include "ui/ListBox.h"

#include <QDropEvent>
#include <QMouseEvent>
#include "ui/FileDrops.h"
#include "ui/PathListModel.h"

namespace zelvora {

ListBox::ListBox(QWidget* parent, const QString& name, const QRect& geometry)
    : QListView(parent), model_(new PathListModel(this))
{
    setObjectName(name);
    setGeometry(geometry);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line of text: the view need not measure each of
    // thousands of rows.
    setUniformItemSizes(true);
    // The drop lands on the rows' area, which hands it on to this view.
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void ListBox::showModel(PathListModel& model)
{
    model_ = &model;
    setModel(model_);
}

bool ListBox::AddItem(const QString& text) { return model_->append(text); }

void ListBox::AddItems(const QStringList& texts) { model_->appendAll(texts); }

void ListBox::RemoveItem(int index) { model_->removeAt(index); }

int ListBox::ListCount() const { return model_->rowCount(); }

QString ListBox::List(int index) const { return model_->path(index); }

QStringList ListBox::rows() const { return model_->stringList(); }

int ListBox::ListIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Only the left button chooses a row; the right one acts on the row already
// chosen, so it must not move the choice first.
void ListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mousePressEvent(event);
    else
        event->accept();
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseReleaseEvent(event);
    else
        event->accept();
    emit buttonReleased(event->button());
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

void ListBox::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }
void ListBox::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void ListBox::dropEvent(QDropEvent* event)
{
    if (const QStringList paths = TakeFileDrop(event); !paths.isEmpty())
        emit filesDropped(paths);
}

} // namespace zelvora
