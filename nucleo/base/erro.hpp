// The core error type: every fallible operation returns its value or one Erro.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/resultado.hpp"

namespace lirno {

namespace plataforma {
struct ErroSo;
}

// The 28 failure kinds, in their fixed order.
enum class TipoErro : std::uint8_t {
  CatalogoInvalido,
  CatalogoAntigo,
  CatalogoNaoValido,
  RelogioAnomalo,
  UrlRecusada,
  Rede,
  NaoEncontrado,
  Servidor,
  TamanhoExcedido,
  HashDiferente,
  AssinaturaRecusada,
  ZipRecusado,
  ExecutavelAusente,
  AppDesconhecido,
  SemVersaoNova,
  EmUso,
  ConfirmacaoNecessaria,
  NaoAbre,
  IntegridadeFalhou,
  Desabilitado,
  RegistroAlheio,
  GerenciadoPelaTi,
  PoliticaBloqueia,
  LauncherAbaixoDoMinimo,
  OrigemIndisponivel,
  NaoInstalaPeloLauncher,
  NaoInstalado,
  Sistema,
};
inline constexpr int kQuantidadeDeErros = 28;

// Whether a kind carries a text (CatalogoNaoValido's text is one of two fixed texts).
bool tem_texto(TipoErro tipo);

struct Erro {
  TipoErro tipo;
  std::string texto;             // the text payload, for the kinds that carry one
  std::vector<std::string> ids;  // ConfirmacaoNecessaria only

  explicit Erro(TipoErro t, std::string txt = {}) : tipo(t), texto(std::move(txt)) {}

  static Erro confirmacao_necessaria(std::vector<std::string> lista) {
    Erro e(TipoErro::ConfirmacaoNecessaria);
    e.ids = std::move(lista);
    return e;
  }
  // The two fixed texts of CatalogoNaoValido.
  static Erro sem_catalogo() { return Erro(TipoErro::CatalogoNaoValido, "sem catálogo"); }
  static Erro catalogo_vencido() { return Erro(TipoErro::CatalogoNaoValido, "vencido"); }

  bool operator==(const Erro&) const = default;
};

template <class T>
using Resultado = ResultadoDe<T, Erro>;

// The error the facade and the commands hand to their callers.
struct ErroComando {
  std::string_view codigo;  // always a static text
  std::vector<std::string> ids;
  bool operator==(const ErroComando&) const = default;
};

// The variant's name, as written in the display text.
std::string_view nome_do_erro(TipoErro tipo);
// The static user code ("lista-invalida", "sem-internet", ...).
std::string_view codigo_do_erro(const Erro& erro);
ErroComando expor_erro(Erro erro);
// Always Sistema, with the failure's standard text.
Erro erro_de_io(const plataforma::ErroSo& erro);
Erro catalogo_invalido(std::string_view texto);
// The one text form of an Erro that the system writes anywhere.
std::string texto_de_exibicao(const Erro& erro);
// The display text, for diagnostics of tests and tools.
std::ostream& operator<<(std::ostream& saida, const Erro& erro);
// Writes a text as it stands between the display text's double quotes.
void escapar_para_exibicao(std::string_view texto, std::string& saida);

}  // namespace lirno
