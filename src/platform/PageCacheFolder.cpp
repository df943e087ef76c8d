#include "platform/PageCacheFolder.h"

#include "platform/Files.h"
#include "platform/PrivateFolder.h"

#include <filesystem>
#include <unistd.h>

namespace websaver::platform {

namespace fs = std::filesystem;

bool PageCacheFolder::Prepare()
{
    // The folders above are the user's ordinary cache folders; only the
    // last one needs to be private.
    std::error_code error;
    fs::create_directories(fs::path(Folder).parent_path().parent_path(), error);
    return EnsurePrivateFolder(Folder);
}

std::optional<std::string> PageCacheFolder::Read(const std::string& name) const
{
    return ReadWholeFile(PathOf(name));
}

bool PageCacheFolder::Write(const std::string& name, std::string_view bytes)
{
    return WriteFileAtomically(PathOf(name), bytes, 0600);
}

void PageCacheFolder::Remove(const std::string& name)
{
    ::unlink(PathOf(name).c_str());
}

std::vector<std::string> PageCacheFolder::Names() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

} // namespace websaver::platform
