// The whole input is a saver's executable: the trailer reader looks at its
// end, unpacks the settings archive it finds into a work folder, and every
// item that the unpacked settings index is extracted. Nothing may crash,
// hang, or write outside the work folder, which is checked after each run.

#include "startup/FileHelpers.h"
#include "startup/PackageReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Scratch {
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "websaver-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        Root = pattern + "/";
        fs::create_directory(Root + "work");
    }
    std::string Root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace websaver;
    static const Scratch scratch;
    const std::string executable = scratch.Root + "saver.scr";
    std::ofstream(executable, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                        static_cast<std::streamsize>(size));
    IniFile settings;
    // A small budget keeps archive bombs from slowing the run down.
    PackageReader reader(settings, 1 << 20);
    Folders folders;
    folders.WorkFolder = scratch.Root + "work/";
    StartupState state;
    reader.ReadPackageTrailer(executable, state, folders);
    if (state.PackageFound) {
        settings = IniFile::Load(folders.SettingsFile);
        for (const std::string& key : settings.SectionKeys("zippos"))
            if (key.size() > 2 && key.compare(key.size() - 2, 2, "_1") == 0) {
                const std::string name = key.substr(0, key.size() - 2);
                reader.ExtractPayloadItem(name, folders.WorkFolder + name, "");
            }
    }
    EmptyFolder(folders.WorkFolder);
    for (const auto& entry : fs::directory_iterator(scratch.Root))
        if (entry.path().filename() != "work" && entry.path().filename() != "saver.scr")
            std::abort();
    if (!fs::is_empty(folders.WorkFolder))
        std::abort();
    return 0;
}
