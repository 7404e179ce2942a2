#pragma once

#include <QStringListModel>

#include "base/FileNames.h"

namespace zelvora {

// Rows of paths, or of file names, kept byte for byte (see PathFromBytes) and
// shown with what cannot be decoded replaced. The rows themselves, read
// through stringList() or the edit role, stay as they were given. It holds at
// most kMaxRows rows (the count is 16-bit); further rows are refused, and so
// are rows the filter refuses.
class PathListModel : public QStringListModel {
public:
    static constexpr int kMaxRows = 32767;

    using QStringListModel::QStringListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        const QVariant row = QStringListModel::data(index, role);
        if (role != Qt::DisplayRole || !row.isValid())
            return row;
        return ShownPath(row.toString());
    }

    // The row as it was given; empty out of range.
    QString path(int row) const { return stringList().value(row); }

    // Rows the model must not hold; by default every text is taken.
    void setRowFilter(bool (*accepts)(const QString&)) { accepts_ = accepts; }

    // Appends one row; false when the model is full or the filter refuses it.
    bool append(const QString& text);
    // Appends rows in order, as many as fit.
    void appendAll(const QStringList& texts);
    // Removes the row at `row`; a row out of range changes nothing.
    void removeAt(int row);

private:
    bool (*accepts_)(const QString&) = nullptr;
};

} // namespace zelvora
