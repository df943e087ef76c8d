#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace mpegdll {

// Where a play sends its decoded samples (signed 16 bits, interleaved). A
// sink is used by one thread at a time; it may be made on one thread and
// handed to another.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // False when the samples could not be taken: the device went away or the
    // file cannot be written.
    virtual bool Write(unsigned char* samples, size_t bytes) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Lets what was written play out, then lets go of the device or file.
    virtual void Finish() = 0;
    // Drops what has not played yet, then lets go of the device or file.
    virtual void Abandon() = 0;
    // A sink that takes samples at once without playing them; the player
    // then keeps the pace of real time itself.
    virtual bool NeedsPacing() const { return false; }
};

// A WAV file with the given format, written as `path`; null when it cannot
// be created.
std::unique_ptr<AudioSink> OpenWavFile(const std::string& path, long rate, int channels);

// The desktop's default audio output (the sound server, else the ALSA
// default device); null when there is none. Opening can take a moment while
// a sound server answers, so players call this on their own thread.
std::unique_ptr<AudioSink> OpenDefaultOutput(long rate, int channels);

// A sink that takes everything and plays nothing, for a machine without an
// audio output: the music goes on silently at its real pace.
std::unique_ptr<AudioSink> OpenSilence();

} // namespace mpegdll
