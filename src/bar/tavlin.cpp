// Program tavlin: Korvena: Tavlin.
#include "u_programshell.h"

int main(int argc, char** argv) {
  return RunProgramShell(argc, argv, QStringLiteral("app_tavlin"), QStringLiteral("Korvena: Tavlin"));
}
