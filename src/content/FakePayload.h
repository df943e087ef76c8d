#pragma once

#include "system/PayloadSource.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace websaver::test {

// A package with a fixed set of items: extraction writes the item's bytes to
// the target path and records every request.
class FakePayload final : public PayloadSource {
public:
    struct Request {
        std::string Name;
        std::string TargetPath;
        std::string TargetFolder;
        bool operator==(const Request&) const = default;
    };

    std::map<std::string, std::string> Items;
    std::vector<Request> Requests;
    // The package's sites and what unpacking them gives; the files of an
    // unpacked one are the test's to write.
    std::map<std::string, SiteState> Sites;
    std::vector<std::string> SiteRequests;
    bool Stopped = false;

    bool ExtractPayloadItem(const std::string& name, const std::string& targetPath,
                            const std::string& targetFolder) override
    {
        Requests.push_back({name, targetPath, targetFolder});
        const auto item = Items.find(name);
        if (item == Items.end())
            return false;
        std::ofstream(targetPath, std::ios::binary) << item->second;
        return true;
    }
    SiteState UnpackSite(const std::string& name) override
    {
        SiteRequests.push_back(name);
        const auto site = Sites.find(name);
        return site == Sites.end() ? SiteState::NotASite : site->second;
    }
    void StopExtracting() override { Stopped = true; }
};

} // namespace websaver::test
