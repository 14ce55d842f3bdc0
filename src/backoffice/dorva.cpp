// Program dorva.
#include "f_dorvamain.h"
#include "main/u_programshell.h"

// The lambda delays the window, since widgets need a QApplication first.
int main(int argc, char** argv) {
  return RunProgram(argc, argv, [] { return std::make_unique<TfrmDorvaMain>(); });
}
