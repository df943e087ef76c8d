// Benchmark helper, not part of the saver: opens a packaged saver the way the
// runtime does and extracts every item of its index and unpacks every site
// into a work folder, so that bench/extract.sh and bench/sites.sh can time
// extraction on their own.

#include "startup/PackageReader.h"

#include <cstdio>

using namespace websaver;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: websaver-bench-extract SAVER WORKFOLDER/\n", stderr);
        return 2;
    }
    IniFile settings;
    PackageReader reader(settings);
    Folders folders;
    folders.WorkFolder = argv[2];
    StartupState state;
    reader.ReadPackageTrailer(argv[1], state, folders);
    settings = IniFile::Load(folders.SettingsFile);
    int failed = 0;
    for (const std::string& key : settings.SectionKeys("zippos")) {
        if (key.size() < 2 || key.compare(key.size() - 2, 2, "_1") != 0)
            continue;
        const std::string name = key.substr(0, key.size() - 2);
        failed += reader.ExtractPayloadItem(name, folders.WorkFolder + name, "") ? 0 : 1;
    }
    for (const std::string& key : settings.SectionKeys("Sites")) {
        if (key.size() < 2 || key.compare(key.size() - 2, 2, "_1") != 0)
            continue;
        failed += reader.UnpackSite(key.substr(0, key.size() - 2)) == SiteState::Unpacked ? 0 : 1;
    }
    if (!state.PackageFound || failed) {
        std::fprintf(stderr, "websaver-bench-extract: %d items failed\n", failed);
        return 1;
    }
    return 0;
}
