// The file layer on this system: a staged file's privacy until it is finished, the removal of
// the temporary files of killed runs, and locks taken through separate handles.

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "temp_dir.h"

TEST(FileLayer, StagedFileIsThisRunsAloneUntilFinished) {
    TempDir dir;
    StagedFile staged;
    ASSERT_TRUE(staged.open(dir.file("crew.txt"), {}));
    ASSERT_TRUE(staged.write("C1\n", 3));
#ifdef _WIN32
    // No sharing: not even this process opens it a second time.
    InputFile other;
    EXPECT_NE(other.open(staged.tempPath()), OpenResult::ok);
#else
    EXPECT_EQ(ownershipOf(staged.tempPath()).mode, 0600u);
#endif
    ASSERT_TRUE(staged.finish());
    InputFile after;
    EXPECT_EQ(after.open(staged.tempPath()), OpenResult::ok);
}

TEST(FileLayer, LeftoverTemporaryFilesAreOnlyTheTargetsOwn) {
    TempDir dir;
    const std::string target = dir.file("crew.txt");
    std::string killed;
    {
        StagedFile staged;
        ASSERT_TRUE(staged.open(target, {}));
        killed = staged.tempPath();
        ASSERT_TRUE(staged.finish());
        staged.keep();  // left behind, as by a run killed before its rename
    }
    ASSERT_TRUE(stampOf(killed).exists);
    const char* others[] = {"crew.txt.tmp",
                            "crew.txt.tmp-12-3-0badcafg",
                            "crew.txt.tmp-12-3-0badcaf",
                            "crew.txt.tmp-1x-3-0badcafe",
                            "cert.txt.tmp-12-3-0badcafe",
                            "crew.txt"};
    for (const char* name : others) dir.write(name, "x");
    removeLeftoverTemps(target);
    EXPECT_FALSE(stampOf(killed).exists);
    for (const char* name : others) EXPECT_TRUE(stampOf(dir.file(name)).exists) << name;
}

TEST(FileLayer, LocksThroughSeparateHandlesExcludeEachOther) {
    const struct {
        bool first, second;  // exclusive?
        bool secondGetsIt;
    } cases[] = {
        {true, true, false},
        {true, false, false},
        {false, true, false},
        {false, false, true},
    };
    TempDir dir;
    const std::string path = dir.file("brevinor.lock");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + std::to_string(c.second));
        FileLock first;
        FileLock second;
        ASSERT_TRUE(first.lock(path, c.first, 0));
        EXPECT_EQ(second.lock(path, c.second, 30), c.secondGetsIt);
        EXPECT_TRUE(first.stillHeld());
        first.unlock();
        EXPECT_TRUE(second.held() || second.lock(path, c.second, 30));
    }
}

// What a folder of new files may be made in: nothing yet, or an empty folder.
TEST(FileLayer, FolderStates) {
    TempDir dir;
    ASSERT_TRUE(TempDir::makeDirectory(dir.file("empty")));
    ASSERT_TRUE(TempDir::makeDirectory(dir.file("used")));
    dir.write("used/a.txt", "a");
    dir.write("plain", "a file");
    const struct {
        const char* name;
        FolderState state;
    } cases[] = {
        {"none", FolderState::missing}, {"empty", FolderState::empty},
        {"empty/", FolderState::empty}, {"used", FolderState::taken},
        {"plain", FolderState::taken},  {"none/deeper", FolderState::missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderStateOf(dir.file(c.name)), c.state) << c.name;
    }
    EXPECT_TRUE(makeFolder(dir.file("none")));
    EXPECT_EQ(folderStateOf(dir.file("none")), FolderState::empty);
    EXPECT_FALSE(makeFolder(dir.file("none")));
    EXPECT_FALSE(makeFolder(dir.file("gone/deeper")));
}
