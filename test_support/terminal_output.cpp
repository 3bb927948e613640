#include "terminal_output.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

namespace test_support {

std::string ForeignOutput(std::string_view bytes) {
  static const std::regex kOwn(R"(^\x1b\[(\?2026[hl]|\?25[hl]|[0-9;]*[HmABCDGdr]|8;25;80t))");
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      std::match_results<std::string_view::const_iterator> m;
      if (!std::regex_search(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), m,
                             kOwn)) {
        return "a foreign escape sequence at byte " + std::to_string(i);
      }
      i += static_cast<std::size_t>(m.length(0));
    } else if (b == 0x07 || b == '\b' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x7F)) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xEF) {  // the glyphs are two or three bytes long
      const std::size_t length = b >= 0xE0 ? 3 : 2;
      if (i + length > bytes.size()) return "cut UTF-8 at byte " + std::to_string(i);
      for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
          return "malformed UTF-8 at byte " + std::to_string(i);
        }
      }
      if (b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) {
        return "a C1 control at byte " + std::to_string(i);
      }
      i += length;
    } else {
      return "control byte " + std::to_string(b) + " at byte " + std::to_string(i);
    }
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
