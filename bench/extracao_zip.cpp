// Unpacking a generated package of about 200 MB (about 2,000 files in nested folders,
// compressible text and random bytes): extrair_zip from memory, with every file made
// durable, against `bsdtar -xf` and `unzip -q` of the same archive from a file into an
// empty folder, in rounds that interleave them (bsdtar also followed by a sync, for a
// like-for-like durable figure). Prints the median ratios and the extraction's peak
// memory beyond the archive it holds.
//   bench_extracao_zip [--rodadas N]
//   bench_extracao_zip --gerar PACOTE.zip          (only writes the package, for profiling)
//   bench_extracao_zip --extrair PACOTE.zip PASTA  (one timed extraction)
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

extern "C" char** environ;

constexpr const char* kExecutavel = "bin/app.exe";

struct Pacote {
  std::uint64_t arquivos = 0;
  std::uint64_t descompactado = 0;
  std::string resumo_executavel;
};

std::string texto_aleatorio(std::mt19937_64& g, std::size_t n) {
  static const char* palavras[] = {
      "configuracao", "janela",  "arquivo",  "versao",     "usuario",
      "pagina",       "recurso", "tema",     "executavel", "biblioteca",
      "modulo",       "dados",   "erro",     "mensagem",   "registro",
      "pasta",        "atalho",  "pacote",   "assinatura", "catalogo",
      "de",           "a",       "o",        "que",        "para",
      "com",          "uma",     "function", "return",     "const",
      "let",          "var",     "if",       "else",       "for",
      "while",        "{",       "}",        "();",
  };
  constexpr std::size_t kPalavras = sizeof palavras / sizeof *palavras;
  std::string s;
  s.reserve(n + 32);
  while (s.size() < n) {
    s += palavras[g() % kPalavras];
    s += (g() % 11 == 0) ? '\n' : ' ';
    if (g() % 50 == 0) s += std::to_string(g() % 100000);
  }
  s.resize(n);
  return s;
}

void bytes_aleatorios(std::mt19937_64& g, char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t v = g();
    std::memcpy(p + i, &v, std::min<std::size_t>(8, n - i));
  }
}

// Writes the package with libzip, as a packager would (Deflate, or stored when that
// does not shrink the data).
Pacote gerar_pacote(const fs::path& caminho) {
  std::mt19937_64 g(20240607);
  Pacote p;
  int erro = 0;
  zip_t* z = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (!z) std::abort();
  auto adicionar = [&](const std::string& nome, std::string conteudo) {
    char* dados = static_cast<char*>(std::malloc(conteudo.size() + 1));
    std::memcpy(dados, conteudo.data(), conteudo.size());
    zip_source_t* s = zip_source_buffer(z, dados, conteudo.size(), 1);
    if (!s || zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    p.arquivos += 1;
    p.descompactado += conteudo.size();
  };
  std::string exe(3u << 20, '\0');
  bytes_aleatorios(g, exe.data(), exe.size());
  p.resumo_executavel = lirno::calcular_sha256(exe);
  adicionar(kExecutavel, std::move(exe));
  // A few large files, then many small and middling ones in nested folders.
  for (int i = 0; i < 7; ++i) {
    std::string r(12u << 20, '\0');
    bytes_aleatorios(g, r.data(), r.size());
    adicionar("recursos/grande_" + std::to_string(i) + ".pak", std::move(r));
  }
  for (int i = 0; i < 2; ++i)
    adicionar("recursos/dados_" + std::to_string(i) + ".json", texto_aleatorio(g, 10u << 20));
  for (int i = 0; p.arquivos < 2000; ++i) {
    const std::string pasta =
        "modulos/m" + std::to_string(i % 40) + "/s" + std::to_string((i / 40) % 5) + "/";
    // Sizes spread over 1 KB to ~300 KB, weighted to the small end, as in real packages.
    const std::size_t n =
        1024 +
        static_cast<std::size_t>(std::pow(static_cast<double>(g() % 1000) / 1000.0, 3) * 300000);
    if (i % 5 < 2) {
      adicionar(pasta + "arquivo_" + std::to_string(i) + ".js", texto_aleatorio(g, n));
    } else {
      std::string r(n, '\0');
      bytes_aleatorios(g, r.data(), r.size());
      adicionar(pasta + "imagem_" + std::to_string(i) + ".png", std::move(r));
    }
  }
  if (zip_close(z) != 0) std::abort();
  return p;
}

// Read into a buffer of the exact size, so that no growing copy adds to the peak.
std::string ler(const fs::path& p) {
  std::string s(fs::file_size(p), '\0');
  std::ifstream f(p, std::ios::binary);
  f.read(s.data(), static_cast<std::streamsize>(s.size()));
  if (!f) std::abort();
  return s;
}

// Runs a program and waits; its standard output comes back when asked for.
double rodar(const std::vector<std::string>& argumentos, std::string* saida = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int cano[2];
  if (::pipe(cano) != 0) std::abort();
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, cano[1], 1);
  posix_spawn_file_actions_addclose(&acoes, cano[0]);
  const auto t0 = Relogio::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "não foi possível rodar %s\n", argv[0]);
    std::exit(1);
  }
  ::close(cano[1]);
  std::string lido;
  char buf[4096];
  for (ssize_t n; (n = ::read(cano[0], buf, sizeof buf)) > 0;)
    lido.append(buf, static_cast<std::size_t>(n));
  ::close(cano[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto t1 = Relogio::now();
  posix_spawn_file_actions_destroy(&acoes);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s falhou: %s\n", argv[0], lido.c_str());
    std::exit(1);
  }
  if (saida) *saida = std::move(lido);
  return std::chrono::duration<double>(t1 - t0).count();
}

// This process's own peak resident memory, in KiB. Not getrusage: its ru_maxrss carries
// the spawning parent's peak across posix_spawn's shared-memory exec.
long pico_kib() {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::atol(linha.c_str() + 6);
  return 0;
}

// The child that measures our extraction: a fresh process, so that its peak memory is
// the extraction's own (plus the archive it holds, as the launcher holds the download).
int extrair_como_filho(const char* zip, const char* destino) {
  const std::string pacote = ler(zip);
  const auto t0 = Relogio::now();
  const auto r = lirno::apps::extrair_zip(pacote, destino, kExecutavel, {UINT64_MAX, 20000, 1000});
  const auto t1 = Relogio::now();
  if (!r.ok()) {
    std::printf("%s\n", lirno::texto_de_exibicao(r.erro()).c_str());
    return 1;
  }
  std::printf("%.6f %ld %zu %s\n", std::chrono::duration<double>(t1 - t0).count(), pico_kib(),
              pacote.size(), r->c_str());
  return 0;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every run starts with no dirty data waiting, and a fresh empty folder.
void preparar(const fs::path& destino) {
  fs::remove_all(destino);
  ::sync();
  fs::create_directory(destino);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--extrair") == 0)
    return extrair_como_filho(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--gerar") == 0) {
    gerar_pacote(argv[2]);
    return 0;
  }
  int rodadas = 7;
  if (argc == 3 && std::strcmp(argv[1], "--rodadas") == 0)
    rodadas = std::max(1, std::atoi(argv[2]));

  std::string modelo = (fs::temp_directory_path() / "lirno-bench-zip-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) return 1;
  const fs::path raiz(modelo);
  const fs::path zip = raiz / "pacote.zip";
  const fs::path destino = raiz / "saida";
  const Pacote pacote = gerar_pacote(zip);
  struct statfs sf {};
  ::statfs(raiz.c_str(), &sf);
  std::printf("pacote: %llu arquivos, %.1f MB descompactados, zip de %.1f MB, em %s (tipo 0x%lx)\n",
              static_cast<unsigned long long>(pacote.arquivos),
              static_cast<double>(pacote.descompactado) / 1e6,
              static_cast<double>(fs::file_size(zip)) / 1e6, raiz.c_str(),
              static_cast<unsigned long>(sf.f_type));

  const std::string eu = fs::read_symlink("/proc/self/exe").string();
  std::vector<double> nosso, bsdtar, bsdtar_sync, unzip, razao_bsdtar, razao_bsdtar_sync,
      razao_unzip;
  double pico_mib = 0;
  for (int i = 0; i < rodadas; ++i) {
    preparar(destino);
    std::string saida;
    rodar({eu, "--extrair", zip.string(), destino.string()}, &saida);
    double segundos = 0;
    long rss_kb = 0;
    std::size_t tamanho = 0;
    char resumo[65] = {};
    if (std::sscanf(saida.c_str(), "%lf %ld %zu %64s", &segundos, &rss_kb, &tamanho, resumo) != 4 ||
        resumo != pacote.resumo_executavel) {
      std::fprintf(stderr, "extração falhou: %s\n", saida.c_str());
      return 1;
    }
    pico_mib = std::max(
        pico_mib, (static_cast<double>(rss_kb) * 1024 - static_cast<double>(tamanho)) / (1 << 20));
    nosso.push_back(segundos);
    preparar(destino);
    bsdtar.push_back(rodar({"bsdtar", "-xf", zip.string(), "-C", destino.string()}));
    // bsdtar made as durable as ours: its files, then a flush of everything.
    preparar(destino);
    const double so_bsdtar = rodar({"bsdtar", "-xf", zip.string(), "-C", destino.string()});
    const auto s0 = Relogio::now();
    ::sync();
    bsdtar_sync.push_back(so_bsdtar + std::chrono::duration<double>(Relogio::now() - s0).count());
    preparar(destino);
    unzip.push_back(rodar({"unzip", "-q", zip.string(), "-d", destino.string()}));
    razao_bsdtar.push_back(nosso.back() / bsdtar.back());
    razao_bsdtar_sync.push_back(nosso.back() / bsdtar_sync.back());
    razao_unzip.push_back(nosso.back() / unzip.back());
    std::printf("rodada %d: extrair_zip %.3f s, bsdtar %.3f s (com sync %.3f s), unzip %.3f s\n",
                i + 1, nosso.back(), bsdtar.back(), bsdtar_sync.back(), unzip.back());
  }
  fs::remove_all(raiz);

  const double rb = mediana(razao_bsdtar);
  std::printf(
      "medianas: extrair_zip %.3f s (duravel), bsdtar %.3f s (com sync %.3f s), unzip %.3f s\n",
      mediana(nosso), mediana(bsdtar), mediana(bsdtar_sync), mediana(unzip));
  std::printf("razao mediana extrair_zip/bsdtar = %.2f (meta: ate 1.00)\n", rb);
  std::printf("razao mediana extrair_zip/(bsdtar + sync) = %.2f\n", mediana(razao_bsdtar_sync));
  std::printf("razao mediana extrair_zip/unzip = %.2f\n", mediana(razao_unzip));
  std::printf("pico de memoria alem do pacote = %.1f MiB (meta: ate 64)\n", pico_mib);
  return rb <= 1.0 && pico_mib <= 64 ? 0 : 2;
}
