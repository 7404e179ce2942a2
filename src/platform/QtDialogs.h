#pragma once

#include <QString>
#include <QStringList>

class QMenu;
class QPoint;
class QWidget;

namespace zelvora::platform {

// "AllFile|*.*|WavFile|*.wav|" becomes {"AllFile (*)", "WavFile (*.wav)"}.
// "*.*" means every file here, dotted name or not.
QStringList NameFiltersFromFilterText(const QString& filterText);

// Modal open-file dialog; the chosen path, or empty on cancel.
QString ChooseFileToOpen(QWidget* owner, const QString& filterText, int filterIndex);

// Modal folder picker that lists folders only; the chosen folder's path, or
// empty on cancel.
QString ChooseFolder(QWidget* owner, const QString& title);

// Pops `menu` up at `pos` and returns when it closes.
void PopUpMenu(QMenu& menu, const QPoint& pos);

// Modal warning box with a warning icon and OK alone.
void ShowWarningBox(const QString& title, const QString& text);

} // namespace zelvora::platform
