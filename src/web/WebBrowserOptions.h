#pragma once

#include "startup/SaverSetting.h"
#include "system/Browser.h"

namespace websaver {

// Gives a browser control the download and display options of the settings.
void ApplyBrowserOptions(Browser& browser, const TSaverSetting& setting);

} // namespace websaver
