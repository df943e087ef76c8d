#pragma once

#include "content/ItemReference.h"

namespace websaver {

struct TSaverSetting;

// Whether the preview shows the author's static picture: the settings ask
// for one and its reference names an existing file. Resolving rewrites
// `Build_StaticImage` into that file's path and, in a package, takes the
// file out; without the request the reference is left untouched.
bool StaticPreviewAvailable(TSaverSetting& setting, const ItemContext& items);

} // namespace websaver
