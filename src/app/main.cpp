// The lumaro executable: the headless converter with --convert-to, else the GUI.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Convert.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (lumaro::WantsConverter(args)) return lumaro::RunConverter(args, stderr);
  std::fprintf(stderr, "lumaro: the window is not built yet; use --convert-to txt FILE...\n");
  return 2;
}
