#include "PackageBuilder.h"

#include "PayloadNames.h"
#include "content/ContentList.h"
#include "startup/FileHelpers.h"
#include "startup/IniFile.h"
#include "startup/PackageTrailer.h"
#include "system/Files.h"
#include "system/ReadOnlyFile.h"
#include "system/TargetFolder.h"
#include "system/ZipArchive.h"

#include <cstdint>
#include <limits>
#include <set>

namespace websaver::build {

namespace {

// The content sections in the order they are packed: the five lists, then
// the page lists of the other monitors, which a saver shows when the user
// switches pages on every monitor on, whatever the author chose.
std::vector<std::string> ContentSections()
{
    std::vector<std::string> sections = {"Pictures", "Music", "Flash", "Video", "Web"};
    for (int number = FirstOtherMonitor; number <= LastMonitorWithOwnPages; ++number)
        sections.push_back(MonitorWebSection(number));
    return sections;
}

// Formats that deflate cannot shrink are stored as they are.
const std::set<std::string> CompressedExtensions = {".mp3", ".jpg", ".jpeg", ".gif", ".png", ".zip", ".ogg"};

constexpr uint64_t PageSize = 4096;

struct SourcedItem {
    PackedItem Item;
    std::string SourcePath;
    bool Plain = false;
};

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot));
}

// Collects the items to pack, once per payload name (the runtime's keys
// ignore case). Items whose source file is missing are reported when
// `required`, and left out silently otherwise.
class ItemList {
public:
    ItemList(const BuildRequest& request) : Request(request) {}

    void AddEntry(const std::optional<PackedItem>& item, bool required)
    {
        if (item)
            Add(*item, Request.ContentFolder + item->SourceName, required);
    }

    void Add(const PackedItem& item, const std::string& sourcePath, bool required)
    {
        if (!Seen.insert(AsciiLower(item.PayloadName)).second)
            return;
        if (!platform::ReadOnlyFile::Open(sourcePath)) {
            if (required)
                Problems.push_back("missing content file: " + item.SourceName + " (looked for " + sourcePath + ")");
            return;
        }
        bool plain = CompressedExtensions.count(Extension(item.SourceName)) > 0;
        for (const std::string& name : Request.Plain)
            plain = plain || AsciiLower(name) == AsciiLower(item.PayloadName) ||
                    AsciiLower(name) == AsciiLower(item.SourceName);
        Items.push_back({item, sourcePath, plain});
    }

    const BuildRequest& Request;
    std::vector<SourcedItem> Items;
    std::vector<std::string> Problems;
    std::set<std::string> Seen;
};

bool AppendItem(const SourcedItem& item, platform::PendingFile& output)
{
    if (item.Plain) {
        const auto source = platform::ReadOnlyFile::Open(item.SourcePath);
        return source && output.AppendRange(*source, 0, source->Size());
    }
    const auto content = platform::ReadWholeFile(item.SourcePath);
    const auto archive = content ? platform::ZipSingleMember(item.Item.MemberName, *content) : std::nullopt;
    return archive && output.Append(*archive);
}

// Payload items are stored as existing keys set to 0, which marks an item as
// absent: an index left in the author's file by an earlier build must not
// point into this saver.
void ForgetEarlierIndex(IniFile& settings)
{
    for (const char* section : {"zippos", "notzip"})
        for (const std::string& key : settings.SectionKeys(section))
            settings.WriteString(section, key, "0");
}

} // namespace

std::vector<std::string> BuildPackage(const BuildRequest& request)
{
    const std::optional<std::string> text = platform::ReadWholeFile(request.Settings);
    if (!text)
        return {"cannot read the settings file " + request.Settings};
    if (text->find('\0') != std::string::npos)
        return {request.Settings + " is not a settings file: it holds NUL bytes, and settings files are text"};
    const std::string settingsName = FileNameOfPath(request.Settings);
    if (!platform::IsBareFileName(settingsName) || settingsName.find("**") != std::string::npos)
        return {"the settings file's name cannot go into a package: " + settingsName};
    IniFile settings = IniFile::Parse(*text);

    ItemList list(request);
    for (const std::string& section : ContentSections())
        for (const std::string& key : settings.SectionKeys(section))
            if (settings.ReadBool(section, key, true))
                list.AddEntry(ItemForEntry(key), true);
    list.AddEntry(ItemForFile("blackpage.html"), false);
    list.AddEntry(ItemForFile("readme.txt"), false);
    list.AddEntry(ItemForEntry(settings.ReadString("Set", "Build_BannerImage", "2vexelbanner.jpg")), false);
    list.AddEntry(ItemForEntry(settings.ReadString("Set", "Build_StaticImage", "")), false);
    for (const std::string& path : request.Added) {
        if (const auto item = ItemForFile(path))
            list.Add(*item, path, true);
        else
            list.Problems.push_back("not a file name: " + path);
    }
    if (!list.Problems.empty())
        return list.Problems;

    const auto runtime = platform::ReadOnlyFile::Open(request.Runtime);
    if (!runtime)
        return {"cannot read the runtime " + request.Runtime};
    const auto folder = platform::TargetFolder::Open(FolderOfPath(request.Output));
    auto output = folder ? folder->Create(FileNameOfPath(request.Output)) : std::nullopt;
    if (!output || !output->AppendRange(*runtime, 0, runtime->Size()))
        return {"cannot write " + request.Output};

    ForgetEarlierIndex(settings);
    for (const SourcedItem& item : list.Items) {
        // Items start on a page boundary: the kernel then copies them out
        // page by page, or shares the blocks on file systems that can, where
        // an unaligned range costs a copy through every page.
        if (!output->Append(std::string((PageSize - output->Written() % PageSize) % PageSize, '\0')))
            return {"cannot write " + request.Output};
        const uint64_t first = output->Written();
        if (!AppendItem(item, *output))
            return {"cannot pack " + item.SourcePath};
        const uint64_t last = output->Written();
        // The runtime reads offsets as 32-bit settings integers.
        if (last > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return {"the package passes 2 GiB, which a saver cannot address; pack less"};
        settings.WriteInteger("zippos", item.Item.PayloadName + "_1", static_cast<int32_t>(first));
        settings.WriteInteger("zippos", item.Item.PayloadName + "_2", static_cast<int32_t>(last));
        if (item.Plain)
            settings.WriteBool("notzip", item.Item.PayloadName, true);
    }

    const auto archive = platform::ZipSingleMember(settingsName, settings.Serialize());
    if (!archive)
        return {"cannot pack the settings file"};
    const std::string marker = PackageMarker();
    const std::string trailer = marker + settingsName + "**" + *archive;
    if (trailer.size() > TrailerWindow)
        return {"the settings file is too large to pack: its archive must stay under " +
                std::to_string(TrailerWindow) + " bytes"};
    // The runtime takes the first marker within the window. Should the bytes
    // in front of the trailer hold one (a packaged saver used as the runtime,
    // an item that holds a saver), zeros push them out of the window.
    const size_t before = TrailerWindow - trailer.size();
    const auto tail = output->ReadTail(before);
    if (!tail)
        return {"cannot write " + request.Output};
    if ((*tail + trailer).find(marker) != tail->size() && !output->Append(std::string(before, '\0')))
        return {"cannot write " + request.Output};
    if (!output->Append(trailer) || !output->Commit(0755))
        return {"cannot write " + request.Output};
    return {};
}

} // namespace websaver::build
