// Program service.
#include "f_servicemain.h"
#include "main/u_programshell.h"

// Passes a factory, so the window is made only when RunProgram calls it.
int main(int argc, char** argv) {
  return RunProgram(argc, argv, [] { return std::make_unique<TfrmServiceMain>(); });
}
