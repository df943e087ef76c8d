// The whole input is one item reference, resolved as a packaged and as an
// unpackaged saver would. Nothing may crash, and a packaged saver may only
// ever ask for files directly inside its work folder.

#include "content/ItemReference.h"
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
    void StopExtracting() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace websaver;
    CheckingPayload payload;
    for (const bool packaged : {true, false}) {
        std::string reference(reinterpret_cast<const char*>(data), size);
        const ItemContext context{packaged, WorkFolder, "/nonexistent-websaver-fuzz/exe/",
                                  "/nonexistent-websaver-fuzz/install/", &payload};
        ResolveItem(reference, context);
    }
    return 0;
}
