#include "platform/ui/MsgBox.h"

#include <gtest/gtest.h>

TEST(MsgBox, ResponderRecordsAndAnswersFromItsScript)
{
    MsgBoxResponder responder;
    responder.answer(MsgResult::No);
    Beep();
    EXPECT_EQ(MsgBox("Save changes?", MsgButtons::YesNoCancel, "Notice!", MsgIcon::Question), MsgResult::No);
    // The script is used up: the next box gets its default (first) button.
    EXPECT_EQ(MsgBox("Second", MsgButtons::RetryCancel), MsgResult::Retry);
    EXPECT_EQ(MsgBox("Third", MsgButtons::YesNo, {}, MsgIcon::None, 2), MsgResult::No);

    ASSERT_EQ(responder.boxes().size(), 3);
    EXPECT_EQ(responder.boxes()[0].title, "Notice!");
    EXPECT_EQ(responder.boxes()[0].text, "Save changes?");
    EXPECT_EQ(responder.boxes()[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(responder.boxes()[0].icon, MsgIcon::Question);
    EXPECT_EQ(responder.boxes()[1].title, "Kestra_Fin");  // a box without a title of its own
    EXPECT_EQ(responder.beeps(), 1);
}

TEST(MsgBox, InnermostResponderWinsAndOuterIsRestored)
{
    MsgBoxResponder outer;
    {
        MsgBoxResponder inner;
        MsgBox("inner");
        EXPECT_EQ(inner.boxes().size(), 1);
    }
    MsgBox("outer");
    ASSERT_EQ(outer.boxes().size(), 1);
    EXPECT_EQ(outer.boxes()[0].text, "outer");
}

TEST(MsgBox, WithoutResponderOffscreenReturnsTheDefaultAnswer)
{
    // No one can click a box on the offscreen platform: it must not block.
    EXPECT_EQ(MsgBox("unattended", MsgButtons::OKCancel, "Title", MsgIcon::None, 2), MsgResult::Cancel);
    EXPECT_EQ(MsgBox("unattended", MsgButtons::YesNo), MsgResult::Yes);
}
