// Test helpers: a private temporary folder, and an environment and registry that
// point into it, so that no test touches the real profile.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace lirno::teste {

class PastaTemporaria {
 public:
  PastaTemporaria();
  // Inside `base` instead of the system's temporary folder.
  explicit PastaTemporaria(const std::filesystem::path& base);
  ~PastaTemporaria();
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  const std::filesystem::path& caminho() const { return caminho_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return caminho_ / p; }

 private:
  std::filesystem::path caminho_;
};

// Replaces the environment for the test's life: LOCALAPPDATA, APPDATA, USERPROFILE, HOME
// and LIRNO_REGISTRO under a temporary folder, plus or minus the given variables
// (an empty value in `extra` removes the variable).
class AmbienteDeTeste {
 public:
  explicit AmbienteDeTeste(std::map<std::string, std::string> extra = {});
  ~AmbienteDeTeste();
  AmbienteDeTeste(const AmbienteDeTeste&) = delete;
  AmbienteDeTeste& operator=(const AmbienteDeTeste&) = delete;

  const std::filesystem::path& raiz() const { return pasta_.caminho(); }
  const std::map<std::string, std::string>& variaveis() const { return valores_; }
  // Changes one variable (an empty value removes it).
  void definir(const std::string& nome, const std::string& valor);

 private:
  void aplicar();
  PastaTemporaria pasta_;
  std::map<std::string, std::string> valores_;
};

// Writes a file whole (test fixtures).
void gravar(const std::filesystem::path& caminho, const std::string& conteudo);
std::string ler(const std::filesystem::path& caminho);

}  // namespace lirno::teste
