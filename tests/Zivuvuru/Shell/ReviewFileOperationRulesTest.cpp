#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include "Platform/Shell/FileOperation.h"
#include "Zivuvuru/Shell/FileOperationRules.h"

// The pane's rules are the engine's: a copy into its own folder names its targets, a move renames none.
TEST(ReviewFileOperationRules, ShellCallFlagsAreTheEngines)
{
    for (bool same : {false, true})
    {
        EXPECT_EQ(FallbackCopyMoveFlags(same), Shl::ShellCallCopyMoveFlags(Shl::FileOpKind::Copy, same)) << same;
        EXPECT_EQ(FallbackCopyMoveFlags(same, true), Shl::ShellCallCopyMoveFlags(Shl::FileOpKind::Move, same)) << same;
    }
    EXPECT_EQ(FallbackCopyMoveFlags(true, true) & FOF_MULTIDESTFILES, 0u);
}
