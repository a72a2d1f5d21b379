// The launcher's command-line vocabulary: the strict readers that turn the process's
// arguments and deep links into the start-up's requests. A list without exactly the
// expected shape yields nothing, and the start goes on as if the flag were absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lirno::linha_de_comando {

// "arguments" below are the process's arguments without the program's path; the "full
// list" has the program's path first.
using Argumentos = std::vector<std::string>;

inline constexpr std::string_view kVersao = "--versao";
inline constexpr std::string_view kDesinstalarApp = "--desinstalar-app";
inline constexpr std::string_view kRemoverProgramas = "--remover-programas";
inline constexpr std::string_view kDesinstalar = "--desinstalar";
inline constexpr std::string_view kSilencioso = "--silencioso";
inline constexpr std::string_view kComProgramas = "--com-programas";
inline constexpr std::string_view kTela = "--tela";
inline constexpr std::string_view kPosAtualizacao = "--pos-atualizacao";
inline constexpr std::string_view kAtualizarApp = "--atualizar-app";
inline constexpr std::string_view kEsperarPid = "--esperar-pid";
inline constexpr std::string_view kBandeja = "--bandeja";
inline constexpr std::string_view kEsquema = "lirno-launcher";

// A deep link longer than this is never parsed.
inline constexpr std::size_t kTetoDoLink = 200;
inline constexpr std::size_t kTetoDaTela = 24;
inline constexpr std::size_t kTetoDoPid = 10;

enum class Acao : std::uint8_t { Abrir = 0, Atualizar = 1 };
// "abrir" or "atualizar".
std::string_view texto_da_acao(Acao acao);

// A launch request. `erro` carries the code of a direct open that failed at start; a
// parsed request never has one.
struct Entrada {
  Acao acao = Acao::Abrir;
  std::string id;
  std::optional<std::string> erro;
  bool operator==(const Entrada&) const = default;
};

struct PedidoDesinstalarApp {
  std::string id;
  bool silencioso = false;
  bool operator==(const PedidoDesinstalarApp&) const = default;
};

// What a freshly swapped-in launcher is started with: the announced version and the
// swap's token (32 lower-case hexadecimal digits).
struct PosAtualizacao {
  std::string versao;
  std::string token;
  bool operator==(const PosAtualizacao&) const = default;
};

std::optional<Acao> ler_acao(std::string_view texto);

// The first launch request of the full list: a deep link "lirno-launcher://<action>?app=<id>"
// or "--abrir"/"--atualizar" followed by an app id. The program's path is never read.
std::optional<Entrada> extrair_entrada(const Argumentos& lista_completa);
// Keeps the candidate when its id passed the check.
std::optional<Entrada> entrada_se_valida(bool id_conferido, Entrada candidata);
// A deep link's request, or nothing when the text is not exactly such a link.
std::optional<Entrada> ler_link(std::string_view texto);

// "--atualizar-app <id>" or "--atualizar-app <id> --esperar-pid <pid>", nothing else.
std::optional<std::string> ler_atualizar_app(const Argumentos& argumentos);
// "--desinstalar-app <id>", optionally followed by "--silencioso", nothing else.
std::optional<PedidoDesinstalarApp> ler_desinstalar_app(const Argumentos& argumentos);
// Whether one argument equals the text.
bool tem_argumento(const Argumentos& argumentos, std::string_view texto);
// The name after the first "--tela": at most 24 bytes of "a"-"z" and "-" (empty allowed).
std::optional<std::string> ler_tela(const Argumentos& argumentos);
// The version and token after the first "--pos-atualizacao".
std::optional<PosAtualizacao> ler_pos_atualizacao(const Argumentos& argumentos);
// The file of "--versao <file>" when those are the only two arguments.
std::optional<std::filesystem::path> ler_pedido_de_versao(const Argumentos& argumentos);
// Whether the only argument is "--remover-programas".
bool pede_remover_programas(const Argumentos& argumentos);

}  // namespace lirno::linha_de_comando
