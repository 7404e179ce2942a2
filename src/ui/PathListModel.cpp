/*
 * Keeps the model within kMaxRows and the optional row filter, and shortens long rows for display.
 * appendAll fills an empty model with one setStringList call; a non-empty model takes rows one
 * append at a time.
 */
#include "ui/PathListModel.h"

namespace zelvora {

QString PathListModel::ShownPart(const QString& text)
{
    if (text.size() <= kMaxShownLength)
        return text;
    qsizetype cut = kMaxShownLength;
    // Example: when the characters at indexes 4095 and 4096 form a surrogate pair, the cut moves
    // to 4095, so the pair is dropped whole.
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

bool PathListModel::append(const QString& text)
{
    const int n = rowCount();
    if (n >= kMaxRows || (accepts_ && !accepts_(text)))
        return false;
    insertRows(n, 1);
    setData(index(n), text);
    return true;
}

void PathListModel::appendAll(const QStringList& texts)
{
    if (rowCount() != 0) {
        for (const QString& text : texts)
            append(text);
        return;
    }
    // Filling an empty list in one go spares its views a relayout per row.
    QStringList rows;
    rows.reserve(std::min<qsizetype>(texts.size(), kMaxRows));
    for (const QString& text : texts) {
        if (rows.size() == kMaxRows)
            break;
        if (!accepts_ || accepts_(text))
            rows << text;
    }
    setStringList(rows);
}

void PathListModel::removeAt(int row)
{
    if (row >= 0 && row < rowCount())
        removeRows(row, 1);
}

} // namespace zelvora
