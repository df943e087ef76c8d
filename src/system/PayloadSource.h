#pragma once

#include <string>

namespace websaver {

// What a package holds under a site name.
enum class SiteState {
    NotASite, // the package records no site of that name
    Unpacked, // the site lies in WorkFolder + name + "/", whole
    Refused,  // the site is there but cannot be unpacked; nothing of it is left
};

// Where payload items come from: the package appended to the executable.
// Content resolution asks for items through this, so it can be tested
// without a real package.
class PayloadSource {
public:
    virtual ~PayloadSource() = default;

    // Copies the payload item `name` (its name in the settings file's
    // "zippos"/"notzip" index) to targetPath + "~", then either copies that
    // file to `targetPath` (a plain item) or unpacks it into `targetFolder`
    // (the work folder when empty). False when the item does not exist or
    // cannot be extracted; nothing is ever written outside the target folder.
    virtual bool ExtractPayloadItem(const std::string& name, const std::string& targetPath,
                                    const std::string& targetFolder) = 0;
    // Unpacks the site `name` (matched exactly, case included) into
    // WorkFolder + name + "/" with its folders, the first time it is asked
    // for in the run; later calls say what became of it. A package without
    // sites has none.
    virtual SiteState UnpackSite(const std::string& name)
    {
        (void)name;
        return SiteState::NotASite;
    }
    // The run is ending: an extraction under way stops within a moment,
    // leaving no partial file behind, and none starts any more.
    virtual void StopExtracting() = 0;
};

} // namespace websaver
