/*
 * Replays the two programs on a scripted device and names the screen kept at each update. Keys are
 * queued before the run starts, and labels are matched to updates purely by position, so a change
 * in how often a program updates shifts the names.
 */
#include "sequences.h"

#include "notice.h"
#include "recorded_run.h"
#include "velmor.h"

namespace bench {
namespace {

// Stops at the shorter of the two lists: updates beyond the last label are dropped, and spare
// labels go unused.
Sequence FromRecording(const std::string& name, const testing_support::Recording& recording,
                       const std::vector<std::string>& labels) {
  Sequence sequence{name, {}};
  for (std::size_t i = 0; i < recording.updates.size() && i < labels.size(); ++i) {
    sequence.updates.push_back({labels[i], recording.updates[i].image});
  }
  return sequence;
}

}  // namespace

Sequence NoticePages() {
  testing_support::FakeDevice device;
  device.Type("a", 1000).Type("b", 1000).Type("c", 1000);
  auto recording =
      testing_support::Record(device, notice::ShowPages, console::Profile::kNotice, "NOTICE");
  return FromRecording("notice pages", recording, {"page 1", "page 2", "page 3"});
}

Sequence VelmorTurn(bool yes) {
  testing_support::FakeDevice device;
  device.Type("k", 1000).Type("Will it rain?", 1000).Type("\r", 1000).Type("n", 20000);
  auto recording = testing_support::Record(device, [yes](console::TextConsole& c) {
    velmor::ShowTitle(c);
    velmor::AskQuestion(c);
    // The flag picks the glide here and the wording below; the keys typed are the same.
    yes ? velmor::GlideToYes(c) : velmor::GlideToNo(c);
    c.MoveCursor(20, 1);
    c.PrintLine(yes ? "THE ANSWER IS YES!!!" : "THE ANSWER IS NO!!!");
    c.PrintLine("Do you want to ask another question? ");
    c.ReadKey();
  });
  // With twelve steps and the verdict this makes 4 + 12 + 1 = 17 labels.
  std::vector<std::string> labels = {"title", "question screen", "typed question", "finger box"};
  for (int step = 1; step <= 12; ++step) labels.push_back("glide step " + std::to_string(step));
  labels.push_back("verdict");
  return FromRecording(yes ? "velmor turn, YES" : "velmor turn, NO", recording, labels);
}

}  // namespace bench
