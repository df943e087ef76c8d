#pragma once

#include "system/Browser.h"

#include <string>

struct _WebKitWebView;

namespace websaver::platform {

// The HTTP answer of the main document that `view` shows.
DocumentResponse MainDocumentResponse(_WebKitWebView* view);

// Writes what `view` shows as one MHTML file at `path`, mode 0600, in the
// background: the file appears whole or not at all. `done` is not called
// once the view has been destroyed.
void SaveMhtmlSnapshot(_WebKitWebView* view, const std::string& path, SnapshotDone done);

} // namespace websaver::platform
