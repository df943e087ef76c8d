#include "mpegdll/AudioSink.h"

#include <mpg123.h>
#include <out123.h>

namespace mpegdll {

namespace {

// The desktop's sound server first, then whatever ALSA's default device is
// (on most desktops itself a route to the sound server). Other libout123
// drivers are not desktop outputs: JACK needs a session of its own, and some
// fall back to no device at all while they pretend to play.
constexpr const char* DesktopDrivers = "pulse,alsa";

// Keeps a stopped play quiet within half a second.
constexpr double DeviceBufferSeconds = 0.5;

class Out123Sink final : public AudioSink {
public:
    explicit Out123Sink(out123_handle* handle) : Handle(handle) {}
    ~Out123Sink() override { out123_del(Handle); }
    Out123Sink(const Out123Sink&) = delete;
    Out123Sink& operator=(const Out123Sink&) = delete;

    bool Write(unsigned char* samples, size_t bytes) override
    {
        return out123_play(Handle, samples, bytes) == bytes;
    }
    void Pause() override { out123_pause(Handle); }
    void Resume() override { out123_continue(Handle); }
    void Finish() override
    {
        out123_drain(Handle);
        out123_close(Handle);
    }
    void Abandon() override
    {
        out123_drop(Handle);
        out123_close(Handle);
    }

private:
    out123_handle* Handle;
};

class SilentSink final : public AudioSink {
public:
    bool Write(unsigned char*, size_t) override { return true; }
    void Pause() override {}
    void Resume() override {}
    void Finish() override {}
    void Abandon() override {}
    bool NeedsPacing() const override { return true; }
};

std::unique_ptr<AudioSink> Open(const char* driver, const char* device, long rate, int channels)
{
    out123_handle* handle = out123_new();
    if (!handle)
        return nullptr;
    out123_param_int(handle, OUT123_ADD_FLAGS, OUT123_QUIET);
    out123_param_float(handle, OUT123_DEVICEBUFFER, DeviceBufferSeconds);
    if (out123_open(handle, driver, device) != 0 ||
        out123_start(handle, rate, channels, MPG123_ENC_SIGNED_16) != 0) {
        out123_del(handle);
        return nullptr;
    }
    return std::make_unique<Out123Sink>(handle);
}

} // namespace

std::unique_ptr<AudioSink> OpenWavFile(const std::string& path, long rate, int channels)
{
    return Open("wav", path.c_str(), rate, channels);
}

std::unique_ptr<AudioSink> OpenDefaultOutput(long rate, int channels)
{
    return Open(DesktopDrivers, nullptr, rate, channels);
}

std::unique_ptr<AudioSink> OpenSilence()
{
    return std::make_unique<SilentSink>();
}

} // namespace mpegdll
