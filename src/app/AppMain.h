// The GUI program: the application object with its default error handler, the settings
// binding, the frame and the message loop.
#pragma once

namespace lumaro {

// Runs the GUI until the frame closes; answers the process exit code.
int RunGui(int argc, char** argv);

}  // namespace lumaro
