/*
 * Covers the parts of the now-playing announcement: choosing one media player from bus service
 * names and their states, joining artists and title into one line, formatting position and length
 * as minutes and seconds, building the /raw /me line, and staying silent while disconnected.
 * ChoosePlayer and ChooseAnsweredPlayer return an index or -1, PlayerServiceNames filters and caps
 * the names to ask, and the text helpers read a TNowPlaying.
 */
#include <gtest/gtest.h>

#include "TestQueueSync.h"
#include "client/PlayerAnnouncement.h"
#include "protocol/Tavolin.h"

namespace {

// Playing flag, title, position in milliseconds and length in seconds: 65000 ms shows as 01:05 and
// 240 s as 04:00.
const TNowPlaying kSong{true, "Artist - Song", 65'000, 240};

}  // namespace

TEST(PlayerAnnouncement, ThePlayingPlayerWinsElseTheFirstOne) {
  EXPECT_EQ(ChoosePlayer({}), -1);
  EXPECT_EQ(ChoosePlayer({{"a", "Paused"}, {"b", "Stopped"}}), 0);
  // With two players playing, the first playing one wins, so index 1 rather than 2; with none
  // playing, index 0.
  EXPECT_EQ(ChoosePlayer({{"a", "Paused"}, {"b", "Playing"}, {"c", "Playing"}}), 1);
  EXPECT_EQ(ChoosePlayer({{"a", ""}}), 0);
}

TEST(PlayerAnnouncement, OnlyPlayersAreAskedAndAtMostSoMany) {
  // Only names under the player prefix with something after its dot count; the bare prefix and a
  // name that merely shares the leading letters are skipped.
  std::vector<std::string> bus = {":1.5", "org.freedesktop.DBus", "org.mpris.MediaPlayer2.", "org.mpris.MediaPlayer2.vlc",
                                  "org.mpris.MediaPlayer2Xfake", "org.mpris.MediaPlayer2.mpv"};
  EXPECT_EQ(PlayerServiceNames(bus),
            (std::vector<std::string>{"org.mpris.MediaPlayer2.vlc", "org.mpris.MediaPlayer2.mpv"}));
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("org.mpris.MediaPlayer2.p" + std::to_string(i));
  const std::vector<std::string> asked = PlayerServiceNames(many);
  // A thousand players are cut to kMaxPlayersAsked, kept in the given order.
  ASSERT_EQ(asked.size(), kMaxPlayersAsked);
  EXPECT_EQ(asked.front(), many.front());
}

TEST(PlayerAnnouncement, OnlyPlayersThatAnsweredAreChosen) {
  const std::vector<TPlayerService> players = {{"silent", ""}, {"a", "Paused"}, {"b", "Playing"}, {"c", "Playing"}};
  struct TCase {
    std::vector<bool> Answered;
    int Chosen;
  } cases[] = {
      {{false, false, false, false}, -1},
      {{true, false, false, false}, 0},
      {{false, true, false, false}, 1},
      {{false, true, true, true}, 2},
      {{false, true, false, true}, 3},
      {{false}, -1},  // fewer flags than players
  };
  // Players without a true answer flag are skipped, and a missing flag counts as no answer, so one
  // flag for four players picks none; a silent player with an empty state is still chosen when it
  // alone answered.
  for (const TCase& c : cases) EXPECT_EQ(ChooseAnsweredPlayer(players, c.Answered), c.Chosen);
}

TEST(PlayerAnnouncement, TitleJoinsArtistsAndTitleOnOneLine) {
  struct TCase {
    std::vector<std::string> artists;
    std::string title, expected;
  } cases[] = {
      {{"Artist"}, "Song", "Artist - Song"},
      {{"A", " ", "B"}, "Song", "A, B - Song"},
      {{}, "Song", "Song"},
      {{"Artist"}, "", "Artist"},
      {{}, "", ""},
      {{"Art\nist"}, "So\r\nng\t", "Art ist - So  ng"},
  };
  // Blank artists drop out, the rest are joined by a comma, and CR, LF and tab each become one
  // blank, so CR LF gives two.
  for (const TCase& c : cases) EXPECT_EQ(PlayerTitle(c.artists, c.title), c.expected) << c.title;
}

TEST(PlayerAnnouncement, TimeIsMinutesAndSecondsOfPositionAndLength) {
  struct TCase {
    TNowPlaying now;
    std::string expected;
  } cases[] = {
      {kSong, "[01:05/04:00]"},
      {{}, "[00:00/00:00]"},
      {{true, "x", 999, 59}, "[00:00/00:59]"},
      {{true, "x", 6'000'000, 7200}, "[100:00/120:00]"},
      {{true, "x", -5, -1}, "[00:00/00:00]"},
  };
  // Position 999 ms rounds down to 00:00, negative values show as zero, and minutes are not
  // capped: 7200 s shows as 120:00.
  for (const TCase& c : cases) EXPECT_EQ(PlayerTimeText(c.now), c.expected);
}

TEST(PlayerAnnouncement, BothTextFormsAndTheNoPlayerForm) {
  // With the own-text flag off, the stored text is ignored and the built-in coloured prefix is
  // used.
  TPlayerTextSettings builtIn{false, "ignored"};
  EXPECT_EQ(PlayerAnnouncementText(kSong, builtIn),
            "/raw /me <b><#0000FF>Win<#FF0000>AMP <#000000>Artist - Song<#777777> [01:05/04:00]</b>");
  // The own text is used trimmed and unchanged: no placeholder is filled in.
  TPlayerTextSettings own{true, "  <winamp> gra teraz "};
  // The own text is trimmed at both ends and then followed by the same blank and title colour the
  // built-in form has.
  EXPECT_EQ(PlayerAnnouncementText(kSong, own),
            "/raw /me <b><winamp> gra teraz <#000000>Artist - Song<#777777> [01:05/04:00]</b>");
  // No player at all: the title is Unavailable and both times are zero.
  EXPECT_EQ(PlayerAnnouncementText(TNowPlaying{}, builtIn),
            "/raw /me <b><#0000FF>Win<#FF0000>AMP <#000000>Unavailable<#777777> [00:00/00:00]</b>");
  // A player without a title is announced as unavailable, with its time.
  EXPECT_EQ(PlayerAnnouncementText(TNowPlaying{true, " ", 1000, 2}, own),
            "/raw /me <b><winamp> gra teraz <#000000>Unavailable<#777777> [00:01/00:02]</b>");
}

TEST(PlayerAnnouncement, NothingHappensWhileDisconnected) {
  zelk::test::TTestQueueSync sync;
  TTavolin client(sync);
  int styled = 0;
  // While disconnected AnnouncePlayer returns false, never runs the style callback and leaves the
  // send queue empty.
  EXPECT_FALSE(AnnouncePlayer(client, kSong, {}, "Kuchnia", [&] { ++styled; }));
  EXPECT_EQ(styled, 0);
  EXPECT_EQ(client.SendQueue.Count(), 0u);
}
