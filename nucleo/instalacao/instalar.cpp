// The launcher's self-install.
//
// Why it goes as it does: the executable is copied to a temporary name beside the
// installed one and renamed over it, so the installed path always holds a whole launcher,
// the old or the new; a launcher still running from the folder is stopped first, and the
// copy is tried again while its file stays in use. Every launcher started from the folder
// is stopped, not only one started from the installed name: a swap cut short may have one
// running from ".old" or ".new". Once the new executable is in place, the names a swap
// leaves beside it go: a ".old" left from a confirmed swap would otherwise make the next
// start "roll back" this fresh install to that stale file.
#include "nucleo/instalacao/instalar.hpp"

#include "nucleo/apps/rotinas_registro.hpp"
#include "nucleo/instalacao/atalhos.hpp"
#include "nucleo/instalacao/registro_launcher.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "nucleo/launcher/parada.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::instalacao {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

bool em_uso(const pf::ErroSo& e) {
  return e.codigo_windows == pf::codigo::kAcessoNegado || e.codigo_windows == pf::codigo::kEmUso;
}

ErroInstalacao outro(const Erro& e) { return ErroInstalacao::outro(e.texto); }

pf::ResultadoSo<void> copiar_uma_vez(const fs::path& origem, const fs::path& temporaria,
                                     const fs::path& destino) {
  if (auto r = pf::copiar_arquivo(origem, temporaria); !r.ok()) return r;
  return pf::renomear(temporaria, destino);
}

// The ".old", ".new", ".rejeitado" and ".lixo-" names of a swap beside `destino`.
void remover_sobras_de_troca(const fs::path& destino) {
  using namespace launcher;
  for (std::string_view sufixo : {kSufixoAntigo, kSufixoNovo, kSufixoRejeitado})
    remover_arquivo_ou_pasta(com_sufixo(destino, sufixo));
  const std::string prefixo = destino.filename().string() + std::string(kSufixoLixo);
  if (auto nomes = pf::listar_pasta(destino.parent_path()); nomes.ok())
    for (const std::string& nome : *nomes)
      if (nome.starts_with(prefixo)) remover_arquivo_ou_pasta(destino.parent_path() / nome);
}

}  // namespace

fs::path copia_temporaria(const LocaisDoLauncher& locais) {
  return fs::path(executavel_instalado(locais)).replace_extension("novo");
}

ResultadoInstalacao<void> instalar_launcher(const fs::path& origem, const LocaisDoLauncher& locais,
                                            pf::Registro& registro, const Progresso& progresso) {
  const fs::path destino = executavel_instalado(locais);
  const fs::path temporaria = copia_temporaria(locais);

  progresso("copiando", 8);
  launcher::parar_outras_instancias(locais, static_cast<std::uint32_t>(pf::pid_atual()));
  if (auto r = pf::criar_pastas(locais.pasta); !r.ok())
    return ErroInstalacao::outro(r.erro().texto());

  std::optional<pf::ErroSo> ultimo;
  for (unsigned tentativa = 0; tentativa < kTentativasDeCopia; ++tentativa) {
    auto r = copiar_uma_vez(origem, temporaria, destino);
    if (r.ok()) {
      ultimo.reset();
      break;
    }
    (void)pf::remover_arquivo(temporaria);
    ultimo = r.erro();
    pf::esperar(kPausaDaCopia);
  }
  if (ultimo) {
    if (em_uso(*ultimo)) return ErroInstalacao::em_uso();
    return ErroInstalacao::outro(ultimo->texto());
  }
  remover_sobras_de_troca(destino);

  progresso("copiando", 55);
  progresso("atalhos", 60);
  if (auto r = escrever_atalho(atalho_menu_iniciar(locais), destino, locais.nome_produto); !r.ok())
    return outro(r.erro());

  progresso("atalhos", 80);
  progresso("registro", 85);
  if (auto r = escrever_entrada_desinstalar(registro, locais); !r.ok()) return outro(r.erro());
  if (auto r = registrar_launcher(registro, locais); !r.ok()) return outro(r.erro());
  if (locais.registrar_protocolo)
    if (auto r = registrar_protocolo(registro, locais); !r.ok()) return outro(r.erro());
  if (auto r = registro.criar_chave(pf::Colmeia::HKCU, locais.chave_marca); !r.ok())
    return ErroInstalacao::outro(r.erro().texto());
  if (auto r = apps::gravar_texto(registro, locais.chave_marca, "",
                                  operacao::texto_do_caminho(locais.pasta));
      !r.ok())
    return outro(r.erro());

  progresso("registro", 100);
  return {};
}

}  // namespace lirno::instalacao
