#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace websaver {

// The music unit's own playlist.
struct TMyMusicSet {
    // Resolved paths or addresses; absent until the first SetMusicList.
    std::optional<std::vector<std::string>> List;
    bool RandomOrder = false;
    bool Loop = false;
    std::string Current; // the item being started; empty when there is none
    int32_t Index = -1;  // position of Current in List; -1 before the first item or finished
    int32_t PlayedCount = -1; // random picks so far
};

// Process-wide state of the background music.
struct MusicState {
    // MP3 files go to the media player instead of the MPEG decoder library.
    bool UseMciForMp3 = false;
    TMyMusicSet MusicSet;
    // Position in the Music list of the item a packaged saver chose last.
    int32_t WebMusicIndex = -1;
};

} // namespace websaver
