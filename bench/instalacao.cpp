// Benchmark: installing a generated package (about 21, 200 and 544 MB) served by the loopback
// TLS test server (download, size, SHA-256, signature, extraction, atual.json, state,
// registrations, all durable) against pipelines run by hand on the same package and server:
//   1. curl to a file, sha256sum, minisign -V, unzip -q;
//   2. curl to a file, openssl dgst -sha256, minisign -V, bsdtar -xf;
//   3. the same as 2, then `sync -f` on what bsdtar wrote: durable, as the install is.
// Every contestant is whole processes timed from outside, from the first start to the last
// end, each into a fresh folder with no dirty data of the others left to write back; they run
// in every round in a rotating order, and the ratios are taken per round, so that a busy
// machine slows a round's contestants alike. curl is given the same roots the launcher
// embeds (Debian's bundle and the test authority). Prints, per size, the median, least and
// greatest of the per-round ratios, the install's peak resident memory against the
// package's size, and the install's two long phases timed apart.
//   bench_instalacao [--rodadas N] [--tamanhos 21,200,544]
//   bench_instalacao --instalar DADOS.json PASTA   (one install, as a fresh process)
//   bench_instalacao --fases DADOS.json PASTA      (its download and extraction, timed apart)
//   bench_instalacao --servir [TAMANHO]            (the package and server only, until
//                                                   standard input closes: for profiling)
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/apoio_bench.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/pacote.hpp"
#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/rede/download.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/assinatura_teste.hpp"
#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/servidor_tls.hpp"

namespace {

using namespace lirno;
using namespace lirno::bench;
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Relogio = std::chrono::steady_clock;

constexpr const char* kId = "bench";
constexpr const char* kVersaoDoApp = "1.0.0";
constexpr const char* kAlvo = "/pacotes/bench-1.0.0.zip";

void gravar(const fs::path& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << conteudo;
  if (!f) std::abort();
}

// One install in this fresh process, as the service runs it: a new agent and context, the
// operation lock, instalar_versao. Prints the install's own time, the process's peak
// resident memory and the package's size.
int instalar_como_filho(const char* arquivo_dados, const char* pasta) {
  const Json d = Json::parse(ler_inteiro(arquivo_dados));
  Configuracao cfg;
  cfg.hosts_download = {teste::kHost};
  cfg.plataforma = std::string(kPlataforma);
  Ambiente a;
  a.pasta_base = fs::path(pasta) / "Lirno";
  a.pasta_atalhos = fs::path(pasta) / "atalhos";
  a.marca = "Lirno";
  rede::OpcoesAgente o;
  o.raiz_extra = ler_inteiro(d.at("ca").get<std::string>());
  o.conectar_a = {d.at("conectar").get<std::string>()};
  auto agente = rede::criar_agente(o);
  plataforma::Registro registro(fs::path(pasta) / "registro");
  operacao::SituacaoDoServico situacao;
  const operacao::RecursosOperacao recursos{a, *agente, registro, situacao};

  catalogo::App app;
  app.id = kId;
  app.nome = "Bench";
  app.versao = kVersaoDoApp;
  app.chave_publica = d.at("chave").get<std::string>();
  app.executavel = kExecutavelGerado;
  app.atalho = true;
  const Json& p = d.at("pacote");
  catalogo::Pacote pacote;
  pacote.url = p.at("url").get<std::string>();
  pacote.sha256 = p.at("sha256").get<std::string>();
  pacote.tamanho = p.at("tamanho").get<std::uint64_t>();
  pacote.tamanho_descompactado = p.at("tamanho_descompactado").get<std::uint64_t>();
  pacote.sha256_executavel = p.at("sha256_executavel").get<std::string>();
  pacote.assinatura = p.at("assinatura").get<std::string>();
  app.plataformas[cfg.plataforma] = pacote;

  const auto t0 = Relogio::now();
  auto ctx = operacao::abrir_contexto(cfg, recursos);
  if (!ctx.ok()) {
    std::printf("%s\n", texto_de_exibicao(ctx.erro()).c_str());
    return 1;
  }
  auto trava =
      operacao::Trava::tomar(operacao::pasta_estado(a), 10000, ctx->estado, ctx->recuperado);
  if (!trava.ok()) return 1;
  auto r = apps::instalar_versao(*ctx, app, {"direto"});
  trava->soltar();
  const auto t1 = Relogio::now();
  if (!r.ok()) {
    std::printf("%s\n", texto_de_exibicao(r.erro()).c_str());
    return 1;
  }
  std::printf("%.6f %ld %llu\n", std::chrono::duration<double>(t1 - t0).count(), pico_kib(),
              static_cast<unsigned long long>(pacote.tamanho));
  return 0;
}

// Bench-only breakdown of the two long phases, as preparar_pacote runs them: the download
// into one buffer with both digests taken while the bytes arrive, then the extraction.
int fases(const char* arquivo_dados, const char* pasta) {
  const Json d = Json::parse(ler_inteiro(arquivo_dados));
  rede::OpcoesAgente o;
  o.raiz_extra = ler_inteiro(d.at("ca").get<std::string>());
  o.conectar_a = {d.at("conectar").get<std::string>()};
  auto agente = rede::criar_agente(o);
  const auto t0 = Relogio::now();
  auto r = apps::baixar_pacote(*agente, d.at("pacote").at("url").get<std::string>(),
                               d.at("pacote").at("tamanho").get<std::uint64_t>());
  if (!r.ok()) return 1;
  const auto t1 = Relogio::now();
  fs::create_directories(fs::path(pasta) / "x");
  auto z = apps::extrair_zip(r->bytes.bytes(), fs::path(pasta) / "x", kExecutavelGerado,
                             {UINT64_MAX, 20000, 1000});
  const auto t2 = Relogio::now();
  if (!z.ok()) return 1;
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("%.1f %.1f\n", ms(t0, t1), ms(t1, t2));
  return 0;
}

// The package sizes measured: 12 MB random files and small files in all, as gerar_pacote
// takes them.
struct Tamanho {
  int mb;
  int grandes;
  int arquivos;
};
constexpr Tamanho kTamanhos[] = {{21, 0, 230}, {200, 7, 2000}, {544, 34, 2000}};

struct Cenario {
  fs::path raiz;
  fs::path zip;
  fs::path assinatura;
  fs::path chave_publica;
  fs::path raizes_curl;  // Debian's bundle and the test authority
  fs::path dados;        // what the install process is given
  std::string conectar;  // curl's --connect-to
  std::string url;
};

// A contestant: whole processes, timed from the first start to the last end.
double cronometrar(const std::vector<std::vector<std::string>>& comandos) {
  const auto t0 = Relogio::now();
  for (const auto& c : comandos) rodar(c);
  return std::chrono::duration<double>(Relogio::now() - t0).count();
}

std::vector<std::string> baixar_com_curl(const Cenario& c, const fs::path& destino) {
  return {"curl",        "-q", "-sS",   "--fail",       "--noproxy", "*",  "--cacert",
          c.raizes_curl, "-o", destino, "--connect-to", c.conectar,  c.url};
}

std::vector<std::string> conferir_com_minisign(const Cenario& c, const fs::path& arquivo) {
  return {"minisign", "-V", "-q", "-p", c.chave_publica, "-m", arquivo, "-x", c.assinatura};
}

struct Medida {
  int mb = 0;
  double pacote_mb = 0;
  std::vector<double> manual, rapido, duravel;  // per-round ratios
  double pico_mib = 0, teto_mib = 0;
};

// Makes, signs and serves one package, and measures it.
Medida medir(teste::ServidorTls& servidor, teste::AutoridadeTeste& autoridade,
             const fs::path& raiz_geral, const Tamanho& t, int rodadas, bool servir) {
  Cenario c;
  c.raiz = raiz_geral / ("pacote-" + std::to_string(t.mb));
  fs::create_directories(c.raiz);
  c.zip = c.raiz / "pacote.zip";
  const PacoteGerado gerado = gerar_pacote(c.zip, t.grandes, t.arquivos);
  std::string bytes = ler_inteiro(c.zip);
  const std::uint64_t tamanho = bytes.size();

  // Signed as the maker signs: the test app key, the comment naming the app version.
  const teste::ChaveTeste& chave = teste::chave_do_app();
  const std::string comentario = std::string("lirno id=") + kId + " versao=" + kVersaoDoApp;
  const std::string assinatura = teste::assinar(chave, bytes, comentario);
  c.assinatura = c.raiz / "pacote.zip.minisig";
  gravar(c.assinatura, assinatura);
  c.chave_publica = c.raiz / "chave.pub";
  gravar(c.chave_publica, chave.arquivo_publico());
  const fs::path ca = c.raiz / "autoridade.pem";
  gravar(ca, autoridade.certificado_pem());
  c.raizes_curl = c.raiz / "raizes.pem";
  gravar(c.raizes_curl, ler_inteiro(LIRNO_PACOTE_RAIZES_PEM) + autoridade.certificado_pem());
  c.conectar = std::string(teste::kHost) + ":443:127.0.0.1:" + std::to_string(servidor.porta());
  const std::string alvo = std::string(kAlvo) + "-" + std::to_string(t.mb);
  c.url = std::string("https://") + teste::kHost + alvo;

  const Json dados = {
      {"ca", ca.string()},
      {"conectar", c.conectar},
      {"chave", chave.publica_base64},
      {"pacote",
       {{"url", c.url},
        {"sha256", calcular_sha256(bytes)},
        {"tamanho", tamanho},
        {"tamanho_descompactado", gerado.descompactado},
        {"sha256_executavel", gerado.resumo_executavel},
        {"assinatura", assinatura}}},
  };
  c.dados = c.raiz / "dados.json";
  gravar(c.dados, dados.dump());
  teste::Resposta resposta;
  resposta.corpo = std::move(bytes);
  resposta.tamanho_pedaco = 256 * 1024;
  servidor.responder(alvo, std::move(resposta));

  struct statfs sf {};
  ::statfs(c.raiz.c_str(), &sf);
  std::printf(
      "\npacote: %llu arquivos, %.1f MB descompactados, zip de %.1f MB, em %s (tipo 0x%lx)\n",
      static_cast<unsigned long long>(gerado.arquivos),
      static_cast<double>(gerado.descompactado) / 1e6, static_cast<double>(tamanho) / 1e6,
      c.raiz.c_str(), static_cast<unsigned long>(sf.f_type));
  std::fflush(stdout);

  Medida res;
  res.mb = t.mb;
  res.pacote_mb = static_cast<double>(tamanho) / 1e6;
  if (servir) {
    // For profiling by hand: the scenario stays up until standard input closes.
    std::printf("dados: %s\nraizes: %s\nconectar: %s\nurl: %s\n", c.dados.c_str(),
                c.raizes_curl.c_str(), c.conectar.c_str(), c.url.c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    fs::remove_all(c.raiz);
    return res;
  }
  const std::string eu = fs::read_symlink("/proc/self/exe").string();
  std::vector<double> nosso, manual, rapido, duravel;
  long pico = 0;
  // One unmeasured round first: page cache, the server's threads and the programs warm.
  for (int rodada = -1; rodada < rodadas; ++rodada) {
    double t_nosso = 0, t_dentro = 0, t_manual = 0, t_rapido = 0, t_flush = 0;
    auto instalar = [&] {
      const fs::path pasta = c.raiz / "nosso";
      preparar(pasta);
      std::string saida;
      const auto t0 = Relogio::now();
      rodar({eu, "--instalar", c.dados, pasta}, &saida);
      t_nosso = std::chrono::duration<double>(Relogio::now() - t0).count();
      long kib = 0;
      unsigned long long n = 0;
      if (std::sscanf(saida.c_str(), "%lf %ld %llu", &t_dentro, &kib, &n) != 3) {
        std::fprintf(stderr, "instalação falhou: %s\n", saida.c_str());
        std::exit(1);
      }
      pico = std::max(pico, kib);
    };
    auto primeira = [&] {
      const fs::path pasta = c.raiz / "manual";
      preparar(pasta);
      const fs::path arquivo = pasta / "pacote.zip";
      t_manual = cronometrar({baixar_com_curl(c, arquivo),
                              {"sha256sum", arquivo},
                              conferir_com_minisign(c, arquivo),
                              {"unzip", "-q", arquivo, "-d", pasta / "saida"}});
    };
    // Pipeline 2, and pipeline 3 as the same run followed by the flush of what bsdtar wrote.
    auto segunda = [&] {
      const fs::path pasta = c.raiz / "rapido";
      preparar(pasta);
      fs::create_directory(pasta / "saida");
      const fs::path arquivo = pasta / "pacote.zip";
      t_rapido = cronometrar({baixar_com_curl(c, arquivo),
                              {"openssl", "dgst", "-sha256", arquivo},
                              conferir_com_minisign(c, arquivo),
                              {"bsdtar", "-xf", arquivo, "-C", pasta / "saida"}});
      t_flush = cronometrar({{"sync", "-f", pasta / "saida"}});
    };
    const std::vector<std::function<void()>> ordem[] = {{instalar, primeira, segunda},
                                                        {primeira, segunda, instalar},
                                                        {segunda, instalar, primeira}};
    for (const auto& passo : ordem[(rodada + 3) % 3]) passo();
    if (rodada < 0) continue;
    nosso.push_back(t_nosso);
    manual.push_back(t_manual);
    rapido.push_back(t_rapido);
    duravel.push_back(t_rapido + t_flush);
    res.manual.push_back(t_nosso / t_manual);
    res.rapido.push_back(t_nosso / t_rapido);
    res.duravel.push_back(t_nosso / (t_rapido + t_flush));
    std::printf(
        "rodada %d: instalação %.3f s (%.3f s de instalar_versao), "
        "curl+sha256sum+minisign+unzip %.3f s, curl+openssl+minisign+bsdtar %.3f s "
        "(+ sync -f %.3f s)\n",
        rodada + 1, t_nosso, t_dentro, t_manual, t_rapido, t_flush);
    std::fflush(stdout);
  }
  // The two long phases of one more install, apart (bench-only code).
  std::string fases_saida;
  preparar(c.raiz / "fases");
  rodar({eu, "--fases", c.dados, c.raiz / "fases"}, &fases_saida);
  double ms_download = 0, ms_extracao = 0;
  std::sscanf(fases_saida.c_str(), "%lf %lf", &ms_download, &ms_extracao);
  fs::remove_all(c.raiz);

  res.pico_mib = static_cast<double>(pico) / 1024.0;
  res.teto_mib = static_cast<double>(tamanho) / (1 << 20) + 64.0;
  std::printf(
      "medianas: instalação %.3f s (durável), curl+sha256sum+minisign+unzip %.3f s, "
      "curl+openssl+minisign+bsdtar %.3f s, o mesmo + sync -f %.3f s\n",
      mediana(nosso), mediana(manual), mediana(rapido), mediana(duravel));
  std::printf(
      "fases de uma instalação: download com SHA-256 e BLAKE2b %.0f ms, extração durável %.0f ms\n",
      ms_download, ms_extracao);
  std::printf("razão instalação/(curl+sha256sum+minisign+unzip) = %s\n",
              resumo_razoes(res.manual).c_str());
  std::printf("razão instalação/(curl+openssl+minisign+bsdtar) = %s (meta: até 1.00)\n",
              resumo_razoes(res.rapido).c_str());
  std::printf("razão instalação/(curl+openssl+minisign+bsdtar + sync -f) = %s (meta: até 0.85)\n",
              resumo_razoes(res.duravel).c_str());
  std::printf("pico de memória da instalação = %.1f MiB (meta: até %.1f MiB, o pacote + 64)\n",
              res.pico_mib, res.teto_mib);
  std::fflush(stdout);
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--instalar") == 0)
    return instalar_como_filho(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--fases") == 0) return fases(argv[2], argv[3]);
  int rodadas = 5;
  bool servir = false;
  std::string lista = "21,200,544";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rodadas" && i + 1 < argc) {
      rodadas = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--tamanhos" && i + 1 < argc) {
      lista = argv[++i];
    } else if (a == "--servir") {
      servir = true;
      lista = i + 1 < argc ? argv[++i] : "200";
    } else {
      std::fprintf(stderr, "uso: bench_instalacao [--rodadas N] [--tamanhos 21,200,544]\n");
      return 1;
    }
  }
  std::vector<Tamanho> tamanhos;
  for (const Tamanho& t : kTamanhos)
    if (("," + lista + ",").find("," + std::to_string(t.mb) + ",") != std::string::npos)
      tamanhos.push_back(t);
  if (servir && !tamanhos.empty()) tamanhos.erase(tamanhos.begin() + 1, tamanhos.end());
  if (tamanhos.empty()) return 1;

  std::string modelo = (fs::temp_directory_path() / "lirno-bench-instalacao-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) return 1;
  const fs::path raiz = modelo;
  teste::AutoridadeTeste autoridade;
  teste::ServidorTls servidor(autoridade.emitir({teste::kHost}));
  if (!servidor.ativo()) {
    std::fprintf(stderr, "servidor: %s\n", servidor.falha().c_str());
    return 1;
  }
  std::vector<Medida> resultados;
  for (const Tamanho& t : tamanhos)
    resultados.push_back(medir(servidor, autoridade, raiz, t, rodadas, servir));
  servidor.parar();
  fs::remove_all(raiz);
  if (servir) return 0;

  std::printf("\nResumo (mediana das razões por rodada, mín e máx):\n");
  bool metas = true;
  for (const Medida& r : resultados) {
    const bool ok =
        mediana(r.duravel) <= 0.85 && mediana(r.rapido) <= 1.0 && r.pico_mib <= r.teto_mib;
    metas = metas && ok;
    std::printf(
        "  %3d MB (zip de %.1f MB): /durável %s; /não durável %s; /unzip %s; pico %.0f de %.0f "
        "MiB; %s\n",
        r.mb, r.pacote_mb, resumo_razoes(r.duravel).c_str(), resumo_razoes(r.rapido).c_str(),
        resumo_razoes(r.manual).c_str(), r.pico_mib, r.teto_mib,
        ok ? "metas atingidas" : "meta não atingida");
  }
  if (resultados.size() > 1) {
    // Growth with size: the largest package's ratio against the smallest's, beyond the noise
    // of a shared machine (0.05).
    const double primeiro = mediana(resultados.front().duravel);
    const double ultimo = mediana(resultados.back().duravel);
    const bool cresce = ultimo > primeiro + 0.05;
    std::printf("  a razão durável %s com o tamanho (%.2f a %d MB, %.2f a %d MB)\n",
                cresce ? "cresce" : "não cresce", primeiro, resultados.front().mb, ultimo,
                resultados.back().mb);
    metas = metas && !cresce;
  }
  return metas ? 0 : 2;
}
