#include "playlist/Form4.h"

#include "playback/Player.h"
#include "playlist/Playlist.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/ListBox.h"
#include "ui/Twips.h"

namespace zelvora {

namespace {

const QString kRandomCaption = QStringLiteral("随机播放");
const QString kRepeatCaption = QStringLiteral("重复播放");

} // namespace

Form4::Form4(Player& player, Playlist& playlist)
    : SideWindow(QStringLiteral("播放列表"), PxRect(0, 0, 2895, 4740).size()),
      player_(player), playlist_(playlist)
{
    createControls();
}

Form4::~Form4() = default;

void Form4::createControls()
{
    list1_ = new ListBox(this, QStringLiteral("List1"), PxRect(120, 360, 2655, 3990));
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
    list1_->showModel(playlist_.model());
    resetButtonColours();
}

void Form4::closing() { playlist_.close(); }

void Form4::DuQu() { playlist_.read(); }

bool Form4::WriteList() { return playlist_.write(); }

// The caption names the mode the next click chooses; the switch goes by it
// alone, since other windows also set the play mode.
void Form4::switchPlayMode()
{
    if (label2_->text() == kRepeatCaption) {
        label2_->setText(kRandomCaption);
        player_.setRestartAtEnd(true);
    } else {
        label2_->setText(kRepeatCaption);
        player_.setRestartAtEnd(false);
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
    player_.open(list1_->List(row));
}

void Form4::addAndPlay(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths)
        list1_->AddItem(path);
    player_.open(paths.first());
}

} // namespace zelvora
