// Temporary folders and environments for tests.
#include "tests/apoio/temporario.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "plataforma/variaveis.hpp"

namespace lirno::teste {

namespace fs = std::filesystem;

PastaTemporaria::PastaTemporaria() : PastaTemporaria(fs::temp_directory_path()) {}

// mkdtemp replaces the trailing XXXXXX with unique characters and creates the folder with mode
// 0700, writing into modelo's buffer, so modelo then holds the real path.
PastaTemporaria::PastaTemporaria(const fs::path& base) {
  std::string modelo = (base / "lirno-teste-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
  caminho_ = modelo;
}

// The error_code overload keeps a failed removal from throwing out of a destructor.
PastaTemporaria::~PastaTemporaria() {
  std::error_code ec;
  fs::remove_all(caminho_, ec);
}

// Defaults are set first and extra overrides them key by key, so a test can repoint or blank any
// of them. Blanks stay in valores_ and are dropped only by aplicar.
AmbienteDeTeste::AmbienteDeTeste(std::map<std::string, std::string> extra) {
  const fs::path r = pasta_.caminho();
  valores_ = {
      {"LOCALAPPDATA", (r / "local").string()},      {"APPDATA", (r / "roaming").string()},
      {"USERPROFILE", (r / "perfil").string()},      {"HOME", (r / "perfil").string()},
      {"LIRNO_REGISTRO", (r / "registro").string()},
  };
  for (auto& [k, v] : extra) valores_[k] = v;
  aplicar();
}

AmbienteDeTeste::~AmbienteDeTeste() { plataforma::definir_variaveis(nullptr); }

void AmbienteDeTeste::definir(const std::string& nome, const std::string& valor) {
  valores_[nome] = valor;
  aplicar();
}

// Rebuilt from valores_ on every change. Entries with empty values are left out, which is how an
// empty value removes a variable.
void AmbienteDeTeste::aplicar() {
  std::map<std::string, std::string> efetivos;
  for (auto& [k, v] : valores_)
    if (!v.empty()) efetivos[k] = v;
  plataforma::definir_variaveis(std::make_shared<plataforma::VariaveisFixas>(efetivos));
}

void gravar(const fs::path& caminho, const std::string& conteudo) {
  if (caminho.has_parent_path()) fs::create_directories(caminho.parent_path());
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << conteudo;
  if (!f) throw std::runtime_error("gravar " + caminho.string());
}

// A file that can't be opened yields an empty string, not an error.
std::string ler(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace lirno::teste
