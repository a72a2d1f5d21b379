// Registry routines under HKEY_CURRENT_USER.
#include "nucleo/apps/rotinas_registro.hpp"

#include <algorithm>

#include "nucleo/base/texto.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/codigos_windows.hpp"

namespace lirno::apps {

namespace ch = plataforma::chave;
using plataforma::Colmeia;
using plataforma::TipoValor;
using plataforma::ValorRegistro;

// A backslash is added only when the key is non-empty and lacks a trailing one: "a"+"b" and
// "a\"+"b" both give "a\b", while ""+"b" gives "b".
std::string juntar_chave(std::string_view chave, std::string_view sub) {
  std::string r(chave);
  if (!r.empty() && r.back() != '\\') r += '\\';
  r += sub;
  return r;
}

std::optional<std::string> ler_texto(const plataforma::Registro& registro, std::string_view chave,
                                     std::string_view nome) {
  auto v = registro.ler_valor(Colmeia::HKCU, chave, nome);
  // A value of another type, such as REG_DWORD, reads as absent, exactly like a missing value or a
  // failed read.
  if (!v.ok() || (v->tipo != TipoValor::Sz && v->tipo != TipoValor::ExpandSz)) return std::nullopt;
  return std::move(v->texto);
}

Resultado<void> gravar_texto(plataforma::Registro& registro, std::string_view chave,
                             std::string_view nome, std::string_view texto) {
  auto r =
      registro.escrever_valor(Colmeia::HKCU, chave, nome, ValorRegistro::sz(std::string(texto)));
  if (!r.ok()) return erro_de_io(r.erro());
  return {};
}

Resultado<void> gravar_numero(plataforma::Registro& registro, std::string_view chave,
                              std::string_view nome, std::uint32_t numero) {
  auto r = registro.escrever_valor(Colmeia::HKCU, chave, nome, ValorRegistro::dword(numero));
  if (!r.ok()) return erro_de_io(r.erro());
  return {};
}

std::optional<std::vector<std::string>> nomes_de_valores(const plataforma::Registro& registro,
                                                         std::string_view chave) {
  auto valores = registro.valores(Colmeia::HKCU, chave);
  if (!valores.ok()) return std::nullopt;
  std::vector<std::string> nomes;
  // Names that are not valid UTF-8 are dropped silently, so a key whose only extra name is
  // malformed still matches the expected list.
  for (auto& [nome, _] : *valores)
    if (utf8_valido(nome)) nomes.push_back(std::move(nome));
  // Sorting makes nomes_iguais independent of the order in which the registry enumerates values.
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

bool nomes_iguais(const plataforma::Registro& registro, std::string_view chave,
                  const std::vector<std::string>& esperados) {
  auto nomes = nomes_de_valores(registro, chave);
  // A key that does not open gives false, even when esperados is empty.
  return nomes && *nomes == esperados;
}

Resultado<void> apagar_arvore(plataforma::Registro& registro, std::string_view chave) {
  auto r = registro.apagar_arvore(Colmeia::HKCU, chave);
  // Only a code meaning "not present" becomes success; any other failure, such as a denied
  // deletion, is returned as an error.
  if (!r.ok() && !plataforma::codigo::ausente(r.erro().codigo_windows)) return erro_de_io(r.erro());
  return {};
}

Resultado<void> gravar_progid(plataforma::Registro& registro, std::string_view progid,
                              std::string_view nome_amigavel, std::string_view icone,
                              std::string_view comando) {
  // The four writes run in order and stop at the first failure, leaving any earlier values of the
  // ProgID already written.
  const std::string chave = juntar_chave(ch::kClasses, progid);
  // An empty value name writes the key's default value.
  if (auto r = gravar_texto(registro, chave, "", nome_amigavel); !r.ok()) return r;
  if (auto r = gravar_texto(registro, chave, "FriendlyTypeName", nome_amigavel); !r.ok()) return r;
  if (auto r = gravar_texto(registro, juntar_chave(chave, ch::kIconePadrao), "", icone); !r.ok())
    return r;
  return gravar_texto(registro, juntar_chave(chave, ch::kComandoAbrir), "", comando);
}

}  // namespace lirno::apps
