// The JSON writers of the page contract, over nlohmann's ordered object so that the keys
// keep the order they are inserted in.
#include "src/comandos/contrato_json.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "nucleo/base/configuracao.hpp"

namespace lirno::comandos {

namespace {

using Json = nlohmann::ordered_json;

std::string escrever(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An empty optional gives null, while a present empty string gives "".
Json texto_ou_nulo(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }

// Any byte other than 0, 1 or 2, including kSemEstagio (255), is written as null.
Json nome_do_estagio(std::uint8_t estagio) {
  switch (estagio) {
    case 0: return "esperando";
    case 1: return "atualizando";
    case 2: return "abrindo";
    default: return nullptr;
  }
}

Json fim_json(const servico::FimMini& fim) {
  using F = servico::FimMini;
  return std::visit(
      [](const auto& r) -> Json {
        using T = std::decay_t<decltype(r)>;
        // Any alternative not matched by the branches above falls to the last branch and is
        // written as "falhou" with its code, motive and reopen flag.
        if constexpr (std::is_same_v<T, F::Atualizado>) {
          return Json{{"resultado", "atualizado"}};
        } else if constexpr (std::is_same_v<T, F::NaoFechou>) {
          return Json{{"resultado", "nao-fechou"}};
        } else if constexpr (std::is_same_v<T, F::SemVersaoNova>) {
          // For example, SemVersaoNova with reaberto true gives
          // {"resultado":"sem-versao-nova","reaberto":true}.
          return Json{{"resultado", "sem-versao-nova"}, {"reaberto", r.reaberto}};
        } else {
          return Json{{"resultado", "falhou"},
                      {"codigo", r.codigo},
                      {"motivo", r.motivo},
                      {"reaberto", r.reaberto}};
        }
      },
      fim.resultado);
}

}  // namespace

std::string serializar_visao(const servico::Visao& visao) {
  // Uses the service's own writer, not escrever here.
  return servico::visao_para_json(visao);
}

std::string serializar_erro_comando(const ErroComando& erro) {
  // Starts as an explicit array so that no ids still writes []: kErroSistema gives
  // {"codigo":"sistema","ids":[]}.
  Json ids = Json::array();
  for (const std::string& id : erro.ids) ids.push_back(id);
  return escrever(Json{{"codigo", erro.codigo}, {"ids", std::move(ids)}});
}

std::string serializar_entrada(const linha_de_comando::Entrada& entrada) {
  Json j{{"acao", linha_de_comando::texto_da_acao(entrada.acao)}, {"id", entrada.id}};
  // Added last, after "id", so the key order stays acao, id, erro.
  if (entrada.erro) j["erro"] = *entrada.erro;
  return escrever(j);
}

std::string serializar_link_visto(std::string_view host, std::string_view url) {
  return escrever(Json{{"host", host}, {"url", url}});
}

std::string serializar_modo_janela(const ModoJanela& modo) {
  return escrever(Json{{"modo", programa::nome_do_modo(modo.modo)},
                       {"so", "windows"},
                       {"versao", kVersao},
                       {"pasta", modo.pasta},
                       {"menu", kMarca},
                       {"tela", texto_ou_nulo(modo.tela)}});
}

std::string serializar_estado_mini(const EstadoMini& estado) {
  return escrever(Json{{"nome", estado.nome},
                       {"estagio", nome_do_estagio(estado.estagio)},
                       {"fim", estado.fim ? fim_json(*estado.fim) : Json(nullptr)}});
}

std::string serializar_etapa(std::string_view etapa, std::uint8_t pct) {
  // For example, stage "copiando" at 40 gives {"etapa":"copiando","pct":40}.
  return escrever(Json{{"etapa", etapa}, {"pct", static_cast<unsigned>(pct)}});
}

std::string json_texto(std::string_view texto) { return escrever(Json(texto)); }

std::string json_texto_ou_nulo(const std::optional<std::string>& texto) {
  return escrever(texto_ou_nulo(texto));
}

// Returns the fixed literals directly, with no dump.
std::string json_booleano(bool valor) { return valor ? "true" : "false"; }

}  // namespace lirno::comandos
