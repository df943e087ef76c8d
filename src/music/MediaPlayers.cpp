/*
 * Translates the states, positions and errors of an AudioPlayer into the three vocabularies that
 * the music code reads. Calls go down to the owned pipeline, and its current state comes back
 * through a switch in each player, so almost nothing is cached here. The three end tests at the
 * bottom work on these translated values alone. They must therefore be changed together with the
 * mappings: a state mapped to "stopped" can end an item.
 */
#include "music/MediaPlayers.h"

#include <limits>

namespace websaver {

namespace {

using State = AudioPlayer::State;

// Unknown and negative times become 0, and times above 2147483647 ms stay at that limit instead of
// wrapping to a negative number.
int32_t ClampedMs(std::optional<int64_t> ms)
{
    return static_cast<int32_t>(std::clamp<int64_t>(ms.value_or(0), 0, std::numeric_limits<int32_t>::max()));
}

// Divides as floating point, so 2500 ms gives 2.5; an unknown time gives 0.0.
double Seconds(std::optional<int64_t> ms)
{
    return static_cast<double>(ms.value_or(0)) / 1000.0;
}

} // namespace

TMediaPlayer::TMediaPlayer(std::unique_ptr<AudioPlayer> player) : Player(std::move(player))
{
    // The handler keeps this object's address, so the object must not be moved or copied; Mp3Class
    // moves only the pointer to it.
    Player->SetEndHandler([this] {
        // A copy: the handler may destroy this player and its handler with it.
        const std::function<void()> notify = OnNotify;
        if (notify)
            notify();
    });
}

void TMediaPlayer::Open()
{
    Player->Open(FileName);
    // Set after Open returns: if Open throws, the flag stays false and a later Close sends
    // nothing.
    DeviceOpen = true;
}

void TMediaPlayer::Play()
{
    Player->Play();
}

void TMediaPlayer::Stop()
{
    Player->Stop();
}

void TMediaPlayer::Close()
{
    if (!DeviceOpen)
        return;
    Player->Close();
    DeviceOpen = false;
}

TMediaPlayer::TMPModes TMediaPlayer::Mode() const
{
    // Opening must not map to mpStopped, because MciPlayerFinished would then end an item that is
    // still being opened.
    switch (Player->CurrentState()) {
    case State::Opening:
        return TMPModes::mpSeeking;
    case State::Stopped:
    case State::Ended:
        return TMPModes::mpStopped;
    case State::Playing:
        return TMPModes::mpPlaying;
    case State::Closed:
    case State::Failed:
        break;
    }
    // A file that could not be opened leaves no device.
    return TMPModes::mpNotReady;
}

std::optional<int64_t> TMediaPlayer::Position() const
{
    return Player->Position();
}

std::optional<int64_t> TMediaPlayer::Length() const
{
    return Player->Duration();
}

void TMediaPlayer2::Open(const std::string& address)
{
    Player->Open(address);
    Player->Play();
}

double TMediaPlayer2::Duration() const
{
    return Seconds(Player->Duration());
}

double TMediaPlayer2::CurrentPosition() const
{
    return Seconds(Player->Position());
}

int32_t TMediaPlayer2::OpenState() const
{
    switch (Player->CurrentState()) {
    case State::Opening:
        return nsOpening;
    case State::Stopped:
    case State::Playing:
    case State::Ended:
        return nsOpen;
    case State::Closed:
    case State::Failed:
        break;
    }
    return nsClosed;
}

int32_t TMediaPlayer2::PlayState() const
{
    // Ended and Failed both read as mpStopped here; OpenState tells them apart, with nsOpen for
    // the first and nsClosed for the second.
    switch (Player->CurrentState()) {
    case State::Opening:
        return mpWaiting;
    case State::Playing:
        return mpPlaying;
    case State::Stopped:
    case State::Ended:
    case State::Closed:
    case State::Failed:
        break;
    }
    return mpStopped;
}

void TRealAudio::DoPlay()
{
    Player->Open(Source);
    Player->Play();
}

int32_t TRealAudio::GetPosition() const
{
    return ClampedMs(Player->Position());
}

int32_t TRealAudio::GetLength() const
{
    return ClampedMs(Player->Duration());
}

int32_t TRealAudio::GetPlayState() const
{
    switch (Player->CurrentState()) {
    case State::Opening:
        // Both answers mean that playing has not begun; a position above 0 turns Contacting into
        // Buffering.
        return Player->Position().value_or(0) > 0 ? Buffering : Contacting;
    case State::Playing:
        return Playing;
    case State::Stopped:
    case State::Ended:
    case State::Closed:
    case State::Failed:
        break;
    }
    return Stopped;
}

bool MciPlayerFinished(const TMediaPlayer& player)
{
    if (player.Mode() == TMediaPlayer::TMPModes::mpStopped)
        return true;
    // A position or length the player does not know yet proves nothing.
    const std::optional<int64_t> position = player.Position();
    const std::optional<int64_t> length = player.Length();
    // The last millisecond counts as the end: with a length of 5000, position 4999 is finished and
    // 4998 is not.
    return position && length && *position >= *length - 1;
}

bool WmpPlayerFinished(const TMediaPlayer2& player)
{
    const double duration = player.Duration();
    const double position = player.CurrentPosition();
    // A player that knows neither duration nor position has not begun; without this check a stream
    // still closed would count as finished.
    const bool started = duration > 0.0 || position > 0.0;
    // The tolerance is one second: 199.2 of 200 is at the end, 150 of 200 is not. A live stream
    // has duration 0 and is finished as soon as it halts.
    const bool atEnd = position >= duration - 1.0 || duration == 0.0;
    const bool halted = player.OpenState() == TMediaPlayer2::nsClosed || player.PlayState() == TMediaPlayer2::mpStopped;
    return started && atEnd && halted;
}

bool RealPlayerFinished(const TRealAudio& player)
{
    const int32_t position = player.GetPosition();
    const int32_t state = player.GetPlayState();
    // Still contacting or buffering: nothing to tell yet.
    if (position <= 0 && state != TRealAudio::Stopped && state != TRealAudio::Playing)
        return false;
    const int32_t length = player.GetLength();
    // At length 5000, 4999 is the first finished position. An unknown length, as in a live stream,
    // never finishes here.
    return length != 0 && position > length - 2;
}

} // namespace websaver
