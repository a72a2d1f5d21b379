// The swap's marker files, the names beside the executable and the swap lock.
#include "nucleo/launcher/marcadores.hpp"

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::launcher {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {
// The file as UTF-8 text; nothing when it is missing, unreadable or not UTF-8.
std::optional<std::string> ler_texto(const fs::path& caminho) {
  // A missing file, a read failure and invalid UTF-8 all give nothing, so callers cannot tell them
  // apart.
  auto r = pf::ler_arquivo(caminho);
  if (!r.ok() || !utf8_valido(*r)) return std::nullopt;
  return std::move(*r);
}
}  // namespace

// A failed write is ignored and leaves any previous marker as it was.
void marcar_tentado(const fs::path& pasta_estado, std::string_view versao) {
  (void)escrever_atomico(pasta_estado / kArquivoTentado, versao);
}

// True only when both versions parse, the marked one is not lower than the one asked, and the
// marker is recent. A marker whose write time cannot be read counts as recent.
bool ja_tentado(const fs::path& pasta_estado, std::string_view versao) {
  const fs::path caminho = pasta_estado / kArquivoTentado;
  const auto pedida = ler_versao(versao);
  const auto texto = ler_texto(caminho);
  if (!pedida || !texto) return false;
  const auto marcada = ler_versao(aparar(*texto));
  if (!marcada || *marcada < *pedida) return false;
  auto escrita = pf::ultima_escrita_ns(caminho);
  if (!escrita.ok()) return true;
  const std::int64_t agora = pf::agora_ns();
  // A time in the future counts as recent: the clock may have been set back.
  return *escrita > agora || agora - *escrita <= kValidadeTentadoNs;
}

namespace {
std::optional<std::string> ler_marca(const fs::path& caminho) {
  const auto texto = ler_texto(caminho);
  if (!texto) return std::nullopt;
  const std::string_view aparado = aparar(*texto);
  // A file that is empty after trimming counts as no marker.
  if (aparado.empty()) return std::nullopt;
  return std::string(aparado);
}
}  // namespace

std::optional<std::string> ler_pronto(const fs::path& pasta_estado) {
  return ler_marca(pasta_estado / kArquivoPronto);
}

std::optional<std::string> ler_tentado(const fs::path& pasta_estado) {
  return ler_marca(pasta_estado / kArquivoTentado);
}

fs::path com_sufixo(const fs::path& caminho, std::string_view sufixo) {
  // The suffix goes after the whole name, past any extension: "a.exe" with ".old" gives
  // "a.exe.old".
  return fs::path(caminho.native() + std::string(sufixo));
}

void remover_arquivo_ou_pasta(const fs::path& caminho) {
  // An entry whose type cannot be read is left alone. Folders are removed with their contents, and
  // removal failures are ignored.
  auto tipo = pf::tipo_da_entrada(caminho);
  if (!tipo.ok()) return;
  if (*tipo == pf::TipoEntrada::Pasta)
    (void)pf::remover_pasta_inteira(caminho);
  else
    (void)pf::remover_arquivo(caminho);
}

Resultado<std::optional<TravaDeTroca>> TravaDeTroca::tentar(const fs::path& pasta_estado) {
  if (auto r = pf::criar_pastas(pasta_estado); !r.ok()) return erro_de_io(r.erro());
  auto t = pf::tentar_bloquear_arquivo(pasta_estado / kArquivoTravaTroca);
  if (!t.ok()) {
    // Another holder of the lock gives an empty optional rather than an error.
    // verificar_troca_na_partida takes that as a swap in progress, and any other failure is
    // returned as an error.
    if (t.erro().codigo_windows == pf::codigo::kTrechoBloqueado)
      return std::optional<TravaDeTroca>();
    return erro_de_io(t.erro());
  }
  return std::optional<TravaDeTroca>(TravaDeTroca(std::move(*t)));
}

}  // namespace lirno::launcher
