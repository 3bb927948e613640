/*
 * Feeds bytes to a KeyDecoder, each piece with a time in milliseconds, and compares the keys it
 * appends to a vector. The table of complete sequences goes through FeedPieces whole, split in two
 * and byte by byte, and must give the same keys each way. The other tests cover input that stops
 * midway, where Deadline tells when to give up and Expire settles what is pending, and sequences
 * far longer than real ones. The tests pass the time in themselves, so nothing here sleeps.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace console {
namespace {

using Keys = std::vector<Key>;
constexpr Key C(int code) { return Key::Char(static_cast<std::uint8_t>(code)); }
constexpr Key X(int scan) { return Key::Extended(static_cast<std::uint8_t>(scan)); }

struct Row {
  const char* label;
  // May hold a NUL, which is why the Ctrl+@ row builds its string from a count: a plain literal
  // would end there and give an empty string. In a literal, a hex escape also takes in any hex
  // digits that follow it, so an ESC before "A", "1" or "0" has to be written as two adjacent
  // literals.
  std::string bytes;
  Keys keys;
};

// Each row's bytes as terminals send them, and the keys they make. Rows end
// in a complete key, so no timeout is involved. Some replies come as they
// would during a line entry: after "abc", with a "Z" typed next.
const Keys kAbcZ = {C('a'), C('b'), C('c'), C('Z')};
// clang-format off
const std::vector<Row> kRows = {
    {"printable ASCII", "aZ~ ", {C('a'), C('Z'), C('~'), C(' ')}},
    {"CR and LF are Enter", "\r\n", {C(13), C(13)}},
    {"DEL and BS are Backspace", "\x7f\x08", {C(8), C(8)}},
    {"Tab", "\t", {C(9)}},
    {"Ctrl+letters", "\x01\x03\x1a\x13", {C(1), C(3), C(26), C(19)}},
    {"Ctrl+backslash is Break", "\x1c", {Key::Break()}},
    {"Ctrl+@", std::string(1, '\0'), {X(3)}},
    {"e acute in UTF-8", "\xc3\xa9", {C(130)}},
    {"box and block glyphs", "\xe2\x94\x8c\xe2\x96\x88", {C(218), C(219)}},
    {"no-break space", "\xc2\xa0", {C(255)}},
    {"character code page 437 lacks", "\xe2\x82\xac", {Key::Unmappable()}},
    {"four-byte character", "\xf0\x9f\x98\x80", {Key::Unmappable()}},
    {"stray continuation byte", "\x80q", {Key::Unmappable(), C('q')}},
    {"overlong form", "\xc0\xafq", {Key::Unmappable(), Key::Unmappable(), C('q')}},
    {"cut-off sequence then ASCII", "\xe2\x94q", {Key::Unmappable(), C('q')}},
    {"surrogate", "\xed\xa0\x80", {Key::Unmappable(), Key::Unmappable(), Key::Unmappable()}},
    {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {X(72), X(80), X(77), X(75)}},
    {"application arrows", "\x1bOA\x1bOD", {X(72), X(75)}},
    {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {X(71), X(79), X(71), X(79)}},
    {"VT Home Ins Del End PgUp PgDn", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {X(71), X(82), X(83), X(79), X(73), X(81)}},
    {"rxvt Home End", "\x1b[7~\x1b[8~", {X(71), X(79)}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X(59), X(60), X(61), X(62)}},
    {"F1-F5 VT", "\x1b[11~\x1b[15~", {X(59), X(63)}},
    {"F6-F12", "\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {X(64), X(68), X(133), X(134)}},
    {"Linux console F1 F5", "\x1b[[A\x1b[[E", {X(59), X(63)}},
    {"Ctrl+Left xterm", "\x1b[1;5D", {X(115)}},
    {"Alt+Up xterm", "\x1b[1;3A", {X(152)}},
    {"Shift+F1 xterm", "\x1b[1;2P", {X(84)}},
    {"Ctrl+F12 xterm", "\x1b[24;5~", {X(138)}},
    {"Shift+Tab", "\x1b[Z", {X(15)}},
    {"rxvt Shift+Del and Ctrl+Home", "\x1b[3$\x1b[7^", {X(83), X(119)}},
    {"rxvt Shift+Up and Ctrl+Left", "\x1b[a\x1bOd", {X(72), X(115)}},
    {"kitty plain and Ctrl letters", "\x1b[97u\x1b[97;5u", {C('a'), C(1)}},
    {"kitty Alt+q and Enter", "\x1b[113;3u\x1b[13u", {X(16), C(13)}},
    {"modifyOtherKeys Ctrl+c", "\x1b[27;5;99~", {C(3)}},
    {"Alt+letters by meta", "\x1bq\x1b" "A\x1bm", {X(16), X(30), X(50)}},
    {"Alt+digits", "\x1b" "1\x1b" "0", {X(120), X(129)}},
    {"Alt with Backspace, Enter, Tab and Esc", "\x1b\x7f\x1b\r\x1b\t\x1b[27;3u", {X(14), X(28), X(165), X(1)}},
    {"Alt+F1 and Ctrl+F10 xterm", "\x1b[1;3P\x1b[21;5~", {X(104), X(103)}},
    {"keypad application Enter and digit", "\x1bOM\x1bOq", {C(13), C('1')}},
    {"bracketed paste marks give no key", "\x1b[200~hi\x1b[201~", {C('h'), C('i')}},
    {"unknown CSI consumed whole", "\x1b[?1;2c\x1b[99xz", {C('z')}},
    {"mouse report consumed whole", "\x1b[<0;10;5Mz", {C('z')}},
    {"Esc Esc then a key", "\x1b\x1b[A", {C(27), X(72)}},
    {"OSC colour reply ended by ST", "abc\x1b]11;rgb:0000/0000/0000\x1b\\Z", kAbcZ},
    {"OSC colour reply ended by BEL", "\x1b]11;rgb:ffff/ffff/ffff\aZ", {C('Z')}},
    {"DCS setting reply", "abc\x1bP1$r0m\x1b\\Z", kAbcZ},
    {"APC graphics reply", "abc\x1b_Gi=31;OK\x1b\\Z", kAbcZ},
    {"PM and SOS strings", "\x1b^note\x1b\\\x1bXtext\aZ", {C('Z')}},
    {"UTF-8 inside a string", "\x1b]2;\xc3\xa9t\xc3\xa9\x1b\\Z", {C('Z')}},
    {"string ended by the next sequence", "\x1b]0;cut\x1b[A", {X(72)}},
    {"long OSC clipboard reply", "\x1b]52;c;" + std::string(200, 'Q') + "\aZ", {C('Z')}},
    {"long string ended by the next sequence", "\x1bP" + std::string(100, 'x') + "\x1b[B", {X(80)}},
    {"DECRPM private mode reply", "abc\x1b[?2026;2$yZ", kAbcZ},
    {"DECRPM ANSI mode reply", "\x1b[4;2$yZ", {C('Z')}},
    {"rxvt Shift+Ins then y", "\x1b[2$y", {X(82), C('y')}},
    {"intermediate then parameter", "\x1b[1 2qZ", {C('Z')}},
    {"device attributes replies", "\x1b[?62;c\x1b[>1;4000;15c\x1b[?1uZ", {C('Z')}},
    {"X10 mouse report", "abc\x1b[M !!Z", kAbcZ},
    {"X10 mouse report far right", "\x1b[M#\xff\xc3Z", {C('Z')}},
    {"X10 report of an Esc-like button byte", "\x1b[M\x1b[AZ", {C('Z')}},
    {"SGR mouse press and release", "\x1b[<0;10;5M\x1b[<0;10;5mZ", {C('Z')}},
    {"urxvt mouse report", "\x1b[32;10;5MZ", {C('Z')}},
    {"cursor position report", "\x1b[12;40RZ", {C('Z')}},
    {"F3 with modifiers on row 1", "\x1b[1;5R\x1b[1;2R", {X(96), X(86)}},
};
// clang-format on

Keys FeedPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  // Feeds the bytes in pieces to one decoder, so state left by a piece has to carry over to the
  // next. The cuts are ascending offsets into the bytes: for five bytes, {1, 3} gives pieces of
  // one, two and two bytes, and no cuts give one whole piece. Expire is not called, so the keys
  // come from the bytes alone.
  KeyDecoder decoder;
  Keys keys;
  std::size_t from = 0;
  // Goes up by one millisecond a piece, so pieces arrive at different times but close together.
  std::int64_t now = 0;
  for (std::size_t cut : cuts) {
    decoder.Feed(std::string_view(bytes).substr(from, cut - from), now++, keys);
    from = cut;
  }
  decoder.Feed(std::string_view(bytes).substr(from), now, keys);
  return keys;
}

TEST(KeyDecoder, EveryFormWholeSplitAndByteByByte) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(FeedPieces(row.bytes, {}), row.keys) << "whole";
    // Runs from 1 to one less than the size, so neither half is empty. "\x1b[A" is split after its
    // first and after its second byte; a row of one byte has no split at all.
    for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) {
      EXPECT_EQ(FeedPieces(row.bytes, {cut}), row.keys) << "split at " << cut;
    }
    // A cut before each byte but the first: four bytes give {1, 2, 3} and so four pieces of one
    // byte.
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < row.bytes.size(); ++i) every.push_back(i);
    EXPECT_EQ(FeedPieces(row.bytes, every), row.keys) << "byte by byte";
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsTimeout) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b", 1000, keys);
  // Asserted, not just expected, because the next line dereferences it.
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), 1000 + KeyDecoder::kEscapeTimeoutMs);
  // One millisecond early must give nothing, while the exact deadline below must give the key: the
  // limit itself counts as expired.
  decoder.Expire(1000 + KeyDecoder::kEscapeTimeoutMs - 1, keys);
  EXPECT_TRUE(keys.empty()) << "before the timeout";
  decoder.Expire(1000 + KeyDecoder::kEscapeTimeoutMs, keys);
  EXPECT_EQ(keys, Keys{C(27)});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(KeyDecoder, LoneEscapeActsWithinAboutThirtyMilliseconds) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b", 1000, keys);
  // The times here are fixed numbers, unlike the test above, which follows the constant whatever
  // its value. Together the two checks hold the timeout above 10 ms and at no more than 50 ms, so
  // a change of kEscapeTimeoutMs outside that range fails here.
  decoder.Expire(1010, keys);
  EXPECT_TRUE(keys.empty()) << "10 ms later the rest of a key's sequence may still come";
  decoder.Expire(1050, keys);
  EXPECT_EQ(keys, Keys{C(27)}) << "50 ms later it is Esc: a user would feel a longer wait";
}

TEST(KeyDecoder, EscapeThenKeyWithinTimeoutIsAlt) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b", 0, keys);
  // No Expire comes in between, so the ESC is still pending and joins the "x" into one key, scan
  // code 45, instead of giving Esc and then x.
  decoder.Feed("x", 10, keys);
  EXPECT_EQ(keys, Keys{X(45)});
}

TEST(KeyDecoder, IncompleteSequencesSettleAtTimeout) {
  struct Case {
    const char* label;
    std::string bytes;
    Keys keys;
  };
  // What was pending decides the outcome. An ESC with a single character after it can still be Alt
  // with that key, even where the character could open a longer sequence. With more bytes than
  // that it can no longer be a key and is dropped without a trace, while a cut UTF-8 character
  // gives one Unmappable.
  const Case cases[] = {
      {"Esc O is Alt+O", "\x1bO", {X(24)}},
      {"Esc [ is Alt+[", "\x1b[", {X(26)}},
      {"cut CSI is dropped", "\x1b[1;5", {}},
      {"cut UTF-8 is no character", "\xe2\x94", {Key::Unmappable()}},
      {"Esc P is Alt+P", "\x1bP", {X(25)}},
      {"Esc ] is Alt+]", "\x1b]", {X(27)}},
      {"Esc X is Alt+X", "\x1bX", {X(45)}},
      {"cut control string is dropped", "\x1b]11;rgb:00", {}},
      {"string cut after an ESC is dropped", "\x1bPabc\x1b", {}},
      {"cut X10 mouse report is dropped", "\x1b[M !", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeyDecoder decoder;
    Keys keys;
    decoder.Feed(c.bytes, 0, keys);
    // Nothing may be reported early, since the next byte could still complete the sequence.
    EXPECT_TRUE(keys.empty());
    decoder.Expire(KeyDecoder::kEscapeTimeoutMs, keys);
    EXPECT_EQ(keys, c.keys);
    // An ordinary letter must come out as itself. Had any state survived the timeout, "a" could be
    // taken as part of the old sequence.
    decoder.Feed("a", 100, keys);
    EXPECT_EQ(keys.back(), C('a')) << "the decoder is clean again";
  }
}

TEST(KeyDecoder, OverlongEscapeSequenceIsDroppedWholeHoweverItArrives) {
  // Ten thousand parameter digits, then "~" as the final byte. The decoder has to keep following
  // the sequence to that byte even though it drops it: stopping sooner would let digits or the "~"
  // through as keys ahead of "z".
  const std::string sequence = "\x1b[" + std::string(10000, '1') + "~z";
  // The whole input, then pieces of 1, 3 and 64 bytes, so that the result cannot depend on where a
  // piece happens to end.
  for (std::size_t piece : {sequence.size(), std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    SCOPED_TRACE(piece);
    KeyDecoder decoder;
    Keys keys;
    for (std::size_t at = 0; at < sequence.size(); at += piece) {
      decoder.Feed(std::string_view(sequence).substr(at, piece), 0, keys);
    }
    EXPECT_EQ(keys, Keys{C('z')});
    // No deadline means nothing is left pending once the sequence has ended.
    EXPECT_FALSE(decoder.Deadline().has_value());
  }
  // One that never ends is given up at the timeout; typing goes on.
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b[" + std::string(100, '1'), 0, keys);
  decoder.Expire(KeyDecoder::kEscapeTimeoutMs, keys);
  // Digits are used because they would continue the unfinished sequence. That they come out as
  // keys shows the decoder has left it.
  decoder.Feed("12", 100, keys);
  EXPECT_EQ(keys, (Keys{C('1'), C('2')}));
}

TEST(KeyDecoder, OverlongControlStringIsDroppedWholeHoweverItArrives) {
  struct Case {
    const char* label;
    std::string bytes;
    Keys keys;
  };
  const std::string body(10000, 'x');
  // ST is an ESC and a backslash. An ESC with anything else after it also ends the string, but
  // then starts a sequence of its own: "\x1b[A" gives the Up arrow, scan code 72, and "\x1bz"
  // gives Alt+z, scan code 44.
  const Case cases[] = {
      {"ended by ST", "\x1b]" + body + "\x1b\\z", {C('z')}},
      {"ended by BEL", "\x1b_" + body + "\az", {C('z')}},
      {"ended by the next key's sequence", "\x1bP" + body + "\x1b[Az", {X(72), C('z')}},
      {"an ESC in the body ends it",
       "\x1bX" + body +
           "\x1b"
           "z",
       {X(44)}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
      KeyDecoder decoder;
      Keys keys;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        decoder.Feed(std::string_view(c.bytes).substr(at, piece), 0, keys);
      }
      EXPECT_EQ(keys, c.keys);
      EXPECT_FALSE(decoder.Deadline().has_value());
    }
  }
}

TEST(KeyDecoder, ControlStringThatNeverEndsIsGivenUpAtTheTimeout) {
  for (std::size_t length : {std::size_t{10}, std::size_t{1000}}) {
    // The second tail stops after an ESC that may be the first half of ST, a state of its own that
    // the timeout has to clear as well.
    for (const char* tail : {"", "\x1b"}) {
      SCOPED_TRACE(std::to_string(length) + (*tail ? " then ESC" : ""));
      KeyDecoder decoder;
      Keys keys;
      decoder.Feed("\x1b]" + std::string(length, '1') + tail, 0, keys);
      ASSERT_TRUE(decoder.Deadline().has_value());
      decoder.Expire(KeyDecoder::kEscapeTimeoutMs, keys);
      EXPECT_TRUE(keys.empty());
      // The backslash comes first because it would complete ST if the ESC were still pending, and
      // would then be swallowed instead of typed.
      decoder.Feed("\\2", 100, keys);
      EXPECT_EQ(keys, (Keys{C('\\'), C('2')})) << "typing goes on";
    }
  }
}

}  // namespace
}  // namespace console
