// Bytes in any pieces: the decoder never crashes, keeps nothing unbounded,
// and gives the same keys whether the bytes come whole or piece by piece.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 8 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  console::KeyDecoder whole, pieces;
  std::vector<console::Key> from_whole, from_pieces;
  whole.Feed(bytes, 0, from_whole);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    pieces.Feed(bytes.substr(at, piece), 0, from_pieces);
  }
  if (from_whole != from_pieces) __builtin_trap();

  // Settled after its timeout, nothing is left pending.
  whole.Expire(console::KeyDecoder::kEscapeTimeoutMs, from_whole);
  if (whole.Deadline().has_value()) __builtin_trap();
  for (const console::Key& key : from_whole) {
    if (key.kind == console::Key::Kind::kChar && key.code == 0) __builtin_trap();
  }
  return 0;
}
