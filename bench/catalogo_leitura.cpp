// Reading a ~1 MiB catalog: ler_catalogo (syntax, forbidden-key scan and typed records)
// against a plain nlohmann::json::parse of the same bytes. After Google Benchmark's own runs,
// the figure: the two run in rounds, one call each, in alternating order, and the ratio is
// taken per round, so that a busy machine slows both sides of a pair alike; the median of
// the ratios is printed with the least and the greatest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/apoio_bench.hpp"
#include "nucleo/catalogo/registros.hpp"

namespace {

using lirno::bench::mediana;
using lirno::bench::resumo_razoes;

// Makes 64 lower-case hex digits by stepping a 32-bit state once per digit and taking bits 16 to
// 19. The same seed always gives the same digits, so the catalog is identical on every run.
std::string hex64(unsigned semente) {
  static const char* digitos = "0123456789abcdef";
  std::string s;
  unsigned x = semente * 2654435761u + 12345u;
  for (int i = 0; i < 64; ++i) {
    x = x * 1103515245u + 12345u;
    s += digitos[(x >> 16) & 15];
  }
  return s;
}

// Returns a member (the quoted platform key and its object) rather than a standalone JSON value,
// so callers join two of them inside "plataformas". The signature text is fixed except its
// trusted-comment line, which carries app-i and version 1.2.i.
std::string pacote(unsigned i, const char* plataforma) {
  return std::string("\"") + plataforma +
         "\":{\"url\":\"https://downloads.lirno.example/apps/app-" + std::to_string(i) + "/" +
         plataforma + "/pacote-1.2." + std::to_string(i) + ".zip\",\"sha256\":\"" + hex64(i) +
         "\",\"tamanho\":" + std::to_string(1000000 + i * 37) +
         ",\"tamanho_descompactado\":" + std::to_string(3000000 + i * 91) +
         ",\"sha256_executavel\":\"" + hex64(i + 7) +
         "\",\"assinatura\":\"untrusted comment: signature from minisign secret key\\n"
         "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/"
         "z7SrlQgXdy8ofjb7bNJJylDOocrCo8KLzZwo=\\n"
         "trusted comment: lirno id=app-" +
         std::to_string(i) + " versao=1.2." + std::to_string(i) +
         "\\nyZhG8Y0eBGZ6oDkyvfjCMmkwsPJNqVcuMyAhDBCnSKyoWJUVgwbS2iT3MJXBcg+"
         "Cn4XuDZ2ntYzeYvEYbd3ZBg==\\n\","
         "\"executavel\":\"bin/app-" +
         std::to_string(i) + ".exe\"}";
}

std::string app(unsigned i) {
  const std::string n = std::to_string(i);
  std::string s = "{\"id\":\"app-" + n + "\",\"nome\":\"Aplica\\u00e7\\u00e3o n\xC3\xBAmero " + n +
                  "\",\"tipo\":\"" + (i % 7 == 0 ? "componente-nativo" : "app") +
                  "\",\"modo\":\"instalar\",\"versao\":\"1.2." + n +
                  "\",\"versao_minima\":\"1.0.0\",\"chave_publica\":"
                  "\"RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\","
                  "\"executavel\":\"app.exe\",\"atalho\":true,\"requer\":[\"app-" +
                  std::to_string(i / 7 * 7) + "\"],";
  // Only the apps with i % 7 == 0, typed componente-nativo above, carry this block.
  if (i % 7 == 0) s += "\"registro_nm\":{\"origens\":[\"chrome-extension://abcdefghijklmnop/\"]},";
  // The aarch64 package uses i + 1000, so its URL, hashes and sizes differ from the x86_64
  // package.
  s += "\"plataformas\":{" + pacote(i, "windows-x86_64") + "," +
       pacote(i + 1000, "windows-aarch64") + "},";
  s += "\"apresentacao\":{\"descricao\":\"Uma descri\xC3\xA7\xC3\xA3o curta do aplicativo " + n +
       ", com acentos e \\\"aspas\\\" escapadas.\",\"login\":false,\"recursos\":["
       "{\"titulo\":\"R\xC3\xA1pido\",\"texto\":\"Abre em menos de um segundo.\"},"
       "{\"titulo\":\"Seguro\",\"texto\":\"Assinado e conferido antes de instalar.\"}],"
       "\"novidades\":[\"Corre\xC3\xA7\xC3\xB5"
       "es de erros\",\"Melhorias de desempenho\",\"Novo tema escuro\"],"
       "\"novidades_versao\":\"1.2." +
       n + "\",\"lancado_em\":" + std::to_string(1700000000 + i) + ",\"imagens\":[";
  for (int k = 0; k < 2; ++k) {
    if (k) s += ",";
    s += "{\"url\":\"https://downloads.lirno.example/img/" + n + "-" + std::to_string(k) +
         ".png\",\"sha256\":\"" + hex64(i * 3 + static_cast<unsigned>(k)) +
         "\",\"tamanho\":" + std::to_string(50000 + i) + ",\"alt\":\"Tela " + std::to_string(k) +
         " do aplicativo\"}";
  }
  // The three closing braces end links, apresentacao and the app object.
  s += "],\"links\":{\"site\":\"https://lirno.example/apps/" + n +
       "\",\"novidades\":\"https://lirno.example/apps/" + n + "/novidades\"}}}";
  return s;
}

const std::string& catalogo() {
  // Built once on first use and shared by both benchmarks and main, so every measurement reads the
  // same bytes.
  static const std::string texto = [] {
    std::string s =
        "{\"esquema\":1,\"numero\":123,\"emitido_em\":1700000000,\"valido_ate\":1702592000,"
        "\"launcher\":{\"versao\":\"2.0.0\",\"versao_minima\":\"1.5.0\",\"chave_publica\":null,"
        "\"plataformas\":{" +
        pacote(0, "windows-x86_64") + "}},\"apps\":[";
    // Appends whole apps until the text reaches 1000000 bytes. The result ends past that size by
    // less than one app plus the closing "]}".
    for (unsigned i = 0; s.size() < 1000000; ++i) {
      if (i) s += ",\n";
      s += app(i);
    }
    s += "]}";
    return s;
  }();
  return texto;
}

void BM_ler_catalogo(benchmark::State& estado) {
  const std::string& texto = catalogo();
  // Checked once before timing, so a refused catalog is reported as a skip instead of timing the
  // rejection path.
  if (!lirno::catalogo::ler_catalogo(texto).ok()) {
    estado.SkipWithError("catalogo de teste recusado");
    return;
  }
  for (auto _ : estado) {
    auto r = lirno::catalogo::ler_catalogo(texto);
    benchmark::DoNotOptimize(r);
  }
  // Lets Google Benchmark report throughput as catalog bytes per second.
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) *
                           static_cast<std::int64_t>(texto.size()));
}
BENCHMARK(BM_ler_catalogo)->Unit(benchmark::kMillisecond);

void BM_nlohmann_parse(benchmark::State& estado) {
  const std::string& texto = catalogo();
  for (auto _ : estado) {
    auto j = nlohmann::json::parse(texto);
    benchmark::DoNotOptimize(j);
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) *
                           static_cast<std::int64_t>(texto.size()));
}
BENCHMARK(BM_nlohmann_parse)->Unit(benchmark::kMillisecond);

// One call, in seconds.
template <class F>
double tempo(F&& f) {
  // steady_clock, so wall-clock adjustments cannot shift a measurement.
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the flags it recognizes from argv. Anything left over is reported, and the
  // program ends with 1 before any benchmark runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const std::string& texto = catalogo();
  auto nosso = [&] {
    auto r = lirno::catalogo::ler_catalogo(texto);
    benchmark::DoNotOptimize(r);
  };
  auto referencia = [&] {
    auto j = nlohmann::json::parse(texto);
    benchmark::DoNotOptimize(j);
  };
  // An odd count, so the median ratio is one measured round rather than the mean of two.
  constexpr int kRodadas = 101;
  std::vector<double> t_nosso, t_ref, razao;
  // One unmeasured round first: caches and the allocator warm for both.
  for (int rodada = -1; rodada < kRodadas; ++rodada) {
    double a = 0, b = 0;
    // In C++, -1 % 2 is -1, so the warm-up round takes the else branch and runs the reference
    // first. After that, round 0 runs ler_catalogo first, round 1 runs the reference first, and so
    // on.
    if (rodada % 2 == 0) {
      a = tempo(nosso);
      b = tempo(referencia);
    } else {
      b = tempo(referencia);
      a = tempo(nosso);
    }
    if (rodada < 0) continue;
    t_nosso.push_back(a);
    t_ref.push_back(b);
    // A ratio below 1 means ler_catalogo was faster in that round; 0.8 means 20% less time.
    razao.push_back(a / b);
  }
  const double r = mediana(razao);
  // The per-side medians are in seconds; they are printed in milliseconds.
  std::printf("catalogo de %zu bytes: ler_catalogo %.3f ms, nlohmann %.3f ms (medianas)\n",
              texto.size(), mediana(t_nosso) * 1e3, mediana(t_ref) * 1e3);
  std::printf("razao ler_catalogo/nlohmann = %s\n",
              resumo_razoes(razao, 3, " em pares; meta: até 1.00").c_str());
  // Exits with 2 when the median ratio is above 1.0, so a script can treat a missed goal as a
  // failure.
  return r <= 1.0 ? 0 : 2;
}
