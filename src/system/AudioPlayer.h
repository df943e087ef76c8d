#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace websaver {

// One audio pipeline of the platform's media framework: opens a local file
// or a stream address and plays it to the desktop's audio output. Opening
// and starting go on in the background; the state says how far they got.
class AudioPlayer {
public:
    enum class State {
        Closed,  // nothing open
        Opening, // opening, buffering or starting
        Stopped, // open and ready, not playing
        Playing,
        Ended,   // played to its end, or cut short by an error while playing
        Failed,  // could not be opened: not found, refused, not audio
    };

    virtual ~AudioPlayer() = default;
    // Opens a local file (an absolute path) or a stream address.
    virtual void Open(const std::string& pathOrAddress) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual State CurrentState() const = 0;
    // In milliseconds; empty while the pipeline does not know.
    virtual std::optional<int64_t> Position() const = 0;
    virtual std::optional<int64_t> Duration() const = 0;
    // Called on the main loop when a play ends (Ended), never for a failed
    // open. The handler may destroy the player.
    virtual void SetEndHandler(std::function<void()> handler) = 0;
};

class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    // Null when the media framework cannot make a player (not installed).
    virtual std::unique_ptr<AudioPlayer> CreateAudioPlayer() = 0;
};

} // namespace websaver
