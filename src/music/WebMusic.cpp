#include "music/WebMusic.h"

#include "content/ItemReference.h"
#include "music/Mp3Class.h"
#include "startup/Startup.h"
#include "system/Log.h"

#include <exception>

namespace websaver {

void WebMusic::WebMusicStep()
{
    TSaverSetting& setting = Process.Setting;
    if (!setting.PlayMusic || setting.Music.empty())
        return;
    try {
        Unit.StopMusic(true);
        const Folders& folders = Process.Folder;
        const ItemContext items{Process.Start.PackageFound, folders.WorkFolder, folders.ExeFolder,
                                folders.InstallFolder, Payload};
        if (Process.Start.PackageFound) {
            // The decoder library is installed with the runtime, so there is
            // nothing to put in place; a copy that a package carries was built
            // for another system and is never extracted or loaded.
            const auto next = [this] { WebMusicStep(); };
            Unit.OnMp3End = next;
            Unit.OnMciNotify = next;
            Unit.OnStreamEnd = next;

            int32_t& index = Process.Music.WebMusicIndex;
            const auto count = static_cast<int32_t>(setting.Music.size());
            if (setting.RandomMusic) {
                // Restarts the page sequence's draws as well: one generator.
                Process.Random.SeedFromClock();
                index = static_cast<int32_t>(Process.Random.Below(static_cast<uint32_t>(count)));
            } else if (++index >= count) {
                index = setting.LoopMusic ? 0 : -1;
            }
            if (index == -1)
                return;
            std::string item = setting.Music[static_cast<size_t>(index)];
            if (ResolveItem(item, items))
                Unit.PlayMusicItem(item);
            else
                log::Warning("music: %s is not in the package; the music stops", item.c_str());
            return;
        }
        // An unpackaged saver plays its own playlist of the entries that
        // exist; the Music list keeps only those, resolved.
        ContentList& music = setting.Music;
        for (size_t i = music.size(); i-- > 0;) {
            if (!ResolveItem(music[i], items))
                music.erase(music.begin() + static_cast<std::ptrdiff_t>(i));
        }
        Unit.SetMusicList(music, setting.RandomMusic, setting.LoopMusic);
        Unit.PlayMusicItem();
    } catch (const std::exception& error) {
        log::Warning("music: the next item cannot be started: %s", error.what());
    }
}

void WebMusic::ClearMusicList()
{
    Unit.ClearMusicList();
}

void WebMusic::StopMusic(bool releaseMci)
{
    Unit.StopMusic(releaseMci);
}

} // namespace websaver
