#pragma once

#include "music/BackgroundMusic.h"

namespace websaver {

class Mp3Class;
class PayloadSource;
struct SaverProcess;

// The web window's music: starts the Music list when the window is shown
// and, in a packaged saver, moves on to the next entry at the end of each.
class WebMusic final : public BackgroundMusic {
public:
    WebMusic(SaverProcess& process, PayloadSource* payload, Mp3Class& unit)
        : Process(process), Payload(payload), Unit(unit)
    {
    }

    void WebMusicStep() override;
    void ClearMusicList() override;
    void StopMusic(bool releaseMci) override;

private:
    SaverProcess& Process;
    PayloadSource* Payload;
    Mp3Class& Unit;
};

} // namespace websaver
