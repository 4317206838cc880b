// The IP address box driven by real keys and clicks in a shown, active window.

#include "core/Addresses.h"
#include "editor/IpBoxLarge.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"
#include "tests/editor/AddressControlTesting.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// The settings of the shipped instances that matter to entry and validation.
struct BoxSettings {
    const char* name;
    // The start address. NewIp is expected only when an accepted entry differs from it.
    const char* value;
    // low and high bound each octet separately, so SubBox allows 128 to 255 in the first octet but
    // only 0 to 254 in the fourth.
    const char* low;
    const char* high;
    bool emptyEnable;
};

const BoxSettings SubBox{"IpSubBox", "255.255.255.0", "128.0.0.0", "255.255.255.254", false};
const BoxSettings MulticastBox{"IpMulticastBox", "224.0.1.16", "224.0.0.1", "239.255.255.254", false};
const BoxSettings HostBox{"IpHostBox", "0.0.0.0", "0.0.0.1", "223.255.255.254", true};
const BoxSettings GatewayBox{"IpGatewayBox", "0.0.0.0", "0.0.0.1", "223.255.255.254", true};

// Parses a dotted address and formats it with IpToStr style 0, the form IpValue is compared in.
// The input has to parse, as .value() is taken without a check.
QString Style0(const char* dotted)
{
    return IpToStr(ParseIp(QString::fromLatin1(dotted)).value(), 0);
}

// The keys a user types for an address: each octet's digits, then "." (or Enter after the last
// octet) unless three digits already moved the focus on.
QString KeysFor(const QString& dotted)
{
    const QStringList octets = dotted.split(QLatin1Char('.'));
    QString keys;
    for (int i = 0; i < octets.size(); ++i) {
        keys += octets[i];
        if (octets[i].size() < 3)
            keys += i < 3 ? QStringLiteral(".") : QStringLiteral("\r");
    }
    return keys;
}

// One box in a shown window, beside a plain text box that takes the focus away from it.
struct BoxRig {
    // Declared first, so the responder exists before the window and its controls are built, and it
    // is destroyed after them.
    MsgBoxResponder boxes;
    ControlTestWindow window;
    IpBoxLarge* box = nullptr;
    QLineEdit* other = nullptr;
    // The spies are made after the setters run, so setting the start value, the limits and the
    // empty flag is not counted.
    std::unique_ptr<QSignalSpy> newIp;
    std::unique_ptr<QSignalSpy> tabClick;

    explicit BoxRig(const BoxSettings& s)
    {
        box = window.add<IpBoxLarge>(QString::fromLatin1(s.name));
        box->setIpValue(QString::fromLatin1(s.value));
        box->setIpLowLimit(QString::fromLatin1(s.low));
        box->setIpHighLimit(QString::fromLatin1(s.high));
        box->setIpEmptyEnable(s.emptyEnable);
        other = window.add<QLineEdit>(QStringLiteral("Other"));
        newIp = std::make_unique<QSignalSpy>(box, &IpBoxLarge::NewIp);
        tabClick = std::make_unique<QSignalSpy>(box, &IpBoxLarge::TabClick);
        window.showActive();
        box->setFocus();
    }

    QStringList fields() const
    {
        // The texts of the four fields, first octet first, as typed rather than as stored in
        // IpValue.
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << box->N1(i)->text();
        return texts;
    }
    // The text of the most recent box, or an empty string when none was shown.
    QString lastMessage() const { return boxes.boxes().isEmpty() ? QString() : boxes.boxes().back().text; }
};

}  // namespace

TEST(IpBoxLarge, ControlArraysAndStartState)
{
    BoxRig rig(HostBox);
    EXPECT_EQ(rig.box->findChildren<QLineEdit*>("N1").size(), 4);
    EXPECT_EQ(rig.box->findChildren<QLineEdit*>("Dot1").size(), 3);
    ASSERT_NE(rig.box->findChild<QLineEdit*>("IpEmpty"), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.box->Dot1(i)->text(), ".");
    // The mask label's text before any setIpMaskText call.
    EXPECT_EQ(rig.box->IpMaskText(), "EMPTY");
    EXPECT_EQ(rig.fields(), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(FocusName(), "N1:0");  // giving the control the focus lands in the first field
    // The first field's text is selected, so the first digit typed replaces its 0.
    EXPECT_TRUE(rig.box->N1(0)->hasSelectedText());
}

TEST(IpBoxLarge, TypingMovesFromFieldToField)
{
    struct Case {
        const char* keys;
        QStringList fields;
        const char* focus;
        int tabClicks;
        int beeps;
        const char* value;  // IpValue afterwards
    };
    // Trace of 0077.7.7 with Enter: 007 fills the first field and moves on, and each later 7 is
    // closed by a dot or Enter, so validation shows 7 7 7 7. In 10. then Backspace, the dot moves
    // on and Backspace deletes the second field's selected 0, leaving it blank without going back.
    const Case cases[] = {
        // Three digits move on without a separator; three in the last field finish the entry,
        // which validates and shows 001 as 1.
        {"192168001020", {"192", "168", "1", "20"}, "N1:3", 1, 0, "192.168.1.20"},
        {"10.0.0.1\r", {"10", "0", "0", "1"}, "N1:3", 1, 0, "10.0.0.1"},
        {"10\t0\t0\t1\t", {"10", "0", "0", "1"}, "N1:3", 1, 0, "10.0.0.1"},
        {"0077.7.7\r", {"7", "7", "7", "7"}, "N1:3", 1, 0, "7.7.7.7"},
        // "." in the last field is swallowed and nothing else happens.
        {"1.2.3.4..", {"1", "2", "3", "4"}, "N1:3", 0, 0, "0.0.0.0"},
        // Letters and blanks beep and are swallowed; Backspace passes.
        {"1x2 .3", {"12", "3", "0", "0"}, "N1:1", 0, 2, "0.0.0.0"},
        {"19216\b8", {"192", "18", "0", "0"}, "N1:1", 0, 0, "0.0.0.0"},
        {"10.\b", {"10", "", "0", "0"}, "N1:1", 0, 0, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case builds its own ChannelScope before its rig. Here it gets no members, unlike in
        // AnotherMembersHostAddressIsRefused.
        ChannelScope channel;
        BoxRig rig(HostBox);
        TypeKeys(QString::fromLatin1(c.keys));
        EXPECT_EQ(rig.fields(), c.fields);
        EXPECT_EQ(FocusName(), c.focus);
        EXPECT_EQ(rig.tabClick->count(), c.tabClicks);
        EXPECT_EQ(rig.boxes.beeps(), c.beeps);
        EXPECT_TRUE(rig.boxes.boxes().isEmpty());
        EXPECT_EQ(rig.box->IpValue(), Style0(c.value));
    }
}

TEST(IpBoxLarge, EachOctetIsCheckedAgainstItsOwnLimits)
{
    // Message prefixes. The range follows with two spaces before each bound, as in "-  1 and
    // 254".
    const QString first = "The FIRST entry of the IP is invalid\r\n\r\nThis field must be in the range of -  ";
    const QString forth = "The FORTH entry of the IP is invalid\r\n\r\nThis field must be in the range of -  ";
    struct Case {
        BoxSettings box;
        const char* typed;
        QString message;  // empty: accepted
        const char* focus;
        bool empty;       // IpIsEmpty afterwards
    };
    const Case cases[] = {
        {HostBox, "10.1.1.0", forth + "1 and  254", "N1:3", false},
        {HostBox, "224.1.1.1", first + "0 and  223", "N1:0", false},
        {HostBox, "0.0.0.0", {}, "N1:3", true},  // the empty address is accepted
        {HostBox, "0.0.0.1", {}, "N1:3", false},
        {HostBox, "223.255.255.254", {}, "N1:3", false},
        {GatewayBox, "192.168.0.255", forth + "1 and  254", "N1:3", false},
        {SubBox, "127.0.0.0", first + "128 and  255", "N1:0", false},
        {SubBox, "255.255.255.255", forth + "0 and  254", "N1:3", false},
        {SubBox, "0.0.0.0", first + "128 and  255", "N1:0", true},  // no empty address here
        {SubBox, "255.255.0.0", {}, "N1:3", false},
        {MulticastBox, "224.0.0.0", forth + "1 and  254", "N1:3", false},
        {MulticastBox, "240.0.0.1", first + "224 and  239", "N1:0", false},
        {MulticastBox, "223.0.0.1", first + "224 and  239", "N1:0", false},
        {MulticastBox, "239.255.255.254", {}, "N1:3", false},
        {MulticastBox, "224.0.0.1", {}, "N1:3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box.name) + " " + c.typed);
        ChannelScope channel;
        BoxRig rig(c.box);
        TypeKeys(KeysFor(QString::fromLatin1(c.typed)));
        const bool accepted = c.message.isEmpty();
        EXPECT_EQ(rig.tabClick->count(), accepted ? 1 : 0);
        EXPECT_EQ(rig.newIp->count(), accepted && Style0(c.typed) != Style0(c.box.value) ? 1 : 0);
        // A refused entry leaves IpValue at the start value.
        EXPECT_EQ(rig.box->IpValue(), Style0(accepted ? c.typed : c.box.value));
        EXPECT_EQ(rig.box->IpIsEmpty(), c.empty);
        // After a refusal the focus goes to the failing octet: N1:0 for first-octet errors and
        // N1:3 for fourth-octet errors.
        EXPECT_EQ(FocusName(), c.focus);
        if (accepted) {
            EXPECT_TRUE(rig.boxes.boxes().isEmpty());
        } else {
            ASSERT_EQ(rig.boxes.boxes().size(), 1);
            EXPECT_EQ(rig.boxes.boxes()[0].title, "Invalid IP");
            EXPECT_EQ(rig.boxes.boxes()[0].text, c.message);
            EXPECT_EQ(rig.boxes.boxes()[0].buttons, MsgButtons::OK);
            EXPECT_EQ(rig.boxes.beeps(), 1);
        }
    }
}

TEST(IpBoxLarge, ABlankFieldIsRefusedAndGetsTheFocus)
{
    ChannelScope channel;
    BoxRig rig(HostBox);
    // The dot moves to the second field and Backspace blanks it. The next dot moves on without
    // filling it, and Enter in the last field validates.
    TypeKeys("10.\b.1.1\r");
    ASSERT_EQ(rig.boxes.boxes().size(), 1);
    EXPECT_EQ(rig.lastMessage(), "The IP can not have a blank field");
    EXPECT_EQ(rig.boxes.boxes()[0].title, "Invalid IP");
    EXPECT_EQ(FocusName(), "N1:1");
    // The blank field stops the entry before anything is stored, so the value and the TabClick
    // count stay at their start.
    EXPECT_EQ(rig.box->IpValue(), Style0("0.0.0.0"));
    EXPECT_EQ(rig.tabClick->count(), 0);
}

TEST(IpBoxLarge, AnotherMembersHostAddressIsRefused)
{
    struct Case {
        BoxSettings box;
        const char* typed;
        bool accepted;
    };
    // Addresses are compared whatever the box settings are, so a gateway or mask box also refuses
    // an address another member holds.
    const Case cases[] = {
        {HostBox, "10.0.0.1", false},
        {HostBox, "10.0.0.2", true},   // the member on the current grid row is the one edited
        {GatewayBox, "10.0.0.3", false},
        {SubBox, "255.255.255.128", false},  // whatever the box holds
        {HostBox, "0.0.0.0", true},    // the empty address is not compared
        {HostBox, "10.0.0.4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box.name) + " " + c.typed);
        ChannelScope channel;
        channel.addMember("Alpha", "10.0.0.1");
        channel.addMember("Bravo", "10.0.0.2");
        channel.addMember("Charlie", "10.0.0.3");
        channel.addMember("Delta", "255.255.255.128");
        channel.addMember("Echo", "0.0.0.0");
        channel.setGridRow(2);
        BoxRig rig(c.box);
        TypeKeys(KeysFor(QString::fromLatin1(c.typed)));

        EXPECT_EQ(rig.tabClick->count(), c.accepted ? 1 : 0);
        // A refused duplicate is still stored, but raises no NewIp.
        EXPECT_EQ(rig.box->IpValue(), Style0(c.typed));
        if (c.accepted) {
            EXPECT_TRUE(rig.boxes.boxes().isEmpty());
        } else {
            ASSERT_EQ(rig.boxes.boxes().size(), 1);
            EXPECT_EQ(rig.lastMessage(), "This IP address has already been used!");
            EXPECT_EQ(rig.boxes.boxes()[0].title, "Invalid IP");
            EXPECT_EQ(rig.boxes.beeps(), 1);
            EXPECT_EQ(rig.newIp->count(), 0);
            // After a duplicate the focus stays in the last field.
            EXPECT_EQ(FocusName(), "N1:3");
        }
    }
}

TEST(IpBoxLarge, NewIpComparesWithTheValueHeldWhenTheFocusCameIn)
{
    ChannelScope channel;
    BoxRig rig(HostBox);
    rig.other->setFocus();
    rig.box->setIpValue("10.0.0.1");
    rig.box->setFocus();  // the value on entry: 10.0.0.1

    TypeKeys(KeysFor("10.0.0.1"));  // validated unchanged
    EXPECT_EQ(rig.newIp->count(), 0);
    EXPECT_EQ(rig.tabClick->count(), 1);

    rig.box->setFocus();
    TypeKeys(KeysFor("10.0.0.9"));  // validated by Enter...
    EXPECT_EQ(rig.newIp->count(), 1);
    EXPECT_TRUE(rig.box->ValidEntery());  // ...and again as the focus leaves
    EXPECT_EQ(rig.newIp->count(), 2);

    rig.other->setFocus();
    rig.box->setFocus();  // the value on entry is now 10.0.0.9
    EXPECT_TRUE(rig.box->ValidEntery());
    EXPECT_EQ(rig.newIp->count(), 2);
}

TEST(IpBoxLarge, SettingIpValueFillsTheFieldsQuietly)
{
    ChannelScope channel;
    BoxRig rig(HostBox);
    TypeKeys("1");
    // The spaced form is parsed too. It replaces the typed 1, the focus stays in the first field,
    // and neither signal is raised.
    rig.box->setIpValue("10 . 0 . 0 . 255");
    EXPECT_EQ(rig.fields(), QStringList({"10", "0", "0", "255"}));  // 255 does not move on
    EXPECT_EQ(FocusName(), "N1:0");
    EXPECT_EQ(rig.newIp->count(), 0);
    EXPECT_EQ(rig.tabClick->count(), 0);
    EXPECT_EQ(rig.box->IpValue(), "10 . 0 . 0 . 255");

    // An unparsable string leaves the previous value in place.
    rig.box->setIpValue("not an address");  // ignored
    EXPECT_EQ(rig.box->IpValue(), "10 . 0 . 0 . 255");

    rig.box->setIpLowLimit("1.2.3.4");
    rig.box->setIpHighLimit("200.201.202.203");
    // The limit getters return the spaced form, like IpValue.
    EXPECT_EQ(rig.box->IpLowLimit(), "1 . 2 . 3 . 4");
    EXPECT_EQ(rig.box->IpHighLimit(), "200 . 201 . 202 . 203");
}

TEST(IpBoxLarge, EnteringTheControlStartsAtTheFirstFieldUnlessAValidationFailed)
{
    ChannelScope channel;
    BoxRig rig(HostBox);
    rig.other->setFocus();
    // A click into the third field from outside lands in the first field.
    QTest::mouseClick(rig.box->N1(2), Qt::LeftButton);
    EXPECT_EQ(FocusName(), "N1:0");

    TypeKeys(KeysFor("10.1.1.0"));  // refused: the fourth octet
    EXPECT_EQ(FocusName(), "N1:3");
    rig.other->setFocus();
    QTest::mouseClick(rig.box->N1(2), Qt::LeftButton);
    // While the refusal is unresolved, the click stays in the clicked field.
    EXPECT_EQ(FocusName(), "N1:2");  // the validation is still pending

    // Tab moves to the fourth field and 1 replaces its selected 0, then Enter validates 10.1.1.1.
    TypeKeys("\t1\r");  // the fourth field again, now valid: 10.1.1.1
    EXPECT_EQ(rig.tabClick->count(), 1);
    rig.other->setFocus();
    QTest::mouseClick(rig.box->N1(2), Qt::LeftButton);
    // Once validation succeeds, entering starts at the first field again.
    EXPECT_EQ(FocusName(), "N1:0");
}

TEST(IpBoxLarge, AFourthDigitIsCutAndMovesOn)
{
    ChannelScope channel;
    BoxRig rig(SubBox);
    // End drops the selection, so the next digit would append.
    PressKey(Qt::Key_End);  // keeps "255", caret after it
    TypeKeys("7");
    // The fourth digit is dropped without a beep and the focus moves to the next field.
    EXPECT_EQ(rig.box->N1(0)->text(), "255");
    EXPECT_EQ(FocusName(), "N1:1");
    EXPECT_EQ(rig.boxes.beeps(), 0);
}

TEST(IpBoxLarge, AltUpOrDownAsksForTheDropDown)
{
    ChannelScope channel;
    BoxRig rig(HostBox);
    QSignalSpy enterEdit(rig.box, &IpBoxLarge::EnterEdit);
    TypeKeys("12");
    PressKey(Qt::Key_Down, Qt::AltModifier);
    PressKey(Qt::Key_Up, Qt::AltModifier);
    PressKey(Qt::Key_Down);  // without Alt: nothing
    // Alt+Down and Alt+Up each emit EnterEdit once, plain Down emits nothing, and the typed 12 is
    // left untouched.
    EXPECT_EQ(enterEdit.count(), 2);
    EXPECT_EQ(rig.box->N1(0)->text(), "12");
}

TEST(IpBoxLarge, DisabledWithMaskShowsTheMaskTextOverTheFields)
{
    struct Case {
        bool enableMask;
        bool enabled;
        bool maskOnTop;
    };
    // Only EnableMask with the control disabled puts IpEmpty over the fields. Each case disables
    // first, so the enabled cases also cover re-enabling.
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "EnableMask " << c.enableMask << " enabled " << c.enabled);
        BoxRig rig(MulticastBox);
        rig.box->setIpMaskText("N/A");
        rig.box->setBackColorDisabled(QColor(200, 200, 200));
        rig.box->setBackColorEnabled(QColor(255, 255, 240));
        rig.box->setEnableMask(c.enableMask);
        rig.box->setEnabled(false);
        rig.box->setEnabled(c.enabled);

        // childAt on the second field's centre finds whichever widget is on top there.
        QWidget* top = rig.box->childAt(rig.box->N1(1)->geometry().center());
        EXPECT_EQ(top, c.maskOnTop ? static_cast<QWidget*>(rig.box->IpEmpty()) : rig.box->N1(1));
        EXPECT_EQ(rig.box->IpEmpty()->text(), "N/A");
        // The Base colour follows the enabled state on the mask, the fields and the dots alike,
        // whether or not the mask is shown.
        const QColor expected = c.enabled ? QColor(255, 255, 240) : QColor(200, 200, 200);
        EXPECT_EQ(rig.box->IpEmpty()->palette().color(QPalette::Base), expected);
        EXPECT_EQ(rig.box->N1(2)->palette().color(QPalette::Base), expected);
        EXPECT_EQ(rig.box->Dot1(0)->palette().color(QPalette::Base), expected);
        EXPECT_EQ(rig.box->N1(0)->isEnabled(), c.enabled);
    }
}

TEST(IpBoxLarge, DisablingTheWindowAroundItMasksItToo)
{
    BoxRig rig(MulticastBox);
    rig.box->setEnableMask(true);
    // Disabling the window disables the control with it, which shows the mask, and re-enabling the
    // window hides it again.
    rig.window.setEnabled(false);
    EXPECT_EQ(rig.box->childAt(rig.box->N1(1)->geometry().center()), rig.box->IpEmpty());
    rig.window.setEnabled(true);
    EXPECT_EQ(rig.box->childAt(rig.box->N1(1)->geometry().center()), rig.box->N1(1));
}

TEST(IpBoxLarge, LayoutFollowsFontAndWidths)
{
    struct Case {
        float fontSize;
        qint16 extraDotWidth;
        qint16 extraWidth;
    };
    // Sizes cover whole and fractional points, and ExtraWidth and ExtraDotWidth range from zero to
    // large.
    const Case cases[] = {{10.0F, 29, 100}, {9.75F, 29, 100}, {8.25F, 29, 180}, {8.25F, 120, 0}, {14.0F, 0, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fontSize << " " << c.extraDotWidth << " " << c.extraWidth);
        BoxRig rig(HostBox);
        IpBoxLarge* b = rig.box;
        b->setFontSize(c.fontSize);
        b->setExtraDotWidth(c.extraDotWidth);
        b->setExtraWidth(c.extraWidth);
        // Three-digit octets give the widest text the fields must hold.
        b->setIpValue("222.222.222.222");
        EXPECT_FLOAT_EQ(b->FontSize(), c.fontSize);
        EXPECT_EQ(b->N1(0)->font().pointSizeF(), c.fontSize);

        // The fields and dots run left to right without gaps from half of ExtraWidth, inside the
        // control, and the control is exactly as wide as they are plus ExtraWidth.
        EXPECT_EQ(b->N1(0)->x(), TwipsToPixels(c.extraWidth / 2));
        int left = b->N1(0)->x();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b->N1(i)->x(), left);
            left += b->N1(i)->width();
            if (i < 3) {
                EXPECT_EQ(b->Dot1(i)->x(), left);
                left += b->Dot1(i)->width();
            }
            EXPECT_GE(b->N1(i)->y(), 0);
            EXPECT_LE(b->N1(i)->geometry().bottom(), b->rect().bottom());
        }
        // Total width is the run of fields and dots plus ExtraWidth through TwipsToPixels. With
        // ExtraWidth 100, the first field starts at TwipsToPixels(50).
        EXPECT_EQ(b->width(), left - b->N1(0)->x() + TwipsToPixels(c.extraWidth));
        // The mask label covers the whole control, and the preferred size equals the size set.
        EXPECT_EQ(b->IpEmpty()->geometry(), b->rect());
        EXPECT_EQ(b->sizeHint(), b->size());
        // ExtraDotWidth widens fields and dots alike; three digits fit inside a field's margins.
        const QFontMetrics fm(b->font());
        EXPECT_EQ(b->N1(0)->width() - fm.horizontalAdvance("000"), b->Dot1(0)->width() - fm.horizontalAdvance('.'));
        EXPECT_LE(fm.horizontalAdvance("222") + 4, b->N1(0)->width());
        // The fields sit in the vertical middle.
        EXPECT_LE(std::abs(b->N1(0)->y() - (b->height() - b->N1(0)->height()) / 2), 1);
    }
}
