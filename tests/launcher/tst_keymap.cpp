/*
 * Data-driven tests for the two translations KeyMap offers: a key code to an X keysym, and a bit
 * set of modifier flags to an X modifier mask. Each `_data` slot fills a table of rows, and the
 * slot of the same name fetches every row and compares KeyMap's answer with it. Besides ordinary
 * keys, the rows cover codes with no keysym, codes past the keyboard and modifier bits that must
 * be dropped, where 0 is the expected answer.
 */
#include "keymap.h"

#include <QTest>

#include <xcb/xproto.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

class KeyMapTest : public QObject
{
    Q_OBJECT

private slots:
    void keyCodes_data();
    void keyCodes();
    void modifiers_data();
    void modifiers();
};

void KeyMapTest::keyCodes_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("keysym");

    QTest::newRow("0 A") << 0u << quint32(XK_a);
    QTest::newRow("1 S, the default") << 1u << quint32(XK_s);
    QTest::newRow("2 D") << 2u << quint32(XK_d);
    QTest::newRow("6 Z") << 6u << quint32(XK_z);
    QTest::newRow("9 V") << 9u << quint32(XK_v);
    QTest::newRow("11 B, after the gap") << 11u << quint32(XK_b);
    QTest::newRow("16 Y") << 16u << quint32(XK_y);
    QTest::newRow("17 T") << 17u << quint32(XK_t);
    QTest::newRow("18 digit 1") << 18u << quint32(XK_1);
    QTest::newRow("22 digit 6") << 22u << quint32(XK_6);
    QTest::newRow("23 digit 5") << 23u << quint32(XK_5);
    QTest::newRow("29 digit 0") << 29u << quint32(XK_0);
    QTest::newRow("30 ]") << 30u << quint32(XK_bracketright);
    QTest::newRow("36 Return") << 36u << quint32(XK_Return);
    QTest::newRow("46 M") << 46u << quint32(XK_m);
    QTest::newRow("49 space") << 49u << quint32(XK_space);
    QTest::newRow("50 grave") << 50u << quint32(XK_grave);
    QTest::newRow("51 delete backwards") << 51u << quint32(XK_BackSpace);
    QTest::newRow("53 Escape") << 53u << quint32(XK_Escape);
    QTest::newRow("82 keypad 0") << 82u << quint32(XK_KP_0);
    QTest::newRow("92 keypad 9") << 92u << quint32(XK_KP_9);
    QTest::newRow("96 F5") << 96u << quint32(XK_F5);
    // The row name and the expected keysym differ on purpose: code 114 must give Insert.
    QTest::newRow("114 Help, where Insert is") << 114u << quint32(XK_Insert);
    QTest::newRow("117 forward delete") << 117u << quint32(XK_Delete);
    QTest::newRow("122 F1") << 122u << quint32(XK_F1);
    QTest::newRow("126 up arrow") << 126u << quint32(XK_Up);

    // A code that names no X key must give keysym 0, not a neighbouring key.
    QTest::newRow("10 ISO section: none") << 10u << 0u;
    QTest::newRow("52 unused: none") << 52u << 0u;
    QTest::newRow("55 Command alone: none") << 55u << 0u;
    QTest::newRow("59 Control alone: none") << 59u << 0u;
    QTest::newRow("63 Fn: none") << 63u << 0u;
    // Codes at and beyond 127, up to all 32 bits set, must also give 0, so the lookup has to check
    // its range before it reads any table.
    QTest::newRow("127 past the keyboard: none") << 127u << 0u;
    QTest::newRow("all bits: none") << 0xffffffffu << 0u;
}

void KeyMapTest::keyCodes()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, keysym);
    // The result is cast to quint32 so that it compares against the column's type whatever the
    // function returns.
    QCOMPARE(quint32(KeyMap::keysymForKeyCode(keyCode)), keysym);
}

void KeyMapTest::modifiers_data()
{
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<int>("mask");

    QTest::newRow("none") << 0u << 0;
    QTest::newRow("command -> Super") << 0x100u << int(XCB_MOD_MASK_4);
    QTest::newRow("shift") << 0x200u << int(XCB_MOD_MASK_SHIFT);
    QTest::newRow("option -> Alt") << 0x800u << int(XCB_MOD_MASK_1);
    QTest::newRow("control, the default") << 0x1000u << int(XCB_MOD_MASK_CONTROL);
    // 0x1200 is 0x1000 (control) plus 0x200 (shift), so the two masks are ORed.
    QTest::newRow("control shift") << 0x1200u << int(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
    // 0x1b00 is 0x1000, 0x800, 0x200 and 0x100 together, which maps to all four X masks.
    QTest::newRow("all four")
        << 0x1b00u
        << int(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    // Bits other than the four modifiers map to no X mask at all.
    QTest::newRow("alpha lock: nothing") << 0x400u << 0;
    QTest::newRow("mouse button bit: nothing") << 0x80u << 0;
    QTest::newRow("right-hand bits: nothing") << 0xe000u << 0;
    // 0xe4ff | 0x800 is 0xecff: the alpha-lock, mouse-button and right-hand bits plus the low byte
    // are set alongside option, and only option's mask may come through.
    QTest::newRow("option among others") << (0xe4ffu | 0x800u) << int(XCB_MOD_MASK_1);
}

void KeyMapTest::modifiers()
{
    QFETCH(quint32, bits);
    QFETCH(int, mask);
    QCOMPARE(int(KeyMap::modifierMaskFor(bits)), mask);
}

QTEST_APPLESS_MAIN(KeyMapTest)
#include "tst_keymap.moc"
