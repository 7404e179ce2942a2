#pragma once

#include <QStringListModel>

#include "app/FileNames.h"

namespace zelvora {

// Rows of paths, or of file names, kept byte for byte (see PathFromBytes) and
// shown with what cannot be decoded replaced. The rows themselves, read
// through stringList() or the edit role, stay as they were given.
class PathListModel : public QStringListModel {
public:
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
};

} // namespace zelvora
