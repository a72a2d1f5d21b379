// The working record of one service operation and the steps every operation shares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/catalogo/conferencia.hpp"
#include "nucleo/catalogo/registros.hpp"
#include "nucleo/operacao/estado.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/operacao/situacao_servico.hpp"

namespace lirno::rede {
class Agente;
}
namespace lirno::plataforma {
class Registro;
}

namespace lirno::operacao {

// What an operation works with besides its configuration; the service owns all of it.
struct RecursosOperacao {
  const Ambiente& ambiente;
  rede::Agente& agente;
  plataforma::Registro& registro;
  SituacaoDoServico& servico;
};

struct ContextoOperacao {
  ContextoOperacao(Configuracao cfg, const RecursosOperacao& r);

  Configuracao configuracao;
  Estado estado;
  std::vector<std::string> adotaveis;
  std::optional<catalogo::Catalogo> catalogo;
  catalogo::Situacao situacao = catalogo::Situacao::Valido;
  bool delegado = false;
  bool recuperado = false;
  std::vector<std::string> campos_ignorados;
  const Ambiente& ambiente_;
  rede::Agente& agente;
  plataforma::Registro& registro;
  SituacaoDoServico& servico;

  const Ambiente& ambiente() const { return ambiente_; }
  // What the catalog checks read of this operation (and where they write).
  catalogo::ContextoCatalogo para_conferencia();
  // Puts a checked catalog in force for this call.
  void por_em_vigor(catalogo::CatalogoConferido conferido);
};

Resultado<ContextoOperacao> abrir_contexto(Configuracao configuracao,
                                           const RecursosOperacao& recursos);
// Which names a saved catalog was read from: its own, or those of an acceptance cut
// short after it saved the state (the incoming files, each over its own name).
enum class NomesDoCatalogo : std::uint8_t { EmVigor, Pendentes };
struct CatalogoSalvo {
  catalogo::CatalogoConferido conferido;
  NomesDoCatalogo nomes = NomesDoCatalogo::EmVigor;
};
// Reads and checks the saved catalog against the state in `cc`, with the certificate's
// clock rule skipped. The files under their own names come first; when they fail, an
// incoming set left by an interrupted acceptance is taken, but only when the state
// records its catalog (the state is saved before any file under those names changes).
// Changes nothing but `cc.campos_ignorados`.
Resultado<CatalogoSalvo> conferir_catalogo_salvo(const Ambiente& ambiente,
                                                 catalogo::ContextoCatalogo& cc);
Resultado<catalogo::Situacao> carregar_catalogo_salvo(ContextoOperacao& ctx);
std::optional<catalogo::Situacao> situacao_do_catalogo(const ContextoOperacao& ctx);
bool launcher_abaixo_do_minimo(const ContextoOperacao& ctx);
Resultado<const catalogo::Catalogo*> catalogo_utilizavel(const ContextoOperacao& ctx);
const catalogo::App* buscar_app(const ContextoOperacao& ctx, std::string_view id);

}  // namespace lirno::operacao
