// The launcher's self-uninstall.
//
// Why in this order: shortcuts first, so nothing offers to start a launcher that is going;
// the apps next, and a refusal there (an app open) stops everything else, so the launcher
// stays installed and registered and can be uninstalled again; then the files, and the
// registry last, so a folder that cannot be removed leaves the Uninstall entry in place.
// The install folder is removed through folder descriptors and never follows a link, so a
// link planted inside it cannot make the removal reach outside.
#include "nucleo/instalacao/desinstalar.hpp"

#include <optional>

#include "nucleo/apps/rotinas_registro.hpp"
#include "nucleo/instalacao/registro_launcher.hpp"
#include "nucleo/launcher/parada.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/remocao_de_pasta.hpp"

namespace lirno::instalacao {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

bool existe(const fs::path& caminho) {
  return pf::ler_metadados(caminho, pf::Ligacoes::NaoSeguir).ok();
}

// Up to kTentativasDeRemocao tries; a folder that is gone after a failed try counts as
// removed. Each try goes on past a file in use, so the next one finds only what stayed.
ResultadoInstalacao<void> remover_pasta_de_instalacao(const fs::path& pasta) {
  std::optional<pf::ErroSo> ultimo;
  for (unsigned tentativa = 0; tentativa < kTentativasDeRemocao; ++tentativa) {
    auto r = pf::remover_arvore(pasta, pf::AoFalhar::Seguir);
    if (r.ok() || !existe(pasta)) return {};
    ultimo = r.erro();
    pf::esperar(kPausaDaRemocao);
  }
  if (ultimo->codigo_windows == pf::codigo::kAcessoNegado ||
      ultimo->codigo_windows == pf::codigo::kEmUso)
    return ErroInstalacao::em_uso();
  return ErroInstalacao::outro(std::string(kTextoNaoRemoveu) + operacao::texto_do_caminho(pasta));
}

}  // namespace

ResultadoInstalacao<void> desinstalar_launcher(const LocaisDoLauncher& locais,
                                               const RemocaoDeProgramas& remover,
                                               pf::Registro& registro, const Progresso& progresso) {
  progresso("atalhos", 10);
  launcher::parar_outras_instancias(locais, static_cast<std::uint32_t>(pf::pid_atual()));
  (void)pf::remover_arquivo(atalho_area_de_trabalho(locais));
  (void)pf::remover_arquivo(atalho_menu_iniciar(locais));
  // The apps' Start-menu shortcuts share the brand folder: it goes only when empty.
  (void)pf::remover_pasta_vazia(atalho_menu_iniciar(locais).parent_path());
  progresso("atalhos", 30);

  if (remover) {
    progresso("programas", 35);
    if (auto r = remover(); !r.ok()) return r;
    progresso("programas", 60);
  }

  progresso("arquivos", 65);
  if (existe(locais.pasta))
    if (auto r = remover_pasta_de_instalacao(locais.pasta); !r.ok()) return r;
  progresso("arquivos", 85);

  progresso("registro", 90);
  // The protocol key goes whether or not this build registers it.
  for (const std::string* chave :
       {&locais.chave_desinstalar, &locais.chave_protocolo, &locais.chave_marca})
    (void)apps::apagar_arvore(registro, *chave);
  (void)definir_autoinicio(registro, locais, false);
  progresso("registro", 100);
  return {};
}

}  // namespace lirno::instalacao
