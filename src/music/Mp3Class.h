#pragma once

#include "music/MediaPlayers.h"
#include "music/MPEGPlay.h"
#include "music/MusicState.h"
#include "startup/RandomGenerator.h"
#include "system/AudioPlayer.h"
#include "system/DynamicLibrary.h"
#include "system/Timer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace websaver {

// What the music unit works with.
struct MusicServices {
    MusicState& Music;        // the playlist state and the MCI switch
    RandomGenerator& Random; // shared with the rest of the process
    LibraryLoader& Libraries;
    TimerFactory& Timers;
    AudioPlayerFactory& Players;
};

// The music unit: the playlist, the choice of a player for each item, and
// the players themselves, each made on first use and kept for later items of
// its kind. All of it runs on the main loop; no error of the music ever
// reaches the user: each operation logs and drops its own.
class Mp3Class {
public:
    explicit Mp3Class(MusicServices services);
    // Takes the players down in a fixed order: MPEG, local-file, the two stream players.
    ~Mp3Class();
    Mp3Class(const Mp3Class&) = delete;
    Mp3Class& operator=(const Mp3Class&) = delete;

    void SetMusicList(const std::vector<std::string>& list, bool randomOrder, bool loop);
    void ClearMusicList();
    void NextMusicItem();
    // With an item: plays exactly that one and empties the playlist. Without:
    // the next item of the playlist.
    void PlayMusicItem(const std::string& item = {});
    void StopMusic(bool releaseMci);

    void PlayMp3(const std::string& path);
    void StopMp3(bool release);
    void PlayMci(const std::string& path);
    void StopMci(bool release);
    void PlayWmp(const std::string& address);
    void PlayReal(const std::string& address);
    void EnsurePollTimer();
    // The end tests of the media players, every 800 ms while PollTimer runs.
    void PollMediaPlayers();

    // What follows the end of an item. A player keeps the handler that was
    // set when it was made; an empty one then becomes the default: the next
    // item of the playlist for the MPEG player, nothing for the local-file
    // player (whose end the poll also sees).
    std::function<void()> OnMp3End;
    std::function<void()> OnMciNotify;
    // Follows the end of a stream item; the next item of the playlist unless set.
    std::function<void()> OnStreamEnd;

    TMPEGPlayer* MpegPlayer() const { return Mpeg.get(); }
    TMediaPlayer* MciPlayer() const { return Mci.get(); }
    TMediaPlayer2* WmpPlayer() const { return Wmp.get(); }
    TRealAudio* RealPlayer() const { return Real.get(); }
    Timer* PollTimer() const { return Poll.get(); }

private:
    enum class Holder { None, Mpeg, Mci, Wmp, Real };
    void AdvanceMusic();
    void StreamEnded();

    MusicServices Services;
    std::unique_ptr<TMPEGPlayer> Mpeg;
    std::unique_ptr<TMediaPlayer> Mci;
    // A local-file player let go while its own end notification runs lives
    // on until the next one is let go.
    std::unique_ptr<TMediaPlayer> RetiredMci;
    std::unique_ptr<TMediaPlayer2> Wmp;
    std::unique_ptr<TRealAudio> Real;
    std::unique_ptr<Timer> Poll;
    // The player that the current item went to: the local-file player's end
    // counts only while it plays the current item.
    Holder CurrentHolder = Holder::None;
};

// True when a stream address goes to the player for the RealMedia formats.
bool IsRealMediaAddress(const std::string& address);

} // namespace websaver
