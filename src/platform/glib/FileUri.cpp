#include "platform/glib/FileUri.h"

#include <glib.h>

namespace websaver::platform {

std::string FileUriOf(const std::string& path)
{
    if (!path.starts_with('/'))
        return path;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return path;
    std::string result = uri;
    g_free(uri);
    return result;
}

} // namespace websaver::platform
