// Bytes in any pieces while the probe's answer is awaited: every byte comes
// out again, in order, but those of the one report taken as the answer, and
// the same bytes come out however the input is split into reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "terminal_kind.h"

namespace {

struct Passed {
  std::string keys;
  std::optional<int> column;
};

// Feeds `bytes` in pieces, one a millisecond, then lets the hold expire.
template <typename NextPiece>
Passed Pass(std::string_view bytes, NextPiece next_piece) {
  console::ProbeAnswer answer;
  answer.Await(1 << 30);
  Passed out;
  std::int64_t now = 0;
  for (std::size_t at = 0; at < bytes.size(); ++now) {
    const std::size_t piece = next_piece();
    out.keys += answer.Take(bytes.substr(at, piece), now);
    at += piece;
  }
  out.keys += answer.Expire(now + console::ProbeAnswer::kHoldMs);
  if (answer.Deadline()) std::abort();  // nothing is held for ever
  out.column = answer.column();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Passed whole = Pass(bytes, [&] { return bytes.size(); });
  const Passed single = Pass(bytes, [] { return std::size_t{1}; });
  std::size_t step = size ? data[0] % 7 + 1 : 1;
  const Passed varied = Pass(bytes, [&] { return step = step % 5 + 1; });
  for (const Passed& other : {single, varied}) {
    if (other.keys != whole.keys || other.column != whole.column) std::abort();
  }
  // Without an answer nothing is taken; with one, its bytes are all that is.
  if (!whole.column && whole.keys != bytes) std::abort();
  if (whole.column && whole.keys.size() >= bytes.size()) std::abort();
  return 0;
}
