// Reading "associacoes.json" and applying an installed app's file associations.
//
// The file comes from the app's package, so it is read like untrusted input: a regular
// file only (never a link, FIFO or device), at most 16 KiB, one strict JSON value, and
// every list bounded. It is walked as a generic tree rather than a typed record: the rules
// drop single elements (a refused extension, a name too long, an icon of the wrong type)
// where a typed reading would refuse the whole file.
#include "nucleo/apps/tipos_de_arquivo.hpp"

#include <algorithm>

#include "nucleo/base/texto.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/percurso.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
using json::TipoJson;
using json::ValorJson;

namespace {

std::size_t escalares(std::string_view t) {
  return static_cast<std::size_t>(std::count_if(
      t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The trimmed name when it can be shown; none is not an error ("Arquivo" is shown).
std::optional<std::string> nome_do_tipo(std::string_view texto) {
  const std::string_view nome = aparar(texto);
  if (nome.empty() || escalares(nome) > kNomeMaximo || tem_controle(nome)) return std::nullopt;
  return std::string(nome);
}

// One list form (a top-level array, or a top-level "extensoes"): one generic type.
std::vector<TipoArquivo> lista_simples(const ValorJson& lista) {
  if (lista.tipo() != TipoJson::Lista) return {};
  std::vector<std::string> mantidas;
  auto extensoes = ler_extensoes(lista, mantidas);
  if (!extensoes || extensoes->empty()) return {};
  return {tipo_padrao(std::move(*extensoes))};
}

std::vector<TipoArquivo> lista_de_tipos(const ValorJson& entradas, const fs::path& pasta_versao) {
  if (entradas.tipo() != TipoJson::Lista || entradas.tamanho() > kTiposMaximos) return {};
  std::vector<TipoArquivo> tipos;
  std::vector<std::string> mantidas;
  for (ValorJson entrada : entradas.filhos()) {
    if (entrada.tipo() != TipoJson::Objeto) return {};
    auto lista = entrada.membro("extensoes");
    if (!lista || lista->tipo() != TipoJson::Lista) return {};
    auto extensoes = ler_extensoes(*lista, mantidas);
    if (!extensoes) return {};
    if (extensoes->empty()) continue;  // its name and icon are not looked at
    TipoArquivo t;
    t.chave = extensoes->front().substr(1);
    t.extensoes = std::move(*extensoes);
    if (auto nome = entrada.membro("nome")) {
      if (nome->tipo() == TipoJson::Texto)
        t.nome = nome_do_tipo(nome->texto());
      else if (!nome->nulo())
        return {};
    }
    if (auto icone = entrada.membro("icone"); icone && icone->tipo() == TipoJson::Texto)
      t.icone = icone_seguro(pasta_versao, icone->texto());
    tipos.push_back(std::move(t));
  }
  return tipos;
}

}  // namespace

TipoArquivo tipo_padrao(std::vector<std::string> extensoes) {
  return TipoArquivo{"Arquivo", std::move(extensoes), std::nullopt, std::nullopt};
}

std::optional<std::vector<std::string>> ler_extensoes(const ValorJson& lista,
                                                      std::vector<std::string>& mantidas) {
  if (lista.tipo() != TipoJson::Lista || lista.tamanho() > kExtensoesMaximas) return std::nullopt;
  std::vector<std::string> extensoes;
  for (ValorJson e : lista.filhos()) {
    if (e.tipo() != TipoJson::Texto || tem_controle(e.texto())) return std::nullopt;
    const std::string_view extensao = e.texto();
    // Refused and repeated extensions only drop out: the first type to list one owns it.
    if (!extensao_permitida(extensao) ||
        std::find(mantidas.begin(), mantidas.end(), extensao) != mantidas.end())
      continue;
    mantidas.emplace_back(extensao);
    extensoes.emplace_back(extensao);
  }
  return extensoes;
}

std::optional<fs::path> icone_seguro(const fs::path& pasta_versao, std::string_view texto) {
  if (texto.size() > kTextoDoIconeMaximo || !catalogo::caminho_relativo_seguro(texto))
    return std::nullopt;
  const std::string baixo = minusculas(texto);
  if (baixo.size() < 4 || !baixo.ends_with(".ico")) return std::nullopt;
  fs::path caminho = pasta_versao;
  for (;;) {
    const auto barra = texto.find('/');
    caminho /= std::string(texto.substr(0, barra));
    auto m = plataforma::metadados_sem_seguir(caminho);
    if (!m.ok()) return std::nullopt;
    if (barra == std::string_view::npos) {
      if (m->tipo != plataforma::TipoEntrada::Arquivo || m->tamanho < 1 ||
          m->tamanho > kIconeMaximo)
        return std::nullopt;
      return caminho;
    }
    if (m->tipo != plataforma::TipoEntrada::Pasta) return std::nullopt;
    texto.remove_prefix(barra + 1);
  }
}

std::vector<TipoArquivo> ler_tipos_de_arquivo(const fs::path& pasta_versao) {
  auto bytes = plataforma::ler_arquivo_regular(pasta_versao / std::string(kArquivoAssociacoes),
                                               kTamanhoMaximoAssociacoes);
  if (!bytes.ok()) return {};
  auto doc = json::analisar_json(*bytes, TipoErro::Sistema);
  if (!doc.ok()) return {};
  const ValorJson raiz = doc->raiz();
  if (raiz.tipo() == TipoJson::Lista) return lista_simples(raiz);
  if (raiz.tipo() != TipoJson::Objeto) return {};
  if (auto tipos = raiz.membro("tipos")) return lista_de_tipos(*tipos, pasta_versao);
  if (auto extensoes = raiz.membro("extensoes")) return lista_simples(*extensoes);
  return {};
}

void aplicar_associacoes(plataforma::Registro& registro, const Ambiente& ambiente,
                         const operacao::Estado& estado, std::string_view id) {
  const auto it = estado.instalados.find(std::string(id));
  if (it == estado.instalados.end() || !it->second.abre) return;
  const operacao::Instalado& instalado = it->second;
  const auto outros = executaveis_de_outros_apps(estado.instalados, id);
  if (instalado.desabilitado) {
    (void)remover_associacoes(registro, ambiente.marca, id, outros);
    return;
  }
  const fs::path pasta = operacao::pasta_da_versao(ambiente, id, instalado.versao);
  const std::vector<TipoArquivo> tipos = ler_tipos_de_arquivo(pasta);
  if (tipos.empty()) {
    (void)remover_associacoes(registro, ambiente.marca, id, outros);
    return;
  }
  (void)registrar_associacoes(registro, ambiente.marca, id, instalado.nome,
                              operacao::executavel_na_versao(pasta, instalado.executavel), tipos,
                              outros);
}

void aplicar_associacoes(operacao::ContextoOperacao& ctx, std::string_view id) {
  aplicar_associacoes(ctx.registro, ctx.ambiente(), ctx.estado, id);
}

}  // namespace lirno::apps
