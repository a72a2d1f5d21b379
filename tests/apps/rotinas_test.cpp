// Tests: the folder-in-use test, program starts, the opener and app links.
#include "nucleo/apps/rotinas.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "plataforma/processos.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using plataforma::OpProcesso;

// Polls every 10 ms until the condition holds or the limit passes. One last check after the
// deadline means a condition that becomes true just at the limit is not reported as false.
bool esperar(const std::function<bool()>& condicao,
             std::chrono::milliseconds limite = std::chrono::seconds(10)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fim) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condicao();
}

// A process that is gone or only a zombie no longer holds its image.
bool terminou(pid_t pid) {
  // A missing /proc entry means the process is gone.
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  if (!f) return true;
  std::string linha;
  std::getline(f, linha);
  // The state letter follows the last ')' and one space, because the command name inside the
  // parentheses may itself contain spaces or ')'. In "42 (a) b) Z 1", rfind lands on the second
  // ')' and linha[p + 2] is 'Z'.
  auto p = linha.rfind(')');
  return p != std::string::npos && p + 2 < linha.size() && linha[p + 2] == 'Z';
}

// Kills the helper when the test ends, whatever happened.
class Morto {
 public:
  // Guards a started program. Because that program is not a child of this process, it cannot be
  // reaped here; matar waits through /proc until the program is gone or a zombie.
  explicit Morto(pid_t pid = 0) : pid_(pid) {}
  ~Morto() { matar(); }
  void definir(pid_t pid) { pid_ = pid; }
  void matar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    esperar([&] { return terminou(pid_); });
    // Clearing pid_ makes a second matar, such as the destructor's after an explicit call, do
    // nothing.
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

// The report holds one "key value" line per fact. The key is everything before the first space and
// the value the rest, so "fds 0 1 2" gives key fds and value "0 1 2"; a line without a space gives
// an empty value.
std::map<std::string, std::string> ler_relato(const fs::path& arquivo) {
  std::map<std::string, std::string> r;
  std::istringstream s(teste::ler(arquivo));
  std::string linha;
  while (std::getline(s, linha)) {
    auto p = linha.find(' ');
    r[linha.substr(0, p)] = p == std::string::npos ? "" : linha.substr(p + 1);
  }
  return r;
}

// The argument vectors the recorder received, one per call.
std::vector<std::vector<std::string>> ler_chamadas(const fs::path& arquivo) {
  std::vector<std::vector<std::string>> r;
  std::string tudo = teste::ler(arquivo);
  std::vector<std::string> atual;
  std::string arg;
  for (char c : tudo) {
    if (c == '\0') {
      atual.push_back(arg);
      arg.clear();
    } else if (c == '\n' && arg.empty()) {
      r.push_back(atual);
      atual.clear();
    } else {
      arg += c;
    }
  }
  return r;
}

// The copy gets mode 0755 so that it can be started, and the helper writes its "<path>.relato"
// report beside it.
fs::path copiar_ajudante(const fs::path& destino) {
  fs::create_directories(destino.parent_path());
  fs::copy_file(LIRNO_AJUDANTE_PROCESSO, destino, fs::copy_options::overwrite_existing);
  fs::permissions(destino, fs::perms(0755));
  return destino;
}

class Processos : public ::testing::Test {
 protected:
  // Injected process failures and the opener override are process-wide, so they are cleared after
  // every test.
  void TearDown() override {
    plataforma::limpar_falhas_processo();
    plataforma::definir_abridor("");
  }
  teste::PastaTemporaria t;
};

// The started program must not inherit anything from the starter: not its parent, session, process
// group, working files, signal dispositions or signal mask. Its standard descriptors must be
// /dev/null, and only 0, 1 and 2 may be open.
TEST_F(Processos, ProgramaIniciadoFicaDestacadoEmSessaoPropria) {
  const fs::path exe = copiar_ajudante(t / "app" / "app.exe");
  // An inherited descriptor without close-on-exec, an ignored and a blocked signal:
  // none of them may reach the started program.
  int vazado = ::open((t / "vazado").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(vazado, 0);
  // SIGUSR1 is ignored and SIGUSR2 is blocked just around the start. Both are restored right
  // after, so only the started program could carry them.
  struct sigaction ignorar {
  }, antes{};
  ignorar.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &ignorar, &antes);
  sigset_t bloqueio, mascara_antes;
  sigemptyset(&bloqueio);
  sigaddset(&bloqueio, SIGUSR2);
  ::sigprocmask(SIG_BLOCK, &bloqueio, &mascara_antes);

  // Started while the leaked descriptor is open and the signal changes are in force, so the report
  // below shows whether any of them crossed over.
  auto pid = plataforma::iniciar_destacado(exe);

  ::sigprocmask(SIG_SETMASK, &mascara_antes, nullptr);
  ::sigaction(SIGUSR1, &antes, nullptr);
  ::close(vazado);
  ASSERT_TRUE(pid.ok()) << pid.erro().texto();
  Morto guarda(*pid);
  // Nothing is left for this process to reap: the program is not its child.
  errno = 0;
  // waitpid(-1, WNOHANG) fails with ECHILD only when this process has no children at all; not even
  // an intermediate process from the start is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const fs::path relato = t / "app" / "app.exe.relato";
  ASSERT_TRUE(esperar([&] { return fs::exists(relato); }));
  auto r = ler_relato(relato);
  EXPECT_EQ(r["pid"], std::to_string(*pid));
  EXPECT_NE(r["ppid"], std::to_string(::getpid()));
  EXPECT_NE(r["sid"], std::to_string(::getsid(0)));
  EXPECT_NE(r["pgid"], std::to_string(::getpgrp()));
  EXPECT_EQ(r["fd0"], "/dev/null");
  EXPECT_EQ(r["fd1"], "/dev/null");
  EXPECT_EQ(r["fd2"], "/dev/null");
  // "0 1 2" means that the descriptor opened above, which lacks close-on-exec, did not reach the
  // program.
  EXPECT_EQ(r["fds"], "0 1 2");
  EXPECT_EQ(r["cwd"], fs::current_path().string());
  EXPECT_EQ(r["argc"], "1");
  // All-zero masks: the blocked SIGUSR2 and the ignored SIGUSR1 were both reset for the program.
  EXPECT_EQ(r["SigBlk"], "0000000000000000");
  EXPECT_EQ(r["SigIgn"], "0000000000000000");
}

TEST_F(Processos, IniciarProgramaDoServicoRodaOExecutavel) {
  const fs::path exe = copiar_ajudante(t / "app.exe");
  // iniciar_programa reports only success here, so the pid the guard needs is read from the
  // helper's report.
  ASSERT_TRUE(iniciar_programa(exe).ok());
  const fs::path relato = t / "app.exe.relato";
  ASSERT_TRUE(esperar([&] { return fs::exists(relato); }));
  Morto guarda(std::stoi(ler_relato(relato)["pid"]));
  EXPECT_EQ(ler_relato(relato)["argc"], "1");
}

TEST_F(Processos, FalhasAoIniciarVoltamComOTextoDoSistema) {
  // The file is written without an execute bit, so starting it fails with access denied, reported
  // as os error 5.
  teste::gravar(t / "dados.exe", "não executável");  // no execute bit
  teste::gravar(t / "lixo.exe", "nem ELF nem script");
  fs::permissions(t / "lixo.exe", fs::perms(0755));
  const fs::path ajudante = copiar_ajudante(t / "bom.exe");
  // A start of bom.exe is injected to fail with code 32. It is a real, runnable helper, so the
  // missing report at the end shows it never ran.
  plataforma::injetar_falha_processo(OpProcesso::Iniciar, 32, 1, "bom.exe");
  struct Caso {
    fs::path exe;
    std::string fim_do_texto;
    std::string_view codigo;
  };
  // Error 2 maps to the code "sistema", while both 5 and 32 map to "arquivo-em-uso"; each message
  // ends with "(os error N)".
  const Caso casos[] = {
      {t / "falta.exe", "(os error 2)", "sistema"},
      {t / "dados.exe", "(os error 5)", "arquivo-em-uso"},
      {ajudante, "(os error 32)", "arquivo-em-uso"},
  };
  for (const Caso& c : casos) {
    auto r = iniciar_programa(c.exe);
    ASSERT_FALSE(r.ok()) << c.exe;
    EXPECT_EQ(r.erro().tipo, TipoErro::Sistema) << c.exe;
    EXPECT_TRUE(r.erro().texto.ends_with(c.fim_do_texto)) << r.erro().texto;
    EXPECT_EQ(codigo_do_erro(r.erro()), c.codigo) << c.exe;
  }
  // A file the system cannot run (ENOEXEC has no Windows counterpart) fails too.
  auto lixo = iniciar_programa(t / "lixo.exe");
  ASSERT_FALSE(lixo.ok());
  EXPECT_EQ(lixo.erro().tipo, TipoErro::Sistema);
  // The ENOEXEC failure has no Windows code, so its message carries no "(os error" suffix, though
  // it is still a system error.
  EXPECT_EQ(lixo.erro().texto.find("(os error"), std::string::npos) << lixo.erro().texto;
  EXPECT_FALSE(fs::exists(t / "bom.exe.relato"));
}

// The opener is a recorder that receives exactly two arguments, its own path and the target.
// Spaces, quotes, '$', ';', '&' and "$(z)" reach it unchanged, so no shell interprets the target.
TEST_F(Processos, AbridorRecebeSoOAlvoComoArgumento) {
  const fs::path gravador = copiar_ajudante(t / "bin" / "abridor");
  plataforma::definir_abridor(gravador.string());
  const fs::path chamadas = t / "bin" / "abridor.chamadas";
  const fs::path pasta = t / "uma pasta" / "com \"aspas\" e $HOME; 'x'";
  const std::string endereco = "https://exemplo.com/a b?x=1&y=$(z)#-f";

  ASSERT_TRUE(mostrar_no_explorer(pasta).ok());
  ASSERT_TRUE(esperar([&] { return ler_chamadas(chamadas).size() == 1; }));
  ASSERT_TRUE(abrir_endereco(endereco).ok());
  ASSERT_TRUE(esperar([&] { return ler_chamadas(chamadas).size() == 2; }));

  const std::vector<std::vector<std::string>> esperado = {
      {gravador.string(), pasta.string()},
      {gravador.string(), endereco},
  };
  EXPECT_EQ(ler_chamadas(chamadas), esperado);
}

// Without LIRNO_ABRIDOR the opener is xdg-open. The variable overrides that default, and
// definir_abridor overrides the variable. An opener that does not exist fails with os error 2.
TEST_F(Processos, AbridorPadraoVariavelEAusente) {
  {
    teste::AmbienteDeTeste amb;
    EXPECT_EQ(plataforma::abridor(), "xdg-open");
  }
  {
    teste::AmbienteDeTeste amb(
        std::map<std::string, std::string>{{"LIRNO_ABRIDOR", "/opt/gravador"}});
    EXPECT_EQ(plataforma::abridor(), "/opt/gravador");
    plataforma::definir_abridor("outro");
    EXPECT_EQ(plataforma::abridor(), "outro");
  }
  plataforma::definir_abridor("lirno-abridor-que-nao-existe");
  auto r = abrir_endereco("https://exemplo.com/");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_TRUE(r.erro().texto.ends_with("(os error 2)")) << r.erro().texto;
}

// A bare name is searched on PATH and returned as an absolute path; a name with a slash is
// returned as given, without a search.
TEST_F(Processos, LocalizarProgramaBuscaNoPath) {
  auto sh = plataforma::localizar_programa("sh");
  ASSERT_TRUE(sh.ok());
  EXPECT_TRUE(sh->is_absolute());
  EXPECT_EQ(sh->filename(), "sh");
  auto dado = plataforma::localizar_programa("./relativo/x");
  ASSERT_TRUE(dado.ok());
  EXPECT_EQ(*dado, fs::path("./relativo/x"));
}

// A folder is in use while a program started from an executable anywhere below it runs; the check
// is not defeated by an uppercase .EXE. A missing folder is not in use. After the kill,
// processos_do_executavel is empty and the folder is free.
TEST_F(Processos, PastaComExecutavelEmExecucaoEstaEmUso) {
  const fs::path app = t / "Apps" / "alfa";
  const fs::path exe = copiar_ajudante(app / "versoes" / "1.0.0" / "App.EXE");
  teste::gravar(app / "atual.json", "{}");
  EXPECT_FALSE(pasta_em_uso(app));

  auto pid = plataforma::iniciar_destacado(exe);
  ASSERT_TRUE(pid.ok());
  Morto guarda(*pid);
  ASSERT_TRUE(esperar([&] { return fs::exists(exe.string() + ".relato"); }));
  EXPECT_TRUE(pasta_em_uso(app));
  EXPECT_TRUE(pasta_em_uso(app / "versoes"));
  EXPECT_FALSE(pasta_em_uso(t / "Apps" / "outro"));  // missing

  EXPECT_EQ(plataforma::processos_do_executavel(exe), std::vector<pid_t>{*pid});
  guarda.matar();
  EXPECT_TRUE(plataforma::processos_do_executavel(exe).empty());
  EXPECT_FALSE(pasta_em_uso(app));
}

// An executable without the .exe extension still makes its folder in use.
TEST_F(Processos, ExecutavelSemExtensaoTambemConta) {
  const fs::path app = t / "app";
  const fs::path exe = copiar_ajudante(app / "bin" / "servidor");
  auto pid = plataforma::iniciar_destacado(exe);
  ASSERT_TRUE(pid.ok());
  Morto guarda(*pid);
  ASSERT_TRUE(esperar([&] { return fs::exists(exe.string() + ".relato"); }));
  EXPECT_TRUE(pasta_em_uso(app));
}

// The program runs from "fora". The app folder reaches it only through a folder link and a file
// link, and neither is followed, so the app folder is not in use.
TEST_F(Processos, LigacaoParaPastaEmUsoNaoESeguida) {
  const fs::path fora = t / "fora";
  const fs::path exe = copiar_ajudante(fora / "app.exe");
  auto pid = plataforma::iniciar_destacado(exe);
  ASSERT_TRUE(pid.ok());
  Morto guarda(*pid);
  ASSERT_TRUE(esperar([&] { return fs::exists(exe.string() + ".relato"); }));

  const fs::path app = t / "app";
  fs::create_directories(app);
  fs::create_directory_symlink(fora, app / "ligacao");
  fs::create_symlink(exe, app / "direto.exe");
  EXPECT_TRUE(pasta_em_uso(fora));
  EXPECT_FALSE(pasta_em_uso(app));
}

// Failures injected on a folder with no running program. Access denied when opening an exe for
// writing counts as in use, while a vanished exe does not. A non-exe file is never opened, so a
// failure aimed at it changes nothing. Unreadable metadata counts as in use.
TEST_F(Processos, FalhasDeAberturaEMetadados) {
  const fs::path app = t / "app";
  teste::gravar(app / "sub" / "so-leitura.exe", "x");
  teste::gravar(app / "dados.bin", "x");
  struct Caso {
    const char* nome;
    OpProcesso op;
    std::uint32_t codigo;
    const char* trecho;
    bool em_uso;
  };
  const Caso casos[] = {
      {"exe somente leitura (acesso negado)", OpProcesso::AbrirParaEscrita, 5, "so-leitura.exe",
       true},
      {"exe que sumiu", OpProcesso::AbrirParaEscrita, 2, "so-leitura.exe", false},
      {"arquivo comum nunca é aberto", OpProcesso::AbrirParaEscrita, 5, "dados.bin", false},
      {"metadados ilegíveis", OpProcesso::LerMetadados, 5, "dados.bin", true},
  };
  for (const Caso& c : casos) {
    // Failures are cleared before each case, so only that case's injection is in force.
    plataforma::limpar_falhas_processo();
    plataforma::injetar_falha_processo(c.op, c.codigo, 1, c.trecho);
    EXPECT_EQ(pasta_em_uso(app), c.em_uso) << c.nome;
  }
  plataforma::limpar_falhas_processo();
  EXPECT_FALSE(pasta_em_uso(app));
  // A path to a file, not a folder, is never in use.
  EXPECT_FALSE(pasta_em_uso(app / "dados.bin"));  // not a folder
}

// A chain of `n` nested empty folders "d" below `raiz`, made and removed through
// descriptors: its path is longer than the system lets a single call name.
class Cadeia {
 public:
  // Each level is made and opened relative to the previous descriptor, so no call needs the full
  // path. feita_ is false if any mkdirat or openat fails.
  Cadeia(const fs::path& raiz, std::size_t n) : raiz_(raiz), n_(n) {
    fs::create_directories(raiz);
    int fd = ::open(raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < n && fd >= 0; ++i) {
      const int sub = ::mkdirat(fd, "d", 0755) == 0
                          ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : -1;
      ::close(fd);
      fd = sub;
    }
    feita_ = fd >= 0;
    if (fd >= 0) ::close(fd);
  }
  // Descends as far as the chain still exists, then climbs back through "..". Each climb removes
  // the "d" just left, so the deepest folder goes first and each removal finds its folder already
  // empty.
  ~Cadeia() {
    int fd = ::open(raiz_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t desceu = 0;
    for (; desceu < n_ && fd >= 0; ++desceu) {
      const int sub = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub < 0) break;
      ::close(fd);
      fd = sub;
    }
    for (; desceu > 0 && fd >= 0; --desceu) {
      const int pai = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = pai;
      // A failed ".." open leaves fd at -1, which ends the climb and leaves the upper levels in
      // place.
      if (fd >= 0) ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    if (fd >= 0) ::close(fd);
  }
  Cadeia(const Cadeia&) = delete;
  Cadeia& operator=(const Cadeia&) = delete;
  bool feita() const { return feita_; }
  // A descriptor of the folder `nivel` levels down (0: the root), or -1.
  int abrir(std::size_t nivel) const {
    // Each step closes the previous descriptor, so at most two are open at once whatever the
    // depth.
    int fd = ::open(raiz_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < nivel && fd >= 0; ++i) {
      const int sub = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = sub;
    }
    return fd;
  }

 private:
  fs::path raiz_;
  std::size_t n_;
  bool feita_ = false;
};

TEST_F(Processos, ArvoreMaisFundaQueOLimiteContaComoEmUso) {
  // Making and removing 8,000 folders costs a disk far more than the walk does: a
  // memory file system holds them where there is one.
  std::error_code ec;
  // /dev/shm is used when it is a folder, otherwise the system's temporary folder.
  teste::PastaTemporaria memoria(fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                  : fs::temp_directory_path());
  constexpr std::size_t kNiveis = 8000;
  Cadeia funda(memoria / "funda", kNiveis);
  ASSERT_TRUE(funda.feita());
  // The 8000 levels lie below the root, which is more than the walk allows, so the root counts as
  // in use though no program runs.
  EXPECT_TRUE(pasta_em_uso(memoria / "funda"));
  // The limit is exact: a folder with that many levels below it is walked through, one
  // more level makes it in use. Those folders are named through a descriptor, since
  // their paths are longer than a single call can name.
  const std::size_t limite = plataforma::kProfundidadeMaximaEmUso;
  for (const auto& [abaixo, em_uso] : {std::pair{limite, false}, std::pair{limite + 1, true}}) {
    // Opening kNiveis - abaixo levels down leaves exactly abaixo levels below. With abaixo =
    // limite the tree is walked and is free; with limite + 1 it is in use.
    const int fd = funda.abrir(kNiveis - abaixo);
    ASSERT_GE(fd, 0);
    // The folder is passed as /proc/self/fd/N, a short name for a path too long for one call.
    EXPECT_EQ(pasta_em_uso("/proc/self/fd/" + std::to_string(fd)), em_uso) << abaixo;
    ::close(fd);
  }
}

TEST_F(Processos, ProgramaFundoNaArvoreEAchadoComPoucosDescritores) {
  // Deeper than a walk holding one descriptor per level could go with the descriptors
  // left to it, and well within the depth limit.
  constexpr std::size_t profundidade = 200;
  fs::path fundo = t / "app";
  // Starting at 1 makes the exe sit under 199 "d" folders below app.
  for (std::size_t i = 1; i < profundidade; ++i) fundo /= "d";
  teste::gravar(t / "app" / "d" / "leia.txt", "x");  // other entries on the way
  const fs::path exe = copiar_ajudante(fundo / "app.exe");
  EXPECT_FALSE(pasta_em_uso(t / "app"));
  auto pid = plataforma::iniciar_destacado(exe);
  ASSERT_TRUE(pid.ok()) << pid.erro().texto();
  Morto guarda(*pid);
  ASSERT_TRUE(esperar([&] { return fs::exists(exe.string() + ".relato"); }));
  EXPECT_TRUE(pasta_em_uso(t / "app"));

  // The child lowers its open-file limit to 32, far fewer than 200 levels would need at one
  // descriptor each. It exits 1 when it still finds the program, 0 when it does not, and 2 when
  // the limit cannot be set.
  const pid_t filho = teste::em_processo_filho([&] {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 2;
    lim.rlim_cur = 32;
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return 2;
    return pasta_em_uso(t / "app") ? 1 : 0;
  });
  EXPECT_EQ(teste::esperar_filho(filho), 1);

  // The same program reached only through links deep in another tree is not seen.
  fs::path outra = t / "outra";
  for (std::size_t i = 1; i < 50; ++i) outra /= "d";
  fs::create_directories(outra);
  fs::create_directory_symlink(fundo, outra / "ligacao");
  fs::create_symlink(exe, outra / "direto.exe");
  // The links at depth 49 under "outra" point at the running program's folder and file, and are
  // not followed.
  EXPECT_FALSE(pasta_em_uso(t / "outra"));
}

// alfa has one link inside the allowed domain and one outside; beta has no presentation. A second
// alfa adds extensao, used to show that only the first app with an id is read.
catalogo::Catalogo catalogo_de_links() {
  catalogo::App alfa;
  alfa.id = "alfa";
  alfa.apresentacao = catalogo::Apresentacao{};
  alfa.apresentacao->links.site = "https://exemplo.com";
  alfa.apresentacao->links.novidades = "https://fora.com/notas";
  catalogo::App beta;
  beta.id = "beta";
  catalogo::App alfa_repetido = alfa;
  alfa_repetido.apresentacao->links.extensao = "https://exemplo.com/ext";
  catalogo::Catalogo c;
  c.apps = {alfa, beta, alfa_repetido};
  return c;
}

// Only the link names with values resolve, and the name match is case-sensitive. Unknown or empty
// names, an app without presentation, an unknown id or no catalog all give AppDesconhecido with
// the id as text. A host outside cfg.dominios gives UrlRecusada.
TEST(ResolverLink, TabelaDeCasos) {
  Configuracao cfg;
  cfg.dominios = {"exemplo.com"};
  const std::optional<catalogo::Catalogo> cat = catalogo_de_links();
  const Erro alfa_desconhecido(TipoErro::AppDesconhecido, "alfa");
  struct Caso {
    std::string id;
    std::string nome;
    std::optional<std::string> link;
    std::optional<Erro> erro;
  };
  const Caso casos[] = {
      {"alfa", "site", "https://exemplo.com/", {}},
      {"alfa",
       "novidades",
       {},
       Erro(TipoErro::UrlRecusada, "host fora da lista: https://fora.com/notas")},
      // The first app with the id wins, so the later entry's extension is not seen.
      {"alfa", "extensao", {}, alfa_desconhecido},
      {"alfa", "Site", {}, alfa_desconhecido},
      {"alfa", "", {}, alfa_desconhecido},
      {"alfa", "descricao", {}, alfa_desconhecido},
      {"beta", "site", {}, Erro(TipoErro::AppDesconhecido, "beta")},
      {"gama", "site", {}, Erro(TipoErro::AppDesconhecido, "gama")},
  };
  for (const Caso& c : casos) {
    auto r = resolver_link(cat, cfg, c.id, c.nome);
    if (c.link) {
      ASSERT_TRUE(r.ok()) << c.id << " " << c.nome;
      EXPECT_EQ(*r, *c.link);
    } else {
      ASSERT_FALSE(r.ok()) << c.id << " " << c.nome;
      EXPECT_EQ(r.erro(), *c.erro) << c.id << " " << c.nome << ": " << r.erro().texto;
    }
  }
  auto sem_catalogo = resolver_link(std::nullopt, cfg, "alfa", "site");
  ASSERT_FALSE(sem_catalogo.ok());
  EXPECT_EQ(sem_catalogo.erro(), alfa_desconhecido);
  // Error codes as text: an unknown link name gives "app-desconhecido", and a refused host gives
  // "endereco-recusado".
  EXPECT_EQ(codigo_do_erro(resolver_link(cat, cfg, "alfa", "Site").erro()), "app-desconhecido");
  EXPECT_EQ(codigo_do_erro(resolver_link(cat, cfg, "alfa", "novidades").erro()),
            "endereco-recusado");
}

}  // namespace
}  // namespace lirno::apps
