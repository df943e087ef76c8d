/*
 * Turns the sections of a settings file into the lists of content to show. LoadContentLists fills
 * them one by one through LoadContentList, which keeps plain entries and sends prefixed ones to
 * ExtractListResource, and shuffles afterwards where the play order asks for it. In a section the
 * key is the entry itself, and its value only switches it on or off.
 */
#include "content/ContentList.h"

#include "content/ItemReference.h"
#include "system/PayloadSource.h"

namespace websaver {

void LoadContentList(const IniFile& file, const std::string& section, ContentList& list,
                     const ListContext& context)
{
    const std::vector<std::string> keys = file.SectionKeys(section);
    list.clear();
    for (const std::string& key : keys) {
        if (!file.ReadBool(section, key, true))
            continue;
        // A prefixed entry is unpacked into the work folder and not added to `list`.
        if (key.starts_with(ResourcePrefix) || key.starts_with(ExternalPrefix))
            ExtractListResource(key, context);
        else
            list.push_back(key);
    }
}

void ExtractListResource(const std::string& entry, const ListContext& context)
{
    if (!context.PackageFound || !context.Payload)
        return;
    // `name` keeps the spelling of the settings file and is what the payload is asked for; `path`
    // has its equals signs restored and gives the file name. Prefixes are stripped from both to
    // keep them in step.
    std::string name = entry;
    std::string path = RestoreEquals(entry);
    if (path.starts_with(ResourcePrefix)) {
        StripPrefix(path, ResourcePrefix, true);
        StripPrefix(name, ResourcePrefix, true);
    }
    if (path.starts_with(ExternalPrefix)) {
        StripPrefix(path, ExternalPrefix, true);
        StripPrefix(name, ExternalPrefix, true);
    }
    // Only the bare file name goes into the work folder: an entry such as
    // "../x" must not place a file outside it.
    const std::string fileName = ReferenceFileName(path);
    if (fileName.empty() || fileName == "." || fileName == "..")
        return;
    // A resource that cannot be extracted is simply absent.
    context.Payload->ExtractPayloadItem(name, context.WorkFolder + fileName, "");
}

// Seeds the generator anew at each call; DrawInRandomOrder alone goes on from its present state.
void ShuffleList(ContentList& list, RandomGenerator& random)
{
    random.SeedFromClock();
    DrawInRandomOrder(list, random);
}

void DrawInRandomOrder(ContentList& list, RandomGenerator& random)
{
    ContentList shuffled;
    shuffled.reserve(list.size());
    // Each round moves one entry over: from a, b, c, index 1 takes b and leaves a, c. The loop
    // ends at an empty list, so Below is not asked for a number below 0.
    while (!list.empty()) {
        const size_t index = random.Below(static_cast<uint32_t>(list.size()));
        shuffled.push_back(std::move(list[index]));
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    }
    list = std::move(shuffled);
}

// Number 2 gives "Web.2"; the plain "Web" section fills setting.Web instead.
std::string MonitorWebSection(int monitorNumber)
{
    return "Web." + std::to_string(monitorNumber);
}

void LoadContentLists(const IniFile& file, TSaverSetting& setting, RandomGenerator& random,
                      const ListContext& context)
{
    LoadContentList(file, "Pictures", setting.Pictures, context);
    LoadContentList(file, "Music", setting.Music, context);
    LoadContentList(file, "Flash", setting.Flash, context);
    LoadContentList(file, "Video", setting.Video, context);
    LoadContentList(file, "Web", setting.Web, context);
    // Cleared even when the setting is off, so that a second load leaves no pages of the first
    // behind.
    setting.MonitorWeb.clear();
    // Without the setting the other monitors' sections are not even looked
    // at: their resources stay packed, as before there were any.
    if (setting.WebMonitorPages) {
        for (int number = FirstOtherMonitor; number <= LastMonitorWithOwnPages; ++number) {
            ContentList pages;
            LoadContentList(file, MonitorWebSection(number), pages, context);
            // A monitor whose list comes out empty gets no entry in the map at all.
            if (!pages.empty())
                setting.MonitorWeb[number] = std::move(pages);
        }
    }

    // Music is not in this table, so it keeps the order it was loaded in.
    const std::pair<uint8_t, ContentList*> shuffles[] = {{setting.ImageSequence, &setting.Pictures},
                                                         {setting.FlashSequence, &setting.Flash},
                                                         {setting.VideoSequence, &setting.Video},
                                                         {setting.WebSequence, &setting.Web}};
    for (const auto& [sequence, list] : shuffles)
        if (sequence == PlayOrderIntelligentRandom)
            ShuffleList(*list, random);
    // The other monitors' pages have no play order of their own and follow WebSequence.
    if (setting.WebSequence == PlayOrderIntelligentRandom)
        for (auto& [number, pages] : setting.MonitorWeb)
            ShuffleList(pages, random);
}

} // namespace websaver
