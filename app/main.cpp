/*
 * Passes the arguments after the program name to RunArbo and exits with its result.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/Commands.h"

int main(int argc, char** argv) { return Arbo::RunArbo({argv + 1, argv + argc}, stdout, stderr); }
