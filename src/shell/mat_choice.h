#pragma once
// The Options window's mat controls and their values in settings.xml, one to the other.
#include "settings/settings_store.h"

namespace mw {

class MatOptionsPanel;

SettingsStore::MatValues matValuesOf(const MatOptionsPanel& panel);
void applyMatValues(MatOptionsPanel& panel, const SettingsStore::MatValues& values);

} // namespace mw
