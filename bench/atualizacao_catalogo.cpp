// Benchmark: a cold catalog refresh against one command-line curl GET of the catalog, both as
// whole processes, paired round by round, with the trust store's cost and the refresh's
// phases measured apart.
//
// Both sides are new processes, because that is what a cold refresh costs the user and what
// the reference costs: curl's side pays its start-up and the loading of the same root bundle
// (--cacert: Debian's bundle plus the test authority) before its one GET; the refresh side is
// this same program started again in a mode that does one refresh (new agent, four files over
// one connection, verification, durable save of a fresh profile) and exits. The two run in
// alternating order within each round, and the ratio is taken per round, so that a busy
// machine slows both sides of a pair alike; the median of the ratios is the figure.
//
// The breakdown comes from a third kind of process that calls the refresh's phases one by
// one (bench-only code: production code carries no timers), each timed on its own, and from
// one more refresh process that reports when its main began and ended and how many flushes
// (fsync, fdatasync, syncfs: this program's own wrappers count them) it made.
//   bench_atualizacao_catalogo [--rodadas=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/apoio_bench.hpp"
#include "nucleo/catalogo/conferencia.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/rede/download.hpp"
#include "nucleo/rede/raizes.hpp"
#include "nucleo/rede/raizes_embutidas.hpp"
#include "nucleo/servico/atualizacao_catalogo.hpp"
#include "nucleo/servico/servico.hpp"
#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/servidor_tls.hpp"
#include "tests/apoio/temporario.hpp"

extern char** environ;

// Every flush this process asks of the system, counted on the way to the C library's own.
namespace {
std::atomic<int> g_descargas{0};
template <class F>
F real(const char* nome) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}
}  // namespace
extern "C" int fsync(int fd) {
  ++g_descargas;
  static const auto f = real<int (*)(int)>("fsync");
  return f(fd);
}
extern "C" int fdatasync(int fd) {
  ++g_descargas;
  static const auto f = real<int (*)(int)>("fdatasync");
  return f(fd);
}
extern "C" int syncfs(int fd) {
  ++g_descargas;
  static const auto f = real<int (*)(int)>("syncfs");
  return f(fd);
}

namespace {

using namespace lirno;
namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;
using bench::mediana;
using bench::resumo_razoes;

double ms_desde(Relogio::time_point inicio) {
  return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
}

// ---- The child processes

// What a child needs to reach the server: the port, the test authority's file and the
// profile folder of its round.
struct Destino {
  std::uint16_t porta = 0;
  std::string ca_teste;
  fs::path pasta;
};

std::optional<Destino> ler_destino(int argc, char** argv) {
  if (argc < 5) return std::nullopt;
  Destino d;
  d.porta = static_cast<std::uint16_t>(std::strtoul(argv[2], nullptr, 10));
  d.ca_teste = teste::ler(argv[3]);
  d.pasta = argv[4];
  return d;
}

rede::OpcoesAgente opcoes_do_agente(const Destino& d) {
  rede::OpcoesAgente o;
  o.raiz_extra = d.ca_teste;
  o.conectar_a = {std::string(teste::kHost) + ":443:127.0.0.1:" + std::to_string(d.porta)};
  return o;
}

Ambiente ambiente_da_rodada(const Destino& d) {
  Ambiente amb;
  amb.pasta_base = d.pasta / "Lirno";
  amb.marca = "Lirno";
  amb.relogio_fixo = teste::kEmitido + 3600;
  return amb;
}

// Milliseconds on the clock every process shares.
double ms_monotonico() {
  return std::chrono::duration<double, std::milli>(Relogio::now().time_since_epoch()).count();
}

// One cold refresh, as the launcher runs it, then exit: 0 when the catalog was accepted.
// Writes the milliseconds from `partida` (the parent's clock reading before it started this
// process; 0 when not given) to main and to the end of the refresh, the refresh's own time
// and its flushes.
int uma_atualizacao(const Destino& d, double partida) {
  const double no_main = ms_monotonico();
  servico::Servico s(teste::configuracao_de_teste(), ambiente_da_rodada(d),
                     rede::criar_agente(opcoes_do_agente(d)), plataforma::Registro::do_usuario());
  auto v = s.visao(true);
  const double no_fim = ms_monotonico();
  std::printf("main=%.3f fim=%.3f visao=%.3f descargas=%d\n", no_main - partida, no_fim - partida,
              no_fim - no_main, g_descargas.load());
  std::fflush(stdout);
  return v.ok() && v->status == "valido" && !v->erro_lista ? 0 : 1;
}

std::string como_texto(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// The refresh's phases called one by one in a fresh process, each timed; prints
// "nome=ms" pairs on one line. Returns 0 when every phase succeeded.
int fases(const Destino& d) {
  std::map<std::string, double> t;
  auto inicio = Relogio::now();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  t["iniciar"] = ms_desde(inicio);

  inicio = Relogio::now();
  auto agente = rede::criar_agente(opcoes_do_agente(d));
  t["agente"] = ms_desde(inicio);

  const Configuracao cfg = teste::configuracao_de_teste();
  inicio = Relogio::now();
  auto catalogo = rede::baixar(*agente, cfg.url_catalogo, servico::kTetoCatalogo);
  t["primeiro"] = ms_desde(inicio);
  inicio = Relogio::now();
  auto assinatura = rede::baixar(*agente, cfg.url_catalogo + ".minisig", servico::kTetoAssinatura);
  auto cert = rede::baixar(*agente, cfg.url_catalogo + ".cert", servico::kTetoCertificado);
  auto cert_assinatura =
      rede::baixar(*agente, cfg.url_catalogo + ".cert.minisig", servico::kTetoAssinatura);
  t["outros3"] = ms_desde(inicio);
  // The same first request again, over the open connection: what it costs without the
  // connection, so that the connection's own cost can be told apart.
  inicio = Relogio::now();
  auto de_novo = rede::baixar(*agente, cfg.url_catalogo, servico::kTetoCatalogo);
  t["repetido"] = ms_desde(inicio);
  if (!catalogo.ok() || !assinatura.ok() || !cert.ok() || !cert_assinatura.ok() || !de_novo.ok())
    return 1;

  const Ambiente amb = ambiente_da_rodada(d);
  auto registro = plataforma::Registro::do_usuario();
  operacao::SituacaoDoServico situacao;
  inicio = Relogio::now();
  auto ctx = operacao::abrir_contexto(cfg, {amb, *agente, registro, situacao});
  t["contexto"] = ms_desde(inicio);
  if (!ctx.ok()) return 1;

  const std::string texto = como_texto(*catalogo), sig = como_texto(*assinatura);
  const std::string c = como_texto(*cert), cs = como_texto(*cert_assinatura);
  const std::optional<std::pair<std::string_view, std::string_view>> certificado{{c, cs}};
  inicio = Relogio::now();
  {
    auto cc = ctx->para_conferencia();
    if (!catalogo::conferir_catalogo(cc, texto, sig, certificado, false).ok()) return 1;
  }
  t["verificacao"] = ms_desde(inicio);
  inicio = Relogio::now();
  if (!servico::aceitar_catalogo(*ctx, texto, sig, certificado).ok()) return 1;
  t["aceitacao"] = ms_desde(inicio);

  for (const auto& [nome, ms] : t) std::printf("%s=%.4f ", nome.c_str(), ms);
  std::printf("\n");
  return 0;
}

// ---- The paired rounds

struct Processo {
  double ms = 0;
  bool ok = false;
  std::string saida;
};

// Runs a program to its end; standard output kept when asked, else thrown away.
Processo rodar(const std::vector<std::string>& argumentos, bool guardar_saida = false) {
  std::vector<char*> argv;
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int cano[2] = {-1, -1};
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  if (guardar_saida && pipe2(cano, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&acoes, cano[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, cano[0]);
  } else {
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  Processo p;
  const auto inicio = Relogio::now();
  pid_t pid = 0;
  const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  if (cano[1] >= 0) close(cano[1]);
  if (erro == 0) {
    if (cano[0] >= 0) {
      char bloco[512];
      ssize_t n;
      while ((n = read(cano[0], bloco, sizeof bloco)) > 0)
        p.saida.append(bloco, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    p.ms = ms_desde(inicio);
    p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (cano[0] >= 0) close(cano[0]);
  return p;
}

std::map<std::string, double> ler_fases(const std::string& linha) {
  std::map<std::string, double> t;
  std::istringstream entrada(linha);
  std::string par;
  while (entrada >> par) {
    const auto igual = par.find('=');
    if (igual != std::string::npos) t[par.substr(0, igual)] = std::strtod(&par[igual + 1], nullptr);
  }
  return t;
}

struct Cenario {
  teste::AmbienteDeTeste variaveis;
  teste::AutoridadeTeste autoridade;
  teste::ServidorTls servidor{autoridade.emitir({teste::kHost})};
  teste::CatalogoAssinado arquivos;
  fs::path ca_teste;  // the test authority alone
  fs::path ca_curl;   // the built-in bundle plus the test authority, for curl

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
    ca_teste = variaveis.raiz() / "ca-teste.pem";
    ca_curl = variaveis.raiz() / "ca-curl.pem";
    teste::gravar(ca_teste, autoridade.certificado_pem());
    teste::gravar(ca_curl,
                  std::string(rede::raizes_embutidas()) + "\n" + autoridade.certificado_pem());
  }
};

Cenario& cenario() {
  static Cenario c;
  return c;
}

std::string achar_curl() {
  for (const char* caminho : {"/usr/bin/curl", "/bin/curl", "/usr/local/bin/curl"}) {
    if (access(caminho, X_OK) == 0) return caminho;
  }
  return {};
}

int comparar_processos(int rodadas) {
  Cenario& c = cenario();
  const std::string curl = achar_curl();
  if (curl.empty()) {
    std::fprintf(stderr, "curl não encontrado (scripts/setup instala)\n");
    return 1;
  }
  const std::string eu = fs::read_symlink("/proc/self/exe").string();
  const std::string porta = std::to_string(c.servidor.porta());
  const std::string url = std::string("https://") + teste::kHost + "/catalogo.json";
  const std::string conectar = std::string(teste::kHost) + ":443:127.0.0.1:" + porta;
  auto comando_curl = [&](const fs::path& ca) {
    return std::vector<std::string>{curl,           "-q",        "-sS", "--fail",   "-o",
                                    "/dev/null",    "--noproxy", "*",   "--cacert", ca.string(),
                                    "--connect-to", conectar,    url};
  };
  auto pasta = [&](const char* tipo, int rodada) {
    return (c.variaveis.raiz() / (std::string(tipo) + std::to_string(rodada))).string();
  };

  std::vector<double> atualizacao, get, razao, get_so_teste, loja_curl, vazio, curl_vazio;
  std::map<std::string, std::vector<double>> fases_ms;
  // One unmeasured round first: page cache and the server's threads warm for both sides.
  for (int rodada = -1; rodada < rodadas; ++rodada) {
    const auto cmd_atualizar = std::vector<std::string>{eu, "--uma-atualizacao", porta,
                                                        c.ca_teste.string(), pasta("a", rodada)};
    Processo a, g;
    if (rodada % 2 == 0) {
      a = rodar(cmd_atualizar);
      g = rodar(comando_curl(c.ca_curl));
    } else {
      g = rodar(comando_curl(c.ca_curl));
      a = rodar(cmd_atualizar);
    }
    const Processo s = rodar(comando_curl(c.ca_teste));
    const Processo v = rodar({eu, "--nada"});
    const Processo cv = rodar({curl, "-q", "--version"});
    const Processo f = rodar({eu, "--fases", porta, c.ca_teste.string(), pasta("f", rodada)}, true);
    if (!a.ok || !g.ok || !s.ok || !v.ok || !cv.ok || !f.ok) {
      std::fprintf(stderr,
                   "rodada %d falhou: atualizacao %d, curl %d, curl so teste %d, %d %d %d\n",
                   rodada, a.ok, g.ok, s.ok, v.ok, cv.ok, f.ok);
      return 1;
    }
    if (rodada < 0) continue;
    atualizacao.push_back(a.ms);
    get.push_back(g.ms);
    razao.push_back(a.ms / g.ms);
    get_so_teste.push_back(s.ms);
    loja_curl.push_back(g.ms - s.ms);
    vazio.push_back(v.ms);
    curl_vazio.push_back(cv.ms);
    for (const auto& [nome, ms] : ler_fases(f.saida)) fases_ms[nome].push_back(ms);
  }

  // One more refresh, its start, end and flushes reported by the process itself.
  std::map<std::string, std::vector<double>> partes;
  for (int i = 0; i < std::min(rodadas, 9); ++i) {
    const std::string partida = std::to_string(ms_monotonico());
    const Processo p =
        rodar({eu, "--uma-atualizacao", porta, c.ca_teste.string(), pasta("c", i), partida}, true);
    if (!p.ok) return 1;
    auto valores = ler_fases(p.saida);
    valores["total"] = p.ms;
    // Per round: the difference of two medians is no median of the difference.
    valores["saida"] = p.ms - valores["fim"];
    for (const auto& [nome, ms] : valores) partes[nome].push_back(ms);
  }
  auto parte = [&](const char* nome) { return mediana(partes[nome]); };

  auto fase = [&](const char* nome) { return mediana(fases_ms[nome]); };
  const double r = mediana(razao);
  std::printf("\nProcessos inteiros, %d rodadas em pares (ordem alternada), medianas:\n", rodadas);
  std::printf(
      "  atualização fria (agente novo, 4 arquivos, verificação, gravação durável) %7.2f ms\n",
      mediana(atualizacao));
  std::printf(
      "  curl: um GET do catálogo (--cacert pacote embutido + CA de teste)        %7.2f ms\n",
      mediana(get));
  const std::string nota = std::string("; meta: até 0.60, ") +
                           (r <= 0.60 ? "atingida" : "não atingida") + "; catálogo de " +
                           std::to_string(c.arquivos.catalogo.size()) + " bytes";
  std::printf("  razão atualização/curl (mediana das razões por rodada) = %s\n",
              resumo_razoes(razao, 3, nota).c_str());
  std::printf(
      "  para comparar: curl com só a CA de teste %.2f ms; curl --version %.2f ms;"
      " este programa sem fazer nada %.2f ms\n",
      mediana(get_so_teste), mediana(curl_vazio), mediana(vazio));

  std::printf("\nLoja de confiança, à parte (medianas):\n");
  std::printf(
      "  curl: pacote inteiro menos só a CA de teste, por rodada  %7.2f ms"
      " (ver LojaDoCurl acima: o pacote lido num processo já aquecido)\n",
      mediana(loja_curl));
  std::printf(
      "  atualização: criar o agente %.3f ms (nenhum certificado lido: ver LojaDoAgente"
      " e CriarAgente); cada raiz pedida por uma cadeia é lida no aperto de mão"
      " (RaizEmbutidaSobDemanda)\n",
      fase("agente"));

  const double conexao = fase("primeiro") - fase("repetido");
  const double pedidos = fase("repetido") + fase("outros3");
  const double gravacao = fase("aceitacao") - fase("verificacao");
  const double soma = fase("iniciar") + fase("agente") + conexao + pedidos + fase("contexto") +
                      fase("verificacao") + gravacao;
  std::printf(
      "\nDecomposição da atualização (processo novo, fases chamadas uma a uma), medianas:\n");
  std::printf("  iniciar libcurl e OpenSSL (uma vez por processo)  %7.2f ms\n", fase("iniciar"));
  std::printf("  criar o agente (loja de raízes sob demanda)       %7.2f ms\n", fase("agente"));
  std::printf("  conexão (TCP + TLS)                               %7.2f ms\n", conexao);
  std::printf("  pedidos (4 arquivos na mesma conexão)             %7.2f ms\n", pedidos);
  std::printf("  abrir o contexto (estado, pastas)                 %7.2f ms\n", fase("contexto"));
  std::printf("  verificação do catálogo                           %7.2f ms\n",
              fase("verificacao"));
  std::printf("  trava + gravação durável (arquivos e estado)      %7.2f ms\n", gravacao);
  std::printf("  soma das fases                                    %7.2f ms\n", soma);
  std::printf("  resto do processo inteiro (partida, visão, saída) %7.2f ms\n",
              mediana(atualizacao) - soma);
  std::printf("\nO processo inteiro de uma atualização, visto de dentro (medianas de %zu):\n",
              partes["total"].size());
  std::printf("  do início do processo ao main (carga dinâmica, iniciadores)  %7.2f ms\n",
              parte("main"));
  std::printf("  o serviço e a visão com atualização (Servico, visao(true))  %7.2f ms\n",
              parte("visao"));
  std::printf("  do fim da visão ao fim do processo (saída)                  %7.2f ms\n",
              parte("saida"));
  std::printf("  descargas (fsync, fdatasync, syncfs) numa atualização fria  %7.0f\n",
              parte("descargas"));
  return 0;
}

// ---- The trust store's cost, in this process

// What curl pays before its GET: every certificate of the bundle file, parsed into a store.
void LojaDoCurl(benchmark::State& st) {
  const std::string pem = teste::ler(cenario().ca_curl);
  for (auto _ : st) {
    X509_STORE* loja = X509_STORE_new();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    int n = 0;
    while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
      n += X509_STORE_add_cert(loja, x);
      X509_free(x);
    }
    ERR_clear_error();
    BIO_free(bio);
    X509_STORE_free(loja);
    st.counters["certificados"] = n;
  }
}

// The agent's store: nothing of the bundle is parsed, only the extra root.
void LojaDoAgente(benchmark::State& st) {
  const std::string ca = cenario().autoridade.certificado_pem();
  for (auto _ : st) X509_STORE_free(rede::criar_loja_de_raizes(ca));
}

// A new agent (handle, options, store), curl already set up in this process.
void CriarAgente(benchmark::State& st) {
  rede::OpcoesAgente o;
  o.raiz_extra = cenario().autoridade.certificado_pem();
  o.conectar_a = {cenario().servidor.conectar_a(teste::kHost)};
  for (auto _ : st) benchmark::DoNotOptimize(rede::criar_agente(o));
}

// What a handshake adds when its chain ends at a built-in root: that root parsed on demand.
void RaizEmbutidaSobDemanda(benchmark::State& st) {
  const auto real = rede::indice_das_raizes().front();
  const std::string pem(rede::raizes_embutidas().substr(real.inicio, real.tamanho));
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* raiz = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  for (auto _ : st) {
    X509_STORE* loja = rede::criar_loja_de_raizes("");
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, loja, nullptr, nullptr);
    STACK_OF(X509)* achados = X509_STORE_CTX_get1_certs(ctx, X509_get_subject_name(raiz));
    if (achados == nullptr) st.SkipWithError("raiz não achada");
    sk_X509_pop_free(achados, X509_free);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(loja);
  }
  X509_free(raiz);
}

BENCHMARK(LojaDoCurl)->Unit(benchmark::kMillisecond);
BENCHMARK(LojaDoAgente)->Unit(benchmark::kMicrosecond);
BENCHMARK(CriarAgente)->Unit(benchmark::kMicrosecond);
BENCHMARK(RaizEmbutidaSobDemanda)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string_view modo = argc >= 2 ? argv[1] : "";
  if (modo == "--nada") return 0;
  if (modo == "--uma-atualizacao" || modo == "--fases") {
    const auto destino = ler_destino(argc, argv);
    if (!destino) return 2;
    return modo == "--fases" ? fases(*destino)
                             : uma_atualizacao(*destino, argc > 5 ? std::atof(argv[5]) : 0);
  }

  int rodadas = 40;
  std::vector<char*> resto;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.substr(0, 10) == "--rodadas=") {
      rodadas = std::max(1, std::atoi(argv[i] + 10));
    } else {
      resto.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(resto.size());
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&n, resto.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return comparar_processos(rodadas);
}
