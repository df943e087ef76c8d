// The whole input is one item reference, resolved as a packaged and as an
// unpackaged saver would. Nothing may crash, a packaged saver may only ever
// ask for files directly inside its work folder, and a reference into a
// packed site (every name is one here) never leads out of the site's folder.

#include "content/ItemReference.h"
#include "startup/SitePath.h"
#include "system/PayloadSource.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* WorkFolder = "/nonexistent-websaver-fuzz/work/";

// Checks every extraction request instead of writing anything.
class CheckingPayload final : public websaver::PayloadSource {
public:
    bool ExtractPayloadItem(const std::string&, const std::string& targetPath, const std::string& targetFolder) override
    {
        const std::string name = targetPath.substr(std::string(WorkFolder).size());
        if (!targetFolder.empty() || targetPath.rfind(WorkFolder, 0) != 0 || name.empty() || name == "." ||
            name == ".." || name.find('/') != std::string::npos)
            std::abort();
        return false;
    }
    websaver::SiteState UnpackSite(const std::string& name) override
    {
        if (!websaver::WhyNotASiteName(name).empty())
            return websaver::SiteState::NotASite;
        Site = name;
        return websaver::SiteState::Unpacked;
    }
    void StopExtracting() override {}

    std::string Site; // the site asked for last, if any
};

// A resolved page of the site: its folder, then a usable path inside it.
void CheckInsideSite(const std::string& reference, const std::string& site)
{
    const std::string folder = std::string(WorkFolder) + site + "/";
    if (reference.rfind(folder, 0) != 0)
        std::abort();
    const std::string inside = reference.substr(folder.size());
    if (!inside.empty() && !websaver::CheckSitePath(inside).Refusal.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace websaver;
    CheckingPayload payload;
    for (const bool packaged : {true, false}) {
        std::string reference(reinterpret_cast<const char*>(data), size);
        const ItemContext context{packaged, WorkFolder, "/nonexistent-websaver-fuzz/exe/",
                                  "/nonexistent-websaver-fuzz/install/", &payload};
        payload.Site.clear();
        ResolveItem(reference, context);
        if (!payload.Site.empty())
            CheckInsideSite(reference, payload.Site);
    }
    return 0;
}
