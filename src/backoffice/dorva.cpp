// Program dorva: Korvena: склад.
#include "u_programshell.h"

int main(int argc, char** argv) {
  return RunProgramShell(argc, argv, QStringLiteral("app_dorva"), QStringLiteral("Korvena: склад"));
}
