// Every update both programs send, in both colour modes, at 80x25 and in the
// view of 24 rows, stays within 5 % of the fewest bytes that could show the
// same, and shows the image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "colour_modes.h"
#include "sessions.h"
#include "update_floors.h"

namespace test_support {
namespace {

TEST(UpdateFloor, EveryUpdateOfBothProgramsWithinFivePercentOfItsFloor) {
  for (const Session& session : Sessions()) {
    for (console::TerminalSize size : {console::TerminalSize{25, 80}, {24, 80}}) {
      for (const ColourModeCase& mode : kColourModes) {
        const std::string run = session.label + ", " + std::to_string(size.columns) + "x" +
                                std::to_string(size.rows) + ", " + mode.label;
        SCOPED_TRACE(run);
        FakeDevice device(session.start);
        device.SetSize(size);
        const ScriptedRun recording = RunSession(session, device, mode.options);
        const auto updates = UpdatesAgainstFloor(device, recording, size, mode.options.colour);
        EXPECT_GE(updates.size(), 2u);
        for (std::size_t i = 0; i < updates.size(); ++i) {
          const UpdateAgainstFloor& u = updates[i];
          if (std::getenv("SHOW_FLOORS"))
            std::printf("%s | %zu %lld %zu %zu %.3f\n", run.c_str(), i, (long long)u.ms, u.bytes,
                        u.floor, double(u.bytes) / double(u.floor ? u.floor : 1));
          SCOPED_TRACE("write " + std::to_string(i) + " at " + std::to_string(u.ms) + " ms");
          EXPECT_EQ(u.wrong, "");
          EXPECT_LE(u.bytes * 100, u.floor * 105) << u.bytes << " B against a floor of " << u.floor;
        }
      }
    }
  }
}

}  // namespace
}  // namespace test_support
