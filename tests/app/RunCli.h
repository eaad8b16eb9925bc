#pragma once
// A whole "arbo" command line run in this process, its two streams captured.
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Commands.h"

namespace ArboTest {

struct Outcome {
  int code;
  std::string out, err;
};

inline Outcome RunCli(const std::vector<std::string>& args) {
  char* outText = nullptr;
  char* errText = nullptr;
  size_t outSize = 0, errSize = 0;
  std::FILE* out = open_memstream(&outText, &outSize);
  std::FILE* err = open_memstream(&errText, &errSize);
  Outcome o;
  o.code = Arbo::RunArbo(args, out, err);
  std::fclose(out);
  std::fclose(err);
  o.out.assign(outText, outSize);
  o.err.assign(errText, errSize);
  std::free(outText);
  std::free(errText);
  return o;
}

}  // namespace ArboTest
