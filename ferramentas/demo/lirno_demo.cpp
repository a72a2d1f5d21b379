// The demo's download host: fresh keys and a local certificate authority made once per
// demo folder, the values a demo launcher is built with, and a loopback HTTPS server that
// serves a signed catalog of three apps with their signed packages.
//   lirno-demo chaves PASTA   keys, certificates and port (kept when present) and
//                             PASTA/textos_demo.hpp for the demo launcher's build
//   lirno-demo servir [--novo] PASTA
//                             serves until it is stopped; once the first version of
//                             "bloco" has been downloaded, a catalog with its next version.
//                             What it published is kept in PASTA/publicado.json and served
//                             again at the next start, unless --novo starts over
//                             from the first version.
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ferramentas/demo/arquivos_demo.hpp"
#include "plataforma/hex.hpp"
#include "tests/apoio/assinatura_teste.hpp"
#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/pacote_teste.hpp"
#include "tests/apoio/servidor_tls.hpp"

namespace fs = std::filesystem;
using namespace lirno::teste;

namespace {

std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void gravar(const fs::path& p, const std::string& conteudo) {
  const fs::path temporario = p.string() + ".tmp";
  std::ofstream(temporario, std::ios::binary) << conteudo;
  fs::rename(temporario, p);
}

// A key kept as 40 random bytes in hex: the seed, then the key id.
ChaveTeste chave_guardada(const fs::path& arquivo) {
  if (!fs::exists(arquivo)) {
    unsigned char bytes[40];
    randombytes_buf(bytes, sizeof bytes);
    gravar(arquivo, lirno::para_hex(std::span<const unsigned char>(bytes, sizeof bytes)));
  }
  const std::string texto = ler(arquivo);
  unsigned char bytes[40] = {};
  for (std::size_t i = 0; i < 40 && 2 * i + 1 < texto.size(); ++i)
    bytes[i] = static_cast<unsigned char>(std::stoi(texto.substr(2 * i, 2), nullptr, 16));
  std::array<unsigned char, 8> id{};
  std::copy(bytes + 32, bytes + 40, id.begin());
  return chave_de_semente(std::span<const unsigned char, 32>(bytes, 32), id);
}

int chaves(const fs::path& pasta) {
  fs::create_directories(pasta);
  const ChaveTeste raiz = chave_guardada(pasta / "raiz.semente");
  const ChaveTeste app = chave_guardada(pasta / "app.semente");
  if (!fs::exists(pasta / "servidor.chave")) {
    // Ten years, so that a demo folder outlives its first day.
    AutoridadeTeste autoridade("Autoridade da demonstração Lirno", 10L * 365 * kDia);
    const ParPem par = autoridade.emitir({kHost});
    gravar(pasta / "ca.pem", autoridade.certificado_pem());
    gravar(pasta / "servidor.pem", par.certificado);
    gravar(pasta / "servidor.chave", par.chave);
  }
  // Picked once and kept: the demo launcher is built to reach it.
  if (!fs::exists(pasta / "porta")) gravar(pasta / "porta", std::to_string(porta_livre()));
  const std::string porta = ler(pasta / "porta");

  std::string h =
      "// Written by lirno-demo: the values the demo launcher is built with.\n"
      "#pragma once\n\n#include \"nucleo/base/configuracao.hpp\"\n\nnamespace lirno::demo {\n";
  auto linha = [&](const char* nome, const std::string& valor) {
    h += std::string("inline constexpr const char* ") + nome + " = R\"lirno(" + valor +
         ")lirno\";\n";
  };
  linha("chaves_raiz", raiz.publica_base64);
  linha("url_catalogo", std::string("https://") + kHost + "/catalogo.json");
  linha("hosts_download", kHost);
  linha("dominios", kDominio);
  linha("chaves_launcher", app.publica_base64);
  linha("conectar_a", std::string(kHost) + ":443:127.0.0.1:" + porta);
  linha("raiz_extra", ler(pasta / "ca.pem"));
  h += "\ninline void aplicar(TextosDeConstrucao& t) {\n"
       "  t.chaves_raiz = chaves_raiz;\n  t.url_catalogo = url_catalogo;\n"
       "  t.hosts_download = hosts_download;\n  t.dominios = dominios;\n"
       "  t.chaves_launcher = chaves_launcher;\n  t.conectar_a = conectar_a;\n"
       "  t.raiz_extra = raiz_extra;\n}\n}  // namespace lirno::demo\n";
  const fs::path destino = pasta / "textos_demo.hpp";
  if (!fs::exists(destino) || ler(destino) != h) gravar(destino, h);
  return 0;
}

struct AppDemo {
  std::string id, nome, tipo, versao, descricao;
  std::vector<std::string> requer;
};

Json entrada(const AppDemo& a, const PacoteTeste& pacote, const ChaveTeste& chave_app) {
  Json e{{"id", a.id},
         {"nome", a.nome},
         {"tipo", a.tipo},
         {"versao", a.versao},
         {"versao_minima", "1.0.0"},
         {"chave_publica", chave_app.publica_base64},
         {"executavel", a.id + ".exe"},
         {"atalho", a.tipo == "app"},
         {"requer", a.requer},
         {"plataformas", Json{{"windows-x86_64", pacote.registro}}}};
  if (a.tipo == "app") {
    e["apresentacao"] =
        Json{{"descricao", a.descricao},
             {"recursos", Json::array({Json{{"titulo", "Leve"}, {"texto", "Abre num instante."}}})},
             {"novidades", Json::array({"Versão " + a.versao + "."})},
             {"novidades_versao", a.versao},
             {"lancado_em", 1793777148},
             {"imagens", Json::array()},
             {"links", Json{{"site", std::string("https://") + kDominio + "/" + a.id}}}};
  } else {
    e["registro_nm"] = Json{{"origens", Json::array({"loja"})}};
  }
  return e;
}

std::atomic<bool> parar{false};

// What the host last published: the version of "bloco" and the catalog's number, which a
// later start must not go below (the launcher refuses an older catalog).
struct Publicado {
  std::string bloco = "1.0.0";
  std::uint64_t numero = 0;
};

Publicado ler_publicado(const fs::path& arquivo) {
  Publicado p;
  if (!fs::exists(arquivo)) return p;
  const Json j = Json::parse(ler(arquivo), nullptr, false);
  if (j.is_object() && j.contains("bloco") && j["bloco"].is_string() && j.contains("numero") &&
      j["numero"].is_number_unsigned()) {
    p.bloco = j["bloco"].get<std::string>();
    p.numero = j["numero"].get<std::uint64_t>();
  }
  return p;
}

int servir(const fs::path& pasta, bool novo) {
  const fs::path arquivo_publicado = pasta / "publicado.json";
  Publicado publicado = ler_publicado(arquivo_publicado);
  // Starting over goes back to the first version, not to a lower catalog number.
  if (novo) publicado.bloco = Publicado{}.bloco;
  const ChaveTeste raiz = chave_guardada(pasta / "raiz.semente");
  const ChaveTeste app = chave_guardada(pasta / "app.semente");
  const ParPem par{ler(pasta / "servidor.pem"), ler(pasta / "servidor.chave")};
  const auto porta = static_cast<std::uint16_t>(std::stoi(ler(pasta / "porta")));
  ServidorTls servidor(par, porta);
  if (!servidor.ativo()) {
    std::fprintf(stderr, "lirno-demo: %s (porta %u)\n", servidor.falha().c_str(), porta);
    return 1;
  }

  const std::vector<AppDemo> primeira = {
      {"bloco", "Bloco de Notas", "app", "1.0.0", "Notas rápidas, sem distrações.", {}},
      {"planilha",
       "Planilha",
       "app",
       "2.3.0",
       "Contas e tabelas, com assinatura digital.",
       {"assinador"}},
      {"assinador", "Assinador Digital", "componente-nativo", "1.4.0", "", {}},
  };
  const std::uint64_t agora = static_cast<std::uint64_t>(std::time(nullptr));
  auto publicar = [&](std::vector<AppDemo> apps) {
    Json lista = Json::array();
    for (const AppDemo& a : apps) {
      const PacoteTeste p =
          pacote_assinado(a.id, a.versao, lirno::demo::arquivos_do_app(a.id, a.nome, a.versao),
                          a.id + ".exe", OpcoesPacote{.comentario = std::nullopt, .chave = &app});
      servir_pacote(servidor, p);
      lista.push_back(entrada(a, p, app));
    }
    publicado.bloco = apps[0].versao;
    publicado.numero = std::max(agora, publicado.numero + 1);
    const Json catalogo{{"esquema", 1},
                        {"numero", publicado.numero},
                        {"emitido_em", agora - 60},
                        {"valido_ate", agora + 14 * kDia},
                        {"apps", lista}};
    const CatalogoAssinado a = assinado_pela_raiz(catalogo, "catalogo", raiz);
    Resposta r;
    r.corpo = a.catalogo;
    servidor.responder("/catalogo.json", r);
    r.corpo = a.assinatura;
    servidor.responder("/catalogo.json.minisig", r);
    gravar(arquivo_publicado,
           Json{{"bloco", publicado.bloco}, {"numero", publicado.numero}}.dump() + "\n");
  };
  auto apps = primeira;
  apps[0].versao = publicado.bloco;
  publicar(apps);
  std::printf("lirno-demo: servindo %s em 127.0.0.1:%u\n", kHost, porta);
  std::fflush(stdout);

  std::signal(SIGTERM, [](int) { parar = true; });
  std::signal(SIGINT, [](int) { parar = true; });
  bool segunda = publicado.bloco != Publicado{}.bloco;
  while (!parar) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (segunda) continue;
    for (const Entrega& e : servidor.entregas()) {
      if (e.alvo == "/pacotes/bloco-1.0.0.zip" && e.completa) {
        apps[0].versao = "1.1.0";
        publicar(apps);
        segunda = true;
        std::printf("lirno-demo: Bloco de Notas 1.1.0 publicado\n");
        std::fflush(stdout);
        break;
      }
    }
  }
  servidor.parar();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  const std::string modo = argc > 1 ? argv[1] : "";
  if (argc == 3 && modo == "chaves") return chaves(argv[2]);
  if (argc == 3 && modo == "servir") return servir(argv[2], false);
  if (argc == 4 && modo == "servir" && std::string(argv[2]) == "--novo")
    return servir(argv[3], true);
  std::fprintf(stderr, "uso: lirno-demo chaves PASTA | lirno-demo servir [--novo] PASTA\n");
  return 2;
}
