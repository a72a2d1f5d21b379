// Whole-file replacement on Linux: temporary names from the pid, the counter and a random
// mark of the process; create-new, write, flush, rename, folder flush.
#include "plataforma/substituicao.hpp"

#include <dirent.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/decimal.hpp"
#include "plataforma/hex.hpp"
#include "plataforma/processo_atual.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

constexpr int kEsperasDeRenomeacao = 20;
constexpr auto kPausaDeRenomeacao = std::chrono::milliseconds(300);
// A taken temporary name is removed and created again this many times at most.
constexpr int kRecriacoes = 2;

std::uint64_t bytes_aleatorios() {
  std::uint64_t v = 0;
  auto* p = reinterpret_cast<unsigned char*>(&v);
  std::size_t lidos = 0;
  while (lidos < sizeof v) {
    const ssize_t n = ::getrandom(p + lidos, sizeof v - lidos, 0);
    if (n > 0) {
      lidos += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No random source: the clock still tells a new process from a dead one.
      return static_cast<std::uint64_t>(agora_ns()) ^ (v << 1);
    }
  }
  return v;
}

// The mark of this process, drawn again when the pid changes (a forked child inherits
// the parent's memory, counter included, and must not reuse the parent's names).
std::atomic<std::uint64_t> g_marca{0};
std::atomic<pid_t> g_dono_da_marca{0};

std::uint64_t marca_do_processo(pid_t pid) {
  if (g_dono_da_marca.load() != pid) {
    g_marca.store(bytes_aleatorios());
    g_dono_da_marca.store(pid);
  }
  return g_marca.load();
}

bool em_uso_passageiro(std::uint32_t c) {
  return c == codigo::kAcessoNegado || c == codigo::kEmUso || c == codigo::kTrechoBloqueado;
}

}  // namespace

fs::path nome_temporario(const fs::path& alvo, std::uint64_t n) {
  const pid_t pid = ::getpid();
  const std::uint64_t marca = marca_do_processo(pid);
  unsigned char bytes[sizeof marca];
  for (std::size_t i = 0; i < sizeof marca; ++i)
    bytes[i] = static_cast<unsigned char>(marca >> (8 * i));
  fs::path tmp = alvo;
  tmp.replace_extension("tmp" + std::to_string(pid) + "-" + std::to_string(n) + "-" +
                        para_hex(std::span<const unsigned char>(bytes)));
  return tmp;
}

std::optional<std::uint32_t> dono_do_temporario(std::string_view nome) {
  // "<stem>.tmp<pid>-<n>-<16 hex digits>", or "tmp<pid>-..." appended to a name without a dot.
  constexpr std::size_t kDigitosDaMarca = 16;
  const std::size_t p = nome.rfind("tmp");
  if (p == std::string_view::npos || (p > 0 && nome[p - 1] != '.')) return std::nullopt;
  const std::string_view resto = nome.substr(p + 3);
  const std::size_t a = resto.find('-');
  const std::size_t b = a == std::string_view::npos ? a : resto.find('-', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto pid = numero_decimal<std::uint32_t>(resto.substr(0, a));
  const std::string_view marca = resto.substr(b + 1);
  if (!pid || !numero_decimal<std::uint64_t>(resto.substr(a + 1, b - a - 1)) ||
      marca.size() != kDigitosDaMarca || !std::all_of(marca.begin(), marca.end(), hex_ascii))
    return std::nullopt;
  return pid;
}

void remover_temporarios_abandonados(const fs::path& pasta) {
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return;
  const std::uint32_t eu = id_deste_processo();
  std::vector<std::string> abandonados;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    const auto dono = dono_do_temporario(e->d_name);
    if (dono && *dono != eu && !processo_existe(*dono)) abandonados.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& nome : abandonados) (void)remover_arquivo(pasta / nome);
}

ResultadoSo<void> renomear_com_espera(const fs::path& origem, const fs::path& destino) {
  for (int espera = 0;; ++espera) {
    auto r = renomear(origem, destino);
    if (r.ok() || !em_uso_passageiro(r.erro().codigo_windows) || espera == kEsperasDeRenomeacao)
      return r;
    esperar(kPausaDeRenomeacao);
  }
}

ResultadoSo<void> substituir_arquivo(const fs::path& alvo, std::string_view bytes,
                                     Durabilidade durabilidade, AlvoEmUso em_uso) {
  const fs::path tmp = nome_temporario(alvo, contador_de_nomes.fetch_add(1));
  auto arquivo = criar_novo(tmp);
  for (int vez = 0; vez < kRecriacoes && !arquivo.ok() &&
                    arquivo.erro().codigo_windows == codigo::kArquivoExiste;
       ++vez) {
    // No live writer can hold this name (pid, counter and mark are its own), so the file
    // is a leftover of a killed one.
    if (auto r = remover_arquivo(tmp); !r.ok() && !codigo::ausente(r.erro().codigo_windows)) break;
    arquivo = criar_novo(tmp);
  }
  if (!arquivo.ok()) return arquivo.erro();
  const bool descarregar = durabilidade != Durabilidade::SemDescarregar;
  auto passos = [&]() -> ResultadoSo<void> {
    if (auto r = arquivo->escrever(bytes); !r.ok()) return r;
    if (descarregar)
      if (auto r = arquivo->descarregar(); !r.ok()) return r;
    if (auto r = arquivo->fechar(); !r.ok()) return r;
    auto r = em_uso == AlvoEmUso::Esperar ? renomear_com_espera(tmp, alvo) : renomear(tmp, alvo);
    if (!r.ok() || durabilidade != Durabilidade::Descarregar) return r;
    // Without this a power cut could bring back the old directory entry.
    return descarregar_pasta(alvo.parent_path());
  }();
  if (!passos.ok()) {
    (void)arquivo->fechar();
    (void)remover_arquivo(tmp);  // already gone when only the folder flush failed
  }
  return passos;
}

}  // namespace lirno::plataforma
