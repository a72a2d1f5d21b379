// The working record of one service operation and the steps every operation shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/catalogo/conferencia.hpp"
#include "nucleo/catalogo/registros.hpp"
#include "nucleo/servico/estado.hpp"
#include "nucleo/servico/pastas.hpp"

namespace lirno::catalogo {
class Agente;
}

namespace lirno::servico {

class Servico;

struct ContextoOperacao {
  ContextoOperacao(Configuracao cfg, Servico& s);

  Configuracao configuracao;
  Estado estado;
  std::vector<std::string> adotaveis;
  std::optional<catalogo::Catalogo> catalogo;
  catalogo::Situacao situacao = catalogo::Situacao::Valido;
  bool delegado = false;
  bool recuperado = false;
  std::vector<std::string> campos_ignorados;
  Servico& servico;
  catalogo::Agente& agente;

  const Ambiente& ambiente() const;
  // What the catalog checks read of this operation (and where they write).
  catalogo::ContextoCatalogo para_conferencia();
  // Puts a checked catalog in force for this call.
  void por_em_vigor(catalogo::CatalogoConferido conferido);
};


Resultado<ContextoOperacao> abrir_contexto(Configuracao configuracao, Servico& servico);
Resultado<catalogo::Situacao> carregar_catalogo_salvo(ContextoOperacao& ctx);
std::optional<catalogo::Situacao> situacao_do_catalogo(const ContextoOperacao& ctx);
bool launcher_abaixo_do_minimo(const ContextoOperacao& ctx);
Resultado<const catalogo::Catalogo*> catalogo_utilizavel(const ContextoOperacao& ctx);
const catalogo::App* buscar_app(const ContextoOperacao& ctx, std::string_view id);
// Brings older installations up to date; runs at step 5 of every operation.
void executar_migracoes(ContextoOperacao& ctx);

}  // namespace lirno::servico
