// What the renderer may send: its own sequences, the bell, and glyphs in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Where `bytes` first hold something the renderer never sends, and what;
// empty when they hold nothing else. What it sends, its escape sequences,
// controls and glyphs, is listed in renderer_output.txt.
std::string ForeignOutput(std::string_view bytes);

// `bytes` cut into pieces that each do one thing: an escape sequence, a
// control byte, or one UTF-8 character.
std::vector<std::string_view> OutputPieces(std::string_view bytes);

// Whether `bytes` turn the terminal's own blink on: an SGR with parameter 5
// (the parameters of a 24-bit colour aside).
bool SetsBlink(std::string_view bytes);

}  // namespace test_support
