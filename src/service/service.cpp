// Program service: Korvena: сервіс.
#include "u_programshell.h"

int main(int argc, char** argv) {
  return RunProgramShell(argc, argv, QStringLiteral("app_service"), QStringLiteral("Korvena: сервіс"));
}
