#include "folder/Form3.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QPointer>

#include "base/DataFiles.h"
#include "base/FileNames.h"
#include "base/Log.h"
#include "base/FileReplace.h"
#include "base/Services.h"
#include "playback/Player.h"
#include "ui/Colours.h"
#include "ui/FileListBox.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/Twips.h"

namespace zelvora {

namespace {

const QString kPickerTitle = QStringLiteral("打开媒体文件夹");
const QString kMediaPattern = QStringLiteral("*.mp3;*.wma;*.wav;*.mid;*.rm");

// No folder path comes near this; a bigger file is not a folder file, and is
// not worth reading into memory.
constexpr qint64 kMaxFolderFileBytes = 64 * 1024;

QString folderFilePath() { return ProgramFile(QString::fromLatin1(kFolderFileName)); }

// The folder file's text; nothing when it cannot be had. A missing file is
// created empty first (and its folder with it), without touching one that
// appears meanwhile. Only a regular file is read: a pipe in its place would
// hold the window until something wrote to it.
std::optional<QString> readFolderFile(const QString& path)
{
    QFile file;
    QString why;
    DataFileOpen opened = OpenRegularFile(file, path, &why);
    if (opened == DataFileOpen::Missing) {
        MakeFolderOf(path);
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return std::nullopt;
        created.close();
        opened = OpenRegularFile(file, path, &why);
    }
    if (opened != DataFileOpen::Opened) {
        qCWarning(lcFolder, "Not reading the folder file %s: %s", PathBytes(path).constData(),
                 qUtf8Printable(why));
        return std::nullopt;
    }
    // Read one byte past the limit rather than trust the size, which may
    // grow meanwhile.
    const QByteArray bytes = file.read(kMaxFolderFileBytes + 1);
    if (bytes.size() > kMaxFolderFileBytes || file.error() != QFileDevice::NoError) {
        qCWarning(lcFolder, "Not reading the folder file %s: %s", PathBytes(path).constData(),
                 file.error() != QFileDevice::NoError ? qUtf8Printable(file.errorString())
                                                      : "it is longer than any folder path");
        return std::nullopt;
    }
    return PathFromBytes(bytes);
}


} // namespace

Form3::Form3(Player& player)
    : SideWindow(QStringLiteral("媒体文件夹"), PxRect(0, 0, 3225, 4710).size()), player_(player)
{
    move(Px(105), Px(105));
    createControls();
}

Form3::~Form3() = default;

void Form3::createControls()
{
    file1_ = new FileListBox(this, QStringLiteral("File1"), PxRect(120, 360, 2535, 4230));
    SetColour(*file1_, QPalette::Base, QColor(255, 255, 255));
    connect(file1_, &FileListBox::fileDoubleClicked, this, &Form3::playSelected);

    label2_ = addButton(QStringLiteral("Label2"), PxRect(120, 60, 1335, 255), kPickerTitle, font());
    label1_ = addButton(QStringLiteral("Label1"), PxRect(2910, 90, 195, 345), QStringLiteral("+"),
                        SongFont(21), QColor(255, 0, 0));
    label3_ = addButton(QStringLiteral("Label3"), PxRect(2760, 1080, 390, 210), QStringLiteral("播放"),
                        font());
    label4_ = addButton(QStringLiteral("Label4"), PxRect(2760, 1800, 390, 210), QStringLiteral("添加"),
                        font());

    connect(label1_, &Label::clicked, this, &QWidget::close);
    connect(label2_, &Label::doubleClicked, this, &Form3::chooseFolder);
    connect(label3_, &Label::clicked, this, &Form3::playSelected);
    connect(label4_, &Label::clicked, this, &Form3::addSelectedToPlaylist);
}

void Form3::load()
{
    file1_->setPattern(kMediaPattern);
    resetButtonColours();
}

// The folder file is rewritten even when the picker is cancelled: it then
// takes the folder the list shows, which may be one it never held.
void Form3::chooseFolder()
{
    QPointer<Form3> self(this);
    const QString chosen = services().chooseFolder(this, kPickerTitle);
    // The picker runs the event loop; the window may have gone meanwhile.
    if (!self)
        return;
    if (!chosen.isEmpty())
        file1_->setPath(chosen);
    ReplaceFile(folderFilePath(), PathBytes(file1_->Path()));
}

// The separator goes in even after the root folder or with no file selected:
// the path is built the same way whatever is chosen.
QString Form3::selectedPath() const
{
    return file1_->Path() + QDir::separator() + file1_->FileName();
}

void Form3::playSelected() { player_.open(selectedPath()); }

void Form3::addSelectedToPlaylist() { emit addToPlaylist(selectedPath()); }

void Form3::listSavedFolder()
{
    if (const auto folder = readFolderFile(folderFilePath()))
        file1_->setPath(*folder);
}

} // namespace zelvora
