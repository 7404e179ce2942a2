/*
 * Turns a filter text of alternating descriptions and semicolon-separated patterns into Qt name
 * filters, and runs the player's modal Qt dialogs: file open, folder picker, pop-up menu and
 * warning box. Both pickers read the choice back through chosenPath, so the path is taken from the
 * dialog's first selected address, and a cancelled dialog yields an empty string.
 */
#include "platform/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "base/FileNames.h"

namespace zelvora::platform {

namespace {

// The dialog's choice as a path byte for byte: a dialog that hands over
// addresses keeps what is not UTF-8 in a name (see PathFromUrl).
QString chosenPath(const QFileDialog& dialog)
{
    const QList<QUrl> chosen = dialog.selectedUrls();
    return chosen.isEmpty() ? QString() : PathFromUrl(chosen.first());
}

} // namespace

QStringList NameFiltersFromFilterText(const QString& filterText)
{
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList filters;
    // Steps two parts at a time and stops when no pattern part follows, so the empty part after a
    // trailing '|' is dropped: "A|*.a|" splits into three parts and gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Skipped pairs make no entry, so the positions of later filters, which filterIndex
        // counts, move up by one for each.
        if (description.isEmpty() || patterns.isEmpty())
            continue;
        for (QString& p : patterns) {
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QString ChooseFileToOpen(QWidget* owner, const QString& filterText, int filterIndex)
{
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = NameFiltersFromFilterText(filterText);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1; zero or a number past the list leaves the selection as the dialog
    // made it.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return chosenPath(dialog);
}

QString ChooseFolder(QWidget* owner, const QString& title)
{
    // The picker opens on the desktop, the top of the user's own folders.
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // With no desktop folder on disk, the picker starts in the home folder instead.
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    QFileDialog dialog(owner, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return QDir::toNativeSeparators(chosenPath(dialog));
}

void PopUpMenu(QMenu& menu, const QPoint& pos) { menu.exec(pos); }

void ShowWarningBox(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

} // namespace zelvora::platform
