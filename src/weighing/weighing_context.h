#pragma once
// The state one weighing operation hands to the weighing document dialog and
// to storing: what kind of document is open, the mass and time being weighed,
// and which listed weighing it works on. The main window owns one instance for
// the whole run (the mass memory must survive between weighings).

#include "weighing/w_record.h"

#include <QString>

namespace tx {

enum WeighingMode : int {
    mode_none = 0,
    mode_initial = 1,
    mode_final = 2,
    mode_edit_site = 3,
    mode_single = 4,
    mode_intermediate = 10,
    mode_edit_finished = 100,
};

// The on-site weighing an operation works on, exactly as its LVsite row shows
// it: the caption and the sub-items 0 and 1.
struct SiteRow {
    QString weight_doc;
    QString registry;
    QString time_in;

    bool empty() const { return weight_doc.isEmpty() && registry.isEmpty() && time_in.isEmpty(); }
};

struct WeighingContext {
    int weighing_mode = mode_none;
    // Record date-time text of this weighing ("2024-03-05, 07:04:09").
    QString weighing_time;
    double current_weight = 0;
    // The main display's text when the weighing started: the dialog shows
    // exactly what the operator saw, until a correction changes the mass.
    QString display_text;
    // That mass came from the simulation buttons: the document notes it as a
    // mass correction.
    bool simulated_mass = false;
    // The mass kept by "PAM"; 0 is an empty memory.
    double memory_weight = 0;
    // A mass picked from the automatically captured ones is on the display; its
    // time (the Lautoadd_datetime text) is then the weighing time.
    bool captured_weight_in_use = false;
    QString captured_time;
    // Finished weighing chosen for editing (mode 100).
    SelWRecord sel_w_record;
    // On-site weighing chosen for a final, intermediate or edit (modes 2, 3, 10).
    SiteRow site_row;
};

} // namespace tx
