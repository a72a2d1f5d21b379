// The package benchmarks' shared helpers.
#include "bench/apoio_bench.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "nucleo/base/utilidades.hpp"

// Passed to posix_spawnp in rodar, so the child gets this process's environment unchanged.
extern "C" char** environ;

namespace lirno::bench {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

// Builds exactly n bytes of word-like text. Each word is followed by a newline on about one draw
// in 11, or else by a space. About one draw in 50 also appends a number below 100000, glued to the
// next word.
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
  // The longest single append is a 12-letter word, a separator and five digits, which is 18 bytes,
  // so the 32 spare bytes keep the loop from reallocating.
  s.reserve(n + 32);
  while (s.size() < n) {
    s += palavras[g() % kPalavras];
    s += (g() % 11 == 0) ? '\n' : ' ';
    if (g() % 50 == 0) s += std::to_string(g() % 100000);
  }
  s.resize(n);
  return s;
}

// Uses one 8-byte draw per step. For n = 20, the draws at offsets 0 and 8 are copied whole and the
// draw at 16 gives only 4 bytes.
void bytes_aleatorios(std::mt19937_64& g, char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t v = g();
    std::memcpy(p + i, &v, std::min<std::size_t>(8, n - i));
  }
}

}  // namespace

PacoteGerado gerar_pacote(const fs::path& caminho, int grandes, int arquivos) {
  std::mt19937_64 g(20240607);
  PacoteGerado p;
  int erro = 0;
  zip_t* z = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (!z) std::abort();
  // Copies the content into a malloc'd block because zip_source_buffer with freep set to 1 takes
  // ownership and frees it. libzip reads sources only when zip_close writes the archive, so the
  // block must outlive this lambda.
  auto adicionar = [&](const std::string& nome, std::string conteudo) {
    char* dados = static_cast<char*>(std::malloc(conteudo.size() + 1));
    std::memcpy(dados, conteudo.data(), conteudo.size());
    zip_source_t* s = zip_source_buffer(z, dados, conteudo.size(), 1);
    if (!s || zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    p.arquivos += 1;
    p.descompactado += conteudo.size();
  };
  // The SHA-256 is taken before the move, so callers can check the unpacked executable against it.
  std::string exe(3u << 20, '\0');
  bytes_aleatorios(g, exe.data(), exe.size());
  p.resumo_executavel = lirno::calcular_sha256(exe);
  adicionar(kExecutavelGerado, std::move(exe));
  // A few large files, then many small and middling ones in nested folders.
  for (int i = 0; i < grandes; ++i) {
    std::string r(12u << 20, '\0');
    bytes_aleatorios(g, r.data(), r.size());
    adicionar("recursos/grande_" + std::to_string(i) + ".pak", std::move(r));
  }
  for (int i = 0; i < 2; ++i)
    adicionar("recursos/dados_" + std::to_string(i) + ".json", texto_aleatorio(g, 10u << 20));
  // The executable, the large files and the two texts already count toward `arquivos`. With
  // grandes = 4 and arquivos = 2000, this loop adds 1993 entries; it adds none when arquivos is 7
  // or less.
  for (int i = 0; p.arquivos < static_cast<std::uint64_t>(arquivos); ++i) {
    // Spreads entries over 40 × 5 = 200 folders; i = 85 goes to modulos/m5/s2/.
    const std::string pasta =
        "modulos/m" + std::to_string(i % 40) + "/s" + std::to_string((i / 40) % 5) + "/";
    // Sizes spread over 1 KB to ~300 KB, weighted to the small end, as in real packages.
    const std::size_t n =
        1024 +
        static_cast<std::size_t>(std::pow(static_cast<double>(g() % 1000) / 1000.0, 3) * 300000);
    // Two of every five entries are text, the rest random bytes. A draw of 500 gives 0.5³ × 300000
    // = 37500, so the entry is 38524 bytes.
    if (i % 5 < 2) {
      adicionar(pasta + "arquivo_" + std::to_string(i) + ".js", texto_aleatorio(g, n));
    } else {
      std::string r(n, '\0');
      bytes_aleatorios(g, r.data(), r.size());
      adicionar(pasta + "imagem_" + std::to_string(i) + ".png", std::move(r));
    }
  }
  // The archive is only written here; a failure aborts.
  if (zip_close(z) != 0) std::abort();
  return p;
}

// Sizes the buffer from the file's metadata; a missing file makes fs::file_size throw.
std::string ler_inteiro(const fs::path& p) {
  std::string s(fs::file_size(p), '\0');
  std::ifstream f(p, std::ios::binary);
  f.read(s.data(), static_cast<std::streamsize>(s.size()));
  if (!f) std::abort();
  return s;
}

double rodar(const std::vector<std::string>& argumentos, std::string* saida) {
  std::vector<char*> argv;
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's standard output goes to the write end, and the child closes the read end. The
  // parent closes its write end after spawning, so read sees end of file once the child exits.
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
  // Draining the pipe before waitpid keeps a child with much output from blocking on a full pipe.
  for (ssize_t n; (n = ::read(cano[0], buf, sizeof buf)) > 0;)
    lido.append(buf, static_cast<std::size_t>(n));
  ::close(cano[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto t1 = Relogio::now();
  posix_spawn_file_actions_destroy(&acoes);
  // A signal or a nonzero exit ends this process and prints the captured output to stderr.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s falhou: %s\n", argv[0], lido.c_str());
    std::exit(1);
  }
  if (saida) *saida = std::move(lido);
  return std::chrono::duration<double>(t1 - t0).count();
}

long pico_kib() {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::atol(linha.c_str() + 6);
  return 0;
}

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // {3,1,2} gives 2; {4,1,3,2} gives (2+3)/2 = 2.5.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string resumo_razoes(const std::vector<double>& v, int casas, const std::string& nota) {
  // On an empty vector both iterators are end; the v.empty() checks keep them from being
  // dereferenced.
  const auto [menor, maior] = std::minmax_element(v.begin(), v.end());
  char b[128];
  std::snprintf(b, sizeof b, "%.*f (mín %.*f, máx %.*f, %zu rodadas", casas, mediana(v), casas,
                v.empty() ? 0 : *menor, casas, v.empty() ? 0 : *maior, v.size());
  // The note is appended after snprintf, so only the figures go through the 128-byte buffer.
  return b + nota + ")";
}

void preparar(const fs::path& destino) {
  fs::remove_all(destino);
  ::sync();
  fs::create_directory(destino);
}

}  // namespace lirno::bench
