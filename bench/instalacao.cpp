// Benchmark: installing a generated package of about 200 MB served by the loopback TLS test
// server (download, size, SHA-256, signature, extraction, atual.json, state, registrations,
// all durable) against two pipelines run by hand on the same package and server:
//   1. curl to a file, sha256sum, minisign -V, unzip -q;
//   2. curl to a file, openssl dgst -sha256, minisign -V, bsdtar -xf.
// Every contestant is whole processes timed from outside, from the first start to the last
// end, each into a fresh folder with no dirty data of the others left to write back; the
// three run in every round in a rotating order, and the ratios are taken per round, so that
// a busy machine slows a round's contestants alike. curl is given the same roots the
// launcher embeds (Debian's bundle and the test authority). Prints the median ratios and
// the install's peak resident memory, against the package's size.
//   bench_instalacao [--rodadas N]
//   bench_instalacao --instalar DADOS.json PASTA   (one install, as a fresh process)
//   bench_instalacao --fases DADOS.json PASTA      (its download and extraction, timed apart)
//   bench_instalacao --servir                      (the package and server only, until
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
#include "nucleo/apps/resumo_sha256.hpp"
#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/minisign.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/rede/download.hpp"
#include "plataforma/memoria_grande.hpp"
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
// into one buffer with both digests taken as the bytes arrive, then the extraction.
class Recebido final : public rede::ReceptorDeCorpo {
 public:
  bool comecar(std::optional<std::uint64_t> anunciado) override {
    return bytes.reservar(anunciado.value_or(0));
  }
  bool receber(std::span<const std::uint8_t> b) override {
    if (!bytes.anexar({reinterpret_cast<const char*>(b.data()), b.size()})) return false;
    sha.somar(b);
    blake.somar(b);
    return true;
  }
  plataforma::MemoriaGrande bytes;
  apps::ResumoSha256 sha;
  catalogo::ResumoMinisign blake;
};

int fases(const char* arquivo_dados, const char* pasta) {
  const Json d = Json::parse(ler_inteiro(arquivo_dados));
  rede::OpcoesAgente o;
  o.raiz_extra = ler_inteiro(d.at("ca").get<std::string>());
  o.conectar_a = {d.at("conectar").get<std::string>()};
  auto agente = rede::criar_agente(o);
  const auto t0 = Relogio::now();
  Recebido r;
  if (!rede::baixar_para(*agente, d.at("pacote").at("url").get<std::string>(), UINT64_MAX, r).ok())
    return 1;
  (void)r.sha.hex();
  (void)r.blake.concluir();
  const auto t1 = Relogio::now();
  fs::create_directories(fs::path(pasta) / "x");
  auto z = apps::extrair_zip(r.bytes.bytes(), fs::path(pasta) / "x", kExecutavelGerado,
                             {UINT64_MAX, 20000, 1000});
  const auto t2 = Relogio::now();
  if (!z.ok()) return 1;
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("%.1f %.1f\n", ms(t0, t1), ms(t1, t2));
  return 0;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--instalar") == 0)
    return instalar_como_filho(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--fases") == 0) return fases(argv[2], argv[3]);
  int rodadas = 7;
  if (argc == 3 && std::strcmp(argv[1], "--rodadas") == 0)
    rodadas = std::max(1, std::atoi(argv[2]));
  const bool servir = argc == 2 && std::strcmp(argv[1], "--servir") == 0;

  std::string modelo = (fs::temp_directory_path() / "lirno-bench-instalacao-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) return 1;
  Cenario c;
  c.raiz = modelo;
  c.zip = c.raiz / "pacote.zip";
  const PacoteGerado gerado = gerar_pacote(c.zip, 7);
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

  teste::AutoridadeTeste autoridade;
  teste::ServidorTls servidor(autoridade.emitir({teste::kHost}));
  if (!servidor.ativo()) {
    std::fprintf(stderr, "servidor: %s\n", servidor.falha().c_str());
    return 1;
  }
  const fs::path ca = c.raiz / "autoridade.pem";
  gravar(ca, autoridade.certificado_pem());
  c.raizes_curl = c.raiz / "raizes.pem";
  gravar(c.raizes_curl, ler_inteiro(LIRNO_PACOTE_RAIZES_PEM) + autoridade.certificado_pem());
  c.conectar = std::string(teste::kHost) + ":443:127.0.0.1:" + std::to_string(servidor.porta());
  c.url = std::string("https://") + teste::kHost + kAlvo;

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
  servidor.responder(kAlvo, std::move(resposta));

  struct statfs sf {};
  ::statfs(c.raiz.c_str(), &sf);
  std::printf("pacote: %llu arquivos, %.1f MB descompactados, zip de %.1f MB, em %s (tipo 0x%lx)\n",
              static_cast<unsigned long long>(gerado.arquivos),
              static_cast<double>(gerado.descompactado) / 1e6, static_cast<double>(tamanho) / 1e6,
              c.raiz.c_str(), static_cast<unsigned long>(sf.f_type));

  if (servir) {
    // For profiling by hand: the scenario stays up until standard input closes.
    std::printf("dados: %s\nraizes: %s\nconectar: %s\nurl: %s\n", c.dados.c_str(),
                c.raizes_curl.c_str(), c.conectar.c_str(), c.url.c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    servidor.parar();
    fs::remove_all(c.raiz);
    return 0;
  }
  const std::string eu = fs::read_symlink("/proc/self/exe").string();
  std::vector<double> nosso, manual, rapido, razao_manual, razao_rapido;
  long pico = 0;
  // One unmeasured round first: page cache, the server's threads and the programs warm.
  for (int rodada = -1; rodada < rodadas; ++rodada) {
    double t_nosso = 0, t_dentro = 0, t_manual = 0, t_rapido = 0;
    auto instalar = [&] {
      const fs::path pasta = c.raiz / "nosso";
      preparar(pasta);
      std::string saida;
      const auto t0 = Relogio::now();
      rodar({eu, "--instalar", c.dados, pasta}, &saida);
      t_nosso = std::chrono::duration<double>(Relogio::now() - t0).count();
      long kib = 0;
      unsigned long long t = 0;
      if (std::sscanf(saida.c_str(), "%lf %ld %llu", &t_dentro, &kib, &t) != 3) {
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
    auto segunda = [&] {
      const fs::path pasta = c.raiz / "rapido";
      preparar(pasta);
      fs::create_directory(pasta / "saida");
      const fs::path arquivo = pasta / "pacote.zip";
      t_rapido = cronometrar({baixar_com_curl(c, arquivo),
                              {"openssl", "dgst", "-sha256", arquivo},
                              conferir_com_minisign(c, arquivo),
                              {"bsdtar", "-xf", arquivo, "-C", pasta / "saida"}});
    };
    const std::vector<std::function<void()>> ordem[] = {{instalar, primeira, segunda},
                                                        {primeira, segunda, instalar},
                                                        {segunda, instalar, primeira}};
    for (const auto& passo : ordem[(rodada + 3) % 3]) passo();
    if (rodada < 0) continue;
    nosso.push_back(t_nosso);
    manual.push_back(t_manual);
    rapido.push_back(t_rapido);
    razao_manual.push_back(t_nosso / t_manual);
    razao_rapido.push_back(t_nosso / t_rapido);
    std::printf(
        "rodada %d: instalação %.3f s (%.3f s de instalar_versao), "
        "curl+sha256sum+minisign+unzip %.3f s, curl+openssl+minisign+bsdtar %.3f s\n",
        rodada + 1, t_nosso, t_dentro, t_manual, t_rapido);
  }
  // The two long phases of one more install, apart (bench-only code).
  std::string fases_saida;
  preparar(c.raiz / "fases");
  rodar({eu, "--fases", c.dados, c.raiz / "fases"}, &fases_saida);
  double ms_download = 0, ms_extracao = 0;
  std::sscanf(fases_saida.c_str(), "%lf %lf", &ms_download, &ms_extracao);
  preparar(c.raiz / "nosso");
  servidor.parar();
  fs::remove_all(c.raiz);

  const double rm = mediana(razao_manual);
  const double rr = mediana(razao_rapido);
  const double pico_mib = static_cast<double>(pico) / 1024.0;
  const double teto_mib = static_cast<double>(tamanho) / (1 << 20) + 64.0;
  std::printf(
      "medianas: instalação %.3f s (durável), curl+sha256sum+minisign+unzip %.3f s, "
      "curl+openssl+minisign+bsdtar %.3f s\n",
      mediana(nosso), mediana(manual), mediana(rapido));
  std::printf(
      "fases de uma instalação: download com SHA-256 e BLAKE2b %.0f ms, extração "
      "durável %.0f ms\n",
      ms_download, ms_extracao);
  std::printf("razão mediana instalação/(curl+sha256sum+minisign+unzip) = %.2f (meta: até 0.70)\n",
              rm);
  std::printf("razão mediana instalação/(curl+openssl+minisign+bsdtar) = %.2f (meta: até 1.00)\n",
              rr);
  std::printf("pico de memória da instalação = %.1f MiB (meta: até %.1f MiB, o pacote + 64)\n",
              pico_mib, teto_mib);
  return rm <= 0.70 && rr <= 1.0 && pico_mib <= teto_mib ? 0 : 2;
}
