// Tests: the swap's file, marker, log and process routines, with injected failures and
// the waiting seam adding up the pauses.
#include "nucleo/autoatualizacao/rotinas.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::autoatualizacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;

std::string texto_so(std::uint32_t c) { return pf::erro_de_codigo_windows(c).texto(); }

class Rotinas : public ::testing::Test {
 protected:
  ~Rotinas() override {
    pf::limpar_falhas();
    pf::limpar_falhas_troca();
  }
  teste::PastaTemporaria t;
};

TEST_F(Rotinas, DescricaoDoArquivoEDigest) {
  EXPECT_EQ(descrever_arquivo(t / "nada"), "não existe (No such file or directory (os error 2))");
  teste::gravar(t / "vazio", "");
  EXPECT_EQ(descrever_arquivo(t / "vazio"), "existe (0 bytes)");
  teste::gravar(t / "abc", "abc");
  fs::create_symlink(t / "abc", t / "link");
  EXPECT_EQ(descrever_arquivo(t / "link"), "existe (3 bytes)");  // follows the link

  EXPECT_EQ(*sha256_do_arquivo(t / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kEmUso);
  auto r = sha256_do_arquivo(t / "abc");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, texto_so(pf::codigo::kEmUso)));
}

TEST_F(Rotinas, LogDaTroca) {
  teste::gravar(t / "launcher-troca-ultima.txt", "troca de antes\n");
  iniciar_log_troca(t.caminho(), "cabeça");
  anotar_troca(t.caminho(), "1 um");
  pf::injetar_falha_troca(pf::OpArquivoTroca::Anexar, pf::codigo::kDiscoCheio);
  anotar_troca(t.caminho(), "perdida");  // dropped, never thrown or reported
  anotar_troca(t.caminho(), "2 dois");
  EXPECT_EQ(teste::ler(t / "launcher-troca-ultima.txt"), "cabeça\n1 um\n2 dois\n");
}

TEST_F(Rotinas, CopiaSemLinks) {
  const std::string kRecusa =
      "Sistema(\"link simbólico ou arquivo especial no pacote do launcher\")";
  // A link to a valid file is refused and nothing is created.
  teste::gravar(t / "alvo", "x");
  fs::create_symlink(t / "alvo", t / "link");
  auto r = copiar_sem_links(t / "link", t / "copia");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(texto_de_exibicao(r.erro()), kRecusa);
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "copia")));
  // A pipe would block a copy: refused too.
  ASSERT_EQ(::mkfifo((t / "cano").c_str(), 0600), 0);
  EXPECT_EQ(texto_de_exibicao(copiar_sem_links(t / "cano", t / "copia").erro()), kRecusa);

  // A folder: its files, sub-folders and modes; a link inside stops the copy there.
  fs::create_directories(t / "pasta" / "sub");
  teste::gravar(t / "pasta" / "a", "A");
  teste::gravar(t / "pasta" / "sub" / "b", "B");
  fs::permissions(t / "pasta" / "a", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(t / "pasta" / "sub", fs::perms::owner_all);
  ASSERT_TRUE(copiar_sem_links(t / "pasta", t / "copia").ok());
  EXPECT_EQ(teste::ler(t / "copia" / "a"), "A");
  EXPECT_EQ(teste::ler(t / "copia" / "sub" / "b"), "B");
  EXPECT_EQ(fs::status(t / "copia" / "a").permissions(),
            fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(fs::status(t / "copia" / "sub").permissions(), fs::perms::owner_all);
  // Into an existing folder: fails before copying anything.
  r = copiar_sem_links(t / "pasta", t / "copia");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, texto_so(pf::codigo::kArquivoExiste)));
  // Over an existing file: replaces it.
  teste::gravar(t / "destino", "velho e longo");
  ASSERT_TRUE(copiar_sem_links(t / "alvo", t / "destino").ok());
  EXPECT_EQ(teste::ler(t / "destino"), "x");
  // A failure halfway ends the copy with it; what was copied stays.
  pf::injetar_falha_troca(pf::OpArquivoTroca::Copiar, pf::codigo::kDiscoCheio, 1, "/b");
  r = copiar_sem_links(t / "pasta", t / "copia2");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, texto_so(pf::codigo::kDiscoCheio)));
  EXPECT_TRUE(fs::exists(t / "copia2" / "sub"));
}

TEST_F(Rotinas, ConferenciaDaCopia) {
  teste::gravar(t / "copia", "novo");
  TrocaLauncher troca;
  troca.sha256 = calcular_sha256("novo");
  int chamadas = 0;
  troca.conferir_assinatura = [&](const fs::path& p) -> Resultado<void> {
    ++chamadas;
    EXPECT_EQ(p, t / "copia");
    return Erro(TipoErro::AssinaturaRecusada, "outro assinante");
  };
  EXPECT_EQ(conferir_copia(t / "copia", troca).erro(),
            Erro(TipoErro::AssinaturaRecusada, "outro assinante"));
  troca.sha256 = calcular_sha256("outro");
  EXPECT_EQ(conferir_copia(t / "copia", troca).erro(),
            Erro(TipoErro::Sistema, "a cópia do launcher novo não confere"));
  EXPECT_EQ(chamadas, 1);  // a copy that differs is never handed to the signature check
  troca.conferir_assinatura = nullptr;  // no expected signer: accepted once the digest matches
  troca.sha256 = calcular_sha256("novo");
  EXPECT_TRUE(conferir_copia(t / "copia", troca).ok());
}

TEST_F(Rotinas, AfastarAntigo) {
  const fs::path exe = t / "lnlauncher-app.exe";
  const fs::path old = t / "lnlauncher-app.exe.old";
  afastar_antigo(exe, old);  // nothing there: nothing happens
  EXPECT_TRUE(fs::is_empty(t.caminho()));
  teste::gravar(old, "velho");
  afastar_antigo(exe, old);
  EXPECT_FALSE(fs::exists(old));
  // A stale ".old" that cannot be deleted goes to a trash name beside the executable.
  teste::gravar(old, "velho");
  pf::injetar_falha(pf::OpArquivo::Remover, pf::codigo::kAcessoNegado, 1, ".old");
  afastar_antigo(exe, old);
  EXPECT_FALSE(fs::exists(old));
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(t.caminho()))
    nomes.push_back(e.path().filename().string());
  ASSERT_EQ(nomes.size(), 1u);
  EXPECT_TRUE(nomes[0].starts_with("lnlauncher-app.exe.lixo-")) << nomes[0];
  EXPECT_EQ(nomes[0].find_first_not_of("0123456789", 24), std::string::npos)
      << "a number of nanoseconds";
  EXPECT_GT(std::stoll(nomes[0].substr(24)), 1600000000LL * 1000000000LL);
}

TEST_F(Rotinas, RenomearELigarComTentativas) {
  struct Caso {
    const char* nome;
    std::function<pf::ResultadoSo<void>(const fs::path&, const fs::path&)> passo;
    std::function<void(unsigned)> injetar;
  };
  const std::vector<Caso> casos = {
      {"renomear", renomear_com_tentativas,
       [](unsigned n) { pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, n); }},
      {"ligar", ligar_com_tentativas,
       [](unsigned n) {
         pf::injetar_falha_troca(pf::OpArquivoTroca::Ligar, pf::codigo::kEmUso, n);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria p;
    teste::TempoFalso tf;
    // A missing source fails at once, without a pause.
    auto r = c.passo(p / "nada", p / "b");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().codigo_windows, pf::codigo::kArquivoNaoEncontrado);
    EXPECT_TRUE(tf.pausas().empty());
    // Three busy attempts, then success.
    teste::gravar(p / "a", "a");
    c.injetar(3);
    ASSERT_TRUE(c.passo(p / "a", p / "b").ok());
    EXPECT_EQ(tf.pausas(), std::vector<std::chrono::milliseconds>(3, 400ms));
    EXPECT_EQ(teste::ler(p / "b"), "a");
    // Eight busy attempts: the last error, after 7 pauses (about 2.8 s).
    c.injetar(8);
    r = c.passo(p / "b", p / "c");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().codigo_windows, pf::codigo::kEmUso);
    EXPECT_EQ(tf.total(), 3 * 400ms + 7 * 400ms);
    pf::limpar_falhas();
    pf::limpar_falhas_troca();
  }
}

TEST_F(Rotinas, DevolverAntigoNuncaApagaOInstaladoAntes) {
  teste::TempoFalso tempo;
  const fs::path exe = t / "lnlauncher-app.exe";
  const fs::path old = t / "lnlauncher-app.exe.old";
  const std::string falha_prefixo = "não consegui devolver o launcher antigo (";
  // The new one in place: the old one replaces it in one rename, without a pause.
  teste::gravar(exe, "novo");
  teste::gravar(old, "velho");
  ASSERT_TRUE(devolver_antigo(exe, old).ok());
  EXPECT_EQ(teste::ler(exe), "velho");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(tempo.pausas().empty());
  // The installed one already gone: renamed at once.
  fs::remove(exe);
  teste::gravar(old, "velho");
  ASSERT_TRUE(devolver_antigo(exe, old).ok());
  EXPECT_EQ(teste::ler(exe), "velho");
  // ".old" as a second name of the installed file: only that name goes.
  ASSERT_EQ(::link(exe.c_str(), old.c_str()), 0);
  ASSERT_TRUE(devolver_antigo(exe, old).ok());
  EXPECT_EQ(teste::ler(exe), "velho");
  EXPECT_FALSE(fs::exists(old));
  // No ".old": fails and leaves the installed one alone.
  auto r = devolver_antigo(exe, old);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().texto,
            falha_prefixo + "No such file or directory (os error 2)); ele está em " + old.string());
  EXPECT_EQ(teste::ler(exe), "velho");
  // Busy 25 times: gives up after 24 pauses of 200 ms, the installed one still there.
  teste::gravar(exe, "novo");
  teste::gravar(old, "velho");
  pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 25);
  r = devolver_antigo(exe, old);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, falha_prefixo + texto_so(pf::codigo::kEmUso) +
                                                  "); ele está em " + old.string()));
  EXPECT_EQ(tempo.pausas(), std::vector<std::chrono::milliseconds>(24, 200ms));
  EXPECT_EQ(teste::ler(exe), "novo");
  EXPECT_EQ(teste::ler(old), "velho");
  // Busy a few times: then back.
  pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 2);
  ASSERT_TRUE(devolver_antigo(exe, old).ok());
  EXPECT_EQ(teste::ler(exe), "velho");
}

TEST_F(Rotinas, RestaurarTentado) {
  restaurar_tentado(std::string("1.1.0"), t.caminho());
  EXPECT_EQ(teste::ler(t / "launcher-tentado"), "1.1.0");
  restaurar_tentado(std::nullopt, t.caminho());
  EXPECT_FALSE(fs::exists(t / "launcher-tentado"));
  restaurar_tentado(std::nullopt, t.caminho());  // already gone: nothing to report
}

TEST_F(Rotinas, TokensEInicioDestacado) {
  const std::string a = gerar_token();
  const std::string b = gerar_token();
  EXPECT_NE(a, b);
  for (const std::string& token : {a, b}) {
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  auto r = iniciar_destacado(t / "nada", {"--x"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, "No such file or directory (os error 2)"));
  // A started program: its arguments in order, its exit seen through the handle.
  auto p = iniciar_destacado("/bin/sh", {"-c", "exit 7", "x"});
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p->aguardar(), (pf::FimDoProcesso{false, 7}));
}

TEST(TextoDoFim, ComoOLogEscreve) {
  const std::vector<std::pair<pf::FimDoProcesso, std::string>> casos = {
      {{false, 0}, "exit code: 0"},
      {{false, 3}, "exit code: 3"},
      {{false, 0x7fffffff}, "exit code: 2147483647"},
      {{false, 0x80000003}, "exit code: 0x80000003"},
      {{false, 0xc0000005}, "exit code: 0xc0000005"},
      {{true, 9}, "signal: 9"},
  };
  for (const auto& [fim, texto] : casos) EXPECT_EQ(texto_do_fim(fim), texto);
}

}  // namespace
}  // namespace lirno::autoatualizacao
