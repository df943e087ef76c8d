#pragma once

#include "system/AudioPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace websaver {

// The three media players of the music, each on a pipeline of the media
// framework, each speaking the vocabulary that its end test reads.

// The local-file player, started with an end notification.
class TMediaPlayer {
public:
    enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

    explicit TMediaPlayer(std::unique_ptr<AudioPlayer> player);

    std::string FileName;
    // Raised when a play ends by itself or is cut short by an error; the
    // handler may destroy this player.
    std::function<void()> OnNotify;

    void Open();
    // Returns at once; OnNotify follows at the end.
    void Play();
    void Stop();
    // Sends nothing when no file is open.
    void Close();
    TMPModes Mode() const;
    // In milliseconds; empty while unknown.
    std::optional<int64_t> Position() const;
    std::optional<int64_t> Length() const;

private:
    std::unique_ptr<AudioPlayer> Player;
    bool DeviceOpen = false;
};

// The stream player that starts by itself once opened.
class TMediaPlayer2 {
public:
    enum OpenStates : int32_t { nsClosed = 0, nsOpening = 5, nsOpen = 6 };
    enum PlayStates : int32_t { mpStopped = 0, mpPaused = 1, mpPlaying = 2, mpWaiting = 3 };

    explicit TMediaPlayer2(std::unique_ptr<AudioPlayer> player) : Player(std::move(player)) {}

    void Open(const std::string& address);
    // In seconds; 0.0 while unknown (and for a live stream).
    double Duration() const;
    double CurrentPosition() const;
    int32_t OpenState() const;
    int32_t PlayState() const;

private:
    std::unique_ptr<AudioPlayer> Player;
};

// The stream player for the addresses that IsRealMediaAddress accepts.
class TRealAudio {
public:
    enum PlayStates : int32_t { Stopped = 0, Contacting = 1, Buffering = 2, Playing = 3 };

    explicit TRealAudio(std::unique_ptr<AudioPlayer> player) : Player(std::move(player)) {}

    std::string Source;
    void DoPlay();
    // In milliseconds; the length is 0 while unknown (and for a live stream).
    int32_t GetPosition() const;
    int32_t GetLength() const;
    int32_t GetPlayState() const;

private:
    std::unique_ptr<AudioPlayer> Player;
};

// The end tests that the poll applies to each player.
bool MciPlayerFinished(const TMediaPlayer& player);
bool WmpPlayerFinished(const TMediaPlayer2& player);
bool RealPlayerFinished(const TRealAudio& player);

} // namespace websaver
