// The GStreamer players on real pipelines, with the default audio output
// pointed at nothing: damaged files and stream addresses that are refused or
// never answer play what they can, and nothing blocks.

#include "platform/gstreamer/AudioPlayerGStreamer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace websaver::test {
namespace {

using State = AudioPlayer::State;
using Clock = std::chrono::steady_clock;

// Runs the main loop until `done` holds or the deadline passes.
template <typename Condition>
bool RunLoopUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// A WAV file of `seconds` of a tone, made by sox.
std::string MakeWav(const TempFolder& folder, const std::string& name, double seconds)
{
    const std::string path = folder.Path() + name;
    const std::string command = "sox -n -r 22050 -c 1 '" + path + "' synth " + std::to_string(seconds) + " sine 440";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

class AudioPlayerGStreamerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static TempFolder audio;
        setenv("PULSE_SERVER", ("unix:" + audio.Path() + "no-server").c_str(), 1);
        setenv("ALSA_CONFIG_PATH", audio.Write("alsa.conf", "").c_str(), 1);
    }

    std::unique_ptr<AudioPlayer> Started(const std::string& item)
    {
        auto player = Factory.CreateAudioPlayer();
        EXPECT_NE(player, nullptr);
        player->SetEndHandler([this] { ++Ends; });
        player->Open(item);
        player->Play();
        return player;
    }

    TempFolder Folder;
    platform::GStreamerPlayerFactory Factory;
    int Ends = 0;
};

TEST_F(AudioPlayerGStreamerTest, AFilePlaysToItsEndWithoutAnAudioOutputAndTellsItsLength)
{
    auto player = Started(MakeWav(Folder, "tone.wav", 0.5));
    ASSERT_TRUE(RunLoopUntil([&] { return player->CurrentState() != State::Opening; }));
    // While it plays the length is known, and the position is within it.
    if (player->CurrentState() == State::Playing) {
        EXPECT_NEAR(static_cast<double>(player->Duration().value_or(0)), 500, 20);
        EXPECT_LE(player->Position().value_or(1000), 500);
    }
    ASSERT_TRUE(RunLoopUntil([&] { return Ends > 0; }));
    EXPECT_EQ(player->CurrentState(), State::Ended);
    EXPECT_NEAR(static_cast<double>(player->Duration().value_or(0)), 500, 20);
    EXPECT_EQ(player->Position(), player->Duration());
    EXPECT_EQ(Ends, 1);
}

TEST_F(AudioPlayerGStreamerTest, AWavFileWhoseHeaderClaimsMoreThanItHoldsPlaysWhatItHas)
{
    std::string bytes = ReadFile(MakeWav(Folder, "tone.wav", 1));
    const uint32_t claimed = 100'000'000;
    std::memcpy(bytes.data() + 40, &claimed, 4); // the data chunk's size
    std::memcpy(bytes.data() + 4, &claimed, 4);  // the RIFF size
    auto player = Started(Folder.Write("lying.wav", bytes));
    ASSERT_TRUE(RunLoopUntil([&] { return Ends > 0 || player->CurrentState() == State::Failed; }));
    EXPECT_EQ(player->CurrentState(), State::Ended);
}

TEST_F(AudioPlayerGStreamerTest, WhatCannotBeOpenedFailsWithoutAnEnd)
{
    for (const std::string& item : {Folder.Write("text.wav", std::string(5000, 'x')), Folder.Write("empty.wav", ""),
                                    Folder.Path() + "missing.wav", std::string("http://127.0.0.1:1/refused.mp3")}) {
        auto player = Started(item);
        EXPECT_TRUE(RunLoopUntil([&] { return player->CurrentState() == State::Failed; })) << item;
        EXPECT_EQ(player->Position(), std::nullopt);
    }
    RunLoopUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(Ends, 0);
}

TEST_F(AudioPlayerGStreamerTest, AStreamThatNeverAnswersKeepsOpeningAndClosesAtOnce)
{
    // A server that takes the connection and says nothing.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    auto player = Started("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent.mp3");
    RunLoopUntil([] { return false; }, std::chrono::seconds(2));
    EXPECT_EQ(player->CurrentState(), State::Opening);
    const auto before = Clock::now();
    player.reset();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
    close(listener);
}

} // namespace
} // namespace websaver::test
