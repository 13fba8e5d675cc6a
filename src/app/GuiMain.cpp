// lumaro-gui: the window, and the converter for the formats that need the GUI libraries
// (page pictures). The lumaro program starts it for those.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppMain.h"
#include "app/Convert.h"
#include "app/ConvertPng.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (lumaro::WantsConverter(args))
    return lumaro::RunConverter(args, stderr, lumaro::WritePagePngs);
  return lumaro::RunGui(argc, argv);
}
