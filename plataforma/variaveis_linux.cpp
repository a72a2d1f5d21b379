// The injectable environment on Linux.
#include <cstdlib>
#include <mutex>

#include "plataforma/variaveis.hpp"

namespace lirno::plataforma {

namespace {
class VariaveisDoProcesso final : public Variaveis {
 public:
  std::optional<std::string> ler(std::string_view nome) const override {
    // getenv needs a null-terminated name, which a string_view may lack, hence the copy.
    const char* v = std::getenv(std::string(nome).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

// Guards the pointer that atual() holds; callers get their own copy, so a replacement never frees
// an environment that a caller still reads.
std::mutex g_mutex;
std::shared_ptr<const Variaveis>& atual() {
  static std::shared_ptr<const Variaveis> v = std::make_shared<VariaveisDoProcesso>();
  return v;
}
}  // namespace

// The transparent std::less<> lets find take the string_view without building a string.
std::optional<std::string> VariaveisFixas::ler(std::string_view nome) const {
  auto it = valores_.find(nome);
  if (it == valores_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<const Variaveis> variaveis() {
  std::lock_guard trava(g_mutex);
  return atual();
}

void definir_variaveis(std::shared_ptr<const Variaveis> v) {
  std::lock_guard trava(g_mutex);
  atual() = v ? std::move(v) : std::make_shared<VariaveisDoProcesso>();
}

// The temporary shared_ptr keeps this environment alive for the read even if another thread
// replaces it meanwhile.
std::optional<std::string> ler_variavel(std::string_view nome) { return variaveis()->ler(nome); }

void completar_variaveis_do_processo() {
  const char* home = std::getenv("HOME");
  // Only an absolute XDG value counts; otherwise HOME plus the default, e.g. HOME=/h gives
  // "/h/.local/share", or empty without HOME.
  auto xdg = [&](const char* nome, const char* padrao) -> std::string {
    const char* v = std::getenv(nome);
    if (v && *v == '/') return v;
    return home ? std::string(home) + "/" + padrao : std::string();
  };
  auto completar = [](const char* nome, const std::string& valor) {
    // An empty value is never set, and a variable already present is never overwritten.
    if (!std::getenv(nome) && !valor.empty()) ::setenv(nome, valor.c_str(), 0);
  };
  completar("LOCALAPPDATA", xdg("XDG_DATA_HOME", ".local/share"));
  completar("APPDATA", xdg("XDG_CONFIG_HOME", ".config"));
  completar("USERPROFILE", home ? home : "");
}

}  // namespace lirno::plataforma
