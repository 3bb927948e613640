/*
 * Defines the scripted runs as a table of rules, start time, typed keys and program body.
 * RunSession queues a session's keys on the device and then hands the rest to RunScripted. It does
 * not apply the start time: the caller must construct the device with it.
 */
#include "sessions.h"

#include "notice.h"
#include "velmor.h"

namespace test_support {
namespace {

// This comes to 17130 ms, so the key after a turn is typed with a delay of 18130.
constexpr std::int64_t kTurnMs = 5010 + 12 * 1010;  // the finger box's pause and the glide

// Typed one key at a time, as a person types.
void TypeKeys(FakeDevice& device, const std::string& keys, std::int64_t first_after_ms) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Only the first key takes the caller's delay; "Will" with 1000 passes 1000, 150, 150, 150.
    device.Type(std::string(1, keys[i]), i == 0 ? first_after_ms : 150);
  }
}

void VelmorTwoTurns(FakeDevice& device) {
  device.Type("x", 1000);
  TypeKeys(device, "Will it rain?\r", 1000);
  device.Type("y", kTurnMs + 1000);
  // The byte 08 is a backspace typed after the second question mark.
  TypeKeys(device, "And tomorrow??\x08\r", 1000);
  device.Type("n", kTurnMs + 1000);
}

void VelmorBreak(FakeDevice& device) {
  device.Type("x", 1000);
  TypeKeys(device, "Will", 1000);
  // The byte 1c is the key that the session labels call Break.
  device.Type("\x1c", 500).Type("k", 1000);
}

void NoticePages(FakeDevice& device) { device.Type("a", 1000).Type("b", 1700).Type("c", 1000); }
void NoticeBreakOnPage1(FakeDevice& device) { device.Type("\x1c", 1000); }
void NoticeBreakOnPage2(FakeDevice& device) { device.Type("a", 1000).Type("\x1c", 1200); }

}  // namespace

const std::vector<Session>& Sessions() {
  // At 12:00:02 the first two answers are YES, then NO.
  static const std::vector<Session> sessions = {
      {"velmor: YES, y, NO, n",
       console::kVelmorRules,
       {12, 0, 2, 0},
       VelmorTwoTurns,
       velmor::VelmorMain,
       "VELMOR"},
      {"velmor: Break in the entry",
       console::kVelmorRules,
       {12, 0, 2, 0},
       VelmorBreak,
       velmor::VelmorMain,
       "VELMOR"},
      {"notice: three pages",
       console::kNoticeRules,
       {12, 0, 0, 0},
       NoticePages,
       notice::ShowPages,
       "NOTICE"},
      {"notice: Break on page 1",
       console::kNoticeRules,
       {12, 0, 0, 0},
       NoticeBreakOnPage1,
       notice::ShowPages,
       "NOTICE"},
      {"notice: Break on page 2",
       console::kNoticeRules,
       {12, 0, 0, 0},
       NoticeBreakOnPage2,
       notice::ShowPages,
       "NOTICE"},
  };
  return sessions;
}

ScriptedRun RunSession(const Session& session, FakeDevice& device,
                       const console::RenderOptions& options) {
  // The keys must be queued first, as RunScripted returns only once the program has ended.
  session.script(device);
  return RunScripted(device, session.rules, session.body, session.module, options);
}

}  // namespace test_support
