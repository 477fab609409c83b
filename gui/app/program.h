#pragma once
// The whole program as main runs it, so that a test can start it the same way.

#include <functional>

namespace tarvelo::gui {

class CTarveloApp;

// Runs Tarvelo until its last window closes; the exit code. started, when
// given, is called once the start-up has finished, before the event loop.
int runTarvelo(int& argc, char** argv, const std::function<void(CTarveloApp&)>& started = {});

} // namespace tarvelo::gui
