#pragma once

#include "system/Desktop.h"

#include <memory>

namespace websaver {

// The toolkit window of one cover: borderless, black, above other windows.
class CoverWindow {
public:
    virtual ~CoverWindow() = default;
    virtual void PlaceAt(const MonitorRect& area) = 0;
    virtual void Show() = 0;
    virtual void MakeTopmost() = 0;
    // Copies the whole picture of the cover source (the web window) into the
    // whole cover, stretched to fit. A copy that fails leaves the cover as it
    // was.
    virtual void StretchCopyFromSource() = 0;
};

// Makes cover windows that copy the web window's picture.
class CoverWindowFactory {
public:
    virtual ~CoverWindowFactory() = default;
    virtual std::unique_ptr<CoverWindow> CreateCoverWindow() = 0;
};

} // namespace websaver
