// The catalog records described for the typed reader, and the catalog and certificate readers.
#include "nucleo/catalogo/registros.hpp"

#include <algorithm>
#include <utility>

#include "nucleo/json/json.hpp"
#include "nucleo/json/leitura.hpp"

// The record descriptions are specializations of the reader's templates, so they live in
// its namespace.
namespace lirno::json {

using namespace catalogo;

// The texts accepted for App::tipo in the catalog JSON. conferir_app branches on TipoApp::App and
// TipoApp::ComponenteNativo.
template <>
struct ValoresEnum<TipoApp> {
  static constexpr std::array<std::string_view, 2> nomes = {"app", "componente-nativo"};
};
// The texts accepted for App::modo. The App description reads modo with padrao, and conferir_app
// tests it against ModoApp::Adotar and ModoApp::Instalar.
template <>
struct ValoresEnum<ModoApp> {
  static constexpr std::array<std::string_view, 2> nomes = {"instalar", "adotar"};
};

// All three members are opcional. conferir_apresentacao tests site and novidades for presence
// before validar_link.
template <>
struct DescricaoRegistro<Links> {
  static constexpr std::string_view nome = "Links";
  static constexpr auto campos = std::tuple{
      opcional("site", &Links::site),
      opcional("novidades", &Links::novidades),
      opcional("extensao", &Links::extensao),
  };
};

// Every image member is obrigatorio. The limits on them (digest form, byte size, alt text length)
// are enforced in conferir_apresentacao, not here.
template <>
struct DescricaoRegistro<Imagem> {
  static constexpr std::string_view nome = "Imagem";
  static constexpr auto campos = std::tuple{
      obrigatorio("url", &Imagem::url),
      obrigatorio("sha256", &Imagem::sha256),
      obrigatorio("tamanho", &Imagem::tamanho),
      obrigatorio("alt", &Imagem::alt),
  };
};

template <>
struct DescricaoRegistro<Recurso> {
  static constexpr std::string_view nome = "Recurso";
  static constexpr auto campos = std::tuple{
      obrigatorio("titulo", &Recurso::titulo),
      obrigatorio("texto", &Recurso::texto),
  };
};

// Only descricao is obrigatorio. novidades_versao and lancado_em are opcional, matching the
// presence tests in conferir_apresentacao, while the lists are read with padrao and only their
// sizes are limited there.
template <>
struct DescricaoRegistro<Apresentacao> {
  static constexpr std::string_view nome = "Apresentacao";
  static constexpr auto campos = std::tuple{
      obrigatorio("descricao", &Apresentacao::descricao),
      padrao("login", &Apresentacao::login),
      padrao("recursos", &Apresentacao::recursos),
      padrao("novidades", &Apresentacao::novidades),
      opcional("novidades_versao", &Apresentacao::novidades_versao),
      opcional("lancado_em", &Apresentacao::lancado_em),
      padrao("imagens", &Apresentacao::imagens),
      padrao("links", &Apresentacao::links),
  };
};

// All members except executavel are obrigatorio. The package for the running platform is then
// checked through validar_pacote for both apps and the launcher.
template <>
struct DescricaoRegistro<Pacote> {
  static constexpr std::string_view nome = "Pacote";
  static constexpr auto campos = std::tuple{
      obrigatorio("url", &Pacote::url),
      obrigatorio("sha256", &Pacote::sha256),
      obrigatorio("tamanho", &Pacote::tamanho),
      obrigatorio("tamanho_descompactado", &Pacote::tamanho_descompactado),
      obrigatorio("sha256_executavel", &Pacote::sha256_executavel),
      obrigatorio("assinatura", &Pacote::assinatura),
      opcional("executavel", &Pacote::executavel),
  };
};

// The count limit of 1 to 8 origins is enforced in conferir_app, not by this description.
template <>
struct DescricaoRegistro<RegistroNmCatalogo> {
  static constexpr std::string_view nome = "RegistroNmCatalogo";
  static constexpr auto campos = std::tuple{
      obrigatorio("origens", &RegistroNmCatalogo::origens),
  };
};

// chave_publica is opcional, matching the presence test in conferir_launcher, while plataformas
// must be present.
template <>
struct DescricaoRegistro<EntradaLauncher> {
  static constexpr std::string_view nome = "EntradaLauncher";
  static constexpr auto campos = std::tuple{
      obrigatorio("versao", &EntradaLauncher::versao),
      obrigatorio("versao_minima", &EntradaLauncher::versao_minima),
      opcional("chave_publica", &EntradaLauncher::chave_publica),
      obrigatorio("plataformas", &EntradaLauncher::plataformas),
  };
};

// The padrao members chave_publica, executavel, requer and plataformas are the ones conferir_app
// tests with empty(). instalador_url, registro_nm and apresentacao are opcional and are tested for
// presence.
template <>
struct DescricaoRegistro<App> {
  static constexpr std::string_view nome = "App";
  static constexpr auto campos = std::tuple{
      obrigatorio("id", &App::id),
      obrigatorio("nome", &App::nome),
      obrigatorio("tipo", &App::tipo),
      padrao("modo", &App::modo),
      obrigatorio("versao", &App::versao),
      obrigatorio("versao_minima", &App::versao_minima),
      padrao("chave_publica", &App::chave_publica),
      padrao("executavel", &App::executavel),
      opcional("instalador_url", &App::instalador_url),
      padrao("atalho", &App::atalho),
      padrao("requer", &App::requer),
      opcional("registro_nm", &App::registro_nm),
      padrao("plataformas", &App::plataformas),
      opcional("apresentacao", &App::apresentacao),
  };
};

// esquema, the emitido_em/valido_ate order and the number of apps are checked afterwards in
// conferir_conteudo. launcher is opcional and is checked only when present.
template <>
struct DescricaoRegistro<Catalogo> {
  static constexpr std::string_view nome = "Catalogo";
  static constexpr auto campos = std::tuple{
      obrigatorio("esquema", &Catalogo::esquema),
      obrigatorio("numero", &Catalogo::numero),
      obrigatorio("emitido_em", &Catalogo::emitido_em),
      obrigatorio("valido_ate", &Catalogo::valido_ate),
      opcional("launcher", &Catalogo::launcher),
      obrigatorio("apps", &Catalogo::apps),
  };
};

// Read by ler_certificado, where an unknown key fails the read.
template <>
struct DescricaoRegistro<Certificado> {
  static constexpr std::string_view nome = "Certificado";
  static constexpr auto campos = std::tuple{
      obrigatorio("esquema", &Certificado::esquema),
      obrigatorio("serie", &Certificado::serie),
      obrigatorio("chave_publica", &Certificado::chave_publica),
      obrigatorio("emitido_em", &Certificado::emitido_em),
      obrigatorio("valido_ate", &Certificado::valido_ate),
      obrigatorio("numero_minimo", &Certificado::numero_minimo),
      obrigatorio("numero_maximo", &Certificado::numero_maximo),
  };
};

}  // namespace lirno::json

namespace lirno::catalogo {

using namespace json;

namespace {

// Keys outside the 4 to 15 byte range are never forbidden, and that also guarantees the lowercase
// copy fits in the 16-byte buffer. Only 'A'..'Z' are lowered, so "ABCD" is looked up as "abcd".
bool chave_proibida(std::string_view chave) {
  // The forbidden keys are 4 to 15 bytes long.
  if (chave.size() < 4 || chave.size() > 15) return false;
  char minusculas[16];
  for (std::size_t i = 0; i < chave.size(); ++i) {
    const char c = chave[i];
    minusculas[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view k(minusculas, chave.size());
  return std::find(CAMPOS_PROIBIDOS.begin(), CAMPOS_PROIBIDOS.end(), k) != CAMPOS_PROIBIDOS.end();
}

// Walks lists in element order and objects in ascending byte order of keys, testing each key
// before descending into its value. The first forbidden key reported therefore does not depend on
// how members are ordered in the text. Scalars give nullopt.
std::optional<std::string> procurar_em_ordem(const ValorJson& v) {
  if (v.tipo() == TipoJson::Lista) {
    for (ValorJson e : v.filhos()) {
      if (auto r = procurar_em_ordem(e)) return r;
    }
    return std::nullopt;
  }
  if (v.tipo() != TipoJson::Objeto) return std::nullopt;
  // Keys ascending by bytes; of a repeated key only the later member counts.
  std::vector<std::pair<std::string_view, ValorJson>> membros;
  membros.reserve(v.tamanho());
  for (ValorJson k : v.filhos()) membros.emplace_back(k.texto(), k.valor_do_membro());
  // stable_sort keeps members with equal keys in document order, so the last of each run is the
  // later member.
  std::stable_sort(membros.begin(), membros.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < membros.size(); ++i) {
    // Skipping the earlier copy means only the later duplicate's key and value are searched: for
    // {"a":1,"a":{...}} only the second value is walked.
    if (i + 1 < membros.size() && membros[i + 1].first == membros[i].first) continue;
    if (chave_proibida(membros[i].first)) return std::string(membros[i].first);
    if (auto r = procurar_em_ordem(membros[i].second)) return r;
  }
  return std::nullopt;
}

}  // namespace

// The nodes of a subtree sit contiguously from valor.indice() up to, but not including,
// no().proximo. The prefilter tests every text node, keys and string values alike, so a string
// value spelling a forbidden key still triggers the full walk, which reports only keys and may
// then return nullopt.
std::optional<std::string> procurar_campo_proibido(const ValorJson& valor) {
  // Most documents hold no forbidden word at all: look at every text of the subtree
  // once, and only walk in scan order when one of them could be a forbidden key.
  const DocumentoJson& doc = valor.documento();
  const std::uint32_t fim = valor.no().proximo;
  bool suspeito = false;
  for (std::uint32_t i = valor.indice(); i < fim && !suspeito; ++i) {
    const NoJson& no = doc.no(i);
    suspeito = no.tipo == TipoJson::Texto && chave_proibida(doc.texto_de(no));
  }
  if (!suspeito) return std::nullopt;
  return procurar_em_ordem(valor);
}

// Parsing and the forbidden-key scan both run before the typed read, so a forbidden key is
// reported before any field-level problem. Every failure here is CatalogoInvalido.
Resultado<CatalogoLido> ler_catalogo(std::string_view texto) {
  auto doc = analisar_json(texto, TipoErro::CatalogoInvalido);
  if (!doc.ok()) return std::move(doc).erro();
  if (auto chave = procurar_campo_proibido(doc->raiz())) {
    return catalogo_invalido("campo não permitido no catálogo: " + *chave);
  }
  OpcoesLeitura opcoes;
  // Unknown keys are recorded into lido.campos_ignorados rather than refused, up to
  // kMaximoCamposIgnorados of them.
  opcoes.desconhecidas = ChavesDesconhecidas::Registrar;
  opcoes.tipo_erro = TipoErro::CatalogoInvalido;
  opcoes.limite_registrados = kMaximoCamposIgnorados;
  CatalogoLido lido;
  // leitor keeps a pointer into lido, which stays alive until it is returned after the read.
  LeitorTipado leitor(*doc, opcoes, &lido.campos_ignorados);
  if (!ler_valor(leitor, doc->raiz(), lido.catalogo)) return leitor.erro();
  return lido;
}

// Unlike the catalog, a certificate refuses unknown keys and gets no forbidden-key scan.
Resultado<Certificado> ler_certificado(std::string_view texto) {
  OpcoesLeitura opcoes;
  opcoes.desconhecidas = ChavesDesconhecidas::Recusar;
  opcoes.tipo_erro = TipoErro::CatalogoInvalido;
  return ler_json<Certificado>(texto, opcoes);
}

}  // namespace lirno::catalogo
