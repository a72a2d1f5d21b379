// The short commands, run and answered on the thread that delivers the pages' calls: a
// copy of a small state, one registry read or write, the exit, or one window request.
#include "plataforma/registro.hpp"
#include "src/comandos/contrato_json.hpp"
#include "src/comandos/corpos.hpp"

namespace lirno::comandos::corpos {

namespace {

using plataforma::Colmeia;
using plataforma::TipoValor;
using programa::Modo;

// Under the brand key: once written, the tray notice and the first autostart are done.
constexpr std::string_view kBandejaApresentada = "BandejaApresentada";

std::optional<LocaisDoLauncher> locais_de(const Contexto& c) {
  return c.sistema.localizar_launcher ? c.sistema.localizar_launcher() : std::nullopt;
}

ResultadoDe<void, std::string> definir_autoinicio(const Contexto& c, const LocaisDoLauncher& l,
                                                  bool ativo) {
  if (!c.instalacao.definir_autoinicio) return Falha{std::string("sem autoinício")};
  return c.instalacao.definir_autoinicio(l, ativo);
}

}  // namespace

void mini_estado(const Ctx& c, const Chamada&, const Resposta& r) {
  // The state's mutex is held for the copy only, never while writing JSON.
  r.resolver(serializar_estado_mini(c->mini.copia()));
}

void mini_fechar(const Ctx& c, const Chamada&, const Resposta& r) {
  fechar_mini(*c, FechamentoDoMini::SoComFim);
  r.resolver(std::string(kJsonNulo));
}

void modo_janela(const Ctx& c, const Chamada&, const Resposta& r) {
  ModoJanela m;
  m.modo = c->modo;
  if (const auto l = locais_de(*c)) m.pasta = l->pasta.string();
  m.tela = c->tela;
  r.resolver(serializar_modo_janela(m));
}

void fechar_janela(const Ctx& c, const Chamada&, const Resposta& r) {
  switch (c->modo) {
    case Modo::Normal:
      // The catalog window closes by its own title bar, into the tray.
      return r.rejeitar(kErroSistema);
    case Modo::Instalar: break;
    case Modo::Desinstalar:
      // The temporary uninstaller copy takes itself away once the process has ended.
      if (!c->sistema.executavel.empty() && c->sistema.agendar_remocao_do_desinstalador)
        c->sistema.agendar_remocao_do_desinstalador(c->sistema.executavel);
      break;
  }
  c->saida.sair(0);
  r.resolver(std::string(kJsonNulo));
}

void arrastar_janela(const Ctx& c, const Chamada& ch, const Resposta& r) {
  if (c->modo == Modo::Normal) return r.rejeitar(kErroSistema);
  if (!c->shell.arrastar_janela || !c->shell.arrastar_janela(ch.janela))
    return r.rejeitar(kErroSistema);
  r.resolver(std::string(kJsonNulo));
}

void sair_do_launcher(const Ctx& c, const Chamada&, const Resposta& r) {
  c->saida.sair(0);
  r.resolver(std::string(kJsonNulo));
}

void entrada_pendente(const Ctx& c, const Chamada&, const Resposta& r) {
  const auto entrada = c->pendente.tirar();
  r.resolver(entrada ? serializar_entrada(*entrada) : std::string(kJsonNulo));
}

void texto_do_registro(const Ctx& c, const Chamada&, const Resposta& r) {
  r.resolver(json_texto(c->fachada->texto_do_registro()));
}

void autoiniciar_estado(const Ctx& c, const Chamada&, const Resposta& r) {
  const auto responder = [&](bool v) { r.resolver(json_booleano(v)); };
  const auto l = locais_de(*c);
  if (!l || !c->sistema.registro) return responder(false);
  const auto valor = c->sistema.registro->ler_valor(Colmeia::HKCU, l->chave_run, l->nome_produto);
  if (!valor.ok() || (valor->tipo != TipoValor::Sz && valor->tipo != TipoValor::ExpandSz))
    return responder(false);
  // The exact installed path, letter case included: a value that names another folder
  // starts another program.
  const std::string exe = (l->pasta / std::string(kExecutavel)).string();
  responder(valor->texto.find(exe) != std::string::npos);
}

void atualizar_bandeja(const Ctx& c, const Chamada&, const Resposta& r) {
  if (c->shell.refazer_menu_bandeja) c->shell.refazer_menu_bandeja();
  r.resolver(std::string(kJsonNulo));
}

void autoiniciar_definir(const Ctx& c, const Chamada& ch, const Resposta& r) {
  const bool ativo = booleano(ch, "ativo");
  const auto l = locais_de(*c);
  if (!l || !definir_autoinicio(*c, *l, ativo).ok()) return r.rejeitar(kErroSistema);
  r.resolver(std::string(kJsonNulo));
}

void primeiro_uso_bandeja(const Ctx& c, const Chamada&, const Resposta& r) {
  const auto responder = [&](bool v) { r.resolver(json_booleano(v)); };
  const auto l = locais_de(*c);
  if (!l || !c->sistema.registro) return responder(false);
  plataforma::Registro& registro = *c->sistema.registro;
  if (!registro.criar_chave(Colmeia::HKCU, l->chave_marca).ok()) return responder(false);
  // Any 32-bit number, 0 included, means the first use has been seen.
  const auto visto = registro.ler_valor(Colmeia::HKCU, l->chave_marca, kBandejaApresentada);
  if (visto.ok() && visto->tipo == TipoValor::Dword) return responder(false);
  (void)definir_autoinicio(*c, *l, true);
  // When this write fails, the next call takes the first use again.
  (void)registro.escrever_valor(Colmeia::HKCU, l->chave_marca, kBandejaApresentada,
                                plataforma::ValorRegistro::dword(1));
  responder(true);
}

void motivo_da_ultima_falha(const Ctx& c, const Chamada&, const Resposta& r) {
  r.resolver(json_texto_ou_nulo(c->fachada->motivo_da_ultima_falha()));
}

}  // namespace lirno::comandos::corpos
