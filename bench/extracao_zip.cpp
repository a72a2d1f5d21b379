// Unpacking a generated package of about 200 MB (about 2,000 files in nested folders,
// compressible text and random bytes): extrair_zip from memory, with every file made
// durable, against `bsdtar -xf` and `unzip -q` of the same archive from a file into an
// empty folder, in rounds that interleave them (bsdtar also followed by a sync, for a
// like-for-like durable figure). Prints the median ratios and the extraction's peak
// memory beyond the archive it holds.
//   bench_extracao_zip [--rodadas N]
//   bench_extracao_zip --gerar PACOTE.zip          (only writes the package, for profiling)
//   bench_extracao_zip --extrair PACOTE.zip PASTA  (one timed extraction)
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/apoio_bench.hpp"
#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lirno::bench;
using Relogio = std::chrono::steady_clock;

// The child that measures our extraction: a fresh process, so that its peak memory is
// the extraction's own (plus the archive it holds, as the launcher holds the download).
int extrair_como_filho(const char* zip, const char* destino) {
  const std::string pacote = ler_inteiro(zip);
  const auto t0 = Relogio::now();
  const auto r =
      lirno::apps::extrair_zip(pacote, destino, kExecutavelGerado, {UINT64_MAX, 20000, 1000});
  const auto t1 = Relogio::now();
  if (!r.ok()) {
    std::printf("%s\n", lirno::texto_de_exibicao(r.erro()).c_str());
    return 1;
  }
  std::printf("%.6f %ld %zu %s\n", std::chrono::duration<double>(t1 - t0).count(), pico_kib(),
              pacote.size(), r->c_str());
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
