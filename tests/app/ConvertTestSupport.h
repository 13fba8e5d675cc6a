// Runs the headless converter as the command line would and keeps what it reports.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/Convert.h"
#include "app/ConvertPng.h"

namespace lumaro::test {

struct TConvertRun {
  int code;
  std::string err;  // what the converter wrote to its error stream
};

inline TConvertRun RunConvert(const std::vector<std::string>& args) {
  std::FILE* err = std::tmpfile();
  const int code = RunConverter(args, err, WritePagePngs);
  std::rewind(err);
  std::string text;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, err)) > 0) text.append(buf, n);
  std::fclose(err);
  return {code, text};
}

}  // namespace lumaro::test
