// The swap's routines over the file, child-process, clock and waiting seams.
#include "nucleo/autoatualizacao/rotinas.hpp"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdlib>

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/hex.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::autoatualizacao {

namespace fs = std::filesystem;
namespace pf = plataforma;
using launcher::com_sufixo;
using launcher::remover_arquivo_ou_pasta;

namespace {

// Renames and links get up to 8 attempts, so at most 7 pauses of 400 ms (2.8 s) before the last
// result is returned.
constexpr int kTentativasDeRenomear = 8;
constexpr std::chrono::milliseconds kPausaDeRenomear{400};
// Putting the old executable back gets more patience: 25 attempts, so at most 24 pauses of 200 ms
// (4.8 s).
constexpr int kTentativasDeDevolver = 25;
constexpr std::chrono::milliseconds kPausaDeDevolver{200};

// A few attempts of `passo` with a pause between two; a missing name fails at once.
template <class Passo>
pf::ResultadoSo<void> com_tentativas(int tentativas, std::chrono::milliseconds pausa, Passo passo) {
  // i starts at 1 and the pause comes after a failed check, so pauses fall only between attempts.
  // With 3 attempts, the first two may pause and the third returns whatever it got.
  for (int i = 1;; ++i) {
    auto r = passo();
    // A missing-name code ends the loop at once, since waiting cannot make the name appear.
    if (r.ok() || pf::codigo::ausente(r.erro().codigo_windows) || i == tentativas) return r;
    pf::esperar(pausa);
  }
}

}  // namespace

Resultado<std::string> sha256_do_arquivo(const fs::path& caminho) {
  // The whole file is read into memory and then hashed. A read failure becomes an I/O Erro.
  auto bytes = pf::ler_arquivo(caminho);
  if (!bytes.ok()) return erro_de_io(bytes.erro());
  return calcular_sha256(*bytes);
}

std::string descrever_arquivo(const fs::path& caminho) {
  auto m = pf::ler_metadados(caminho, pf::Ligacoes::Seguir);
  // Links are followed, so the size is that of the target.
  if (!m.ok()) return "não existe (" + m.erro().texto() + ")";
  return "existe (" + std::to_string(m->tamanho) + " bytes)";
}

void iniciar_log_troca(const fs::path& pasta_estado, std::string_view linha) {
  (void)pf::escrever_arquivo(pasta_estado / launcher::kArquivoLogTroca, std::string(linha) + "\n");
}

void anotar_troca(const fs::path& pasta_estado, std::string_view linha) {
  (void)pf::anexar_ao_arquivo(pasta_estado / launcher::kArquivoLogTroca, std::string(linha) + "\n");
}

Resultado<void> copiar_sem_links(const fs::path& origem, const fs::path& destino) {
  // Links are not followed here, so a symbolic link reports itself as Link and is refused rather
  // than copied through.
  auto m = pf::ler_metadados(origem, pf::Ligacoes::NaoSeguir);
  if (!m.ok()) return erro_de_io(m.erro());
  switch (m->tipo) {
    case pf::TipoEntrada::Pasta: {
      // The folder is created before its entries, and its mode is set only after all of them are
      // copied, so a restrictive source mode cannot block writing into the copy.
      if (auto r = pf::criar_uma_pasta(destino); !r.ok()) return erro_de_io(r.erro());
      auto nomes = pf::listar_pasta(origem);
      if (!nomes.ok()) return erro_de_io(nomes.erro());
      // The first failing entry ends the recursion and leaves the partial copy for the caller to
      // remove.
      for (const std::string& nome : *nomes)
        if (auto r = copiar_sem_links(origem / nome, destino / nome); !r.ok()) return r;
      if (auto r = pf::definir_modo(destino, m->modo); !r.ok()) return erro_de_io(r.erro());
      return {};
    }
    case pf::TipoEntrada::Arquivo:
      if (auto r = pf::copiar_arquivo(origem, destino); !r.ok()) return erro_de_io(r.erro());
      return {};
    case pf::TipoEntrada::Link:
    case pf::TipoEntrada::Outro: break;
  }
  // A special file (a pipe, a device) is refused like a link: copying it could block or
  // read without end.
  return Erro(TipoErro::Sistema, "link simbólico ou arquivo especial no pacote do launcher");
}

Resultado<void> conferir_copia(const fs::path& copia, const TrocaLauncher& troca) {
  // The digest is checked before the signature. The mismatch text carries kTextoNaoConfere, which
  // Sequencia::copiar_e_conferir looks for to tell a mismatch from a read failure.
  auto sha = sha256_do_arquivo(copia);
  if (!sha.ok()) return std::move(sha).erro();
  if (*sha != troca.sha256)
    return Erro(TipoErro::Sistema, "a cópia do launcher novo " + std::string(kTextoNaoConfere));
  // An empty std::function means no signature step, so a matching digest is enough.
  if (!troca.conferir_assinatura) return {};
  return troca.conferir_assinatura(copia);
}

void afastar_antigo(const fs::path& instalado, const fs::path& antigo) {
  remover_arquivo_ou_pasta(antigo);
  // Only when the name still exists after the removal attempt is it moved aside.
  if (!pf::ler_metadados(antigo, pf::Ligacoes::Seguir).ok()) return;
  const std::int64_t ns = pf::agora_ns();
  // The trash name ends in the clock's nanoseconds, so repeated moves get distinct names. A
  // negative reading is clamped, so ns = -5 gives the suffix kSufixoLixo + "0".
  const fs::path lixo =
      com_sufixo(instalado, std::string(launcher::kSufixoLixo) + std::to_string(ns < 0 ? 0 : ns));
  (void)pf::renomear(antigo, lixo);
}

pf::ResultadoSo<void> renomear_com_tentativas(const fs::path& de, const fs::path& para) {
  return com_tentativas(kTentativasDeRenomear, kPausaDeRenomear,
                        [&] { return pf::renomear(de, para); });
}

pf::ResultadoSo<void> ligar_com_tentativas(const fs::path& existente, const fs::path& novo) {
  return com_tentativas(kTentativasDeRenomear, kPausaDeRenomear,
                        [&] { return pf::criar_ligacao(existente, novo); });
}

Resultado<void> devolver_antigo(const fs::path& instalado, const fs::path& antigo) {
  auto falha = [&](const pf::ErroSo& e) {
    return Erro(TipoErro::Sistema, "não consegui devolver o launcher antigo (" + e.texto() +
                                       "); ele está em " + antigo.string());
  };
  // Never delete the installed executable first: should the rename then fail, nothing
  // would be left where every shortcut and the autostart value point.
  if (auto m = pf::ler_metadados(antigo, pf::Ligacoes::NaoSeguir); !m.ok()) return falha(m.erro());
  // ".old" still names the installed file itself (the new one never took its place): a
  // rename between two names of one file does nothing, so the spare name goes instead.
  if (pf::mesmo_arquivo(antigo, instalado)) {
    if (auto r = pf::remover_arquivo(antigo); !r.ok()) return falha(r.erro());
    return {};
  }
  // Each attempt renames straight over the installed path, so no instant passes with that name
  // empty.
  auto r = com_tentativas(kTentativasDeDevolver, kPausaDeDevolver,
                          [&] { return pf::renomear(antigo, instalado); });
  if (!r.ok()) return falha(r.erro());
  return {};
}

void restaurar_tentado(const std::optional<std::string>& antes, const fs::path& pasta_estado) {
  const fs::path caminho = pasta_estado / launcher::kArquivoTentado;
  // A kept text is written back whole. No text means the file was absent, or (as Sequencia reads
  // it) not valid UTF-8, before the swap, so the file is deleted.
  if (antes)
    (void)escrever_atomico(caminho, *antes);
  else
    (void)pf::remover_arquivo(caminho);
}

std::string gerar_token() {
  // The static local runs sodium_init once, even across threads. A return of 1 (already
  // initialized) also counts as ready, since only negative values fail.
  static const bool pronto = sodium_init() >= 0;
  if (!pronto) std::abort();  // no secure random source: a broken invariant
  std::array<unsigned char, 16> bytes{};
  // 16 random bytes become 32 hex digits through para_hex.
  randombytes_buf(bytes.data(), bytes.size());
  return para_hex(bytes);
}

Resultado<pf::ProcessoFilho> iniciar_destacado(const fs::path& programa,
                                               const std::vector<std::string>& argumentos) {
  auto r = pf::iniciar_filho(programa, argumentos);
  if (!r.ok()) return erro_de_io(r.erro());
  // The child handle is moved out to the caller, which owns it from here.
  return std::move(*r);
}

}  // namespace lirno::autoatualizacao
