/*
 * Copies mat settings both ways between the Options window's mat panel and the values kept in
 * settings. matValuesOf reads the panel's spec and its keep-proportions flag. applyMatValues
 * builds a fresh spec from the values and hands it back to the panel.
 */
#include "shell/mat_choice.h"

#include "workspace/ui/mat_options_panel.h"

namespace mw {

SettingsStore::MatValues matValuesOf(const MatOptionsPanel& panel)
{
    // Each stored length is the number held in the panel's length, taken as it stands.
    const MatSpec mat = panel.matSpec();
    SettingsStore::MatValues v;
    v.widthMm = mat.width.value;
    v.colour = mat.colour;
    v.bevelMm = mat.bevel.value;
    v.innerMm = mat.innerReveal.value;
    v.innerColour = mat.innerColour;
    v.bottomMm = mat.bottomExtra.value;
    v.keepProportions = panel.keepProportions();
    return v;
}

void applyMatValues(MatOptionsPanel& panel, const SettingsStore::MatValues& v)
{
    using Unit = MatLength::Unit;
    // Every length is rebuilt tagged as millimetres, whatever unit the panel held before.
    MatSpec mat;
    mat.width = {v.widthMm, Unit::Millimetres};
    mat.colour = v.colour;
    mat.bevel = {v.bevelMm, Unit::Millimetres};
    mat.innerReveal = {v.innerMm, Unit::Millimetres};
    mat.innerColour = v.innerColour;
    mat.bottomExtra = {v.bottomMm, Unit::Millimetres};
    panel.setMatSpec(mat);
    panel.setKeepProportions(v.keepProportions);
}

} // namespace mw
