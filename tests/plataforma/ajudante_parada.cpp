// A program the process-stopping tests copy into a launcher's folder and start there:
// "pasta <folder>" stops the launchers of the folder, "caminho <executable>" those of
// one executable. Being one of them itself, it must survive; it then writes
// "<argv[0]>.vivo" and exits 0.
#include <fstream>
#include <string>

#include "plataforma/parada.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string modo = argv[1];
  if (modo == "pasta")
    lirno::plataforma::parar_na_pasta(argv[2], "lnlauncher-app.exe", -1);
  else if (modo == "caminho")
    lirno::plataforma::parar_executavel(argv[2]);
  else
    return 2;
  std::ofstream(std::string(argv[0]) + ".vivo") << "vivo";
  return 0;
}
