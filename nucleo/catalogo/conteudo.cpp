// The catalog content rules, checked in their order.
#include <algorithm>
#include <array>
#include <set>

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/conferencia.hpp"
#include "nucleo/catalogo/regras.hpp"

namespace lirno::catalogo {

namespace {

// Compared against the ASCII-lowercased app name in nome_seguro, so every entry must be written in
// lowercase to match: "Lirno Launcher" lowers to "lirno launcher" and is refused.
constexpr std::array<std::string_view, 10> kNomesReservados = {
    "launcher",       "lirno",         "lirno launcher", "windows",  "microsoft",
    "microsoft edge", "google chrome", "atualizar",      "instalar", "abrir"};

// Checked in conferir_conteudo before any app is examined, so it also bounds the linear searches
// in conferir_requisitos to at most 50 apps times three requirements each.
constexpr std::size_t kMaximoApps = 50;
// Inclusive bounds on Apresentacao::lancado_em: a value equal to either limit is accepted, one
// past either is refused.
constexpr std::uint64_t kLancadoMinimo = 1577836800;  // 2020-01-01
constexpr std::uint64_t kLancadoMaximo = 4102444800;  // 2100-01-01
constexpr std::uint64_t kTetoImagem = 1000000;
// Total over all images of one app: five pictures of 900,000 bytes each pass the per-image cap,
// but their sum of 4,500,000 is refused.
constexpr std::uint64_t kTetoImagensPorApp = 4000000;

// Both overloads build a CatalogoInvalido error. The second appends id right after texto, so
// recusa("id repetido: ", "notas") reads "id repetido: notas".
Erro recusa(std::string_view texto) { return catalogo_invalido(texto); }
Erro recusa(std::string_view texto, std::string_view id) {
  std::string t(texto);
  t += id;
  return catalogo_invalido(t);
}

// Shifts only 'A'..'Z' by 32 to their lowercase letters. Any other byte, including the bytes of
// UTF-8 sequences, is copied unchanged.
std::string minusculas_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Accepts exactly 64 lowercase hexadecimal characters. An uppercase digest, or one of 63 or 65
// characters, is refused.
bool digest_valido(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The checks run cheapest first: length, trimming, allowed characters, the reserved list, then
// componente_seguro. A name that aparar would change is refused before its characters are looked
// at.
bool nome_seguro(std::string_view nome) {
  // Only ASCII is allowed, so bytes and characters count alike once that holds.
  if (nome.size() < 2 || nome.size() > 32) return false;
  if (aparar(nome) != nome) return false;
  for (std::size_t i = 0; i < nome.size(); ++i) {
    const char c = nome[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '-' || c == '.';
    if (!ok) return false;
    // Refuses two spaces in a row, so "Meu  App" fails at its second space.
    if (c == ' ' && i > 0 && nome[i - 1] == ' ') return false;
  }
  // The reserved list is matched whole after lowercasing, so "Abrir" is refused but "Abrir Notas"
  // is not.
  const std::string baixo = minusculas_ascii(nome);
  if (std::find(kNomesReservados.begin(), kNomesReservados.end(), baixo) != kNomesReservados.end())
    return false;
  return componente_seguro(nome);
}

Resultado<void> conferir_apresentacao(const Apresentacao& a, const Configuracao& cfg) {
  if (!texto_valido(a.descricao, 280)) return recusa("descrição fora do texto puro");
  // The counts are checked before any item is read, and the six-image limit is what keeps the
  // later byte sum small.
  if (a.recursos.size() > 8 || a.novidades.size() > 20 || a.imagens.size() > 6)
    return recusa("apresentação com itens demais");
  for (const Recurso& r : a.recursos)
    if (!texto_valido(r.titulo, 60) || !texto_valido(r.texto, 160))
      return recusa("recurso fora do texto puro");
  for (const std::string& linha : a.novidades)
    if (!texto_valido(linha, 160)) return recusa("novidade fora do texto puro");
  // A novidades_versao that is given must parse with ler_versao. Leaving it absent is accepted.
  if (a.novidades_versao && !ler_versao(*a.novidades_versao))
    return recusa("novidades_versao não é uma versão X.Y.Z");
  if (a.lancado_em && (*a.lancado_em < kLancadoMinimo || *a.lancado_em > kLancadoMaximo))
    return recusa("data de lançamento fora do intervalo");
  std::uint64_t soma = 0;
  for (const Imagem& img : a.imagens) {
    if (auto r = validar_url(img.url, cfg.hosts_download); !r.ok()) return r;
    if (!digest_valido(img.sha256) || img.tamanho < 1 || img.tamanho > kTetoImagem ||
        !texto_valido(img.alt, 160))
      return recusa("imagem malformada");
    soma += img.tamanho;  // at most six pictures of at most 1,000,000 bytes: no overflow
  }
  // The total cap is applied only after every image has passed its own checks.
  if (soma > kTetoImagensPorApp) return recusa("imagens acima do teto por app");
  // Loops over pointers to the site and novidades optionals. Each one present goes through
  // validar_link against cfg.dominios, while image URLs are checked against cfg.hosts_download.
  for (const auto* link : {&a.links.site, &a.links.novidades})
    if (*link)
      if (auto r = validar_link(**link, cfg.dominios); !r.ok()) return std::move(r).erro();
  return {};
}

// vistos is shared by all apps of one catalog and holds views of the ids already accepted, so it
// must start empty and the catalog must outlive it. The first failing rule returns, and later
// checks do not run.
Resultado<void> conferir_app(const App& app, const ContextoCatalogo& ctx,
                             std::set<std::string_view>& vistos) {
  const Configuracao& cfg = ctx.configuracao;
  if (!id_valido(app.id)) return recusa("id inválido: ", app.id);
  // An app with this id is refused even though it would pass id_valido and the duplicate check.
  if (app.id == "launcher") return recusa("«launcher» é reservado à entrada própria do launcher");
  // insert returns false when an earlier app had the same id, so the second occurrence is the one
  // reported.
  if (!vistos.insert(app.id).second) return recusa("id repetido: ", app.id);
  const auto versao = ler_versao(app.versao);
  const auto minima = ler_versao(app.versao_minima);
  if (!versao || !minima) return recusa("versão inválida em ", app.id);
  // Equal versions are allowed. Only a versao_minima strictly above versao is refused.
  if (*minima > *versao) return recusa("versao_minima acima da versão em ", app.id);

  // An adopted app must be listed in ctx.adotaveis, be of tipo App, carry none of the install
  // fields, and give an instalador_url checked against cfg.dominios. Every other mode takes the
  // else branch: it needs a safe relative executable and a non-blank key, and must not give
  // instalador_url.
  if (app.modo == ModoApp::Adotar) {
    const bool adotavel =
        std::find(ctx.adotaveis.begin(), ctx.adotaveis.end(), app.id) != ctx.adotaveis.end();
    if (app.tipo != TipoApp::App || !adotavel)
      return catalogo_invalido(app.id + " não é adotável por este launcher");
    if (!app.executavel.empty() || !app.chave_publica.empty() || !app.requer.empty() ||
        !app.plataformas.empty())
      return recusa("campo de instalação em app adotado: ", app.id);
    if (!app.instalador_url) return recusa("modo adotar sem instalador_url");
    if (auto r = validar_url(*app.instalador_url, cfg.dominios); !r.ok()) return r;
  } else {
    if (!caminho_relativo_seguro(app.executavel)) return recusa("executável inseguro em ", app.id);
    if (aparar(app.chave_publica).empty()) return recusa("chave do app vazia em ", app.id);
    if (app.instalador_url) return recusa("instalador_url só vale no modo adotar");
  }
  // This runs for both modes. Here the name may have up to 60 bytes, but nome_seguro later allows
  // 32 and runs after the presentation checks, so a 40-byte name is reported as "nome inseguro"
  // only if its presentation passes.
  if (app.nome.empty() || app.nome.size() > 60) return recusa("campos vazios em ", app.id);
  // Caps requirements at three. What each one refers to is checked later, in conferir_requisitos.
  if (app.requer.size() > 3) return recusa("requer demais em ", app.id);
  if (app.apresentacao)
    if (auto r = conferir_apresentacao(*app.apresentacao, cfg); !r.ok()) return r;
  if (!nome_seguro(app.nome)) return recusa("nome inseguro em ", app.id);
  // A native component needs registro_nm with 1 to 8 origins. Any other tipo must leave
  // registro_nm absent.
  if (app.tipo == TipoApp::ComponenteNativo) {
    if (!app.registro_nm) return recusa("componente sem registro_nm");
    const auto n = app.registro_nm->origens.size();
    if (n < 1 || n > 8) return recusa("registro_nm sem origens (ou demais)");
  } else if (app.registro_nm) {
    return recusa("registro_nm só vale para componente");
  }
  // Only the package listed for cfg.plataforma is validated, with the configured download and
  // unpacked caps. An app with no entry for this platform passes this step.
  if (auto it = app.plataformas.find(cfg.plataforma); it != app.plataformas.end())
    if (auto r = validar_pacote(it->second, cfg.hosts_download, cfg.teto_download,
                                cfg.teto_descompactado);
        !r.ok())
      return r;
  return {};
}

// This runs after every app has passed conferir_app, so ids are unique and find_if meets the
// single app with that id. Only Instalar apps are walked, and adopted ones already had to have an
// empty requer. Each requirement must name another app that is not adopted, is not of tipo App,
// and has an empty requer of its own. So chains are one level deep: A requiring B is accepted, but
// A requiring B while B requires C is refused.
Resultado<void> conferir_requisitos(const Catalogo& c) {
  for (const App& app : c.apps) {
    if (app.modo != ModoApp::Instalar) continue;
    for (const std::string& id : app.requer) {
      auto it =
          std::find_if(c.apps.begin(), c.apps.end(), [&](const App& a) { return a.id == id; });
      if (it == c.apps.end()) return recusa("requer inexistente: ", id);
      if (id == app.id || !it->requer.empty()) return recusa("requer só tem profundidade 1");
      if (it->modo == ModoApp::Adotar) return recusa("requer não aceita app adotado");
      if (it->tipo == TipoApp::App) return recusa("requer só aceita componente");
    }
  }
  return {};
}

// Applies the same version rule as for apps. chave_publica may be absent but not blank when given,
// and the package validation result for cfg.plataforma is returned as it stands.
Resultado<void> conferir_launcher(const EntradaLauncher& l, const Configuracao& cfg) {
  const auto versao = ler_versao(l.versao);
  const auto minima = ler_versao(l.versao_minima);
  if (!versao || !minima) return recusa("versão do launcher inválida");
  if (*minima > *versao) return recusa("versao_minima do launcher acima da versão");
  if (l.chave_publica && aparar(*l.chave_publica).empty()) return recusa("chave do launcher vazia");
  if (auto it = l.plataformas.find(cfg.plataforma); it != l.plataformas.end())
    return validar_pacote(it->second, cfg.hosts_download, cfg.teto_download,
                          cfg.teto_descompactado);
  return {};
}

}  // namespace

// Checks run in this order: schema, validity window, app count, then each app in catalog order,
// then the requirements, and last the launcher entry; the first refusal is returned. An emitido_em
// equal to valido_ate is refused as well.
Resultado<void> conferir_conteudo(const Catalogo& c, const ContextoCatalogo& ctx) {
  if (c.esquema != 1) return recusa("esquema desconhecido");
  if (c.emitido_em >= c.valido_ate) return recusa("validade ao contrário");
  if (c.apps.size() > kMaximoApps) return recusa("apps demais");
  // vistos holds views into the ids of c.apps, which stay valid for the whole call.
  std::set<std::string_view> vistos;
  for (const App& app : c.apps)
    if (auto r = conferir_app(app, ctx, vistos); !r.ok()) return r;
  if (auto r = conferir_requisitos(c); !r.ok()) return r;
  if (c.launcher)
    if (auto r = conferir_launcher(*c.launcher, ctx.configuracao); !r.ok()) return r;
  return {};
}

}  // namespace lirno::catalogo
