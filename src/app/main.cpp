// The lumaro executable: the headless converter with --convert-to, else the GUI.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppMain.h"
#include "app/Convert.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (lumaro::WantsConverter(args)) return lumaro::RunConverter(args, stderr);
  return lumaro::RunGui(argc, argv);
}
