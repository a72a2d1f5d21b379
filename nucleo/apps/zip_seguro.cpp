// Safe zip extraction, in two passes. The first pass checks every entry, in directory
// order, and writes nothing, so that a refused archive costs no disk writes and leaves
// the folder empty. The second pass creates the folders and files, streaming each
// entry in pieces and checking the totals before each piece is written, so that an
// archive that lied about its sizes stops at the limit instead of filling the disk.
#include "nucleo/apps/zip_seguro.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "nucleo/apps/leitor_zip.hpp"
#include "nucleo/apps/resumo_sha256.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "plataforma/arquivos_extraidos.hpp"

namespace lirno::apps {

namespace {

namespace fs = std::filesystem;
using plataforma::GravacaoExtraida;
using plataforma::ModoExtraido;

// The limits are checked piece by piece; the reader hands over a block of pieces at a
// time (at most 256 KiB, decoded or read in place), which spares copying and calls.
constexpr std::size_t kPedaco = 16384;
constexpr std::uint8_t kSistemaUnix = 3;
constexpr std::uint32_t kMascaraTipo = 0xF000;
constexpr std::uint32_t kTipoArquivo = 0x8000;
constexpr std::uint32_t kTipoPasta = 0x4000;
constexpr std::uint32_t kExecucaoDoDono = 0100;

Erro recusado(std::string texto) { return Erro(TipoErro::ZipRecusado, std::move(texto)); }
Erro acima_do_declarado() { return recusado("descompactado acima do declarado"); }

bool eh_pasta(std::string_view nome) {
  return !nome.empty() && (nome.back() == '/' || nome.back() == '\\');
}

std::string_view sem_uma_barra_final(std::string_view nome) {
  if (!nome.empty() && nome.back() == '/') nome.remove_suffix(1);
  return nome;
}

std::string_view sem_barras_finais(std::string_view nome) {
  while (!nome.empty() && nome.back() == '/') nome.remove_suffix(1);
  return nome;
}

// One trailing "/" removed and only A to Z folded: the key two names collide on.
std::string chave_do_nome(std::string_view nome) {
  std::string chave(sem_uma_barra_final(nome));
  for (char& c : chave)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return chave;
}

std::uint32_t modo_unix(const EntradaZip& e) { return e.atributos >> 16; }

// The Unix file type, when the entry carries one. MS-DOS entries are files or folders
// by nature, other hosts have no Unix type, and a Unix mode without type bits (some
// writers leave them out for plain files) carries none either.
std::optional<std::uint32_t> tipo_unix(const EntradaZip& e) {
  if (e.atributos == 0 || e.sistema != kSistemaUnix) return std::nullopt;
  const std::uint32_t tipo = modo_unix(e) & kMascaraTipo;
  if (tipo == 0) return std::nullopt;
  return tipo;
}

std::uint64_t somar_saturando(std::uint64_t a, std::uint64_t b) {
  std::uint64_t s;
  return __builtin_add_overflow(a, b, &s) ? UINT64_MAX : s;
}

// A compressed size of 0 counts as 1; a product beyond 64 bits passes.
bool taxa_anormal(const EntradaZip& e, std::uint64_t taxa_max) {
  const std::uint64_t comprimido = e.comprimido == 0 ? 1 : e.comprimido;
  std::uint64_t teto;
  if (__builtin_mul_overflow(comprimido, taxa_max, &teto)) return false;
  return teto < e.descompactado;
}

struct PrimeiraPassagem {
  const LimitesZip& limites;
  std::set<std::string, std::less<>> chaves;
  std::uint64_t total_declarado = 0;
};

// The checks of one entry, in their order; the first that fails ends the extraction.
Resultado<void> conferir_entrada(const LeitorZip& leitor, std::size_t i, PrimeiraPassagem& estado) {
  const EntradaZip& e = leitor.entrada(i);
  if (auto r = leitor.localizar(i); !r.ok()) return r;
  if (!catalogo::caminho_relativo_seguro(sem_uma_barra_final(e.nome)) || !utf8_valido(e.nome))
    return recusado("nome recusado: " + e.nome);
  if (e.cifrada) return recusado("entrada cifrada");
  if (const auto tipo = tipo_unix(e); tipo && *tipo != kTipoArquivo && *tipo != kTipoPasta)
    return recusado("não é arquivo comum (link/dispositivo): " + e.nome);
  if (!estado.chaves.insert(chave_do_nome(e.nome)).second)
    return recusado("entrada duplicada ou que colide por maiúscula: " + e.nome);
  estado.total_declarado = somar_saturando(estado.total_declarado, e.descompactado);
  if (estado.total_declarado > estado.limites.descompactado_max) return acima_do_declarado();
  if (!eh_pasta(e.nome) && taxa_anormal(e, estado.limites.taxa_max))
    return recusado("taxa de compressão anormal: " + e.nome);
  return {};
}

// The second pass's writer: folders made once each, files streamed through the seam.
class Escrita {
 public:
  Escrita(const fs::path& destino, const LimitesZip& limites)
      : destino_(destino), limites_(limites), gravacao_(destino) {}

  // The folder at this "/"-separated relative path, with every missing parent.
  Resultado<void> garantir_pasta(std::string_view relativo) {
    std::size_t inicio = 0;
    for (;;) {
      const std::size_t barra = relativo.find('/', inicio);
      const std::string_view parte = relativo.substr(0, barra);
      if (!pastas_.contains(parte)) {
        if (auto r = gravacao_.criar_pasta(destino_ / std::string(parte)); !r.ok())
          return erro_de_io(r.erro());
        pastas_.emplace(parte);
      }
      if (barra == std::string_view::npos) return {};
      inicio = barra + 1;
    }
  }

  // One file entry; the digest is taken only for the executable, the one that is used.
  Resultado<std::optional<std::string>> extrair_arquivo(const LeitorZip& leitor, std::size_t i,
                                                        std::string_view executavel) {
    const EntradaZip& e = leitor.entrada(i);
    auto leitura = leitor.abrir_entrada(i);
    if (!leitura.ok()) return std::move(leitura).erro();
    const std::string_view relativo = sem_barras_finais(e.nome);
    if (const std::size_t barra = relativo.rfind('/'); barra != std::string_view::npos) {
      if (auto r = garantir_pasta(relativo.substr(0, barra)); !r.ok()) return std::move(r).erro();
    }
    const bool eh_executavel = e.nome == executavel;
    const bool executa =
        eh_executavel || (e.sistema == kSistemaUnix && (modo_unix(e) & kExecucaoDoDono) != 0);
    if (auto r = gravacao_.criar_arquivo(destino_ / std::string(relativo),
                                         executa ? ModoExtraido::Executavel : ModoExtraido::Comum);
        !r.ok())
      return erro_de_io(r.erro());

    std::optional<ResumoSha256> resumo;
    if (eh_executavel) resumo.emplace();
    std::uint64_t desta_entrada = 0;
    for (;;) {
      auto bloco = leitura->ler();
      if (!bloco.ok()) return std::move(bloco).erro();
      const std::string_view bytes = *bloco;
      if (bytes.empty()) break;
      // The totals only grow, so once every piece of the block has passed they all have,
      // and the block is written in one go.
      for (std::size_t feito = 0; feito < bytes.size(); feito += kPedaco) {
        const std::size_t pedaco = std::min(kPedaco, bytes.size() - feito);
        total_produzido_ = somar_saturando(total_produzido_, pedaco);
        desta_entrada += pedaco;
        if (total_produzido_ > limites_.descompactado_max || desta_entrada > e.descompactado)
          return acima_do_declarado();
      }
      if (resumo) resumo->somar(bytes);
      if (auto r = gravacao_.escrever(bytes); !r.ok()) return erro_de_io(r.erro());
    }
    if (auto r = gravacao_.terminar_arquivo(); !r.ok()) return erro_de_io(r.erro());
    if (!resumo) return std::optional<std::string>();
    return std::optional<std::string>(resumo->hex());
  }

  Resultado<void> concluir() {
    if (auto r = gravacao_.concluir(); !r.ok()) return erro_de_io(r.erro());
    return {};
  }

 private:
  const fs::path& destino_;
  const LimitesZip& limites_;
  GravacaoExtraida gravacao_;
  std::set<std::string, std::less<>> pastas_;
  std::uint64_t total_produzido_ = 0;
};

}  // namespace

Resultado<std::string> extrair_zip(std::string_view pacote, const fs::path& destino,
                                   std::string_view executavel, const LimitesZip& limites) {
  auto quantidade = LeitorZip::contar_entradas(pacote);
  if (!quantidade.ok()) return std::move(quantidade).erro();
  if (*quantidade > limites.entradas_max) return recusado("entradas demais");
  auto leitor = LeitorZip::abrir(pacote);
  if (!leitor.ok()) return std::move(leitor).erro();

  PrimeiraPassagem primeira{limites, {}, 0};
  for (std::size_t i = 0; i < leitor->quantidade(); ++i)
    if (auto r = conferir_entrada(*leitor, i, primeira); !r.ok()) return std::move(r).erro();
  if (!primeira.chaves.contains(chave_do_nome(executavel)))
    return Erro(TipoErro::ExecutavelAusente);
  // Only stored and Deflate entries are read. A missing executable is told before an
  // unreadable method, yet the methods are checked before anything is written, so that such
  // an archive too leaves nothing behind.
  for (std::size_t i = 0; i < leitor->quantidade(); ++i)
    if (auto r = leitor->conferir_metodo(i); !r.ok()) return std::move(r).erro();

  Escrita escrita(destino, limites);
  std::optional<std::string> resumo;
  for (std::size_t i = 0; i < leitor->quantidade(); ++i) {
    const EntradaZip& e = leitor->entrada(i);
    if (eh_pasta(e.nome)) {
      if (auto r = escrita.garantir_pasta(sem_barras_finais(e.nome)); !r.ok())
        return std::move(r).erro();
      continue;
    }
    auto r = escrita.extrair_arquivo(*leitor, i, executavel);
    if (!r.ok()) return std::move(r).erro();
    if (*r) resumo = std::move(*r);
  }
  // The archive held the executable only under another letter case.
  if (!resumo) return Erro(TipoErro::ExecutavelAusente);
  if (auto r = escrita.concluir(); !r.ok()) return std::move(r).erro();
  return std::move(*resumo);
}

}  // namespace lirno::apps
