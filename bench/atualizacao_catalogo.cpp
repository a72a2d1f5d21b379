// A full catalog refresh (four files over one connection, verification, saving, view)
// against one plain GET of the catalog alone from the same loopback server, each on a
// fresh connection.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>

#include "nucleo/rede/raizes_embutidas.hpp"
#include "nucleo/servico/servico.hpp"
#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/servidor_tls.hpp"
#include "tests/apoio/temporario.hpp"

namespace {

using namespace lirno;

struct Cenario {
  teste::AmbienteDeTeste variaveis;
  teste::AutoridadeTeste autoridade;
  teste::ServidorTls servidor{autoridade.emitir({teste::kHost})};
  teste::CatalogoAssinado arquivos;

  Cenario() {
    teste::Json cat = teste::catalogo_de_teste();
    for (int i = 0; i < 48; ++i)
      cat["apps"].push_back(teste::app_de_teste("app-" + std::to_string(i), "App"));
    arquivos = teste::assinado_por_delegacao(cat);
    auto servir = [&](const std::string& alvo, const std::string& corpo) {
      teste::Resposta r;
      r.corpo = corpo;
      servidor.responder(alvo, r);
    };
    servir("/catalogo.json", arquivos.catalogo);
    servir("/catalogo.json.minisig", arquivos.assinatura);
    servir("/catalogo.json.cert", *arquivos.certificado);
    servir("/catalogo.json.cert.minisig", *arquivos.assinatura_certificado);
  }
};

Cenario& cenario() {
  static Cenario c;
  return c;
}

void Atualizacao(benchmark::State& st) {
  Cenario& c = cenario();
  Ambiente amb;
  amb.pasta_base = c.variaveis.raiz() / "local" / "Lirno";
  amb.marca = "Lirno";
  amb.relogio_fixo = teste::kEmitido + 3600;
  for (auto _ : st) {
    rede::OpcoesAgente o;
    o.raiz_extra = c.autoridade.certificado_pem();
    o.conectar_a = {c.servidor.conectar_a(teste::kHost)};
    servico::Servico s(teste::configuracao_de_teste(), amb, rede::criar_agente(std::move(o)),
                       plataforma::Registro::do_usuario());
    auto v = s.visao(true);
    if (!v.ok() || v->status != "valido" || v->erro_lista) st.SkipWithError("refresh failed");
    benchmark::DoNotOptimize(v);
  }
}

std::size_t descartar(char*, std::size_t t, std::size_t n, void* total) {
  *static_cast<std::size_t*>(total) += t * n;
  return t * n;
}

void GetUnico(benchmark::State& st) {
  Cenario& c = cenario();
  // The same trust store the launcher's agent has: the built-in roots plus the test
  // authority, as a command-line curl would load its system bundle.
  const std::string ca =
      std::string(rede::raizes_embutidas()) + "\n" + c.autoridade.certificado_pem();
  const std::string url = std::string("https://") + teste::kHost + "/catalogo.json";
  for (auto _ : st) {
    CURL* h = curl_easy_init();
    curl_blob blob{const_cast<char*>(ca.data()), ca.size(), CURL_BLOB_COPY};
    curl_slist* conectar = curl_slist_append(nullptr, c.servidor.conectar_a(teste::kHost).c_str());
    std::size_t total = 0;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_CONNECT_TO, conectar);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, descartar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &total);
    if (curl_easy_perform(h) != CURLE_OK || total != c.arquivos.catalogo.size())
      st.SkipWithError("GET failed");
    curl_slist_free_all(conectar);
    curl_easy_cleanup(h);
  }
}

BENCHMARK(Atualizacao)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GetUnico)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the ratio of the two means measured in this run.
class Razao : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_name.function_name == "Atualizacao") atualizacao_ = r.GetAdjustedRealTime();
      if (r.run_name.function_name == "GetUnico") get_ = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (atualizacao_ > 0 && get_ > 0)
      std::printf("razao atualizacao/GET = %.2f (meta: ate 2.00; catalogo de %zu bytes)\n",
                  atualizacao_ / get_, cenario().arquivos.catalogo.size());
  }

 private:
  double atualizacao_ = 0, get_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  Razao r;
  benchmark::RunSpecifiedBenchmarks(&r);
  benchmark::Shutdown();
  return 0;
}
