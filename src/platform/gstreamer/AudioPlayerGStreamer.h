#pragma once

#include "system/AudioPlayer.h"

namespace websaver::platform {

// Audio players on GStreamer's playbin, playing to the desktop's default
// audio output (whatever autoaudiosink finds; with none, nothing is heard
// and the pipeline reports what it could do).
class GStreamerPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> CreateAudioPlayer() override;
};

} // namespace websaver::platform
