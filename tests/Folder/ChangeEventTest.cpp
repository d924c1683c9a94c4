// A model's change event as views use it: a rebuild that runs from it frees and makes views, which
// unsubscribe and subscribe while the event is being raised.
#include <gtest/gtest.h>

#include <string>

#include "Folder/Model/ChangeEvent.h"

TEST(ChangeEvent, AViewFreedOrMadeDuringTheEventIsToldOnlyWhileSubscribed)
{
    TChangeEvent changed;
    std::wstring told;
    TChangeEvent::Token second = 0, late = 0;
    const TChangeEvent::Token first = changed.Subscribe([&] {
        told += L'1';
        // The first view's rebuild frees the second view and makes a new one.
        changed.Unsubscribe(second);
        late = changed.Subscribe([&] { told += L'L'; });
    });
    second = changed.Subscribe([&] { told += L'2'; });
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);

    changed.Raise();
    EXPECT_EQ(told, L"1") << "the freed view was not told, the new one waits for the next change";
    EXPECT_FALSE(changed.Subscribed(second));
    EXPECT_TRUE(changed.Subscribed(late));

    told.clear();
    changed.Unsubscribe(first);
    changed.Raise();
    EXPECT_EQ(told, L"L");
    changed.Unsubscribe(first); // twice: nothing happens
    changed.Unsubscribe(late);
    changed.Raise();
    EXPECT_EQ(told, L"L");
}
