// The library's exported functions: one player with one open stream at a time.

#include "mpegdll/mpegdll.h"

#include "mpegdll/AudioSink.h"
#include "mpegdll/MpegSource.h"
#include "mpegdll/Playback.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace mpegdll {

namespace {

int64_t MsToSamples(int64_t ms, long rate)
{
    return ms * rate / 1000;
}

// The exports count milliseconds in 32 bits: a time past their range (about
// 24.8 days) reads as the largest one instead of wrapping to a negative one.
int32_t SamplesToMs(int64_t samples, long rate)
{
    if (rate <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(samples * 1000 / rate, std::numeric_limits<int32_t>::max()));
}

class Player {
public:
    ~Player() { Close(); }

    ErrorCode Open(const char* name, int32_t mode, const StreamCallbacks& callbacks)
    {
        Close();
        if (mode == MPEGDLL_INPUT_FILE)
            return name ? Source.OpenFile(name) : InputError;
        if (mode == MPEGDLL_INPUT_STREAM)
            return Source.OpenStream(callbacks);
        return InputError;
    }

    // The flag of the last play belongs to that play's caller, who may free
    // it once the stream is closed: a later Restart must not write to it.
    void Close()
    {
        Current.reset();
        Source.Close();
        EndFlag = nullptr;
        EndSample = 0;
    }

    ErrorCode SetOutputDevice(int32_t device, const char* filename)
    {
        if (device != MPEGDLL_DEVICE_DEFAULT && device != MPEGDLL_DEVICE_WAVFILE)
            return OutputError;
        Device = device;
        OutFilename = filename ? filename : "";
        return NoError;
    }

    void SetPriority(int32_t priority)
    {
        Priority = priority;
        if (Current)
            Current->SetPriority(priority);
    }

    ErrorCode Play(int32_t startMs, int32_t endMs, uint8_t* endFlag)
    {
        if (!Source.IsOpen() || Running())
            return ModeError;
        Current.reset();
        const long rate = Source.Format().Rate;
        const ErrorCode moved = startMs > 0 ? Source.SeekTo(MsToSamples(startMs, rate)) : Rewound();
        if (moved != NoError)
            return moved;
        EndFlag = endFlag;
        EndSample = endMs > 0 ? MsToSamples(endMs, rate) : 0;
        return Start();
    }

    // Plays from the start again, reporting through the flag of the last Play.
    ErrorCode Restart()
    {
        if (!Source.IsOpen())
            return ModeError;
        Current.reset();
        if (const ErrorCode rewound = Source.Rewind(); rewound != NoError)
            return rewound;
        return Start();
    }

    ErrorCode Stop()
    {
        if (!Running())
            return ModeError;
        Current.reset();
        return NoError;
    }

    void ResetMode()
    {
        if (Running())
            Current.reset();
    }

    ErrorCode Pause(bool resume)
    {
        if (!Running())
            return ModeError;
        Current->SetPaused(!resume);
        return NoError;
    }

    ErrorCode Seek(int32_t positionMs)
    {
        if (!Source.IsOpen())
            return ModeError;
        if (!Source.Seekable())
            return NotSeekable;
        const int64_t sample = MsToSamples(positionMs, Source.Format().Rate);
        if (Running()) {
            Current->SeekTo(sample);
            return NoError;
        }
        Current.reset();
        return Source.SeekTo(sample);
    }

    int32_t Mode() const
    {
        if (!Source.IsOpen())
            return MPEGDLL_MODE_CLOSED;
        if (!Running())
            return MPEGDLL_MODE_STOPPED;
        return Current->Paused() ? MPEGDLL_MODE_PAUSED : MPEGDLL_MODE_PLAYING;
    }

    int32_t PositionMs() const
    {
        // While a play exists its thread owns the decoder and counts for it.
        const int64_t samples = Current ? Current->PositionSamples() : Source.PositionSamples();
        return SamplesToMs(samples, Source.Format().Rate);
    }

    const StreamFormat& Format() const { return Source.Format(); }
    int64_t LengthSamples() const { return Source.LengthSamples(); }

private:
    bool Running() const { return Current && !Current->Ended(); }

    // A play without a start position begins at the start of the stream,
    // which a stream that cannot seek can only reach by restarting.
    ErrorCode Rewound() { return Source.PositionSamples() == 0 ? NoError : Source.Rewind(); }

    ErrorCode Start()
    {
        PlayRequest request{EndSample, EndFlag, Priority, nullptr};
        if (Device == MPEGDLL_DEVICE_WAVFILE) {
            // A file opens at once, so that a path that cannot be written is
            // reported by this call.
            if (OutFilename.empty())
                return OutputError;
            request.Sink = OpenWavFile(OutFilename, Source.Format().Rate, Source.Format().Channels);
            if (!request.Sink)
                return OutputError;
        }
        if (EndFlag)
            std::atomic_ref<uint8_t>(*EndFlag).store(0);
        Current = std::make_unique<Playback>(Source, std::move(request));
        return NoError;
    }

    MpegSource Source;
    std::unique_ptr<Playback> Current; // after the source: stopped before it closes
    int32_t Device = MPEGDLL_DEVICE_DEFAULT;
    std::string OutFilename;
    int32_t Priority = 0;
    uint8_t* EndFlag = nullptr;
    int64_t EndSample = 0;
};

// Calls come from one thread at a time; the lock only keeps a careless
// caller from tearing the player apart.
std::mutex CallLock;
std::atomic<int32_t> LastErrorCode = NoError;

Player& ThePlayer()
{
    static Player player;
    return player;
}

// Runs one exported call: takes the lock, records the call's error.
template <typename Work>
int32_t Call(Work&& work)
{
    std::lock_guard guard(CallLock);
    const ErrorCode error = work(ThePlayer());
    LastErrorCode.store(error);
    return error == NoError ? 0 : -1;
}

template <typename Query>
int32_t Ask(Query&& query)
{
    std::lock_guard guard(CallLock);
    LastErrorCode.store(NoError);
    return query(ThePlayer());
}

} // namespace

} // namespace mpegdll

using namespace mpegdll;

extern "C" {

int32_t init(void)
{
    LastErrorCode.store(NoError);
    return 1;
}

int32_t deinit(void)
{
    return Call([](Player& player) {
        player.Close();
        return NoError;
    });
}

int32_t Open(const char* name, int32_t mode, mpegdll_open_stream open_stream, mpegdll_close_stream close_stream,
             mpegdll_restart_stream restart_stream, mpegdll_read_stream read_stream, mpegdll_seek_stream seek_stream,
             mpegdll_stream_size stream_size, void* user)
{
    const StreamCallbacks callbacks{open_stream, close_stream, restart_stream, read_stream, seek_stream, stream_size,
                                    user};
    return Call([&](Player& player) { return player.Open(name, mode, callbacks); });
}

int32_t Pause(int32_t resume)
{
    return Call([&](Player& player) { return player.Pause(resume != 0); });
}

int32_t Restart(void)
{
    return Call([](Player& player) { return player.Restart(); });
}

int32_t Stop(void)
{
    return Call([](Player& player) { return player.Stop(); });
}

int32_t SetPriority(int32_t priority)
{
    return Call([&](Player& player) {
        player.SetPriority(priority);
        return NoError;
    });
}

int32_t SetOutputDevice(int32_t device, const char* filename)
{
    return Call([&](Player& player) { return player.SetOutputDevice(device, filename); });
}

int32_t Play(int32_t start_ms, int32_t end_ms, uint8_t* end_flag)
{
    return Call([&](Player& player) { return player.Play(start_ms, end_ms, end_flag); });
}

int32_t Close(void)
{
    return Call([](Player& player) {
        player.Close();
        return NoError;
    });
}

int32_t GetFrequency(void)
{
    return Ask([](Player& player) { return static_cast<int32_t>(player.Format().Rate); });
}

int32_t GetBitrate(void)
{
    return Ask([](Player& player) { return player.Format().Bitrate; });
}

int32_t GetLayer(void)
{
    return Ask([](Player& player) { return player.Format().Layer; });
}

int32_t GetPlayerMode(void)
{
    return Ask([](Player& player) { return player.Mode(); });
}

int32_t GetCurrentPos(void)
{
    return Ask([](Player& player) { return player.PositionMs(); });
}

int32_t GetLength(void)
{
    return Ask([](Player& player) { return SamplesToMs(player.LengthSamples(), player.Format().Rate); });
}

int32_t ResetPlayerMode(void)
{
    return Call([](Player& player) {
        player.ResetMode();
        return NoError;
    });
}

int32_t Seek(int32_t position_ms)
{
    return Call([&](Player& player) { return player.Seek(position_ms); });
}

int32_t LastError(void)
{
    return LastErrorCode.load();
}

} // extern "C"
