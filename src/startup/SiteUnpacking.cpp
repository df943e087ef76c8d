/*
 * Unpacks a site archive in two passes, so that a bad member is found before the disk is touched.
 * PlanSite reads the members' entries and turns them into a list of files and a cost in disk
 * blocks, or a refusal. UnpackSiteArchive then puts the cost to `claim`, clears what stands under
 * the site's name and lets WriteSite create the files in the plan's order, with FolderChain
 * supplying the folder for each. Whatever ends the writing early, the tree is removed in one
 * place, at the end of UnpackSiteArchive.
 */
#include "startup/SiteUnpacking.h"

#include "startup/SitePath.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace websaver {

namespace {

// The least a file or a folder takes on disk, whatever it declares: the
// budget counts what the disk loses, and a site of many tiny files costs a
// block each.
constexpr uint64_t DiskBlock = 4096;

// Rounds up to whole blocks: 0 and 4096 bytes cost 4096, 4097 cost 8192. Sizes too near the top of
// the range to be rounded become UINT64_MAX.
uint64_t OnDisk(uint64_t bytes)
{
    if (bytes <= DiskBlock)
        return DiskBlock;
    return bytes > UINT64_MAX - DiskBlock ? UINT64_MAX : (bytes + DiskBlock - 1) / DiskBlock * DiskBlock;
}

// Declared sizes come from the archive and can be huge; a sum that wrapped round would look cheap
// to `claim`.
uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

struct PlannedFile {
    // The member's place in the archive, which CopyMember needs. It differs from the place in the
    // plan as soon as a folder entry has been skipped.
    uint64_t Index;
    platform::ZipMember Member;
    std::vector<std::string> Components;
};

// Files keep the archive's order. Once Refusal is set, Files and Cost cover only the members seen
// until then and must not be used.
struct SitePlan {
    std::vector<PlannedFile> Files;
    uint64_t Cost = DiskBlock; // the site's own folder
    std::string Refusal;
};

std::string Quoted(const platform::ZipMember& member)
{
    return "member \"" + PrintableMemberName(member.Name) + "\"";
}

// The first `count` components as a path: "dist", "theme", "black.css" with a count of 2 give
// "dist/theme".
std::string Join(const std::vector<std::string>& components, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + components[i];
    return path;
}

// Checks every member before anything is written; a plan with a refusal
// writes nothing.
SitePlan PlanSite(const platform::ZipReader& archive, size_t room, size_t longestName)
{
    SitePlan plan;
    const uint64_t count = archive.MemberCount();
    // Comes before the loop, so that an excessive count costs no work per member.
    if (count > MaximumSiteMembers) {
        plan.Refusal = "it holds " + std::to_string(count) + " members, more than the " +
                       std::to_string(MaximumSiteMembers) + " a site may";
        return plan;
    }
    // A name that is in the archive twice never gets here: the archive's
    // consistency check refuses it.
    std::unordered_set<std::string> folders;
    for (uint64_t index = 0; index < count; ++index) {
        std::optional<platform::ZipMember> member = archive.Member(index);
        if (!member) {
            plan.Refusal = "the entry of member " + std::to_string(index + 1) + " is damaged";
            return plan;
        }
        if (member->Kind == platform::ZipMember::Type::Link) {
            plan.Refusal = Quoted(*member) + " is a symbolic link";
            return plan;
        }
        if (member->Kind == platform::ZipMember::Type::Special) {
            plan.Refusal = Quoted(*member) + " is a device, a pipe or another special file";
            return plan;
        }
        // Either sign is enough: the recorded type, or a name that ends in a slash.
        const bool folder = member->Kind == platform::ZipMember::Type::Folder || member->Name.ends_with('/');
        std::string_view path = member->Name;
        // CheckSitePath would take the slash of "css/" for an empty last component. Just one is
        // removed, so "css//" is still refused.
        if (folder && path.ends_with('/'))
            path.remove_suffix(1);
        SitePathCheck check = CheckSitePath(path, room, longestName);
        if (!check.Refusal.empty()) {
            plan.Refusal = Quoted(*member) + " cannot be unpacked: " + check.Refusal;
            return plan;
        }
        // A file's last component is the file itself. The subtraction cannot wrap, since an
        // accepted path has at least one component.
        const size_t folderDepth = folder ? check.Components.size() : check.Components.size() - 1;
        // Records each folder on the way and charges for it once: "a/b/x.css" adds "a" and "a/b",
        // and "a/b/y.css" after it adds nothing.
        for (size_t depth = 1; depth <= folderDepth; ++depth)
            if (folders.insert(Join(check.Components, depth)).second)
                plan.Cost = SaturatingAdd(plan.Cost, DiskBlock);
        // A folder entry has done its part by now: it is paid for and known to the clash check
        // below, but it is not planned as something to write.
        if (folder)
            continue;
        if (!member->Supported || !member->Sized) {
            plan.Refusal = Quoted(*member) + " is encrypted, or packed in a way the saver cannot read";
            return plan;
        }
        plan.Cost = SaturatingAdd(plan.Cost, OnDisk(member->DeclaredSize));
        plan.Files.push_back({index, std::move(*member), std::move(check.Components)});
    }
    // Needs a pass of its own, because the folder may turn up after the file: with "a" followed by
    // "a/b.html", "a" becomes a folder only at the second member.
    for (const PlannedFile& file : plan.Files) {
        if (folders.contains(Join(file.Components, file.Components.size()))) {
            plan.Refusal = Quoted(file.Member) + " is both a file and a folder";
            return plan;
        }
    }
    return plan;
}

// The folders open on the way to the file written last, so that the files
// of one folder, which an archive keeps together, open it only once.
class FolderChain {
public:
    // Keeps a reference, so `site` must outlive the chain.
    explicit FolderChain(const platform::TargetFolder& site) : Site(site) {}

    // The folder that holds the file with these components; nullopt, with
    // the folder that cannot be made in `failed`, when one cannot be made.
    const platform::TargetFolder* FolderFor(const std::vector<std::string>& components, std::string& failed)
    {
        // Keeps the folders shared with the previous file and replaces the rest. After
        // "dist/theme/black.css", the file "dist/plugin/x.css" keeps "dist", lets go of "theme"
        // and opens "plugin" beneath "dist".
        const size_t wanted = components.size() - 1;
        size_t common = 0;
        while (common < Open.size() && common < wanted && Open[common].first == components[common])
            ++common;
        while (Open.size() > common)
            Open.pop_back();
        while (Open.size() < wanted) {
            // Taken afresh in each round, since adding to Open may move its elements and leave an
            // older reference dangling.
            const platform::TargetFolder& parent = Open.empty() ? Site : Open.back().second;
            const std::string& component = components[Open.size()];
            std::optional<platform::TargetFolder> folder = parent.OpenOrMakeFolder(component);
            if (!folder) {
                failed = Join(components, Open.size() + 1);
                return nullptr;
            }
            Open.emplace_back(component, std::move(*folder));
        }
        // The pointer may lead into Open, so it holds only until the next call.
        return Open.empty() ? &Site : &Open.back().second;
    }

private:
    const platform::TargetFolder& Site;
    // One entry per level, outermost first: the component's name and its open folder.
    std::vector<std::pair<std::string, platform::TargetFolder>> Open;
};

// Ends at the first failure and leaves the files already written where they are; the caller
// removes them.
SiteUnpacking WriteSite(platform::ZipReader& archive, const platform::TargetFolder& site, const SitePlan& plan,
                        const std::stop_token& stop)
{
    using Outcome = SiteUnpacking::Outcome;
    FolderChain chain(site);
    for (const PlannedFile& planned : plan.Files) {
        // Catches a stop between two files; CopyMember is given the same token for a stop during
        // one.
        if (stop.stop_requested())
            return {Outcome::Stopped, {}};
        std::string failedFolder;
        const platform::TargetFolder* folder = chain.FolderFor(planned.Components, failedFolder);
        if (!folder)
            return {Outcome::Failed, "its folder \"" + PrintableMemberName(failedFolder) + "\" cannot be made"};
        std::optional<platform::PendingFile> file = folder->CreateNew(planned.Components.back());
        if (!file)
            return {Outcome::Failed, Quoted(planned.Member) + " cannot be made"};
        switch (archive.CopyMember(planned.Index, planned.Member, *file, stop)) {
        case platform::ZipReader::Copy::Done:
            break;
        case platform::ZipReader::Copy::Damaged:
            return {Outcome::Failed, Quoted(planned.Member) + " is damaged or larger than it declares"};
        case platform::ZipReader::Copy::WriteFailed:
            return {Outcome::Failed, Quoted(planned.Member) + " cannot be written: " + file->Failure()};
        case platform::ZipReader::Copy::Stopped:
            return {Outcome::Stopped, {}};
        }
        // A complete copy is not yet a finished file: when Commit fails, the whole site fails.
        if (!file->Commit())
            return {Outcome::Failed, Quoted(planned.Member) + " cannot be written: " + file->Failure()};
    }
    return {Outcome::Unpacked, {}};
}

} // namespace

std::string PrintableMemberName(const std::string& name)
{
    constexpr size_t Longest = 160;
    std::string shown;
    // Cuts first and replaces afterwards, so a long name costs no more than its first 160 bytes.
    for (const char c : name.substr(0, Longest))
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return name.size() > Longest ? shown + "..." : shown;
}

SiteUnpacking UnpackSiteArchive(platform::ZipReader& archive, const platform::TargetFolder& work,
                                const std::string& name, size_t room, const std::function<bool(uint64_t)>& claim,
                                const std::stop_token& stop)
{
    using Outcome = SiteUnpacking::Outcome;
    const SitePlan plan = PlanSite(archive, room, work.LongestName());
    if (!plan.Refusal.empty())
        return {Outcome::Refused, plan.Refusal};
    // Asked only once the plan has passed, as a refused plan's cost is incomplete, and before the
    // old tree goes, so a refusal here leaves that tree alone.
    if (!claim(plan.Cost))
        return {Outcome::Refused, {}};

    // A tree under the name is what a run that ended without its clean-up
    // left; it may be another saver's site of the same name.
    if (!work.RemoveTree(name))
        return {Outcome::Refused, "what an earlier run left under its name cannot be removed"};
    SiteUnpacking result;
    // `site` lives only as long as this if statement, so the folder object is gone before the tree
    // is removed below.
    if (const std::optional<platform::TargetFolder> site = work.OpenOrMakeFolder(name))
        result = WriteSite(archive, *site, plan, stop);
    else
        result = {Outcome::Failed, "its folder cannot be made in the work folder"};
    // Covers a stop as well as a failure, and also the case where the site's folder could not be
    // made.
    if (result.Result != Outcome::Unpacked)
        work.RemoveTree(name);
    return result;
}

} // namespace websaver
