#pragma once

namespace websaver {

// Process-wide state of the background music.
struct MusicState {
    // MP3 files go to the media player instead of the MPEG decoder library.
    bool UseMciForMp3 = false;
};

} // namespace websaver
