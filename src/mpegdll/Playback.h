#pragma once

#include "mpegdll/AudioSink.h"
#include "mpegdll/MpegSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mpegdll {

// The name of every playing thread.
inline constexpr const char* PlayingThreadName = "mpegdll-play";

// What one play is asked to do.
struct PlayRequest {
    int64_t EndSample = 0;         // 0: play to the end of the stream
    uint8_t* EndFlag = nullptr;    // written when the play reaches its end
    int32_t Priority = 0;          // thread priority number
    // The sink for a WAV file; null for the default output, which the play
    // opens itself and replaces by silence when there is none or it fails.
    std::unique_ptr<AudioSink> Sink;
};

// One play of an open stream, on a thread of its own: decode, hand the
// samples to the sink, and at the end of the stream write the end flag. The
// source belongs to the play until it is stopped or destroyed.
class Playback {
public:
    Playback(MpegSource& source, PlayRequest request);
    // Stops the play if it still runs and waits for its thread, so that the
    // end flag is never written after this returns.
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    void SetPaused(bool paused);
    bool Paused() const;
    // True once the play has reached its end (or could go no further).
    bool Ended() const { return HasEnded.load(); }
    void SeekTo(int64_t sample);
    void SetPriority(int32_t priority);
    int64_t PositionSamples() const { return Position.load(); }

private:
    enum class Step { Decode, Stop, Moved };
    void Run();
    // Waits for what to do next: stop, a move asked for, the end of a pause,
    // or, with a silent sink, the time the next block is due.
    Step NextStep(std::optional<std::chrono::steady_clock::time_point> due);
    void End();

    MpegSource& Source;
    PlayRequest Request;
    std::atomic<int64_t> Position;
    std::atomic<bool> HasEnded = false;
    std::atomic<int32_t> Priority;
    bool OpensDefaultOutput;
    bool SinkPaused = false; // used by the play's thread only

    mutable std::mutex Lock;
    std::condition_variable Changed;
    bool StopAsked = false;        // guarded by Lock
    bool PauseAsked = false;       // guarded by Lock
    std::optional<int64_t> SeekAsked; // guarded by Lock

    std::thread Worker; // last member: starts when everything else is ready
};

} // namespace mpegdll
