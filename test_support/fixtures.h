// The screens as files that read like them, shared with the end-to-end
// tests. Each test target names its folder of fixtures as FIXTURES_DIR.
//
// A screen NAME is two files: NAME.txt, its 25 rows of text (ScreenText),
// and NAME.colours, its foreground, background and blink (AttributeLayers).
//
// To write the files anew from what the program draws (after a deliberate
// change of a screen), run its test with QUILLON_WRITE_FIXTURES=1, e.g.
//   QUILLON_WRITE_FIXTURES=1 build/notice/tests/notice_tests
// then look at the difference (git diff) before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "screen_text.h"

namespace test_support {

inline std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(FIXTURES_DIR) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline bool WritingFixtures() {
  const char* write = std::getenv("QUILLON_WRITE_FIXTURES");
  return write != nullptr && *write != '\0' && std::string(write) != "0";
}

// The screen `name` is `text` and `layers` (in the form of ScreenText and AttributeLayers).
inline void ExpectFixtureFiles(const std::string& text, const std::string& layers,
                               const std::string& name) {
  SCOPED_TRACE("fixture " + name);
  EXPECT_EQ(text, Fixture(name + ".txt"));
  EXPECT_EQ(layers, Fixture(name + ".colours"));
}

// While the program waits, a terminal shows the screen `name` with its
// blinking cells in one phase or the other (WhileWaiting).
inline void ExpectFixtureWhileWaiting(const FixtureScreen& shown, const std::string& name) {
  const FixtureScreen fixture{Fixture(name + ".txt"), Fixture(name + ".colours")};
  const FixtureScreen steady = WhileWaiting(fixture, false), hidden = WhileWaiting(fixture, true);
  if (shown == steady || shown == hidden) return;
  // Compared with the phase its text is in, or else the glyphs' phase.
  const FixtureScreen& phase = shown.text == hidden.text ? hidden : steady;
  SCOPED_TRACE(std::string("fixture ") + name + " while waiting, blinking cells " +
               (&phase == &hidden ? "hidden" : "shown"));
  EXPECT_EQ(shown.text, phase.text);
  EXPECT_EQ(shown.layers, phase.layers);
}

// The image shows the screen `name`: its text, colours and blink. With
// QUILLON_WRITE_FIXTURES set, the files are written from the image instead.
inline void ExpectFixture(const console::ScreenImage& image, const std::string& name) {
  const std::string text = ScreenText(image), layers = AttributeLayers(image);
  if (!WritingFixtures()) {
    ExpectFixtureFiles(text, layers, name);
    return;
  }
  for (const auto& [suffix, content] : {std::pair{".txt", &text}, {".colours", &layers}}) {
    const std::string path = std::string(FIXTURES_DIR) + "/" + name + suffix;
    std::ofstream file(path, std::ios::binary);
    file << *content;
    ASSERT_TRUE(file.good()) << "could not write " << path;
    std::cout << "wrote " << path << "\n";
  }
}

}  // namespace test_support
