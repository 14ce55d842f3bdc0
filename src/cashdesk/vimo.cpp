// Program vimo.
#include "f_vimomain.h"
#include "main/u_programshell.h"

// RunProgram receives a factory and builds the main window through it.
int main(int argc, char** argv) {
  return RunProgram(argc, argv, [] { return std::make_unique<TfrmVimoMain>(); });
}
