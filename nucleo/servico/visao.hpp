// The launcher view: what most operations return and the catalog page draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lirno::servico {

// A title and text pair, serialized as an object with those two keys.
struct RecursoVisao {
  std::string titulo;
  std::string texto;
  bool operator==(const RecursoVisao&) const = default;
};

// One row of the page per app or component. Each optional is written as null when absent, so every
// key is always present.
struct Linha {
  std::string id;
  std::string nome;
  std::string tipo;  // "app" or "componente"
  std::optional<std::string> descricao;
  std::optional<std::string> instalada;
  std::string disponivel;
  bool pode_instalar = false;
  bool pode_atualizar = false;
  bool pode_abrir = false;
  bool em_uso = false;
  bool atualizacao_necessaria = false;
  bool desabilitado = false;
  bool adotado = false;
  bool verificado = false;
  bool login = false;
  std::optional<std::uint64_t> lancado_em;
  std::optional<std::uint64_t> tamanho_download;
  std::vector<RecursoVisao> recursos;
  std::vector<std::string> novidades;
  bool tem_site = false;
  bool tem_novidades = false;
  bool tem_extensao = false;
  bool indisponivel = false;
  std::uint64_t imagens = 0;
  bool operator==(const Linha&) const = default;
};

// A per-app warning; atualizar_todos fills codigo from codigo_do_erro for each failed app.
struct Aviso {
  std::string id;
  std::string codigo;
  bool operator==(const Aviso&) const = default;
};

// Defaults to status "sem-lista", the same status NaoConfigurado's view sets, with no rows.
struct Visao {
  std::string status = "sem-lista";
  bool recuperado = false;
  std::uint64_t numero = 0;
  std::string versao_launcher;
  std::optional<std::string> launcher_novo;
  bool launcher_auto = false;
  bool launcher_necessario = false;
  bool apps_automaticos = false;
  bool bandeja = false;
  std::vector<Linha> linhas;
  std::vector<Aviso> avisos;
  bool demo = false;
  bool build_teste_origem = false;
  // Why there is no list; NaoConfigurado puts its code here.
  std::optional<std::string> erro_lista;
  std::optional<std::uint64_t> verificada_em;
  std::optional<std::uint64_t> emitido_em;
  std::optional<std::uint64_t> valido_ate;
  bool operator==(const Visao&) const = default;
};

// The compact JSON the pages read, keys in their fixed order.
std::string visao_para_json(const Visao& v);

}  // namespace lirno::servico
