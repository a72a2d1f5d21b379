// One value for everything an app's install, update or removal may change: every entry
// under the base and shortcut folders, the user's registry hive and the state file's
// bytes. "All or nothing" is then one comparison of two snapshots.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/registro_teste.hpp"

namespace lirno::teste {

struct FotoDaInstalacao {
  // By path ("base/..." or "atalhos/..."): "pasta", "link -> <target>", or
  // "<size> bytes <sha256>" for a file.
  std::map<std::string, std::string> entradas;
  ConteudoDoRegistro registro;  // HKCU, the keys that hold values
  std::string estado;           // estado.json, byte for byte ("" when missing)
  bool operator==(const FotoDaInstalacao&) const = default;
};

FotoDaInstalacao fotografar(const Ambiente& ambiente, const plataforma::Registro& registro);

// The snapshot without the named folders ("base/Apps/editor", ...), when they are empty
// folders: what a failed install may leave behind.
FotoDaInstalacao sem_pastas_vazias(FotoDaInstalacao foto, const std::vector<std::string>& pastas);

// What differs between two snapshots, one line per entry, key or file.
std::string diferencas(const FotoDaInstalacao& antes, const FotoDaInstalacao& depois);

void PrintTo(const FotoDaInstalacao& foto, std::ostream* saida);

}  // namespace lirno::teste
