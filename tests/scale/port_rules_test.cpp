/*
 * Checks the port rules: baud texts and their codes in both directions, the conflict pass that
 * switches the later of two roles sharing a COM number off with one text per clash, and the
 * start-up rule that switches the thermal printer off when it shares a scale's port.
 * check_port_conflicts shows its texts as error dialogs through the workspace, while
 * resolve_port_conflicts hands them back, so the two conflict tests look at the same rules from
 * both ends.
 */
#include "scale/port_rules.h"
#include "support/workspace.h"

#include <gtest/gtest.h>

using namespace tx;

TEST(BaudCodes, MapBothWays) {
    EXPECT_EQ(baud_from_text("110"), 1);
    EXPECT_EQ(baud_from_text("9600"), 7);
    EXPECT_EQ(baud_from_text("14400"), 8);
    EXPECT_EQ(baud_from_text("115200"), 13);
    // Speeds missing from the table and text with padding both give code 0, so the lookup is an
    // exact match on the whole string.
    EXPECT_EQ(baud_from_text("2500"), 0);
    EXPECT_EQ(baud_from_text(" 9600"), 0);
    EXPECT_EQ(baud_to_text(7), "9600");
    EXPECT_EQ(baud_to_text(11), "56000");
    // Code 0 and a code past the table (14 here) both come back as "0".
    EXPECT_EQ(baud_to_text(0), "0");
    EXPECT_EQ(baud_to_text(14), "0");
}

namespace {
// Shorthand for the COM number that marks a role as switched off.
constexpr int off = port_switched_off;
// One row: the five port numbers before the pass, what they must be after it, and the dialog texts
// expected in order, empty when nothing clashes.
struct ConflictCase {
    PortChoices chosen; // scale1, scale2, printer, card reader, display
    PortChoices after;
    QStringList texts;
};
} // namespace

TEST(PortConflicts, EachRuleSwitchesTheSecondRoleOffWithItsText) {
    // One workspace serves all rows, so the loop below clears the shown dialogs before each row or
    // the texts would pile up.
    test::Workspace w;
    const ConflictCase cases[] = {
        {{2, 2, off, off, off},
         {2, off, off, off, off},
         {"Port dla [wagi 1] jest już używany przez [wagę 2]!\r[Waga 2] zostanie wyłączona."}},
        {{2, off, 2, off, off},
         {2, off, off, off, off},
         {"Port dla [wagi 1] jest już używany przez drukarkę termiczną!\rDrukarka termiczna zostanie "
          "wyłączona."}},
        {{2, off, off, 2, off},
         {2, off, off, off, off},
         {"Port dla [wagi 1] jest już używany przez czytnik kart\rCzytnik kart zostanie wyłączony."}},
        {{2, off, off, off, 2},
         {2, off, off, off, off},
         {"Port dla [wagi 1] jest już używany przez wyświetlacz\rWyświetlacz zostanie wyłączony."}},
        {{1, 3, 3, off, off},
         {1, 3, off, off, off},
         {"Port dla [wagi 2] jest już używany przez drukarkę termiczną!\rDrukarka termiczna zostanie "
          "wyłączona."}},
        {{1, 3, off, 3, off},
         {1, 3, off, off, off},
         {"Port dla [wagi 2] jest już używany przez czytnik kart!\rCzytnik kart zostanie wyłączony."}},
        {{1, 3, off, off, 3},
         {1, 3, off, off, off},
         {"Port dla [wagi 2] jest już używany przez wyświetlacz!\rWyświetlacz zostanie wyłączony."}},
        {{1, off, 4, 4, off},
         {1, off, off, 4, off},
         {"Port dla czytnika kart jest już używany przez drukarkę termiczną!\rDrukarka termiczna zostanie "
          "wyłączona."}},
        {{1, off, off, 4, 4},
         {1, off, off, 4, off},
         {"Port dla czytnika kart jest już używany przez wyświetlacz!\rWyświetlacz zostanie wyłączony."}},
        {{1, off, 5, off, 5},
         {1, off, off, off, 5},
         {"Port dla wyświetlacza jest już używany przez drukarkę termiczną!\rDrukarka termiczna zostanie "
          "wyłączona."}},
        // Roles switched off never clash with each other.
        {{1, off, off, off, off}, {1, off, off, off, off}, {}},
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {}},
    };
    for (const auto& c : cases) {
        // Copied because the pass changes the choices in place.
        PortChoices p = c.chosen;
        w.dialogs.shown.clear();
        check_port_conflicts(p, w.ctx);
        // The first expected text is printed on failure to tell the rows apart.
        EXPECT_EQ(p, c.after) << c.texts.value(0).toStdString();
        EXPECT_EQ(w.dialogs.errors(), c.texts);
    }
}

TEST(PortConflicts, LaterRulesSeeRolesEarlierRulesSwitchedOff) {
    test::Workspace w;
    // Everything on COM2: scale 2 goes first, so only scale 1's rules fire.
    PortChoices p{2, 2, 2, 2, 2};
    // With every role on COM2, scale 2 is switched off first; scale 1's rules then switch the
    // printer, card reader and display off, giving 4 texts, and the later rules find nothing left
    // on COM2 to clash with.
    QStringList texts = resolve_port_conflicts(p, w.ctx.messages);
    EXPECT_EQ(p, (PortChoices{2, off, off, off, off}));
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[0].contains("[wagę 2]"));
    EXPECT_TRUE(texts[3].contains("wyświetlacz"));
}

TEST(StartupPrinterRule, PrinterOnAScalePortIsSwitchedOffWithItsBox) {
    const QString box =
        "Waga i drukarka termiczna nie mogą pracować na tym samym porcie!\rDrukarka termiczna "
        "zostanie wyłączona. Proszę ustawić odpowiednie porty.";
    struct Case {
        int scale1, scale2, printer;
        bool switched;
    } cases[] = {
        {1, off, 1, true}, {1, 3, 3, true}, {1, off, 2, false}, {1, off, off, false}, {1, 3, 4, false}};
    for (const auto& c : cases) {
        // A fresh workspace per case, so settings and dialogs never carry over between cases.
        test::Workspace w;
        w.ctx.settings.Numer_portu = c.scale1;
        w.ctx.settings.Numer_portu2 = c.scale2;
        w.ctx.settings.Numer_portu_drukarki = c.printer;
        EXPECT_EQ(apply_startup_printer_rule(w.ctx), c.switched);
        // The printer port becomes off only when the rule fired; otherwise it keeps its number.
        EXPECT_EQ(w.ctx.settings.Numer_portu_drukarki, c.switched ? off : c.printer);
        EXPECT_EQ(w.dialogs.errors(), c.switched ? QStringList{box} : QStringList{});
    }
}
