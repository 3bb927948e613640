#include "terminal_output.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "renderer_output_rows.h"

namespace test_support {

namespace {

// One expression that matches any one piece the renderer may send, made from
// the expression of every row.
std::regex RendererPiece() {
  std::istringstream rows(kRendererOutputRows);
  std::string expression;
  for (std::string row; std::getline(rows, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    std::string name, pattern;
    fields >> name >> pattern;
    expression += (expression.empty() ? "(?:" : "|(?:") + pattern + ")";
  }
  return std::regex(expression);
}

// A few bytes from `at` on, for a message: printable ones as they are, others in hex.
std::string Shown(std::string_view bytes, std::size_t at) {
  std::string shown;
  for (std::size_t i = at; i < bytes.size() && i < at + 12; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    shown += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : hex;
  }
  return shown;
}

}  // namespace

// The bytes are cut as OutputPieces cuts them, which is where the rows'
// pieces end, and each piece must match a row; pieces already matched are
// remembered, as the same few recur all the time.
std::string ForeignOutput(std::string_view bytes) {
  static const std::regex kPiece = RendererPiece();
  static std::unordered_set<std::string> matched;
  std::size_t at = 0;
  for (std::string_view piece : OutputPieces(bytes)) {
    std::string key(piece);
    if (!matched.contains(key)) {
      if (!std::regex_match(piece.begin(), piece.end(), kPiece)) {
        return "at byte " + std::to_string(at) +
               ", nothing the renderer sends: " + Shown(bytes, at);
      }
      matched.insert(std::move(key));
    }
    at += piece.size();
  }
  return "";
}

std::vector<std::string_view> OutputPieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 1;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // CSI: parameters and intermediates, then a final byte from @ to ~.
      length = 2;
      while (i + length < bytes.size() && !(bytes[i + length] >= '@' && bytes[i + length] <= '~')) {
        ++length;
      }
      length = std::min(length + 1, bytes.size() - i);
    } else if (b == 0x1b) {
      length = std::min<std::size_t>(2, bytes.size() - i);
    } else if (b >= 0xC0) {
      while (i + length < bytes.size() &&
             (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80) {
        ++length;
      }
    }
    pieces.push_back(bytes.substr(i, length));
    i += length;
  }
  return pieces;
}

bool SetsBlink(std::string_view bytes) {
  static const std::regex kSgr("\x1b\\[([0-9;]*)m");
  using Iterator = std::regex_iterator<std::string_view::const_iterator>;
  for (Iterator m(bytes.begin(), bytes.end(), kSgr), end; m != end; ++m) {
    std::vector<std::string> params;
    std::stringstream in((*m)[1].str());
    for (std::string p; std::getline(in, p, ';');) params.push_back(p);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i] == "5") return true;
      if (params[i] == "38" || params[i] == "48") i += 4;  // 2;r;g;b
    }
  }
  return false;
}

}  // namespace test_support
