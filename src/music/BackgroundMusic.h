#pragma once

namespace websaver {

// The background music as the web window drives it.
class BackgroundMusic {
public:
    virtual ~BackgroundMusic() = default;
    // Starts the music, or moves on to the next item.
    virtual void WebMusicStep() = 0;
    virtual void ClearMusicList() = 0;
    virtual void StopMusic(bool releaseMci) = 0;
};

} // namespace websaver
