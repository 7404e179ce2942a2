// Where the playlist and the media folder file live: in the program folder
// while the user may write there, else in the user's own data folder, which
// the first write makes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include "app/Program.h"
#include "app/SideWindows.h"
#include "base/Services.h"
#include "common/OrdinaryUser.h"
#include "common/ProgramFixture.h"
#include "common/RawFiles.h"
#include "folder/Form3.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"

using namespace zelvora;

namespace {

constexpr auto kOpenToAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
constexpr auto kReadOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;

// Sets an environment variable, or unsets it for no value, until it goes.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name)
                                ? std::optional<QByteArray>(qgetenv(name))
                                : std::nullopt)
    {
        if (value)
            qputenv(name_, QFile::encodeName(*value));
        else
            qunsetenv(name_);
    }
    ~ScopedVariable()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The desktop's own data folder rule is in use (the fixture keeps the
// installed services), and the program, its playlist and its folder file are
// used as an ordinary user, since root writes into any folder.
class DataFolder : public fakes::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        for (const QTemporaryDir* dir : {&home, &dataHome})
            ASSERT_TRUE(QFile::setPermissions(dir->path(), kOpenToAll));
    }

    void TearDown() override
    {
        QFile::setPermissions(programFolder.path(), kOpenToAll);
        ProgramFixture::TearDown();
    }

    QStringList entriesOf(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    QTemporaryDir dataHome;
};

TEST_F(DataFolder, DataFilesGoWhereTheUserMayWriteThem)
{
    struct Case {
        const char* what;
        QFile::Permissions programFolderMode;
        bool dataHomeSet;
        std::function<QString()> expected;
    };
    const std::vector<Case> cases = {
        {"a writable program folder", kOpenToAll, true, [this] { return programFolder.path(); }},
        {"a read-only program folder", kReadOnly, true,
         [this] { return dataHome.filePath("zelvora-player"); }},
        {"a read-only program folder and no XDG_DATA_HOME", kReadOnly, false,
         [this] { return home.filePath(".local/share/zelvora-player"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscardWindows();
        for (const QString& folder : {programFolder.path(), home.path(), dataHome.path()}) {
            QFile::setPermissions(folder, kOpenToAll);
            for (const QString& entry : entriesOf(folder))
                fakes::RemoveTree(QDir(folder).filePath(entry));
        }
        ASSERT_TRUE(QFile::setPermissions(programFolder.path(), c.programFolderMode));
        const QString folder = c.expected();
        const bool inProgramFolder = folder == programFolder.path();
        ScopedVariable homeVariable("HOME", home.path());
        ScopedVariable dataHomeVariable("XDG_DATA_HOME",
                                        c.dataHomeSet ? std::optional(dataHome.path()) : std::nullopt);
        fakes::AsOrdinaryUser user;
        ASSERT_TRUE(user.active()) << "cannot give up root";

        // The same text as ever in the program folder.
        EXPECT_EQ(ProgramFile(QString::fromLatin1(kPlaylistFileName)),
                  folder + QLatin1Char('/') + QString::fromLatin1(kPlaylistFileName));

        // Reading a playlist that is not there yet makes nothing.
        EXPECT_TRUE(playlist().entries().isEmpty());
        EXPECT_EQ(QFileInfo::exists(folder), inProgramFolder);

        ASSERT_TRUE(playlist().add(QStringLiteral("/m/a.mp3")));
        playlist().close();
        EXPECT_EQ(ReadPlaylistFile(QDir(folder).filePath(kPlaylistFileName)),
                  QStringList({"/m/a.mp3"}));
        EXPECT_EQ(playlist().entries(), QStringList({"/m/a.mp3"})) << "read back from there";

        OpenMuiscFolder();
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(kFolderFileName)).isFile());

        EXPECT_EQ(entriesOf(folder), QStringList({kFolderFileName, kPlaylistFileName}));
        if (!inProgramFolder) {
            EXPECT_TRUE(entriesOf(programFolder.path()).isEmpty());
        }
        DiscardWindows();
    }
}

} // namespace
