/*
 * Chooses the next music item and hands it to one of four players: RealMedia streams, other
 * streams, MP3 files and other local files. PlayMusicItem is the centre: it sets the current item
 * and the holder, then calls the matching Play method, which creates its player on first use. An
 * MP3 file reports its end through OnPlayEnd, while the other three are watched by one shared poll
 * timer. Either way the end leads back to PlayMusicItem, directly or through a handler. The list
 * and the place in it are kept in Services.Music.MusicSet, not in this class.
 */
#include "music/Mp3Class.h"

#include "system/Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>

namespace websaver {

namespace {

constexpr int MpegTickMs = 1000;
constexpr int PollIntervalMs = 800;
constexpr int32_t MpegModePlaying = 3;

// The guard of each music operation: an error ends the operation, is logged,
// and goes no further.
template <typename Work>
void Guard(const char* what, Work&& work)
{
    // Guards nest. An error inside PlayMp3 is logged there and does not reach the guard of
    // PlayMusicItem, so the code after the inner call still runs.
    try {
        work();
    } catch (const std::exception& error) {
        log::Warning("music: %s failed: %s", what, error.what());
    }
}

// The MPEG player whose tick keeps its own errors: a tick runs from the main
// loop, where nothing may be thrown.
class GuardedMpegPlayer final : public TMPEGPlayer {
public:
    using TMPEGPlayer::TMPEGPlayer;
    void TimerTick() override
    {
        // OnPlayEnd is raised from the tick, so this also covers errors from the handler that
        // starts the next item.
        Guard("the MPEG player's tick", [this] { TMPEGPlayer::TimerTick(); });
    }
};

std::string UpperExtension(const std::string& path)
{
    const size_t folderEnd = path.find_last_of("\\/:");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "music.d/song" has no extension, while
    // "music.d/song.mp3" gives ".MP3".
    if (dot == std::string::npos || (folderEnd != std::string::npos && dot < folderEnd))
        return {};
    std::string extension = path.substr(dot);
    // The unsigned char parameter is needed because toupper is undefined for negative values,
    // which a plain char may hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as missing, and so
    // does a folder.
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

// Works on a lowercase copy without surrounding blanks and control characters, so " Song.RAM " is
// accepted.
bool IsRealMediaAddress(const std::string& address)
{
    std::string text = address;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto isBlank = [](unsigned char c) { return c <= 32; };
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    text.erase(text.begin(), first);

    if (text.starts_with("rtsp:"))
        return true;
    const size_t dot = text.rfind('.');
    const size_t slash = text.rfind('/');
    // A last dot before the last slash belongs to the host or a folder and is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    // The tail must match an entry exactly, so ".ram?x=1" is not accepted. The cut to 10
    // characters loses nothing, as the longest entry has 5.
    const std::string extension = text.substr(dot, 10);
    static constexpr std::array<const char*, 11> RealExtensions = {".rm",  ".ra",   ".rmj", ".ram", ".rmm", ".smi",
                                                                   ".swf", ".smil", ".rp",  ".rt",  ".rtx"};
    return std::find(RealExtensions.begin(), RealExtensions.end(), extension) != RealExtensions.end();
}

Mp3Class::Mp3Class(MusicServices services) : Services(services) {}

Mp3Class::~Mp3Class()
{
    Mpeg.reset();
    Mci.reset();
    RetiredMci.reset();
    Wmp.reset();
    Real.reset();
    Services.Music.MusicSet.Current.clear();
}

void Mp3Class::SetMusicList(const std::vector<std::string>& list, bool randomOrder, bool loop)
{
    TMyMusicSet& set = Services.Music.MusicSet;
    set.List = list;
    set.RandomOrder = randomOrder;
    set.Loop = loop;
    // The page sequence draws from the same generator: this restarts its
    // draws too.
    Services.Random.SeedFromClock();
    set.Current.clear();
    // -1 means that no item has been taken yet; the first step then gives index 0, or a played
    // count of 0 in random order.
    set.Index = -1;
    set.PlayedCount = -1;
}

void Mp3Class::ClearMusicList()
{
    TMyMusicSet& set = Services.Music.MusicSet;
    if (set.List)
        set.List->clear();
    set.Current.clear();
    set.Index = -1;
    set.PlayedCount = -1;
}

void Mp3Class::NextMusicItem()
{
    TMyMusicSet& set = Services.Music.MusicSet;
    set.Current.clear();
    if (!set.List || set.List->empty())
        return;
    const auto count = static_cast<int32_t>(set.List->size());
    if (set.RandomOrder) {
        // Without looping, a list of three is drawn from at counts 0, 1 and 2, and count 3 ends
        // it. Each draw is independent, so an item may come twice and another not at all.
        ++set.PlayedCount;
        set.Index = set.Loop || set.PlayedCount < count
                        ? static_cast<int32_t>(Services.Random.Below(static_cast<uint32_t>(count)))
                        : -1;
    } else if (set.Index == -1) {
        // This also starts the list over after it ran out, because running out leaves the index at
        // -1.
        set.Index = 0;
    } else if (++set.Index >= count) {
        // With three items the index goes 0, 1, 2, and the next step gives 0 when looping or -1 at
        // the end.
        set.Index = set.Loop ? 0 : -1;
    }
    // At the end the current item stays empty, which PlayMusicItem turns into silence.
    if (set.Index == -1)
        set.PlayedCount = -1;
    else
        set.Current = (*set.List)[static_cast<size_t>(set.Index)];
}

void Mp3Class::PlayMusicItem(const std::string& item)
{
    Guard("starting a music item", [&] {
        TMyMusicSet& set = Services.Music.MusicSet;
        // A named item replaces the list: it plays once, and the next advance finds the list
        // empty. An empty item means the next one from the list.
        if (!item.empty()) {
            set.Current = item;
            if (set.List)
                set.List->clear();
        } else {
            NextMusicItem();
        }
        const std::string current = set.Current;
        // Tested before the extension, so an MP3 at a network address goes to a stream player and
        // not to the MPEG decoder.
        if (current.find("://") != std::string::npos) {
            log::Debug("music: stream %s", log::MaskAddress(current).c_str());
            if (IsRealMediaAddress(current)) {
                // The holder is set before the call; PlayReal swallows its own errors, so the
                // holder stays set even if nothing starts.
                CurrentHolder = Holder::Real;
                PlayReal(current);
            } else {
                CurrentHolder = Holder::Wmp;
                PlayWmp(current);
            }
        } else if (!current.empty() && FileExists(current)) {
            log::Debug("music: file %s", current.c_str());
            if (UpperExtension(current) == ".MP3" && !Services.Music.UseMciForMp3) {
                CurrentHolder = Holder::Mpeg;
                PlayMp3(current);
            } else {
                CurrentHolder = Holder::Mci;
                PlayMci(current);
            }
        } else {
            CurrentHolder = Holder::None;
            if (!current.empty())
                log::Warning("music: %s does not exist", current.c_str());
        }
    });
}

void Mp3Class::AdvanceMusic()
{
    PlayMusicItem();
}

void Mp3Class::StreamEnded()
{
    if (!OnStreamEnd) {
        AdvanceMusic();
        return;
    }
    // A copy runs: the handler may set a new one (the web window's music
    // step does), which would destroy the one that is still running.
    const std::function<void()> handler = OnStreamEnd;
    handler();
}

void Mp3Class::PlayMp3(const std::string& path)
{
    Guard("playing an MP3 file", [&] {
        if (!Mpeg) {
            Mpeg = std::make_unique<GuardedMpegPlayer>(Services.Libraries, Services.Timers);
            Mpeg->FromStream = false;
            Mpeg->SetPlayerPriority(TPlayPriority::Normal);
            Mpeg->UseTimer = true;
            Mpeg->SetTimerFreq(MpegTickMs);
            Mpeg->AutoPlay = false;
            Mpeg->SetOutputDevice(TOutputDevice::wavemapper);
            Mpeg->StartPos = 0;
            Mpeg->EndPos = 0;
            Mpeg->PathToDLL.clear();
            // The handler is copied into the player just once, at creation, so a later change of
            // OnMp3End does not reach an existing player.
            if (!OnMp3End)
                OnMp3End = [this] { AdvanceMusic(); };
            Mpeg->OnPlayEnd = [handler = OnMp3End](TMPEGPlayer&) { handler(); };
            try {
                // Runs after SetTimerFreq, because loading fixes the tick interval. If it fails,
                // the player object is kept, so the library is not tried again for each item; Open
                // below then raises an error that the guard logs.
                Mpeg->LoadDecoder();
            } catch (const TMPEGError& error) {
                // The player stays without a library: MP3 items are silent this run.
                log::Warning("music: the MPEG decoder library %s cannot be used (%s); MP3 files stay silent",
                             DecoderLibraryName, error.what());
            }
        }
        // Setting the name also closes the stream that was open before.
        Mpeg->SetStreamName(path);
        Mpeg->Open();
        Mpeg->Play();
    });
}

void Mp3Class::StopMp3(bool release)
{
    // A player without its library has nothing playing, and asking it would
    // only fail and keep the other players from being stopped.
    if (Mpeg && Mpeg->LibraryLoaded() && Mpeg->GetMode() == MpegModePlaying) {
        // Stop comes first, as it is an error once nothing plays. Without release the player and
        // its loaded library remain for the next file.
        Mpeg->Stop();
        Mpeg->Close();
    }
    if (release)
        Mpeg.reset();
}

void Mp3Class::PlayMci(const std::string& path)
{
    Guard("playing a local file", [&] {
        if (!Mci) {
            std::unique_ptr<AudioPlayer> pipeline = Services.Players.CreateAudioPlayer();
            if (!pipeline)
                return;
            Mci = std::make_unique<TMediaPlayer>(std::move(pipeline));
            // An empty handler is enough here, since the poll finds the end of a local file.
            if (!OnMciNotify)
                OnMciNotify = [] {};
            Mci->OnNotify = OnMciNotify;
            EnsurePollTimer();
        }
        // Closes the file of the previous item; on a new player it does nothing.
        Mci->Close();
        Mci->FileName = path;
        Mci->Open();
        Mci->Play();
        Poll->SetEnabled(true);
    });
}

void Mp3Class::StopMci(bool release)
{
    if (!Mci)
        return;
    if (Mci->Mode() == TMediaPlayer::TMPModes::mpPlaying) {
        Mci->Stop();
        Mci->Close();
    }
    if (release)
        RetiredMci = std::move(Mci);
}

void Mp3Class::PlayWmp(const std::string& address)
{
    Guard("playing a stream", [&] {
        if (!Wmp) {
            std::unique_ptr<AudioPlayer> pipeline = Services.Players.CreateAudioPlayer();
            if (!pipeline)
                return;
            Wmp = std::make_unique<TMediaPlayer2>(std::move(pipeline));
        }
        // Open also starts the play. If it throws, the guard ends the method before the poll is
        // switched on.
        Wmp->Open(address);
        EnsurePollTimer();
        Poll->SetEnabled(true);
    });
}

void Mp3Class::PlayReal(const std::string& address)
{
    Guard("playing a RealMedia stream", [&] {
        if (!Real) {
            std::unique_ptr<AudioPlayer> pipeline = Services.Players.CreateAudioPlayer();
            if (!pipeline)
                return;
            Real = std::make_unique<TRealAudio>(std::move(pipeline));
        }
        Real->Source = address;
        Real->DoPlay();
        EnsurePollTimer();
        Poll->SetEnabled(true);
    });
}

void Mp3Class::EnsurePollTimer()
{
    // One timer serves all three polled players and is kept once made; the callers switch it on.
    if (!Poll)
        Poll = Services.Timers.CreateTimer(PollIntervalMs, false, [this] { PollMediaPlayers(); });
}

void Mp3Class::PollMediaPlayers()
{
    Guard("the media players' poll", [&] {
        if (Mci && CurrentHolder == Holder::Mci && MciPlayerFinished(*Mci)) {
            // Switched off and released before the next item starts, because PlayMusicItem may
            // switch the poll on again and set a new holder.
            Poll->SetEnabled(false);
            CurrentHolder = Holder::None;
            PlayMusicItem();
        }
        if (Wmp && WmpPlayerFinished(*Wmp)) {
            // Destroyed before StreamEnded, which may create a new player in the same pointer; a
            // reset afterwards would destroy the new one.
            Wmp.reset();
            StreamEnded();
        }
        if (Real && RealPlayerFinished(*Real)) {
            Real.reset();
            StreamEnded();
        }
    });
}

void Mp3Class::StopMusic(bool releaseMci)
{
    Guard("stopping the music", [&] {
        StopMp3(false);
        StopMci(releaseMci);
        Wmp.reset();
        Real.reset();
    });
    // Outside the guard, so the current item and holder are cleared even if a player fails to
    // stop. The list and index stay, so the next advance goes on from the same place.
    Services.Music.MusicSet.Current.clear();
    CurrentHolder = Holder::None;
}

} // namespace websaver
