// What the renderer may send: its own sequences, the bell, and glyphs in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The first thing in `bytes` that is neither one of the renderer's own
// sequences (CUP, CUU, CUD, CUF, CUB, CHA, VPA, SGR, DECSTBM, cursor shown or
// hidden, synchronized update, the resize request) nor one of its controls
// (BEL, BS, LF, CR) nor well-formed UTF-8 of no control character; empty
// when there is none.
std::string ForeignOutput(std::string_view bytes);

// `bytes` cut into pieces that each do one thing: an escape sequence, a
// control byte, or one UTF-8 character.
std::vector<std::string_view> OutputPieces(std::string_view bytes);

// Whether `bytes` turn the terminal's own blink on: an SGR with parameter 5
// (the parameters of a 24-bit colour aside).
bool SetsBlink(std::string_view bytes);

}  // namespace test_support
