// Settings files come from packages, so the parser and the settings reader
// see outside input. Besides not crashing, a parsed file must survive a save
// and a reload unchanged: the settings dialog saves and the next start reads.

#include "startup/IniFile.h"
#include "startup/SaverSetting.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace websaver;
    const IniFile file = IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    TSaverSetting setting;
    ReadSettings(file, "/nonexistent/", setting);

    IniFile written = file;
    StoreSettings(setting, written);
    const std::string saved = written.Serialize();
    if (IniFile::Parse(saved).Serialize() != saved)
        std::abort();
    return 0;
}
