// The process environment, behind a seam so that tests can give a function any
// environment without touching the real one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lirno::plataforma {

class Variaveis {
 public:
  virtual ~Variaveis() = default;
  // The variable's value, or nothing when it is unset.
  virtual std::optional<std::string> ler(std::string_view nome) const = 0;
};

// A fixed set of variables; anything not in the map is unset.
class VariaveisFixas final : public Variaveis {
 public:
  explicit VariaveisFixas(const std::map<std::string, std::string>& valores)
      : valores_(valores.begin(), valores.end()) {}
  std::optional<std::string> ler(std::string_view nome) const override;

 private:
  std::map<std::string, std::string, std::less<>> valores_;
};

// The environment in force: the process's own unless a test replaced it.
std::shared_ptr<const Variaveis> variaveis();
// Replaces the environment in force; nullptr restores the process's own.
void definir_variaveis(std::shared_ptr<const Variaveis> v);
// Shortcut for variaveis()->ler(nome).
std::optional<std::string> ler_variavel(std::string_view nome);

// For the program's entry point only: sets LOCALAPPDATA, APPDATA and USERPROFILE from
// the XDG folders and HOME when they are unset, before anything reads them.
void completar_variaveis_do_processo();

}  // namespace lirno::plataforma
