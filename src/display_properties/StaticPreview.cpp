/*
 * Tests the request first, so that && skips resolving when no static picture is wanted.
 */
#include "display_properties/StaticPreview.h"

#include "startup/SaverSetting.h"

namespace websaver {

bool StaticPreviewAvailable(TSaverSetting& setting, const ItemContext& items)
{
    return setting.Build_UseStaticPreview && ResolveItem(setting.Build_StaticImage, items);
}

} // namespace websaver
