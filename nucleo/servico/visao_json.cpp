// The view as compact JSON, keys in their fixed order.
#include <nlohmann/json.hpp>

#include "nucleo/servico/visao.hpp"

namespace lirno::servico {

namespace {
using Json = nlohmann::ordered_json;

// Turns an absent value into JSON null, so the key is still written.
template <class T>
Json ou_nulo(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// ordered_json keeps insertion order, so the keys come out exactly as listed here. The recursos
// array is built first and moved in.
Json linha_json(const Linha& l) {
  Json recursos = Json::array();
  for (const RecursoVisao& r : l.recursos)
    recursos.push_back(Json{{"titulo", r.titulo}, {"texto", r.texto}});
  return Json{
      {"id", l.id},
      {"nome", l.nome},
      {"tipo", l.tipo},
      {"descricao", ou_nulo(l.descricao)},
      {"instalada", ou_nulo(l.instalada)},
      {"disponivel", l.disponivel},
      {"pode_instalar", l.pode_instalar},
      {"pode_atualizar", l.pode_atualizar},
      {"pode_abrir", l.pode_abrir},
      {"em_uso", l.em_uso},
      {"atualizacao_necessaria", l.atualizacao_necessaria},
      {"desabilitado", l.desabilitado},
      {"adotado", l.adotado},
      {"verificado", l.verificado},
      {"login", l.login},
      {"lancado_em", ou_nulo(l.lancado_em)},
      {"tamanho_download", ou_nulo(l.tamanho_download)},
      {"recursos", std::move(recursos)},
      {"novidades", l.novidades},
      {"tem_site", l.tem_site},
      {"tem_novidades", l.tem_novidades},
      {"tem_extensao", l.tem_extensao},
      {"indisponivel", l.indisponivel},
      {"imagens", l.imagens},
  };
}
}  // namespace

// Rows and warnings are built as arrays first, so an empty view still has "linhas": [] and
// "avisos": [].
std::string visao_para_json(const Visao& v) {
  Json linhas = Json::array();
  for (const Linha& l : v.linhas) linhas.push_back(linha_json(l));
  Json avisos = Json::array();
  for (const Aviso& a : v.avisos) avisos.push_back(Json{{"id", a.id}, {"codigo", a.codigo}});
  const Json j{
      {"status", v.status},
      {"recuperado", v.recuperado},
      {"numero", v.numero},
      {"versao_launcher", v.versao_launcher},
      {"launcher_novo", ou_nulo(v.launcher_novo)},
      {"launcher_auto", v.launcher_auto},
      {"launcher_necessario", v.launcher_necessario},
      {"apps_automaticos", v.apps_automaticos},
      {"bandeja", v.bandeja},
      {"linhas", std::move(linhas)},
      {"avisos", std::move(avisos)},
      {"demo", v.demo},
      {"build_teste_origem", v.build_teste_origem},
      {"erro_lista", ou_nulo(v.erro_lista)},
      {"verificada_em", ou_nulo(v.verificada_em)},
      {"emitido_em", ou_nulo(v.emitido_em)},
      {"valido_ate", ou_nulo(v.valido_ate)},
  };
  // An indent of -1 gives compact output on one line, and ensure_ascii false keeps UTF-8 as it is.
  // The replace handler turns invalid UTF-8 in any string into U+FFFD instead of throwing.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace lirno::servico
