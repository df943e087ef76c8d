#include "platform/gstreamer/AudioPlayerGStreamer.h"

#include "system/CallbackGuard.h"
#include "system/Log.h"

#include <gst/gst.h>

namespace websaver::platform {

namespace {

// playbin's "flags": sound only, with its own volume control. No video
// window ever opens for a music item that happens to carry pictures.
constexpr guint PlayFlagAudio = 1u << 1;
constexpr guint PlayFlagSoftVolume = 1u << 4;

std::optional<int64_t> Milliseconds(bool known, gint64 nanoseconds)
{
    if (!known || nanoseconds < 0)
        return std::nullopt;
    return nanoseconds / GST_MSECOND;
}

class GStreamerAudioPlayer final : public AudioPlayer {
public:
    explicit GStreamerAudioPlayer(GstElement* playbin) : Pipeline(playbin)
    {
        g_object_set(Pipeline, "flags", PlayFlagAudio | PlayFlagSoftVolume, nullptr);
        GstBus* bus = gst_element_get_bus(Pipeline);
        BusWatch = gst_bus_add_watch(bus, &GStreamerAudioPlayer::OnBusMessage, this);
        gst_object_unref(bus);
    }

    ~GStreamerAudioPlayer() override
    {
        gst_element_set_state(Pipeline, GST_STATE_NULL);
        g_source_remove(BusWatch);
        gst_object_unref(Pipeline);
    }

    GStreamerAudioPlayer(const GStreamerAudioPlayer&) = delete;
    GStreamerAudioPlayer& operator=(const GStreamerAudioPlayer&) = delete;

    void Open(const std::string& pathOrAddress) override
    {
        Close();
        Shown = log::MaskAddress(pathOrAddress);
        std::string uri = pathOrAddress;
        if (pathOrAddress.find("://") == std::string::npos) {
            gchar* fileUri = gst_filename_to_uri(pathOrAddress.c_str(), nullptr);
            uri = fileUri ? fileUri : "";
            g_free(fileUri);
        }
        g_object_set(Pipeline, "uri", uri.c_str(), nullptr);
        Now = State::Opening;
        // Opening goes on in the pipeline's threads; the bus tells how it went.
        if (gst_element_set_state(Pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            Fail("it cannot be opened");
    }

    void Play() override
    {
        WantPlaying = true;
        if (Now == State::Opening || Now == State::Stopped)
            gst_element_set_state(Pipeline, GST_STATE_PLAYING);
    }

    void Stop() override
    {
        WantPlaying = false;
        if (Now != State::Playing && Now != State::Opening)
            return;
        gst_element_set_state(Pipeline, GST_STATE_PAUSED);
        if (Prerolled)
            Now = State::Stopped;
    }

    void Close() override
    {
        gst_element_set_state(Pipeline, GST_STATE_NULL);
        Now = State::Closed;
        Prerolled = false;
        WantPlaying = false;
        EndPosition.reset();
        EndDuration.reset();
    }

    State CurrentState() const override { return Now; }

    std::optional<int64_t> Position() const override
    {
        if (Now == State::Ended && EndPosition)
            return EndPosition;
        gint64 position = 0;
        const bool known = Prerolled && gst_element_query_position(Pipeline, GST_FORMAT_TIME, &position);
        return Milliseconds(known, position);
    }

    std::optional<int64_t> Duration() const override
    {
        if (Now == State::Ended && EndDuration)
            return EndDuration;
        gint64 duration = 0;
        const bool known = Prerolled && gst_element_query_duration(Pipeline, GST_FORMAT_TIME, &duration);
        return Milliseconds(known, duration);
    }

    void SetEndHandler(std::function<void()> handler) override { EndHandler = std::move(handler); }

private:
    static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer self)
    {
        GuardCallback("audio player message", [&] { static_cast<GStreamerAudioPlayer*>(self)->Handle(message); });
        return G_SOURCE_CONTINUE;
    }

    void Handle(GstMessage* message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_STATE_CHANGED:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(Pipeline))
                StateChanged(message);
            break;
        case GST_MESSAGE_BUFFERING:
            Buffering(message);
            break;
        case GST_MESSAGE_EOS:
            EndDuration = Duration();
            EndPosition = EndDuration ? EndDuration : Position();
            // The audio output is let go at once; the player stays open
            // and at its end.
            gst_element_set_state(Pipeline, GST_STATE_READY);
            Ended();
            break;
        case GST_MESSAGE_ERROR:
            Error(message);
            break;
        default:
            break;
        }
    }

    void StateChanged(GstMessage* message)
    {
        GstState before = GST_STATE_NULL;
        GstState now = GST_STATE_NULL;
        gst_message_parse_state_changed(message, &before, &now, nullptr);
        if (Now != State::Opening && Now != State::Stopped && Now != State::Playing)
            return;
        if (now == GST_STATE_PAUSED) {
            Prerolled = true;
            if (!WantPlaying)
                Now = State::Stopped;
        } else if (now == GST_STATE_PLAYING) {
            Prerolled = true;
            Now = State::Playing;
        }
    }

    void Buffering(GstMessage* message)
    {
        // A network stream waits for its buffer before it plays on.
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        if (!WantPlaying || (Now != State::Playing && Now != State::Opening))
            return;
        if (percent < 100) {
            gst_element_set_state(Pipeline, GST_STATE_PAUSED);
            Now = State::Opening;
        } else {
            gst_element_set_state(Pipeline, GST_STATE_PLAYING);
        }
    }

    void Error(GstMessage* message)
    {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string text = error ? error->message : "unknown error";
        g_clear_error(&error);
        if (Now == State::Failed || Now == State::Ended || Now == State::Closed)
            return;
        gst_element_set_state(Pipeline, GST_STATE_NULL);
        if (!Prerolled) {
            Fail(text.c_str());
            return;
        }
        log::Warning("music: %s stopped playing: %s", Shown.c_str(), text.c_str());
        Ended();
    }

    void Fail(const char* why)
    {
        log::Warning("music: %s cannot be played: %s", Shown.c_str(), why);
        Now = State::Failed;
    }

    void Ended()
    {
        Now = State::Ended;
        // The handler may destroy this player: nothing of it is touched after.
        const std::function<void()> handler = EndHandler;
        if (handler)
            handler();
    }

    GstElement* Pipeline;
    guint BusWatch = 0;
    State Now = State::Closed;
    bool Prerolled = false;
    bool WantPlaying = false;
    std::optional<int64_t> EndPosition; // where the play ended, kept once the pipeline is down
    std::optional<int64_t> EndDuration;
    std::function<void()> EndHandler;
    std::string Shown; // the item as it may be logged
};

} // namespace

std::unique_ptr<AudioPlayer> GStreamerPlayerFactory::CreateAudioPlayer()
{
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        log::Warning("music: GStreamer cannot start: %s", error ? error->message : "unknown error");
        g_clear_error(&error);
        return nullptr;
    }
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        log::Warning("music: GStreamer has no playbin; local files and streams stay silent");
        return nullptr;
    }
    return std::make_unique<GStreamerAudioPlayer>(playbin);
}

} // namespace websaver::platform
