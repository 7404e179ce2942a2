// Once start-up has settled, the memory it freed goes back to the system,
// and what is still in use (the glyphs cached for the captions, say) stays.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "common/ProcessUse.h"
#include "platform/Process.h"
#include "ui/Fonts.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVORA_OWN_ALLOCATOR 1
#endif
#endif

using namespace zelvora;

namespace {

const QString kCaption = QStringLiteral("泽沃播放器 tone60.mp3 正在播放 0.95");

QImage drawn(const QFont& font, const QString& text)
{
    QImage image(420, 24, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::green);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}


} // namespace

TEST(StartUpMemory, TextDrawnBeforeIsDrawnTheSameAfter)
{
    const QFont font = SongFont(12);
    const QImage before = drawn(font, kCaption);
    platform::ReleaseStartUpMemory();
    EXPECT_EQ(drawn(font, kCaption), before);
    // Released twice, as a second settling would: still the same.
    platform::ReleaseStartUpMemory();
    EXPECT_EQ(drawn(font, kCaption), before);
}

// As start-up leaves it: many small blocks freed, below a few still in use,
// so the freed memory lies under the top of the heap, where free() alone
// never gives it back.
TEST(StartUpMemory, MemoryFreedUnderWhatIsStillInUseGoesBack)
{
#ifdef ZELVORA_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory for its own checks";
#else
    constexpr std::size_t kBlock = 2048;
    constexpr std::size_t kBlocks = 16 * 1024; // 32 MiB
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto& b : blocks) {
        b.reset(new char[kBlock]);
        std::fill_n(b.get(), kBlock, '\x5a');
    }
    // One block in every 256 stays in use, the last among them at the top.
    std::vector<std::unique_ptr<char[]>> kept;
    for (std::size_t i = 0; i < kBlocks; ++i)
        if (i % 256 == 255)
            kept.push_back(std::move(blocks[i]));
    blocks.clear();
    const long held = zelvora::testing::AnonymousResidentKiB();
    ASSERT_GT(held, 0);
    platform::ReleaseStartUpMemory();
    const long after = zelvora::testing::AnonymousResidentKiB();
    EXPECT_LT(after, held - 24 * 1024) << "before " << held << " KiB, after " << after << " KiB";
    for (const auto& b : kept)
        EXPECT_EQ(std::count(b.get(), b.get() + kBlock, '\x5a'), static_cast<long>(kBlock));
#endif
}
