// The two ends of a swap seen from the service: the new process's confirmation and the
// start-up check.
//
// Why the start-up check never leaves the running path empty: on Linux a running
// executable can be replaced by a rename, and a hard link gives a second name without
// moving the first. So the rejected executable first gets its ".rejeitado" name as a link,
// and ".old" is then renamed over the running path in one step; a crash at any instant
// leaves a launcher at the path that every shortcut and autostart value names.
#include "nucleo/launcher/confirmacao.hpp"

#include "nucleo/base/texto.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"

namespace lirno::launcher {

namespace fs = std::filesystem;
namespace pf = plataforma;

bool token_valido(std::string_view token) {
  if (token.size() != 32) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Resultado<bool> confirmar_troca(const fs::path& pasta_estado, std::string_view versao,
                                std::string_view token, std::string_view versao_atual) {
  if (auto r = pf::criar_pastas(pasta_estado); !r.ok()) return erro_de_io(r.erro());
  if (!token_valido(token)) return false;
  auto pendente = pf::ler_arquivo(pasta_estado / kArquivoPendente);
  if (!pendente.ok() || !utf8_valido(*pendente)) return false;
  const std::string esperado = std::string(token) + ":" + std::string(versao);
  if (aparar(*pendente) != esperado) return false;
  (void)pf::remover_arquivo(pasta_estado / kArquivoPendente);
  const fs::path novo = pasta_estado / kArquivoProntoNovo;
  if (auto r = pf::escrever_arquivo(novo, versao_atual); !r.ok()) return erro_de_io(r.erro());
  if (auto r = pf::renomear(novo, pasta_estado / kArquivoPronto); !r.ok())
    return erro_de_io(r.erro());
  return true;
}

Resultado<bool> verificar_troca_na_partida(const fs::path& exe, std::string_view versao_atual,
                                           const fs::path& pasta_estado) {
  // A swap in progress elsewhere: its ".old" and markers are its own to finish or undo.
  // A lock that cannot even be tried means no swap could take it either.
  auto trava = TravaDeTroca::tentar(pasta_estado);
  if (trava.ok() && !trava->has_value()) return false;

  const fs::path antigo = com_sufixo(exe, kSufixoAntigo);
  const fs::path rejeitado = com_sufixo(exe, kSufixoRejeitado);
  remover_arquivo_ou_pasta(com_sufixo(exe, kSufixoNovo));
  remover_arquivo_ou_pasta(rejeitado);
  const std::string prefixo_lixo = exe.filename().native() + std::string(kSufixoLixo);
  if (auto nomes = pf::listar_pasta(exe.parent_path()); nomes.ok())
    for (const std::string& nome : *nomes)
      if (nome.starts_with(prefixo_lixo)) remover_arquivo_ou_pasta(exe.parent_path() / nome);

  if (!pf::tipo_da_entrada(antigo).ok()) return false;
  // ".old" still names the running file itself: the swap ended before the new executable
  // was put in place, so there is nothing to roll back.
  // "launcher-pronto" holds the confirming build's own version, so alone it cannot tell a
  // build that the catalog announced from one that only says so of itself; the tried marker
  // holds the catalog's version, written before the new build ever ran. A build whose own
  // version differs is refused by the old process while it lives, and here when it died.
  const bool confirmada = ler_pronto(pasta_estado) == versao_atual &&
                          ler_tentado(pasta_estado) == versao_atual;
  if (pf::mesmo_arquivo(exe, antigo) || confirmada) {
    remover_arquivo_ou_pasta(antigo);
    return false;
  }

  marcar_tentado(pasta_estado, versao_atual);
  remover_arquivo_ou_pasta(rejeitado);
  if (auto r = pf::criar_ligacao(exe, rejeitado); !r.ok()) return erro_de_io(r.erro());
  if (auto r = pf::renomear(antigo, exe); !r.ok()) {
    (void)pf::remover_arquivo(rejeitado);
    return erro_de_io(r.erro());
  }
  return true;
}

}  // namespace lirno::launcher
