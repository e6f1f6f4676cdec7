#pragma once
// The main window's list of observed materials `LVmaterial_obs` and the stock
// icons it shares with the material window.

#include <QIcon>

class QLabel;
class QTreeWidget;

namespace tx {

struct AppContext;

// The stock marker: kind 0 (stock below zero) or 1 (stock at or below the
// minimum); a null icon for any other kind.
QIcon material_stock_qicon(int kind);

// Titles of the columns "i", "Nazwa materiału", "Cena n", "VAT", "Cena b",
// "Magazyn", "Min.".
void setup_observed_columns(QTreeWidget* LVmaterial_obs);

// Refills the list from material.txt: every line whose field 3 is "T", with the
// file's texts of fields 0, 4, 5, 6, 2 and 1 and the stock icon; sorted by name,
// first row selected, the count label "(" + rows + ")". A missing file gives
// the warning "Nie znaleziono pliku z materiałami!". A line whose stock or
// minimum is not a number is left out. Returns the number of rows.
int load_observed_materials(AppContext& ctx, QTreeWidget* LVmaterial_obs, QLabel* Lcount_lvmaterial_obs);

} // namespace tx
