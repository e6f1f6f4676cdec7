// The rules of the weighing document dialog, called without the window.

#include "core/app_settings.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_form_rules.h"

#include <gtest/gtest.h>

using namespace tx;

TEST(FormRules, EveryControlTakesWhatItsRecordFieldStores) {
    // A control that took more than its record field would lose the rest silently on OK.
    for (const FormField& f : form_fields()) {
        if (!f.record)
            continue;
        w_record r;
        r.*f.record = QString(300, u'x');
        cut_to_capacity(r);
        const int stored = int((r.*f.record).size());
        if (f.capacity > 0)
            EXPECT_EQ(stored, f.capacity) << f.control;
        else
            EXPECT_GE(stored, 40) << f.control; // labels show what the record holds
    }
}

TEST(FormRules, LookOfTheModes) {
    AppSettings s;
    s.Rodzaj_wazenia_pojedynczego = 1;
    s.Tylko_admin_edytuje_mase = true;
    const FormLook single = form_look(mode_single, s, "Jan");
    EXPECT_TRUE(single.tare_row);
    EXPECT_TRUE(single.weight_type_box);
    EXPECT_FALSE(single.time_out_row);
    EXPECT_FALSE(single.material_table_button);

    const FormLook final_look = form_look(mode_final, s, "Jan");
    EXPECT_TRUE(final_look.material_table_button);
    EXPECT_FALSE(final_look.tare_row);
    EXPECT_FALSE(form_look(mode_edit_site, s, "Jan").weighing_group);

    // the mass buttons of a finished weighing: the administrator, or anyone when the right is open
    EXPECT_FALSE(form_look(mode_edit_finished, s, "Jan").mass_buttons);
    EXPECT_TRUE(form_look(mode_edit_finished, s, "ADMINISTRATOR").mass_buttons);
    EXPECT_FALSE(form_look(mode_final, s, "ADMINISTRATOR").mass_buttons);
    s.Tylko_admin_edytuje_mase = false;
    EXPECT_TRUE(form_look(mode_edit_finished, s, "Jan").mass_buttons);
}

TEST(FormRules, DateAndTimeCorrectionsReadByPosition) {
    const QString label = "2024-03-05, 07:04:09";
    EXPECT_EQ(date_part(label), "2024-03-05");
    EXPECT_EQ(clock_part(label), "07:04:09");
    EXPECT_EQ(with_date(label, "2024/03/06"), QString("2024/03/06, 07:04:09"));
    EXPECT_EQ(with_clock(label, "23:59:00"), QString("2024-03-05, 23:59:00"));
    for (const char* bad : {"2024-3-6", "2024-02-30", "", "05.03.2024"})
        EXPECT_FALSE(with_date(label, bad)) << bad;
    for (const char* bad : {"7:04:09", "24:00:00", ""})
        EXPECT_FALSE(with_clock(label, bad)) << bad;
}

TEST(FormRules, ClientVehicles) {
    const QStringList vehicles = {"KR98765\tJan\t\t\tK1\t\t\t\t", "WPR98765\tEwa\t\t\tK1\t\t\t\t",
                                  "KR98765\tJan\t\t\tK1\t\t\t\t", "WA11111\tOla\t\t\tK2\t\t\t\t",
                                  "X\tPiotr\t\t\tK1\t\t\t\t"};
    ClientVehicles v = client_vehicles(vehicles, "K1", QString(), {"Stary"});
    EXPECT_EQ(v.registries, (QStringList{"KR 98765", "WPR 98765"}));
    EXPECT_EQ(v.drivers, (QStringList{"Ewa", "Jan", "Piotr"})); // a driver met again moves to the end
    EXPECT_EQ(v.driver_index, 2);
    // a typed driver stays chosen, and the list it came with is kept
    v = client_vehicles(vehicles, "K2", "Stary", {"Stary", "Inny"});
    EXPECT_EQ(v.drivers, (QStringList{"Stary", "Inny", "Ola"}));
    EXPECT_EQ(v.driver_index, 0);
}
