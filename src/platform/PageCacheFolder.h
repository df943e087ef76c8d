#pragma once

#include "web/CacheFolder.h"

namespace websaver::platform {

// The page cache's folder on disk: made private (0700) when it is created,
// refused when it is a link, not the user's own or open to others; its
// files are written atomically and readable by the user alone (0600).
class PageCacheFolder final : public CacheFolder {
public:
    // `folder` ends with '/'.
    explicit PageCacheFolder(std::string folder) : Folder(std::move(folder)) {}

    bool Prepare() override;
    std::string PathOf(const std::string& name) const override { return Folder + name; }
    std::optional<std::string> Read(const std::string& name) const override;
    bool Write(const std::string& name, std::string_view bytes) override;
    void Remove(const std::string& name) override;
    std::vector<std::string> Names() const override;

private:
    std::string Folder;
};

} // namespace websaver::platform
