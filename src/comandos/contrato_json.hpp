// The JSON that the pages read from the backend: every command's answer, the error object
// of a failed command and the payloads of the events. Compact, keys in their fixed order,
// every listed key always written; a text that is not valid UTF-8 is written with U+FFFD in
// place of its bad bytes. No writer here can fail or throw on its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"
#include "nucleo/servico/fachada.hpp"
#include "src/linha_de_comando/argumentos.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::comandos {

inline constexpr std::string_view kJsonNulo = "null";
// The error object {"codigo":"sistema","ids":[]}, ready written for the answers that must not
// fail themselves.
inline constexpr std::string_view kJsonErroSistema = R"({"codigo":"sistema","ids":[]})";

// The stage byte of the mini state before any stage was reported.
inline constexpr std::uint8_t kSemEstagio = 255;

// The mini window's state: the app's name, the stage (0 esperando, 1 atualizando,
// 2 abrindo; anything else is no stage) and the outcome once stored.
struct EstadoMini {
  std::string nome;
  std::uint8_t estagio = kSemEstagio;
  std::optional<servico::FimMini> fim;
  bool operator==(const EstadoMini&) const = default;
};

// The answer of "modo_janela": the run mode, the install folder (empty when it cannot be
// located) and the fixed screen of "--tela".
struct ModoJanela {
  programa::Modo modo = programa::Modo::Normal;
  std::string pasta;
  std::optional<std::string> tela;
};

std::string serializar_visao(const servico::Visao& visao);
// {"codigo", "ids"}
std::string serializar_erro_comando(const ErroComando& erro);
// {"acao", "id"} and "erro" only when the request carries one.
std::string serializar_entrada(const linha_de_comando::Entrada& entrada);
// {"host", "url"}
std::string serializar_link_visto(std::string_view host, std::string_view url);
// {"modo", "so", "versao", "pasta", "menu", "tela"}
std::string serializar_modo_janela(const ModoJanela& modo);
// {"nome", "estagio", "fim"}
std::string serializar_estado_mini(const EstadoMini& estado);
// {"etapa", "pct"}: the payload of the installer's progress event.
std::string serializar_etapa(std::string_view etapa, std::uint8_t pct);

std::string json_texto(std::string_view texto);
std::string json_texto_ou_nulo(const std::optional<std::string>& texto);
std::string json_booleano(bool valor);

}  // namespace lirno::comandos
