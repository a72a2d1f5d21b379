// Tests: the command-line uninstall flows' outcomes, which executable counts as the
// uninstaller's temporary copy, its relocation and its removal after its end.
#include "src/programa/desinstalacao.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/processos.hpp"
#include "src/programa/aplicacao.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/programa/fachada_falsa.hpp"

namespace lirno::programa {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;

// Records every message-box text and checks that each box carries the product's title.
class CaixaAnotada final : public caixa_de_mensagem::CaixaDeMensagem {
 public:
  std::vector<std::string> textos;
  void informar(std::string_view titulo, std::string_view texto) override {
    EXPECT_EQ(titulo, "Lirno Launcher");
    textos.emplace_back(texto);
  }
};

TEST(Desinstalacao, DesfechosPelaLinhaDeComando) {
  struct Caso {
    std::string_view codigo;  // empty: success
    bool silencioso;
    int saida;
    std::string_view caixa;  // empty: no box
  };
  // "app-desconhecido" counts as done (exit 0, no box). "em-uso" exits 2 with the app-open text,
  // and other failures exit 1 with the generic text. --silencioso hides the box but never changes
  // the exit code.
  const Caso casos[] = {
      {"", false, 0, ""},
      {"app-desconhecido", false, 0, ""},
      {"em-uso", false, 2, kTextoAppAberto},
      {"em-uso", true, 2, ""},
      {"nao-configurado", false, 1, kTextoNaoDesinstalou},
      {"sistema", false, 1, kTextoNaoDesinstalou},
      {"sistema", true, 1, ""},
      {"programas-abertos", false, 1, kTextoNaoDesinstalou},
  };
  for (const Caso& c : casos) {
    std::vector<std::string> rastro;
    teste::FachadaFalsa f(rastro);
    f.codigo_desinstalar = c.codigo;
    CaixaAnotada caixa;
    EXPECT_EQ(executar_desinstalar_app(f, {"editor", c.silencioso}, caixa), c.saida) << c.codigo;
    // Each run makes exactly one facade call, whatever the outcome.
    EXPECT_EQ(rastro, std::vector<std::string>{"desinstalar:editor"});
    EXPECT_EQ(caixa.textos, c.caixa.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{std::string(c.caixa)})
        << c.codigo;
  }
  // Only "em-uso" means programs are open (exit 2); "arquivo-em-uso" is a plain failure (exit 1).
  const std::pair<std::string_view, int> remover[] = {
      {"", 0}, {"em-uso", 2}, {"nao-configurado", 1}, {"arquivo-em-uso", 1}};
  for (const auto& [codigo, saida] : remover) {
    std::vector<std::string> rastro;
    teste::FachadaFalsa f(rastro);
    f.codigo_remover_todos = codigo;
    EXPECT_EQ(executar_remover_programas(f), saida) << codigo;
    // The flow's end must match the exit code: 0 Concluido, 2 ProgramasAbertos, anything else
    // Outro.
    EXPECT_EQ(remover_todos_os_programas(f), saida == 0   ? FimDoFluxo::Concluido
                                             : saida == 2 ? FimDoFluxo::ProgramasAbertos
                                                          : FimDoFluxo::Outro)
        << codigo;
  }
}

TEST(Desinstalacao, QualECopiaDoDesinstalador) {
  teste::PastaTemporaria t;
  const fs::path tmp = t.caminho();
  fs::create_directories(tmp / "Lirno-Launcher-Desinstalar-9" / "sub");
  fs::create_directories(tmp / "qualquer");
  fs::create_directory_symlink(tmp / "Lirno-Launcher-Desinstalar-9", tmp / "link");
  // A path counts as the copy only when its name is Desinstalar.exe in any letter case and it sits
  // directly in a Lirno-Launcher-Desinstalar folder directly under tmp. A ".." or a link that
  // resolves there still counts. A nested folder, another name, a suffix, a relative path, the
  // root or another base does not.
  const std::pair<fs::path, bool> casos[] = {
      {tmp / "Lirno-Launcher-Desinstalar-9" / "Desinstalar.exe", true},
      {tmp / "Lirno-Launcher-Desinstalar-9" / "DESINSTALAR.EXE", true},
      {tmp / "qualquer" / ".." / "Lirno-Launcher-Desinstalar-9" / "desinstalar.Exe", true},
      {tmp / "link" / "Desinstalar.exe", true},
      {tmp / "Lirno-Launcher-Desinstalar-9" / "lnlauncher-app.exe", false},
      {tmp / "Lirno-Launcher-Desinstalar-9" / "Desinstalar.exe.old", false},
      {tmp / "Desinstalar.exe", false},
      {tmp / "Lirno-Launcher-Desinstalar-9" / "sub" / "Desinstalar.exe", false},
      {fs::path("Desinstalar.exe"), false},
      {fs::path("/Desinstalar.exe"), false},
      {fs::path("/tmp") / "x" / "Desinstalar.exe", false},
  };
  for (const auto& [exe, copia] : casos)
    EXPECT_EQ(eh_copia_do_desinstalador(exe, tmp), copia) << exe;
}

TEST(Desinstalacao, RealocacaoIniciaACopiaComOsMesmosArgumentos) {
  teste::PastaTemporaria runtime;
  teste::PastaTemporaria t;
  teste::AmbienteDeTeste amb(
      std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.caminho().string()}});
  // A stand-in executable that records how it was started.
  const fs::path exe = t / "Lirno Launcher" / "lnlauncher-app.exe";
  const fs::path saida = t / "saida.txt";
  // The script writes $0 and then each argument on its own line. The argument with a space, a
  // semicolon and $x must arrive as one unchanged line, which shows no shell splits or expands it.
  teste::gravar(exe, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + saida.string() + "'\n");
  fs::permissions(exe, fs::perms::owner_all);
  // The folder is named after the relocating process's pid; aguardar_quem_realocou reads the same
  // number back from this name.
  const fs::path pasta =
      runtime / ("Lirno-Launcher-Desinstalar-" + std::to_string(pf::pid_atual()));
  const fs::path copia = pasta / "Desinstalar.exe";

  ASSERT_TRUE(realocar_desinstalador(exe, {"--desinstalar", "com espaço; e $x", "--silencioso"}));
  EXPECT_EQ(teste::ler(copia), teste::ler(exe));
  // The copy must keep the original's execute permission exactly, or it could not be started.
  EXPECT_EQ(fs::status(copia).permissions(), fs::perms::owner_all);
  // The copy runs on its own, so the test polls until the last argument is written rather than
  // reading once.
  ASSERT_TRUE(teste::ate_que([&] { return teste::ler(saida).ends_with("--silencioso\n"); }));
  EXPECT_EQ(teste::ler(saida),
            copia.string() + "\n--desinstalar\ncom espaço; e $x\n--silencioso\n");

  // The folder and the copy of an earlier run are reused.
  teste::gravar(copia, "velho");
  // Removing the output lets the next wait see only the second run's output.
  fs::remove(saida);
  // An empty argument list starts the copy with only its own path as $0.
  ASSERT_TRUE(realocar_desinstalador(exe, {}));
  EXPECT_EQ(teste::ler(copia), teste::ler(exe));
  ASSERT_TRUE(teste::ate_que([&] { return teste::ler(saida) == copia.string() + "\n"; }));

  // A failure injected while creating the folder, copying or starting the process each makes
  // relocation report failure. Each is cleared before the next, so every step is reached on its
  // own.
  pf::injetar_falha(pf::OpArquivo::CriarPasta, pf::codigo::kAcessoNegado);
  EXPECT_FALSE(realocar_desinstalador(exe, {}));
  pf::limpar_falhas();
  pf::injetar_falha_troca(pf::OpArquivoTroca::Copiar, pf::codigo::kEmUso);
  EXPECT_FALSE(realocar_desinstalador(exe, {}));
  pf::limpar_falhas_troca();
  pf::injetar_falha_processo(pf::OpProcesso::Iniciar, pf::codigo::kArquivoNaoEncontrado);
  EXPECT_FALSE(realocar_desinstalador(exe, {}));
  pf::limpar_falhas_processo();
}

TEST(Desinstalacao, CopiaRemovidaDepoisDoFim) {
  teste::PastaTemporaria runtime;
  teste::AmbienteDeTeste amb(
      std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.caminho().string()}});
  // Only the first path is a copy: the second has another file name and the third is nested too
  // deep. Both others must survive.
  const fs::path pasta = runtime / "Lirno-Launcher-Desinstalar-7";
  const fs::path copia = pasta / "DESINSTALAR.EXE";
  const fs::path outro_nome = runtime / "Lirno-Launcher-Desinstalar-8" / "lnlauncher-app.exe";
  const fs::path fundo = runtime / "a" / "b" / "Desinstalar.exe";
  for (const fs::path& p : {copia, outro_nome, fundo}) teste::gravar(p, "x");
  teste::Cano agendado, encerrar;
  // The scheduling runs in a child so the test controls when "the process ended". The agendado
  // pipe reports that all three calls returned.
  const pid_t filho = teste::em_processo_filho([&] {
    agendar_remocao_do_desinstalador(outro_nome);
    agendar_remocao_do_desinstalador(fundo);
    agendar_remocao_do_desinstalador(copia);
    agendado.escrever('1');
    encerrar.ler(30s);
    return 0;
  });
  // Closing the parent's write end lets the read see end-of-file if the child dies without
  // writing, instead of staying open on our own descriptor.
  agendado.fechar_escrita();
  ASSERT_EQ(agendado.ler(20s), '1');
  EXPECT_TRUE(fs::exists(copia));
  encerrar.escrever('x');
  EXPECT_EQ(teste::esperar_filho(filho), 0);
  // Removal happens only after the child has ended and runs on its own, so the test polls. The
  // whole copy folder goes, not just the file.
  EXPECT_TRUE(teste::ate_que([&] { return !fs::exists(pasta); }));
  EXPECT_TRUE(fs::exists(outro_nome));
  EXPECT_TRUE(fs::exists(fundo));
}

// The copy lets its starter end before the uninstall stops the install folder's launchers:
// it waits while the process named by its folder runs, within the limit, and not at all
// once it has ended or when the executable is not the copy.
TEST(Desinstalacao, CopiaAguardaQuemARealocou) {
  teste::PastaTemporaria runtime;
  teste::AmbienteDeTeste amb(
      std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.caminho().string()}});
  teste::Cano encerrar;
  // This child stays alive until the test writes to encerrar, giving a pid that names a running
  // process.
  const pid_t vivo = teste::em_processo_filho([&] {
    encerrar.ler(30s);
    return 0;
  });
  const auto copia_de = [&](pid_t pid) {
    return runtime / ("Lirno-Launcher-Desinstalar-" + std::to_string(pid)) / "Desinstalar.exe";
  };
  {
    // TempoFalso records pauses instead of sleeping. A total of 200ms means the whole limit was
    // spent waiting on the live pid.
    teste::TempoFalso tempo;
    aguardar_quem_realocou(copia_de(vivo), 200ms);
    EXPECT_EQ(tempo.total(), 200ms);
  }
  {
    teste::TempoFalso tempo;
    // A folder without the Lirno-Launcher-Desinstalar-<pid> name names no process, so there is no
    // pause at all.
    aguardar_quem_realocou(runtime / "outra" / "Desinstalar.exe", 200ms);
    EXPECT_TRUE(tempo.pausas().empty());
  }
  encerrar.escrever('x');
  EXPECT_EQ(teste::esperar_filho(vivo), 0);
  teste::TempoFalso tempo;
  // After the child has been reaped, the same path gives no pause: an ended starter is not waited
  // for.
  aguardar_quem_realocou(copia_de(vivo), 200ms);
  EXPECT_TRUE(tempo.pausas().empty());
}

}  // namespace
}  // namespace lirno::programa
