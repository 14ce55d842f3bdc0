// Program vimo: Korvena: каса.
#include "u_programshell.h"

int main(int argc, char** argv) {
  return RunProgramShell(argc, argv, QStringLiteral("app_vimo"), QStringLiteral("Korvena: каса"));
}
