// The lumaro executable: the headless converter with --convert-to, else the GUI.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  std::fprintf(stderr, "lumaro: the window is not built yet; use --convert-to\n");
  return 2;
}
