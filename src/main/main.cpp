#include "main/program.h"

// The result of run_program is returned as the process exit code.
int main() {
  return velmora::run_program();
}
