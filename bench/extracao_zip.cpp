// Unpacking a generated package of about 200 MB (about 2,000 files in nested folders,
// compressible text and random bytes): extrair_zip, with every file made durable, against
// `bsdtar -xf` and `unzip -q` of the same archive into an empty folder, and against bsdtar
// followed by `sync -f` on what it wrote (durable, as ours is). Every contestant is a whole
// process timed from outside, reading the archive from its file: ours reads it into the
// buffer a download fills, then unpacks it from memory. The contestants run in every round
// in a rotating order and the ratios are taken per round. Prints the median, least and
// greatest ratio, and the extraction's peak memory beyond the archive it holds.
//   bench_extracao_zip [--rodadas N]
//   bench_extracao_zip --gerar PACOTE.zip          (only writes the package, for profiling)
//   bench_extracao_zip --extrair PACOTE.zip PASTA  (one extraction, as a fresh process)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/apoio_bench.hpp"
#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/memoria_grande.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lirno::bench;

// Our contestant: a fresh process that reads the archive into the buffer a download fills and
// unpacks it, so that its peak memory is the extraction's own plus the archive it holds.
int extrair_como_filho(const char* zip, const char* destino) {
  lirno::plataforma::MemoriaGrande pacote;
  const int fd = ::open(zip, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !pacote.reservar(static_cast<std::uint64_t>(st.st_size)))
    return 1;
  std::vector<char> bloco(1 << 20);
  for (ssize_t n; (n = ::read(fd, bloco.data(), bloco.size())) > 0;)
    if (!pacote.anexar({bloco.data(), static_cast<std::size_t>(n)})) return 1;
  ::close(fd);
  pacote.concluir();
  const auto t0 = std::chrono::steady_clock::now();
  const auto r = lirno::apps::extrair_zip(pacote.bytes(), destino, kExecutavelGerado,
                                          {UINT64_MAX, 20000, 1000});
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!r.ok()) {
    std::printf("%s\n", lirno::texto_de_exibicao(r.erro()).c_str());
    return 1;
  }
  std::printf("%ld %zu %s %.6f\n", pico_kib(), pacote.bytes().size(), r->c_str(), s);
  return 0;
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
  const PacoteGerado pacote = gerar_pacote(zip, 7);
  struct statfs sf {};
  ::statfs(raiz.c_str(), &sf);
  std::printf("pacote: %llu arquivos, %.1f MB descompactados, zip de %.1f MB, em %s (tipo 0x%lx)\n",
              static_cast<unsigned long long>(pacote.arquivos),
              static_cast<double>(pacote.descompactado) / 1e6,
              static_cast<double>(fs::file_size(zip)) / 1e6, raiz.c_str(),
              static_cast<unsigned long>(sf.f_type));

  const std::string eu = fs::read_symlink("/proc/self/exe").string();
  std::vector<double> nosso, so_extracao, bsdtar, bsdtar_sync, unzip;
  std::vector<double> razao_bsdtar, razao_bsdtar_sync, razao_unzip;
  double pico_mib = 0;
  // One unmeasured round first: the archive and the programs in the page cache.
  for (int rodada = -1; rodada < rodadas; ++rodada) {
    double t_nosso = 0, t_bsdtar = 0, t_sync = 0, t_unzip = 0;
    auto o_nosso = [&] {
      preparar(destino);
      std::string saida;
      t_nosso = rodar({eu, "--extrair", zip.string(), destino.string()}, &saida);
      long rss_kb = 0;
      std::size_t tamanho = 0;
      char resumo[65] = {};
      double extracao = 0;
      if (std::sscanf(saida.c_str(), "%ld %zu %64s %lf", &rss_kb, &tamanho, resumo, &extracao) !=
              4 ||
          resumo != pacote.resumo_executavel) {
        std::fprintf(stderr, "extração falhou: %s\n", saida.c_str());
        std::exit(1);
      }
      so_extracao.push_back(extracao);
      pico_mib =
          std::max(pico_mib,
                   (static_cast<double>(rss_kb) * 1024 - static_cast<double>(tamanho)) / (1 << 20));
    };
    // bsdtar, then made as durable as ours: a flush of the file system it wrote to.
    auto o_bsdtar = [&] {
      preparar(destino);
      t_bsdtar = rodar({"bsdtar", "-xf", zip.string(), "-C", destino.string()});
      t_sync = rodar({"sync", "-f", destino.string()});
    };
    auto o_unzip = [&] {
      preparar(destino);
      t_unzip = rodar({"unzip", "-q", zip.string(), "-d", destino.string()});
    };
    const std::vector<std::function<void()>> ordem[] = {
        {o_nosso, o_bsdtar, o_unzip}, {o_bsdtar, o_unzip, o_nosso}, {o_unzip, o_nosso, o_bsdtar}};
    for (const auto& passo : ordem[(rodada + 3) % 3]) passo();
    if (rodada < 0) continue;
    nosso.push_back(t_nosso);
    bsdtar.push_back(t_bsdtar);
    bsdtar_sync.push_back(t_bsdtar + t_sync);
    unzip.push_back(t_unzip);
    razao_bsdtar.push_back(t_nosso / t_bsdtar);
    razao_bsdtar_sync.push_back(t_nosso / (t_bsdtar + t_sync));
    razao_unzip.push_back(t_nosso / t_unzip);
    std::printf("rodada %d: extrair_zip %.3f s, bsdtar %.3f s (com sync -f %.3f s), unzip %.3f s\n",
                rodada + 1, t_nosso, t_bsdtar, t_bsdtar + t_sync, t_unzip);
    std::fflush(stdout);
  }
  fs::remove_all(raiz);

  const double rb = mediana(razao_bsdtar_sync);
  std::printf(
      "medianas (processos inteiros): extrair_zip %.3f s (durável), bsdtar %.3f s (com sync -f "
      "%.3f s), unzip %.3f s\n",
      mediana(nosso), mediana(bsdtar), mediana(bsdtar_sync), mediana(unzip));
  std::printf("razão extrair_zip/(bsdtar + sync -f) = %s (meta: até 1.00)\n",
              resumo_razoes(razao_bsdtar_sync).c_str());
  std::printf("razão extrair_zip/bsdtar = %s\n", resumo_razoes(razao_bsdtar).c_str());
  std::printf("razão extrair_zip/unzip = %s\n", resumo_razoes(razao_unzip).c_str());
  std::printf(
      "do processo inteiro, extrair_zip sozinho (o pacote já em memória, como depois do "
      "download): %.3f s (mediana)\n",
      mediana(so_extracao));
  std::printf("pico de memória além do pacote = %.1f MiB (meta: até 64)\n", pico_mib);
  return rb <= 1.0 && pico_mib <= 64 ? 0 : 2;
}
