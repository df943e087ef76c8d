#include "PackageBuilder.h"

#include "PayloadNames.h"
#include "SitePacking.h"
#include "content/ContentList.h"
#include "content/ItemReference.h"
#include "startup/FileHelpers.h"
#include "startup/IniFile.h"
#include "startup/PackageTrailer.h"
#include "startup/SitePath.h"
#include "system/Files.h"
#include "system/PrivateFolder.h"
#include "system/ReadOnlyFile.h"
#include "system/TargetFolder.h"
#include "system/ZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>

namespace websaver::build {

namespace fs = std::filesystem;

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

constexpr uint64_t PageSize = 4096;

struct SourcedItem {
    PackedItem Item;
    std::string SourcePath;
    bool Plain = false;
};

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
        bool plain = DeflateCannotShrink(item.SourceName);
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
    for (const char* section : {"zippos", "notzip", "Sites"})
        for (const std::string& key : settings.SectionKeys(section))
            settings.WriteString(section, key, "0");
}

struct CollectedSite {
    SiteRequest Request;
    // Empty when the site has problems of its own: its pages are then not
    // reported again.
    std::optional<SiteContent> Content;
};

// Collects every site asked for and checks its name; each problem is named.
std::vector<CollectedSite> CollectSites(const BuildRequest& request, std::vector<std::string>& problems)
{
    std::vector<CollectedSite> sites;
    std::set<std::string> names;
    for (const SiteRequest& site : request.Sites) {
        CollectedSite& collected = sites.emplace_back(CollectedSite{site, std::nullopt});
        if (const std::string why = WhyNotASiteName(site.Name); !why.empty()) {
            problems.push_back("the site name \"" + site.Name + "\" cannot be used: " + why +
                               "; give another with --site " + site.Folder + "=NAME");
            continue;
        }
        if (!names.insert(AsciiLower(site.Name)).second) {
            problems.push_back("two sites are named \"" + site.Name + "\" (names ignore case)");
            continue;
        }
        collected.Content = CollectSite(site, problems);
        if (!collected.Content)
            continue;
        for (const std::string& page : site.StartPages)
            if (!collected.Content->Paths.contains(fs::path(page).lexically_normal().generic_string()))
                problems.push_back("start page " + page + " is not a file of the site " + site.Folder);
    }
    return sites;
}

// The site that a content entry names a page of, with that page; null when
// the entry is no page of a site being packed.
const CollectedSite* SiteOfEntry(const std::string& entry, const std::vector<CollectedSite>& sites, SitePage& page)
{
    std::string reference = RestoreEquals(entry);
    StripPrefix(reference, FilePrefix, true);
    if (reference.find("://") != std::string::npos)
        return nullptr;
    const std::optional<SitePage> found = SitePageOf(reference);
    if (!found)
        return nullptr;
    for (const CollectedSite& site : sites) {
        if (site.Request.Name == found->Site) {
            page = *found;
            return &site;
        }
    }
    return nullptr;
}

// Settings keys cannot hold '=', which references store as "**".
std::string StoredForm(const std::string& reference)
{
    std::string stored;
    for (const char c : reference)
        stored += c == '=' ? std::string("**") : std::string(1, c);
    return stored;
}

// A folder of the builder's own beside the output, for the site archives
// it makes on the way; it goes with everything in it.
struct ScratchFolder {
    std::optional<std::string> Path;
    ~ScratchFolder()
    {
        if (Path) {
            std::error_code ignored;
            fs::remove_all(*Path, ignored);
        }
    }
};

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
    const std::vector<CollectedSite> sites = CollectSites(request, list.Problems);
    for (const CollectedSite& site : sites) {
        for (const std::string& page : site.Request.StartPages) {
            const std::string path = fs::path(page).lexically_normal().generic_string();
            if (site.Content && site.Content->Paths.contains(path))
                settings.WriteString("Web", StoredForm(site.Request.Name + "/" + path), "1");
        }
    }
    // A page of a site is found in the site's folder at run time, not
    // packed on its own.
    const auto addEntry = [&](const std::string& entry, bool required) {
        SitePage page;
        const CollectedSite* site = SiteOfEntry(entry, sites, page);
        if (!site)
            list.AddEntry(ItemForEntry(entry), required);
        else if (required && site->Content && (!page.Usable || !site->Content->Paths.contains(page.Path)))
            list.Problems.push_back("missing content file: " + entry + " (the site " + site->Request.Name +
                                    " packed from " + site->Request.Folder + " holds no " + page.Path + ")");
    };
    for (const std::string& section : ContentSections())
        for (const std::string& key : settings.SectionKeys(section))
            if (settings.ReadBool(section, key, true))
                addEntry(key, true);
    list.AddEntry(ItemForFile("blackpage.html"), false);
    list.AddEntry(ItemForFile("readme.txt"), false);
    addEntry(settings.ReadString("Set", "Build_BannerImage", "2vexelbanner.jpg"), false);
    addEntry(settings.ReadString("Set", "Build_StaticImage", ""), false);
    for (const std::string& path : request.Added) {
        if (const auto item = ItemForFile(path))
            list.Add(*item, path, true);
        else
            list.Problems.push_back("not a file name: " + path);
    }
    // A site's folder and a file unpacked beside it cannot share a name.
    for (const CollectedSite& site : sites) {
        const std::string name = AsciiLower(site.Request.Name);
        bool clash = name == AsciiLower(settingsName);
        for (const SourcedItem& item : list.Items)
            clash = clash || name == AsciiLower(item.Item.MemberName);
        if (clash)
            list.Problems.push_back("the site name \"" + site.Request.Name +
                                    "\" is also the name of a packed file; give another with --site " +
                                    site.Request.Folder + "=NAME");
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

    ScratchFolder scratch;
    if (!sites.empty() && !(scratch.Path = platform::CreateFreshPrivateFolder(FolderOfPath(request.Output),
                                                                              ".websaver-build-")))
        return {"cannot make a folder for the site archives beside " + request.Output};
    for (const CollectedSite& site : sites) {
        const std::string archivePath = *scratch.Path + site.Request.Name + ".zip";
        if (!platform::WriteZipArchive(archivePath, site.Content->Members))
            return {"cannot pack the site " + site.Request.Folder};
        const auto archive = platform::ReadOnlyFile::Open(archivePath);
        if (!archive || !output->Append(std::string((PageSize - output->Written() % PageSize) % PageSize, '\0')))
            return {"cannot write " + request.Output};
        const uint64_t first = output->Written();
        if (!output->AppendRange(*archive, 0, archive->Size()))
            return {"cannot write " + request.Output};
        const uint64_t last = output->Written();
        if (last > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return {"the package passes 2 GiB, which a saver cannot address; pack less"};
        settings.WriteInteger("Sites", site.Request.Name + "_1", static_cast<int32_t>(first));
        settings.WriteInteger("Sites", site.Request.Name + "_2", static_cast<int32_t>(last));
        fs::remove(archivePath);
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
