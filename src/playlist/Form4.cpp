#include "playlist/Form4.h"

#include "app/Fonts.h"
#include "app/Form1.h"
#include "app/Label.h"
#include "app/ListBox.h"
#include "app/Program.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "playlist/PlaylistFile.h"

namespace zelvora {

namespace {

const QString kRandomCaption = QStringLiteral("随机播放");
const QString kRepeatCaption = QStringLiteral("重复播放");

QString playlistPath() { return ProgramFile(QString::fromLatin1(kPlaylistFileName)); }

WindowSlot<Form4>& slot()
{
    static WindowSlot<Form4> s;
    return s;
}

} // namespace

Form4& form4() { return slot().get(); }
Form4* form4IfExists() { return slot().ifExists(); }
void DiscardPlaylistWindow() { slot().discard(); }

Form4::Form4() : SideWindow(QStringLiteral("播放列表"), PxRect(0, 0, 2895, 4740).size())
{
    createControls();
}

Form4::~Form4() = default;

void Form4::createControls()
{
    list1_ = new ListBox(this, QStringLiteral("List1"), PxRect(120, 360, 2655, 3990));
    list1_->setRowFilter(&StorableEntry);
    connect(list1_, &ListBox::buttonReleased, this, &Form4::removeSelectedOnRightRelease);
    connect(list1_, &ListBox::doubleClickedAnywhere, this, &Form4::playSelected);
    connect(list1_, &ListBox::filesDropped, this, &Form4::addAndPlay);

    // The switch and the close button are sized to fit their captions; both
    // of the switch's captions are four characters wide.
    label2_ = addButton(QStringLiteral("Label2"), PxRect(120, 90, 750, 210), kRandomCaption, font());
    label1_ = addButton(QStringLiteral("Label1"), PxRect(2610, 30, 180, 315), QStringLiteral("+"),
                        SongFont(19), QColor(255, 0, 0));
    label3_ = addButton(QStringLiteral("Label3"), PxRect(2280, 4410, 495, 255), QStringLiteral("清除"),
                        font());

    connect(label1_, &Label::clicked, this, &QWidget::close);
    connect(label2_, &Label::clicked, this, &Form4::switchPlayMode);
    connect(label3_, &Label::clicked, this, &Form4::removeLast);
    connect(label1_, &Label::mouseMoved, this,
            [this] { label1_->setToolTip(QStringLiteral("关闭播放列表")); });
    connect(label2_, &Label::mouseMoved, this,
            [this] { label2_->setToolTip(QStringLiteral("点击选择播放方式")); });
}

void Form4::load()
{
    const Form1& main = form1();
    move(main.x() - width() + Px(300), main.y() + Px(900));
    DuQu();
    RestartAtEnd = true;
    resetButtonColours();
}

void Form4::closing() { WriteList(); }

void Form4::DuQu()
{
    if (const auto entries = ReadPlaylistFile(playlistPath()))
        list1_->AddItems(*entries);
}

bool Form4::WriteList()
{
    return WritePlaylistFile(playlistPath(), list1_->rows());
}

// The caption names the mode the next click chooses; the switch goes by it
// alone, since other windows also set the play mode.
void Form4::switchPlayMode()
{
    if (label2_->text() == kRepeatCaption) {
        label2_->setText(kRandomCaption);
        RestartAtEnd = true;
    } else {
        label2_->setText(kRepeatCaption);
        RestartAtEnd = false;
    }
}

void Form4::removeLast() { list1_->RemoveItem(list1_->ListCount() - 1); }

void Form4::removeSelectedOnRightRelease(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        list1_->RemoveItem(list1_->ListIndex());
}

// A double-click away from the rows while none is chosen has nothing to play;
// handing the device an empty name would only stop what is playing.
void Form4::playSelected()
{
    const int row = list1_->ListIndex();
    if (row < 0)
        return;
    OpenMedia(list1_->List(row));
    ShowNowPlaying();
}

void Form4::addAndPlay(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths)
        list1_->AddItem(path);
    OpenMedia(paths.first());
    ShowNowPlaying();
}

void ShowPlaylist()
{
    Form4& w = form4();
    DockPlaylist();
    w.show();
    w.raise();
}

void DockPlaylist()
{
    const Form1& main = form1();
    form4().move(main.x() + main.width(), main.y());
}

void DropOnMainWindow(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    ShowPlaylist();
    form4().addAndPlay(paths);
}

} // namespace zelvora
