// Tests: the private temporary folder and the removal of a file after its process ended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/codigos_windows.hpp"
#include "plataforma/pasta_do_usuario.hpp"
#include "plataforma/remocao_adiada.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t modo(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PastaDoUsuario, ReservaEmTmpCriadaPrivada) {
  teste::AmbienteDeTeste amb(std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", ""}});
  teste::PastaTemporaria base;
  const fs::path esperada = base / ("lirno-" + std::to_string(::geteuid()));
  auto r = pasta_temporaria_do_usuario(base.caminho());
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  EXPECT_EQ(*r, esperada);
  EXPECT_EQ(modo(esperada), 0700u);
  // An existing private folder is used again.
  ASSERT_TRUE(pasta_temporaria_do_usuario(base.caminho()).ok());

  // Another user's folder, a folder others may write into, a link or a file: refused.
  ::chown(esperada.c_str(), 4242, 4242);
  EXPECT_FALSE(pasta_temporaria_do_usuario(base.caminho()).ok());
  ::chown(esperada.c_str(), ::geteuid(), ::getegid());
  ::chmod(esperada.c_str(), 0777);
  EXPECT_FALSE(pasta_temporaria_do_usuario(base.caminho()).ok());
  ::chmod(esperada.c_str(), 0750);
  EXPECT_TRUE(pasta_temporaria_do_usuario(base.caminho()).ok());
  fs::remove(esperada);
  fs::create_directory(base / "alheia");
  fs::create_directory_symlink(base / "alheia", esperada);
  EXPECT_FALSE(pasta_temporaria_do_usuario(base.caminho()).ok());
  fs::remove(esperada);
  teste::gravar(esperada, "x");
  auto arquivo = pasta_temporaria_do_usuario(base.caminho());
  ASSERT_FALSE(arquivo.ok());
  EXPECT_EQ(arquivo.erro().codigo_windows, codigo::kCaminhoNaoEncontrado);
}

TEST(PastaDoUsuario, RuntimeDirQuandoServe) {
  teste::PastaTemporaria base;
  teste::PastaTemporaria runtime;
  teste::AmbienteDeTeste amb(
      std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.caminho().string()}});
  EXPECT_EQ(*pasta_temporaria_do_usuario(base.caminho()), runtime.caminho());
  const fs::path reserva = base / ("lirno-" + std::to_string(::geteuid()));
  // Unusable runtime folders fall back to the private folder under the shared base.
  const std::string ruins[] = {"relativo", (runtime / "ausente").string(),
                               (runtime / "link").string()};
  fs::create_directory_symlink(runtime.caminho(), runtime / "link");
  for (const std::string& ruim : ruins) {
    amb.definir("XDG_RUNTIME_DIR", ruim);
    EXPECT_EQ(*pasta_temporaria_do_usuario(base.caminho()), reserva) << ruim;
  }
  amb.definir("XDG_RUNTIME_DIR", runtime.caminho().string());
  ::chmod(runtime.caminho().c_str(), 0777);
  EXPECT_EQ(*pasta_temporaria_do_usuario(base.caminho()), reserva);
}

TEST(RemocaoAdiada, EsperaOFimDoProcesso) {
  teste::PastaTemporaria t;
  const fs::path pasta = t / "copia";
  const fs::path arquivo = pasta / "Desinstalar.exe";
  teste::gravar(arquivo, "x");
  teste::Cano agendado, encerrar;
  const pid_t filho = teste::em_processo_filho([&] {
    if (!remover_ao_terminar(arquivo, 600s).ok()) return 1;
    agendado.escrever('1');
    encerrar.ler(30s);
    return 0;
  });
  agendado.fechar_escrita();
  ASSERT_EQ(agendado.ler(20s), '1');
  // While the process lives, its file stays.
  EXPECT_TRUE(fs::exists(arquivo));
  encerrar.escrever('x');
  EXPECT_EQ(teste::esperar_filho(filho), 0);
  EXPECT_TRUE(teste::ate_que([&] { return !fs::exists(pasta); }));
  EXPECT_TRUE(fs::exists(t.caminho()));
}

TEST(RemocaoAdiada, SoOQueFoiDito) {
  teste::PastaTemporaria t;
  // A folder that still holds something else stays; a link goes, not what it leads to.
  teste::gravar(t / "a" / "outro.txt", "fica");
  teste::gravar(t / "alvo.txt", "fica");
  fs::create_symlink(t / "alvo.txt", t / "a" / "Desinstalar.exe");
  // The limit ends the wait even while the process lives.
  ASSERT_TRUE(remover_ao_terminar(t / "a" / "Desinstalar.exe", 0ms).ok());
  EXPECT_TRUE(
      teste::ate_que([&] { return !fs::exists(fs::symlink_status(t / "a" / "Desinstalar.exe")); }));
  EXPECT_EQ(teste::ler(t / "alvo.txt"), "fica");
  EXPECT_EQ(teste::ler(t / "a" / "outro.txt"), "fica");

  // A folder renamed after the call is still the one emptied.
  teste::gravar(t / "b" / "Desinstalar.exe", "x");
  teste::Cano agendado, encerrar;
  const pid_t filho = teste::em_processo_filho([&] {
    if (!remover_ao_terminar(t / "b" / "Desinstalar.exe", 600s).ok()) return 1;
    agendado.escrever('1');
    encerrar.ler(30s);
    return 0;
  });
  agendado.fechar_escrita();
  ASSERT_EQ(agendado.ler(20s), '1');
  fs::rename(t / "b", t / "c");
  teste::gravar(t / "b" / "Desinstalar.exe", "novo");
  encerrar.escrever('x');
  EXPECT_EQ(teste::esperar_filho(filho), 0);
  EXPECT_TRUE(teste::ate_que([&] { return !fs::exists(t / "c" / "Desinstalar.exe"); }));
  EXPECT_EQ(teste::ler(t / "b" / "Desinstalar.exe"), "novo");

  auto ausente = remover_ao_terminar(t / "nao-ha" / "Desinstalar.exe", 0ms);
  ASSERT_FALSE(ausente.ok());
  EXPECT_EQ(ausente.erro().codigo_windows, codigo::kArquivoNaoEncontrado);
  EXPECT_FALSE(remover_ao_terminar("Desinstalar.exe", 0ms).ok());
}

}  // namespace
}  // namespace lirno::plataforma
