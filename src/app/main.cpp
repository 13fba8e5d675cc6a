// The lumaro executable. The headless converter runs here, without the GUI libraries,
// so that a conversion starts in a few milliseconds; the window and the page pictures
// are lumaro-gui's, the program beside this one, which takes over this process.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Convert.h"

namespace {

// A conversion builds each document whole in memory, and touching fresh memory page by
// page costs more than reading the file: the heap is grown in one large step and kept
// in 2 MB pages where the system offers them (a few hundred page faults instead of
// thousands for a 5 MB document). Allocations up to 32 MB come from that heap.
void UseLargePagesForTheHeap() {
  constexpr size_t kPad = size_t{64} << 20;
  ::mallopt(M_ARENA_MAX, 1);  // --jobs workers share it (they allocate little but often large)
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TOP_PAD, static_cast<int>(kPad));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kPad));
  // Grows the heap by the pad at once (volatile: the pair must not be optimised away).
  void* volatile first = std::malloc(256 << 10);
  std::free(first);
  const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const uintptr_t start = (end - kPad + kLarge - 1) & ~(kLarge - 1);
  if (start < end) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (lumaro::WantsConverter(args) && !lumaro::ConverterNeedsGui(args)) {
    UseLargePagesForTheHeap();
    return lumaro::RunConverter(args, stderr);
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path gui =
      (ec ? std::filesystem::path(argv[0]) : self).parent_path() / "lumaro-gui";
  ::execv(gui.c_str(), argv);
  std::fprintf(stderr, "lumaro: cannot start %s: %s\n", gui.c_str(), std::strerror(errno));
  return 127;
}
