/*
 * Tests how a typed chat line becomes what is sent. ParseCommandLine splits a line into a command
 * part, free text and a local action. TCommandPath::BuildTextLine adds the colour tag or text
 * effect and the away or back marker, and BuildTextPacket wraps the line and the room into packet
 * bytes. The local actions /debugscreen and /at send nothing; they report through the OnHTMLMain
 * and OnRoomUsersFetch callbacks, which the fixture records. The private-window and room-list
 * request builders are checked byte for byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/TavolinCommands.h"

namespace {

// This is the tag that a default TCommandPath puts before free text; the expected lines are built
// from it.
const std::string kBlack = "<#000000>";

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() {
    // Each callback appends its two arguments, so a test can count and inspect the notices and
    // fetches a line caused.
    path.OnHTMLMain = [this](const std::string& text, const std::string& room) {
      notices.emplace_back(text, room);
    };
    path.OnRoomUsersFetch = [this](const std::string& room, const std::string& reportRoom) {
      fetches.emplace_back(room, reportRoom);
    };
  }
  TCommandPath path;
  std::vector<std::pair<std::string, std::string>> notices;
  std::vector<std::pair<std::string, std::string>> fetches;
};

}  // namespace

TEST(CommandSplit, Table) {
  struct Case {
    std::string line, command, freeText;
    TLocalAction action;
  };
  // /kick and /msg keep their target word in Command, and the rest goes to FreeText with its
  // leading space. /topic, /me, /broadcast, /quit and /part keep only the command word. /raw
  // followed by a slash-led rest sends that rest plus a space. /away and /back become /me lines. A
  // capitalised /Kick, /join and /info keep the whole line as the command, and inner CRLF, CR or
  // LF becomes a single space.
  const Case cases[] = {
      {"hello", "", "hello", TLocalAction::None},
      {"  hello world \r\n", "", "hello world", TLocalAction::None},
      {"", "", "", TLocalAction::None},
      {" \t ", "", "", TLocalAction::None},
      {"/kick", "/kick", "", TLocalAction::None},
      {"/kick bob", "/kick bob", "", TLocalAction::None},
      {"/kick bob go away", "/kick bob", " go away", TLocalAction::None},
      {"/kick bob  two  spaces", "/kick bob", "  two  spaces", TLocalAction::None},
      {"/msg", "/msg", "", TLocalAction::None},
      {"/msg bob hi there", "/msg bob", " hi there", TLocalAction::None},
      {"/msg bob a\r\nb\nc", "/msg bob", " a b c", TLocalAction::None},
      {"/raw /me word", "/me word ", "", TLocalAction::None},
      {"/raw /me <b>x</b> y", "/me <b>x</b> y ", "", TLocalAction::None},
      {"/raw word", "/raw word", "", TLocalAction::None},
      {"/raw", "/raw", "", TLocalAction::None},
      {"/away", "/me ", "", TLocalAction::Away},
      {"/away brb soon", "/me brb soon ", "", TLocalAction::Away},
      {"/back", "/me ", "", TLocalAction::Back},
      {"/back jestem", "/me jestem ", "", TLocalAction::Back},
      {"/topic New topic", "/topic", " New topic", TLocalAction::None},
      {"/me waves", "/me", " waves", TLocalAction::None},
      {"/me", "/me", "", TLocalAction::None},
      {"/broadcast hi", "/broadcast", " hi", TLocalAction::None},
      {"/quit bye", "/quit", " bye", TLocalAction::None},
      {"/part", "/part", "", TLocalAction::None},
      {"  /part room  ", "/part", " room", TLocalAction::None},
      {"/join  room", "/join  room", "", TLocalAction::None},
      {"/info bob", "/info bob", "", TLocalAction::None},
      {"/guest bob\r\n3", "/guest bob 3", "", TLocalAction::None},
      {"/Kick bob x", "/Kick bob x", "", TLocalAction::None},  // first word is case-sensitive
      {"/debugscreen", "", "", TLocalAction::DebugScreen},
      {"/debugscreen x", "", "", TLocalAction::DebugScreen},
      {"/at", "", "", TLocalAction::At},
      {"/at Room", "", "", TLocalAction::At},
  };
  // Leading and trailing whitespace, line ends included, is trimmed before splitting. For example,
  // "  hello world \r\n" leaves FreeText "hello world".
  for (const Case& c : cases) {
    TSplitLine s = ParseCommandLine(c.line);
    EXPECT_EQ(s.Command, c.command) << c.line;
    EXPECT_EQ(s.FreeText, c.freeText) << c.line;
    EXPECT_EQ(s.Action, c.action) << c.line;
  }
  // AtRoom keeps every word after /at and ends in a space, while Command and FreeText stay empty.
  EXPECT_EQ(ParseCommandLine("/at Room name").AtRoom, "Room name ");
}

TEST_F(CommandsTest, LineBytesTable) {
  struct Case {
    std::string line, sent;
  };
  // A command with free text gets a space, the colour tag, and then the text with its own leading
  // space, as in "/kick bob " + tag + " go away". A whitespace-only line sends nothing, and /raw
  // lines go out without a tag.
  const Case cases[] = {
      {"hello", " " + kBlack + "hello"},
      {"   ", ""},
      {"", ""},
      {"/kick", "/kick"},
      {"/kick bob", "/kick bob"},
      {"/kick bob go away", "/kick bob " + kBlack + " go away"},
      {"/msg bob hi", "/msg bob " + kBlack + " hi"},
      {"/raw /me word", "/me word "},
      {"/raw word", "/raw word"},
      {"/raw /msg bob <#FF000> ** x", "/msg bob <#FF000> ** x "},
      {"/topic a b", "/topic " + kBlack + " a b"},
      {"/join room", "/join room"},
      {"za\xBF\xF3\xB3\xE6", " " + kBlack + "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"},  // zażółć in UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(path.BuildTextLine(c.line, "room"), c.sent) << c.line;
  // None of these lines is a local action, so none of them shows a notice.
  EXPECT_TRUE(notices.empty());
}

TEST_F(CommandsTest, FreeTextGetsTheCurrentEffect) {
  path.TextEffects.ColorStyleNormal = false;
  path.TextEffects.ColorStyleRainbow = true;
  // With the rainbow style each character gets its own colour tag instead of one tag for the whole
  // line.
  EXPECT_EQ(path.BuildTextLine("ab", "r"), " <#EB0000>a<#EB0E00>b");
  EXPECT_EQ(path.BuildTextLine("/kick bob ab", "r"), "/kick bob  <#EB0000>a<#EB0E00>b");
  // /raw text skips the effects.
  EXPECT_EQ(path.BuildTextLine("/raw /me ab", "r"), "/me ab ");
  path.TextEffects.FontStyleBold = true;
  // Bold and rainbow are not applied to an away line: it keeps its plain /me text followed by the
  // marker.
  EXPECT_EQ(path.BuildTextLine("/away ab", "r"), "/me ab " + AwayMarker);
}

TEST_F(CommandsTest, AwayAndBackCarryTheirMarkersOnce) {
  EXPECT_EQ(AwayMarker, std::string("\xC2\xA0\xC2\xA0\x20\xC2\xA0"));
  EXPECT_EQ(BackMarker, std::string("\xC2\xA0\x20\xC2\xA0"));
  // The marker rides only on the /away line itself. AwayNext is clear again afterwards, so the
  // next plain line has no marker.
  EXPECT_EQ(path.BuildTextLine("/away", "r"), "/me " + AwayMarker);
  EXPECT_FALSE(path.AwayNext);
  EXPECT_EQ(path.BuildTextLine("hi", "r"), " " + kBlack + "hi");
  EXPECT_EQ(path.BuildTextLine("/away brb", "r"), "/me brb " + AwayMarker);
  EXPECT_EQ(path.BuildTextLine("/back", "r"), "/me " + BackMarker);
  EXPECT_EQ(path.BuildTextLine("/back ok", "r"), "/me ok " + BackMarker);
  // /me is an ordinary command with free text, so it gets the colour tag and no marker.
  EXPECT_EQ(path.BuildTextLine("/me x", "r"), "/me " + kBlack + " x");
}

TEST_F(CommandsTest, MarkerSetBySplitAloneIsDroppedWhenTheConnectionEnds) {
  // SplitCommand alone sets AwayNext without building the line that would use it up.
  // ConnectionEnded must clear the flag, or the first line after reconnecting would carry a stale
  // marker.
  path.SplitCommand("/away", "r");
  EXPECT_TRUE(path.AwayNext);
  path.ConnectionEnded();
  EXPECT_FALSE(path.AwayNext);
  EXPECT_EQ(path.BuildTextLine("hi", "r"), " " + kBlack + "hi");
  path.SplitCommand("/back", "r");
  path.ConnectionEnded();
  EXPECT_FALSE(path.BackNext);
}

TEST_F(CommandsTest, DebugScreenTwiceShowsStartedThenStoppedAndSendsNothing) {
  // Each /debugscreen flips DebugScreen, returns an empty packet, and posts a notice with an empty
  // room.
  EXPECT_EQ(path.BuildTextPacket("/debugscreen", "room"), "");
  EXPECT_TRUE(path.DebugScreen);
  EXPECT_EQ(path.BuildTextPacket("/debugscreen", "room"), "");
  EXPECT_FALSE(path.DebugScreen);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].first, "<font color=blue><b>** debug screen started</b></font>");
  EXPECT_EQ(notices[0].second, "");
  EXPECT_EQ(notices[1].first, "<font color=blue><b>** debug screen stopped</b></font>");
  EXPECT_EQ(notices[1].second, "");
}

TEST_F(CommandsTest, AtStartsOneFetchAndSendsNothing) {
  // The fetched room is everything after /at, trailing space included. The second argument is the
  // room the command was typed in.
  EXPECT_EQ(path.BuildTextPacket("/at Other room", "current"), "");
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].first, "Other room ");
  EXPECT_EQ(fetches[0].second, "current");
}

TEST_F(CommandsTest, LocalCommandsWithoutHandlersAreHarmless) {
  // A TCommandPath with no callbacks set still toggles DebugScreen and accepts /at, so both
  // callbacks are optional.
  TCommandPath bare;
  EXPECT_EQ(bare.BuildTextPacket("/debugscreen", ""), "");
  EXPECT_TRUE(bare.DebugScreen);
  EXPECT_EQ(bare.BuildTextPacket("/at x", ""), "");
}

TEST_F(CommandsTest, TextPacketBytes) {
  // The line and the room each follow a two-byte length and end in a NUL byte. For example, 12 is
  // the length of " <#000000>hi" (1 + 9 + 2), and 3 is the length of "abc".
  const std::string expected = std::string("\x00\x00\x00\x1F\x00\x01\x00\x02\x01\x9A", 10) +
                               std::string("\x00\x0C", 2) + " " + kBlack + "hi" + std::string("\x00", 1) +
                               std::string("\x00\x03", 2) + "abc" + std::string("\x00", 1);
  EXPECT_EQ(path.BuildTextPacket("hi", "abc"), expected);
  // A whitespace-only line yields no packet at all, not a packet with an empty line.
  EXPECT_EQ(path.BuildTextPacket("  ", "abc"), "");
}

TEST_F(CommandsTest, AwayPacketCarriesTheMarkerInsideTheStringField) {
  std::string p = path.BuildTextPacket("/away", "r");
  const std::string line = "/me " + AwayMarker;  // 11 bytes
  // The marker is counted inside the line's length and is not sent as a separate field.
  const std::string expected = std::string("\x00\x00\x00\x1C\x00\x01\x00\x02\x01\x9A\x00\x0B", 12) + line +
                               std::string("\x00\x00\x01", 3) + "r" + std::string("\x00", 1);
  EXPECT_EQ(p, expected);
}

TEST(CommandPackets, PrivWindowAndRoomListRequests) {
  // The flag changes only the final byte of the packet.
  EXPECT_EQ(BuildPrivWindowOpenPacket(true),
            std::string("\x00\x00\x00\x0C\x00\x02\x00\x00\x05\x82\x00\x01", 12));
  EXPECT_EQ(BuildPrivWindowOpenPacket(false),
            std::string("\x00\x00\x00\x0C\x00\x02\x00\x00\x05\x82\x00\x00", 12));
  // The room name is sent as UTF-8, so the length fields count converted bytes. The one-byte input
  // below becomes two bytes, making that packet one byte shorter than the one for "abc".
  EXPECT_EQ(BuildRoomListRequestPacket("abc"), std::string("\x00\x00\x00\x10\x00\x01\x00\x01\x01\x9B\x00\x03"
                                                           "abc\x00",
                                                           16));
  // Windows-1250 "ó" leaves as UTF-8.
  EXPECT_EQ(BuildRoomListRequestPacket("\xF3"),
            std::string("\x00\x00\x00\x0F\x00\x01\x00\x01\x01\x9B\x00\x02\xC3\xB3\x00", 15));
}
