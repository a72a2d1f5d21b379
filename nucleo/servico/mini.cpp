// The mini window's update-then-open flow.
#include "nucleo/servico/mini.hpp"

#include <algorithm>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::servico {

namespace pf = plataforma;
using namespace std::chrono_literals;

bool atualizacao_devida(const operacao::ContextoOperacao& ctx, std::string_view id) {
  if (!operacao::catalogo_utilizavel(ctx).ok()) return false;
  const catalogo::App* app = operacao::buscar_app(ctx, id);
  if (!app || app->modo == catalogo::ModoApp::Adotar) return false;
  const auto instalado = ctx.estado.instalados.find(std::string(id));
  if (instalado == ctx.estado.instalados.end()) return false;
  const auto nova = ler_versao(app->versao);
  const auto atual = ler_versao(instalado->second.versao);
  return nova && atual && *nova > *atual;
}

FimMini atualizar_e_abrir(std::string_view id, std::chrono::milliseconds espera,
                          const std::function<void(EstagioMini)>& ao_estagio,
                          const PortasMini& portas) {
  // The id is checked before any port runs, so no stage is reported and motivo stays empty.
  if (!catalogo::id_valido(id))
    return FimMini{FimMini::Falhou{
        std::string(codigo_do_erro(Erro(TipoErro::AppDesconhecido, std::string(id)))), "", false}};
  const auto estagio = [&](EstagioMini e) {
    if (ao_estagio) ao_estagio(e);
  };
  const auto motivo = [&] { return portas.ultima_falha().value_or(""); };

  auto devida = portas.verificar();
  if (devida.ok() && *devida) {
    estagio(EstagioMini::Esperando);
    // Clamping keeps the deadline in range. A negative wait becomes 0 ms, so a folder already in
    // use gives NaoFechou after a single test. A one-hour wait is cut to ten minutes.
    const auto prazo = pf::agora_monotonico() + std::clamp(espera, 0ms, kEsperaMaximaMini);
    while (portas.pasta_em_uso()) {
      if (pf::agora_monotonico() >= prazo) return FimMini{FimMini::NaoFechou{}};
      pf::esperar(kPassoEsperaMini);
    }
    estagio(EstagioMini::Atualizando);
    auto atualizado = portas.atualizar();
    // The app is started even after a failed update, at its old version. reaberto then reports
    // whether that start worked.
    estagio(EstagioMini::Abrindo);
    auto aberto = portas.abrir();
    if (!atualizado.ok())
      return FimMini{FimMini::Falhou{std::string(atualizado.erro().codigo), motivo(), aberto.ok()}};
    if (!aberto.ok())
      return FimMini{FimMini::Falhou{std::string(aberto.erro().codigo), motivo(), false}};
    return FimMini{FimMini::Atualizado{}};
  }

  // Reached when no update is due or the check failed. Either way the app is still started.
  estagio(EstagioMini::Abrindo);
  const bool reaberto = portas.abrir().ok();
  if (devida.ok()) return FimMini{FimMini::SemVersaoNova{reaberto}};
  return FimMini{FimMini::Falhou{std::string(devida.erro().codigo), motivo(), reaberto}};
}

}  // namespace lirno::servico
