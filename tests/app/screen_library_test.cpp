/*
 * Checks the screen resource library for each supported window width. Once loaded, every slot
 * except the unused ones holds a picture at the size for that width, and indexes outside the slot
 * range give a null picture. A second load replaces the first, unload empties the library, and a
 * folder without libraries reports LibraryMissing.
 */
#include "shell/screen_library.h"

#include <gtest/gtest.h>

#include <set>

#include "config/window_sizes.h"

namespace hd {
namespace {

const std::filesystem::path kLibraryFolder = HARMODYNE_BIN_DIR;

TEST(ScreenLibraryTest, EachLibraryDrawsEveryUsedSlotAtItsOwnSize) {
    struct Case {
        int width;
        QSize background;  // the main screen's panel
        QSize status;
        QSize large;
        QSize small;
    };
    // The 1024 and 1280 sizes are the 800 ones times 1.28 and 1.6, rounded down; for example the
    // large button's 323 x 108 becomes 413 x 138 and 516 x 172.
    const Case cases[] = {
        {800, {800, 600}, {720, 173}, {323, 108}, {150, 50}},
        {1024, {1024, 768}, {921, 221}, {413, 138}, {192, 64}},
        {1280, {1280, 960}, {1152, 276}, {516, 172}, {240, 80}},
    };
    // These slots stay empty at every width; every other slot below slot::kCount must hold a
    // picture.
    const std::set<int> unused{1, 2, 33, 35};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ScreenLibrary library;
        ASSERT_EQ(library.load(kLibraryFolder, windowSizeFor(c.width)),
                  ScreenLibrary::LoadResult::Loaded);
        for (int slot = 0; slot < slot::kCount; ++slot)
            EXPECT_EQ(library.picture(slot).isNull(), unused.contains(slot)) << slot;
        EXPECT_TRUE(library.picture(-1).isNull());
        EXPECT_TRUE(library.picture(slot::kCount).isNull());
        EXPECT_EQ(library.picture(slot::kMainBackground).size(), c.background);
        EXPECT_EQ(library.picture(slot::kStatusBackground).size(), c.status);
        EXPECT_EQ(library.picture(slot::kLargeButton).size(), c.large);
        EXPECT_EQ(library.picture(slot::kSmallButton).size(), c.small);
        // The idle and active record pictures must differ, so the two states look different on
        // screen.
        EXPECT_NE(library.picture(slot::kRecordIdle).toImage(),
                  library.picture(slot::kRecordActive).toImage());
    }
}

TEST(ScreenLibraryTest, LoadingAnotherSizeReplacesTheLoadedOne) {
    ScreenLibrary library;
    ASSERT_EQ(library.load(kLibraryFolder, windowSizeFor(800)), ScreenLibrary::LoadResult::Loaded);
    ASSERT_EQ(library.load(kLibraryFolder, windowSizeFor(1024)), ScreenLibrary::LoadResult::Loaded);
    EXPECT_EQ(library.picture(slot::kMainBackground).size(), QSize(1024, 768));
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_TRUE(library.picture(slot::kMainBackground).isNull());
    EXPECT_EQ(library.load("/nonexistent", windowSizeFor(800)),
              ScreenLibrary::LoadResult::LibraryMissing);
}

}  // namespace
}  // namespace hd
