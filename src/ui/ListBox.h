#pragma once

#include <QListView>
#include <QStringList>

#include "ui/PathListModel.h"

namespace zelvora {

// A list of paths kept in the order they were added, with one selected row
// at most. It shows a PathListModel: its own, or one that lives elsewhere
// (see showModel), and its editing calls work on that model. Besides the
// view's own events it reports every button release, every double-click (on
// a row or not) and file drops.
class ListBox : public QListView {
    Q_OBJECT
public:
    static constexpr int kMaxRows = PathListModel::kMaxRows;

    // `geometry` is in pixels from the parent's top-left corner.
    ListBox(QWidget* parent, const QString& name, const QRect& geometry);

    // Shows `model`, which outlives the list, instead of the list's own.
    void showModel(PathListModel& model);

    // Appends one row; false when the list is full or `accepts` refuses it.
    bool AddItem(const QString& text);
    // Appends rows in order, as many as fit.
    void AddItems(const QStringList& texts);
    // Removes the row at `index`; an index out of range changes nothing.
    void RemoveItem(int index);

    int ListCount() const;
    // The text of the row at `index`; empty out of range.
    QString List(int index) const;
    QStringList rows() const;
    // The selected row, or -1 when none is.
    int ListIndex() const;

    // Rows a list must not hold; by default every text is taken.
    void setRowFilter(bool (*accepts)(const QString&)) { model_->setRowFilter(accepts); }

signals:
    // A left double-click anywhere over the list, on a row or not.
    void doubleClickedAnywhere();
    void buttonReleased(Qt::MouseButton button);
    void filesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PathListModel* model_;
};

} // namespace zelvora
