// Native-messaging host registration for installed components.
#include "nucleo/apps/mensagens_nativas.hpp"

#include <nlohmann/json.hpp>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/codigos_windows.hpp"

namespace lirno::apps {

using namespace operacao;

namespace fs = std::filesystem;
using plataforma::Colmeia;
using plataforma::TipoValor;
using plataforma::ValorRegistro;

namespace {

// One registry place where a browser policy may restrict user-level native-messaging hosts.
struct LugarDePolitica {
  Colmeia colmeia;
  std::string_view chave;
};
// For each browser, the machine hive comes before the user hive. A zero DWORD in any of them
// blocks the install.
constexpr LugarDePolitica kPoliticas[] = {
    {Colmeia::HKLM, plataforma::chave::kPoliticaChrome},
    {Colmeia::HKCU, plataforma::chave::kPoliticaChrome},
    {Colmeia::HKLM, plataforma::chave::kPoliticaEdge},
    {Colmeia::HKCU, plataforma::chave::kPoliticaEdge},
};
constexpr std::string_view kValorPolitica = "NativeMessagingUserLevelHosts";

}  // namespace

std::string_view nome_do_navegador(Navegador navegador) {
  // Any value other than Chrome is named Edge.
  return navegador == Navegador::Chrome ? "Chrome" : "Edge";
}

std::string chave_registro_nm(Navegador navegador) {
  const std::string_view base =
      navegador == Navegador::Chrome ? plataforma::chave::kNmChrome : plataforma::chave::kNmEdge;
  // The host's key is the browser's base key followed by kHostNm.
  return std::string(base) + std::string(kHostNm);
}

fs::path caminho_manifesto_nm(const Ambiente& ambiente, std::string_view id) {
  return pasta_do_app(ambiente, id) / std::string(kArquivoManifestoNm);
}

bool origem_indisponivel(const std::map<std::string, std::string>& origens_nm,
                         const catalogo::App& app) {
  // A plain app never counts as unavailable. A component does when the catalog gives it no
  // registration, or when none of its origin names has a configured origin.
  if (!catalogo::eh_componente(app)) return false;
  if (!app.registro_nm) return true;
  for (const std::string& nome : app.registro_nm->origens)
    if (origens_nm.count(nome)) return false;
  return true;
}

Resultado<void> conferir_registro_nm(const plataforma::Registro& registro, const Ambiente& ambiente,
                                     const catalogo::App& app) {
  // Plain apps have no native-messaging registration to check.
  if (!catalogo::eh_componente(app)) return {};
  // A hive that cannot be read fails the check: read as empty, it would let a registration
  // or a policy of the machine go unseen.
  for (std::string_view chave : plataforma::chave::kNmDaMaquina) {
    auto existe =
        registro.consultar_chave(Colmeia::HKLM, std::string(chave) + std::string(kHostNm));
    if (!existe.ok()) return erro_de_io(existe.erro());
    // A host key of this name in a machine-wide location is refused as managed by IT.
    if (*existe) return Erro(TipoErro::GerenciadoPelaTi);
  }
  for (const LugarDePolitica& lugar : kPoliticas) {
    auto v = registro.ler_valor(lugar.colmeia, lugar.chave, kValorPolitica);
    if (!v.ok()) {
      // A missing value or key means no policy and is skipped; any other read failure stops the
      // check.
      if (plataforma::codigo::ausente(v.erro().codigo_windows)) continue;
      return erro_de_io(v.erro());
    }
    // Only a 32-bit number counts; a text or any other type is not a policy value.
    if (v->tipo == TipoValor::Dword && v->numero == 0) return Erro(TipoErro::PoliticaBloqueia);
  }
  const fs::path manifesto = caminho_manifesto_nm(ambiente, app.id);
  // A user-level registration naming another manifest is refused as someone else's. One naming
  // this app's manifest, or none at all, passes.
  for (Navegador n : kNavegadores) {
    auto atual = ler_registro_nm(registro, n);
    if (atual && !mesmo_caminho(fs::path(*atual), manifesto))
      return Erro(TipoErro::RegistroAlheio, std::string(nome_do_navegador(n)));
  }
  return {};
}

std::string montar_manifesto_nm(const std::vector<std::string>& origens, std::string_view descricao,
                                std::string_view caminho_executavel) {
  // A map sorted by key gives the members in alphabetical order.
  nlohmann::json m = nlohmann::json::object();
  m["allowed_origins"] = origens;
  m["description"] = std::string(descricao);
  m["name"] = std::string(kHostNm);
  m["path"] = std::string(caminho_executavel);
  m["type"] = "stdio";
  // Compact output (indent -1). Invalid UTF-8 in the description or path is replaced instead of
  // throwing.
  return m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Resultado<void> registrar_nm(plataforma::Registro& registro, const Configuracao& configuracao,
                             const Ambiente& ambiente, const catalogo::App& app,
                             const fs::path& pasta_versao) {
  // Origin names without a configured value are dropped, so the manifest may list fewer origins
  // than the catalog names, or none.
  std::vector<std::string> origens;
  if (app.registro_nm)
    for (const std::string& nome : app.registro_nm->origens)
      if (auto o = configuracao.origens_nm.find(nome); o != configuracao.origens_nm.end())
        origens.push_back(o->second);
  const fs::path executavel =
      executavel_na_versao(pasta_versao, executavel_do_pacote(configuracao.plataforma, app));
  const fs::path manifesto = caminho_manifesto_nm(ambiente, app.id);
  // The manifest is written before the keys that point at it, so no key is set for a manifest that
  // failed to write.
  if (auto r = escrever_atomico(
          manifesto, montar_manifesto_nm(origens, app.nome, texto_do_caminho(executavel)));
      !r.ok())
    return r.erro();
  for (Navegador n : kNavegadores) {
    // The key's default value holds the manifest's path, the same for both browsers. The first
    // failing write stops the loop, which can leave one browser registered.
    auto r = registro.escrever_valor(Colmeia::HKCU, chave_registro_nm(n), "",
                                     ValorRegistro::sz(texto_do_caminho(manifesto)));
    if (!r.ok()) return erro_de_io(r.erro());
  }
  return {};
}

std::optional<std::string> ler_registro_nm(const plataforma::Registro& registro,
                                           Navegador navegador) {
  auto v = registro.ler_valor(Colmeia::HKCU, chave_registro_nm(navegador), "");
  // A failed read and a value of any type other than text both count as no registration.
  if (!v.ok() || (v->tipo != TipoValor::Sz && v->tipo != TipoValor::ExpandSz)) return std::nullopt;
  return v->texto;
}

Resultado<void> apagar_registro_nm(plataforma::Registro& registro, Navegador navegador) {
  // Deletes the whole key tree for that browser.
  auto r = registro.apagar_arvore(Colmeia::HKCU, chave_registro_nm(navegador));
  if (!r.ok()) return erro_de_io(r.erro());
  return {};
}

Resultado<void> remover_registro_nm(plataforma::Registro& registro, const fs::path& manifesto) {
  for (Navegador n : kNavegadores) {
    auto atual = ler_registro_nm(registro, n);
    // Only registrations naming this manifest are removed; others are left in place.
    if (!atual || !mesmo_caminho(fs::path(*atual), manifesto)) continue;
    if (auto r = apagar_registro_nm(registro, n); !r.ok()) return r;
  }
  return {};
}

}  // namespace lirno::apps
