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

    // No path is longer than this (PATH_MAX bytes, so at most as many
    // characters). A row may be, when a playlist holds some other text, but
    // then it names no file, and the view lays out and measures the whole
    // text it is given on every paint: a row of 50 MB kept the window from
    // answering for tens of seconds. Rows are shown cut at this length.
    static constexpr qsizetype kMaxShownLength = 4096;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        const QVariant row = QStringListModel::data(index, role);
        if (role != Qt::DisplayRole || !row.isValid())
            return row;
        return ShownPath(ShownPart(row.toString()));
    }

    // `text`, or its beginning followed by an ellipsis when it is longer than
    // kMaxShownLength. A pair of surrogates is never split.
    static QString ShownPart(const QString& text);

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
