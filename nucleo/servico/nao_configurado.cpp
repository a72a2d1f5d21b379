// The stub service of an unconfigured build: every operation answers "nao-configurado".
#include "nucleo/servico/fachada.hpp"

namespace lirno::servico {

namespace {
// Builds the one error every refused operation returns: the kNaoConfigurado code with an empty
// second member. The returns below turn it into a ResultadoComando of Visao, pair, void, bool,
// optional and string alike.
ErroComando recusa() { return ErroComando{kNaoConfigurado, {}}; }
}  // namespace

// The only refused operation that still succeeds: it hands back a default view whose erro_lista
// carries the kNaoConfigurado code, so a caller draws an empty list with its reason instead of
// handling an error. The refresh flag is ignored, since there is no catalog here.
ResultadoComando<Visao> NaoConfigurado::visao(bool) {
  Visao v;
  v.status = "sem-lista";
  v.erro_lista = std::string(kNaoConfigurado);
  return v;
}
ResultadoComando<Visao> NaoConfigurado::instalar(const std::string&,
                                                 const std::vector<std::string>&) {
  return recusa();
}
ResultadoComando<Visao> NaoConfigurado::atualizar(const std::string&) { return recusa(); }
ResultadoComando<Visao> NaoConfigurado::abrir(const std::string&) { return recusa(); }
ResultadoComando<Visao> NaoConfigurado::reparar(const std::string&) { return recusa(); }
ResultadoComando<Visao> NaoConfigurado::desinstalar(const std::string&) { return recusa(); }
ResultadoComando<Visao> NaoConfigurado::remover_todos() { return recusa(); }
ResultadoComando<Visao> NaoConfigurado::abrir_instalador(const std::string&) { return recusa(); }
ResultadoComando<Visao> NaoConfigurado::atualizar_todos() { return recusa(); }
ResultadoComando<std::pair<std::string, std::string>> NaoConfigurado::ver_link(const std::string&,
                                                                               const std::string&) {
  return recusa();
}
ResultadoComando<void> NaoConfigurado::abrir_link(const std::string&, const std::string&) {
  return recusa();
}
ResultadoComando<void> NaoConfigurado::mostrar_pasta(const std::string&) { return recusa(); }
ResultadoComando<std::optional<LauncherPreparado>> NaoConfigurado::preparar_troca() {
  return recusa();
}
ResultadoComando<bool> NaoConfigurado::confirmar_troca(const std::string&, const std::string&,
                                                       const std::string&) {
  return recusa();
}
ResultadoComando<bool> NaoConfigurado::verificar_troca_na_partida(const std::filesystem::path&,
                                                                  const std::string&) {
  return recusa();
}
ResultadoComando<std::string> NaoConfigurado::preparar_launcher() { return recusa(); }
ResultadoComando<VerificacaoBandeja> NaoConfigurado::verificar_para_bandeja() { return recusa(); }
ResultadoComando<void> NaoConfigurado::apps_automaticos_definir(bool) { return recusa(); }
// Records nothing, so motivo_da_ultima_falha below has nothing to report and answers nullopt, and
// texto_do_registro answers empty text.
void NaoConfigurado::registrar_falha_do_launcher(const Erro&) {}
std::optional<std::string> NaoConfigurado::motivo_da_ultima_falha() { return std::nullopt; }
ResultadoComando<void> NaoConfigurado::abrir_pasta_do_registro() { return recusa(); }
std::string NaoConfigurado::texto_do_registro() { return {}; }
// Returns no ResultadoComando, so the refusal is an immediate Falhou end carrying the code, an
// empty second text and false; ao_estagio is never called and the wait is ignored.
FimMini NaoConfigurado::atualizar_e_abrir(const std::string&, std::chrono::milliseconds,
                                          const std::function<void(EstagioMini)>&) {
  return FimMini{FimMini::Falhou{std::string(kNaoConfigurado), "", false}};
}

}  // namespace lirno::servico
