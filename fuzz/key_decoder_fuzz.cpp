// Bytes in any pieces: the decoder never crashes, settles everything at its
// timeout, and gives the same keys however the bytes are split into reads:
// whole, byte by byte, and in pieces of varying lengths drawn from the first
// input byte.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "key_decoder.h"

namespace {

using Keys = std::vector<console::Key>;

struct Decoded {
  Keys keys;     // before the timeout
  Keys settled;  // after it
  bool clean;    // nothing left pending
};

// Feeds `bytes` in pieces, one a millisecond, then lets the timeout pass.
template <typename NextPiece>
Decoded Decode(std::string_view bytes, NextPiece next_piece) {
  console::KeyDecoder decoder;
  Decoded out;
  std::int64_t now = 0;
  for (std::size_t at = 0; at < bytes.size(); ++now) {
    const std::size_t piece = next_piece();
    decoder.Feed(bytes.substr(at, piece), now, out.keys);
    at += piece;
  }
  out.settled = out.keys;
  decoder.Expire(now + console::KeyDecoder::kEscapeTimeoutMs, out.settled);
  out.clean = !decoder.Deadline().has_value();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t state = data[0] * 2654435761u + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // Mostly short pieces, now and then one past the longest sequence kept.
  auto varied = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return std::size_t{1} + (state >> 8) % ((state & 3) == 0 ? 100 : 5);
  };
  const Decoded whole = Decode(bytes, [&bytes] { return bytes.size(); });
  const Decoded single = Decode(bytes, [] { return std::size_t{1}; });
  const Decoded pieces = Decode(bytes, varied);

  for (const Decoded* d : {&single, &pieces}) {
    if (d->keys != whole.keys || d->settled != whole.settled) __builtin_trap();
  }
  for (const Decoded* d : {&whole, &single, &pieces}) {
    if (!d->clean) __builtin_trap();
  }
  for (const console::Key& key : whole.settled) {
    if (key.kind == console::Key::Kind::kChar && key.code == 0) __builtin_trap();
  }
  return 0;
}
