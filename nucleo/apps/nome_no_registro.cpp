// The registry name of an app and its shown name.
#include "nucleo/apps/nome_no_registro.hpp"

#include <algorithm>

#include "nucleo/base/configuracao.hpp"

namespace lirno::apps {

namespace {

struct NomeFixo {
  std::string_view id;
  std::string_view parte;
};
// The maker's own apps keep their product spelling.
constexpr NomeFixo kNomesFixos[] = {
    {"lntarso", "LnTarso"},
    {"lnquadro", "LnQuadro"},
    {"lnselo", "LnSelo"},
};

// Accepts only a non-empty id made wholly of ASCII letters, digits and "-"; any other id gets no
// registry name, so it can never name or reach outside a key.
bool id_seguro(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

std::optional<std::string> nome_no_registro(std::string_view id, std::string_view marca) {
  if (!id_seguro(id)) return std::nullopt;
  std::string parte(id);
  // Safe to index 0 because the id was checked non-empty; only a lowercase ASCII first letter is
  // raised, so "editor" becomes "Editor" while "3d-view" keeps its digit.
  if (parte[0] >= 'a' && parte[0] <= 'z') parte[0] = static_cast<char>(parte[0] - 'a' + 'A');
  // A fixed entry replaces the whole part, so "lnselo" gives "LnSelo" rather than "Lnselo".
  for (const NomeFixo& f : kNomesFixos)
    if (f.id == id) parte = f.parte;
  std::string nome = std::string(kMarca) + "." + parte;
  if (marca == kMarca) return nome;
  constexpr std::string_view kPrefixo = "Lirno-";
  while (marca.starts_with(kPrefixo)) marca.remove_prefix(kPrefixo.size());
  return nome + "." + std::string(marca);
}

std::string nome_exibido(std::string_view nome, std::string_view marca) {
  std::string d(nome);
  if (marca != kMarca) d += " (Teste)";
  return d;
}

}  // namespace lirno::apps
